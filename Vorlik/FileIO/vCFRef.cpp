/*
 * Fills a file reference from the different ways a file can arrive and derives an
 * application-relative form from it. The dialog, reference and URL setters convert their input
 * into a local text and hand it to AssignText last, so input they reject leaves the stored path
 * alone. MakeRelative goes the opposite way: it cuts a base folder off the front of the path and
 * passes the rest to a vCFRelative.
 */
#include "Vorlik/FileIO/vCFRef.h"

#include <cstring>

#include "Vorlik/Core/MemHooks.h"
#include "Vorlik/FileIO/vAppFolders.h"
#include "Vorlik/FileIO/vCFRelative.h"
#include "Vorlik/FileIO/vFileManager.h"
#include "Vorlik/FileIO/vKernelText.h"
#include "Vorlik/FileIO/vPathText.h"

namespace {

// Answers -1 for anything but a hex digit, so that a bad digit can be told from the digit 0.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The path part of a URL: after "scheme://host" when there is an authority,
// after "scheme:" otherwise; the query and fragment are not part of it.
void FindUrlPath(const char* url, const char** start, const char** end)
{
    const char* p = url;
    const char* colon = strchr(url, ':');
    const char* firstSlash = strchr(url, '/');
    if (colon && (!firstSlash || colon < firstSlash))
        p = colon + 1;
    if (p[0] == '/' && p[1] == '/') {
        p += 2;
        while (*p && *p != '/' && *p != '?' && *p != '#')
            ++p;
    }
    const char* q = p;
    while (*q && *q != '?' && *q != '#')
        ++q;
    *start = p;
    *end = q;
}

}

vCFRef::vCFRef()
    : vCFPath(vCString(""), ePathKindFile, kNoOSType, kNoOSType)
{
    kind = ePathKindFileRef;
}

vCFRef::vCFRef(const vCString& text)
    : vCFPath(text, ePathKindFile, kNoOSType, kNoOSType)
{
    kind = ePathKindFileRef;
}

vCFRef::vCFRef(const vCFPath& other)
    : vCFRef()
{
    vCFPath::operator=(other);
}

vCFRef::vCFRef(const vCFRef& other)
    : vCFRef()
{
    vCFPath::operator=(other);
}

vCFRef::~vCFRef() = default;

vCFRef& vCFRef::operator=(const vCFPath& other)
{
    vCFPath::operator=(other);
    return *this;
}

vCFRef& vCFRef::operator=(const vCFRef& other)
{
    vCFPath::operator=(other);
    return *this;
}

u32 vCFRef::Exists() const
{
    vCString full = GetFullPath();
    return NSPathExists(full.chars, full.length);
}

eResult vCFRef::SetPath(vCString text)
{
    return AssignText(path, text);
}

eResult vCFRef::SetFullPath(vCString text)
{
    return AssignText(path, text);
}

eResult vCFRef::SetFromNavReply(NavReplyRecord* reply)
{
    if (!reply || reply->count < 1 || !reply->selection || !reply->selection[0] || !reply->selection[0][0])
        return eCreateFailed;
    vCString text;
    if (KernelBytesToText(reply->selection[0], strlen(reply->selection[0]), text) != eSuccess)
        return eCreateFailed;
    // Only an absolute path is accepted; a relative one would depend on the working directory.
    if (FirstUnit(text) != '/')
        return eCreateFailed;
    return AssignText(path, text);
}

eResult vCFRef::SetFromFSRef(const FSRef* ref)
{
    if (!ref || !ref->IsSet())
        return eBadParameter;
    vCString text;
    if (KernelBytesToText(ref->path, ref->length, text) != eSuccess)
        return eOutOfMemory;
    // The slash is added only where it is lacking: folder "/a/b" becomes "/a/b/", while "/a/b/"
    // stays as it is.
    if (ref->isFolder && LastUnit(text) != '/' && AppendUnit(text, '/') != eSuccess)
        return eOutOfMemory;
    return AssignText(path, text);
}

eResult vCFRef::SetFromURL(CFURLRef url)
{
    if (!url)
        return eBadParameter;
    const char* start = nullptr;
    const char* end = nullptr;
    FindUrlPath(url, &start, &end);
    // Decoding never lengthens the text, as three characters become one, so the raw length plus a
    // terminator is enough.
    char* decoded = static_cast<char*>(MemHookAllocArray(u64(end - start) + 1, 1));
    if (!decoded)
        return eOutOfMemory;
    u64 n = 0;
    for (const char* p = start; p < end; ++p) {
        // Both digits must lie before the end of the path. A "%" without two hex digits after it,
        // as in "/a%4", is copied literally.
        int high = p[0] == '%' && p + 2 < end ? HexValue(p[1]) : -1;
        int low = high >= 0 ? HexValue(p[2]) : -1;
        if (high >= 0 && low >= 0) {
            // "%2F" gives 2 * 16 + 15 = 47, a "/". The extra step of 2 and the loop's own step
            // together pass all three characters.
            decoded[n++] = char(high * 16 + low);
            p += 2;
        } else {
            decoded[n++] = *p;
        }
    }
    decoded[n] = 0;
    eResult result = eBadParameter;
    // The lengths differ when an escape decoded to NUL: "/a%00b" gives n = 4 but strlen 2, and is
    // refused rather than cut short.
    if (n > 0 && decoded[0] == '/' && strlen(decoded) == n) {
        vCString text;
        result = KernelBytesToText(decoded, n, text);
        if (result == eSuccess)
            result = AssignText(path, text);
    }
    MemHookFree(decoded);
    return result;
}

eResult vCFRef::MakeRelative(vCFRelative& out, i32 base) const
{
    vCString folder = GetFolderPath();
    vCString baseText = base == 0 ? GetAppContentsFolder() : GetAppFolder();
    if (folder.length < baseText.length)
        return eGenericFailure;
    // Only these copies are upper-cased, so ASCII case is ignored in the comparison while the
    // relative text keeps the original spelling.
    vCString a = SubText(folder, 0, baseText.length);
    vCString b(baseText);
    UpperCaseAscii(a);
    UpperCaseAscii(b);
    if (!(a == b))
        return eGenericFailure;
    // The file name is joined without a separator, so the folder text has to bring its own
    // trailing one.
    vCString relative = TrimText(folder, baseText.length, 0);
    AppendText(relative, GetFileName());
    // The first change to `out`, made only after the folder has proved to lie under the base.
    out.base = base;
    // The tail comes from an absolute path, where ":" and "\" are part of a
    // name: it is stored as it stands, not translated as a relative text.
    eResult result = out.SetPathRaw(relative);
    if (result == eSuccess)
        out.fileType = fileType;
    return result;
}
