/*
 * Splits a path into root, folder part, name and extension, swaps one of them, and looks the path
 * up in the file system. The part getters and setters start from GetPath, which is virtual, so a
 * derived class may compute its full path. Each part setter checks its input, then ends in
 * Rebuild, which joins the parts and stores them through SetFullPath. Lookups first turn the text
 * into a kernel path and free that block before they return.
 */
#include "Vorlik/FileIO/vCFPath.h"

#include <sys/stat.h>

#include "Vorlik/Core/MemHooks.h"
#include "Vorlik/FileIO/vKernelText.h"
#include "Vorlik/FileIO/vPathComponents.h"
#include "Vorlik/FileIO/vPathText.h"

vCFPath::vCFPath(const vCString& text, ePathKind kind_, OSType fileType_, OSType creator_)
    : vCBasePath(vCString(""), ePathKindNone)
    , fileType(fileType_)
    , creator(creator_)
{
    kind = kind_;
    AssignText(path, text);
}

vCFPath::vCFPath(const vCFPath& other)
    : vCBasePath(other)
    , fileType(other.fileType)
    , creator(other.creator)
{
}

vCFPath::~vCFPath() = default;

vCFPath& vCFPath::operator=(const vCFPath& other)
{
    if (&other == this)
        return *this;
    kind = other.kind;
    // This takes the other's computed full path, while the copy constructor takes its stored text
    // as it is.
    AssignText(path, other.GetPath());
    fileType = other.fileType;
    creator = other.creator;
    return *this;
}

eResult vCFPath::Clear()
{
    fileType = kNoOSType;
    creator = kNoOSType;
    return vCBasePath::Clear();
}

eResult vCFPath::SetFullPath(vCString text)
{
    return AssignText(path, text);
}

eResult vCFPath::SetPathRaw(const vCString& text)
{
    return AssignText(path, text);
}

eResult vCFPath::Rebuild(const vCString& root, const vCString& middle, const vCString& name, const vCString& ext)
{
    vCString rebuilt = MakePathFromParts(root, middle, name, ext);
    // An empty result means that the parts gave no path; returning here keeps the old text.
    if (rebuilt.length == 0)
        return eBadParameter;
    return SetFullPath(rebuilt);
}

eResult vCFPath::SetName(const vCString& name)
{
    if (!IsValid())
        return eInvalidObject;
    if (name.length == 0 || !IsSafeName(name))
        return eBadParameter;
    // For "/Users/user/sky.png" and the new name "sea", the parts are "/", "Users/user/", "sea"
    // and ".png".
    return Rebuild(GetRoot(), NSMiddlePath(GetPath()), name, GetExtension());
}

eResult vCFPath::SetFolder(const vCString& folder)
{
    if (!IsValid())
        return eInvalidObject;
    // A folder part may span several components, so it is checked as a sub-path, not as a single
    // name.
    if (folder.length == 0 || !IsSafeSubPath(folder))
        return eBadParameter;
    return Rebuild(GetRoot(), folder, GetName(), GetExtension());
}

eResult vCFPath::SetRoot(const vCString& root)
{
    if (!IsValid())
        return eInvalidObject;
    if (root.length == 0 || !IsSafeSubPath(root))
        return eBadParameter;
    return Rebuild(root, NSMiddlePath(GetPath()), GetName(), GetExtension());
}

eResult vCFPath::SetExtension(const vCString& ext, u32 addIfMissing, OSType macType)
{
    if (!IsValid())
        return eInvalidObject;
    if (ext.length == 0 || !IsSafeName(ext))
        return eBadParameter;
    vCString root = GetRoot();
    vCString name = GetName();
    vCString middle = NSMiddlePath(GetPath());
    vCString current = GetExtension();
    if (macType != kNoOSType) {
        fileType = macType;
    } else {
        // The lookup adds a dot and upper-cases its argument in place, so it works on a copy and
        // `ext` keeps its spelling for the rebuild.
        vCString copy(ext);
        fileType = GetMacTypeFromExtension(copy);
    }
    // With ".png" and addIfMissing 0, "/tmp/sky" keeps its text, yet its file type still becomes
    // 'PNGf'.
    bool keepNone = current.length == 0 && !addIfMissing;
    return Rebuild(root, middle, name, keepNone ? vCString("") : ext);
}

eResult vCFPath::SetFileType(eFileType type, u32 addIfMissing, const vCString& ext, OSType macType)
{
    if (!IsValid())
        return eInvalidObject;
    if (type < 0 || type > eFileTypeUnknown)
        return eBadParameter;
    if (ext.length != 0 && !IsSafeName(ext))
        return eBadParameter;
    vCString root = GetRoot();
    vCString name = GetName();
    vCString middle = NSMiddlePath(GetPath());
    vCString current = GetExtension();
    vCString extension;
    // A path without an extension stays so unless addIfMissing is set; otherwise a given `ext`
    // goes before the table's own.
    if (current.length == 0 && !addIfMissing)
        extension = vCString("");
    else if (ext.length != 0)
        AssignText(extension, ext);
    else
        extension = GetFileTypeExtension(type);
    fileType = macType != 0 ? macType : vFileTypeMacTypes[type];
    return Rebuild(root, middle, name, extension);
}

// The three Assign methods forward to the virtual SetFrom methods, so overriding the latter
// changes both.
eResult vCFPath::AssignNavReply(NavReplyRecord* reply)
{
    return SetFromNavReply(reply);
}

eResult vCFPath::AssignFSRef(const FSRef* ref)
{
    return SetFromFSRef(ref);
}

eResult vCFPath::AssignURL(CFURLRef url)
{
    return SetFromURL(url);
}

eResult vCFPath::SetFromNavReply(NavReplyRecord*)
{
    return eNotImplemented;
}

eResult vCFPath::SetFromFSRef(const FSRef*)
{
    return eNotImplemented;
}

eResult vCFPath::SetFromURL(CFURLRef)
{
    return eNotImplemented;
}

vCString vCFPath::GetFolderPath() const
{
    if (!IsValid())
        return vCString("");
    vCString full = GetPath();
    // A text that ends in a separator names a folder: a dummy file inside it
    // makes its parent the folder itself.
    vCString rewritten(full);
    // The rewriting serves the test below only; `full` keeps its own separators.
    RewriteRelativeSeparators(rewritten);
    // "/Users/user/" becomes "/Users/user/TEMP", whose parent is "/Users/user/" again.
    if (LastUnit(rewritten) == '/')
        AppendText(full, vCString("TEMP"));
    return NSParentPath(full);
}

vCString vCFPath::GetRoot() const
{
    return IsValid() ? NSFirstPathComponent(GetPath()) : vCString("");
}

vCString vCFPath::GetName() const
{
    return IsValid() ? NSBaseName(GetPath()) : vCString("");
}

vCString vCFPath::GetExtension() const
{
    return IsValid() ? NSPathExtension(GetPath()) : vCString("");
}

vCString vCFPath::GetFileName() const
{
    return IsValid() ? NSLastPathComponent(GetPath()) : vCString("");
}

vCString vCFPath::GetFullPath() const
{
    return GetPath();
}

u32 vCFPath::StartsWithPath(const vCFPath& other) const
{
    vCString mine = GetPath();
    vCString theirs = other.GetPath();
    UpperCaseAscii(mine);
    UpperCaseAscii(theirs);
    // Equal lengths answer 0 too, so past this point `theirs` is shorter and the loop stays inside
    // both texts.
    if (theirs.length >= mine.length)
        return 0;
    for (i32 i = 0; i < theirs.length; ++i) {
        if (mine.chars[i] != theirs.chars[i])
            return 0;
    }
    return 1;
}

// Only lengths are compared, not the texts, so the answer is meaningful once StartsWithPath has
// answered 1. With "/a/b/c.txt" and "/a/b/" the first 5 units go and "c.txt" is left.
vCString vCFPath::GetRelativePart(const vCFPath& other) const
{
    vCString mine = GetPath();
    vCString theirs = other.GetPath();
    if (mine.length <= theirs.length)
        return vCString("");
    return TrimText(mine, theirs.length, 0);
}

// The answer points into this object: the caller must not free it, and the next call overwrites
// what it names.
FSRef* vCFPath::GetFSRef()
{
    fsRef.Clear();
    if (PathToFSRef(GetPath(), &fsRef) == 0)
        return &fsRef;
    if (PathToFSRef(GetFolderPath(), &fsRef) == 0)
        return &fsRef;
    return nullptr;
}

i64 vCFPath::GetFileSize() const
{
    char* kernel = NewKernelPath(GetPath());
    if (!kernel)
        return -1;
    struct stat info;
    // stat follows symbolic links, so a link answers its target's size; a folder or device is no
    // regular file and answers -1.
    bool ok = stat(kernel, &info) == 0 && S_ISREG(info.st_mode);
    MemHookFree(kernel);
    return ok ? i64(info.st_size) : -1;
}

eFileType vCFPath::GetFileType() const
{
    if (!IsValid())
        return eFileTypeNone;
    vCString extension = NSPathExtension(GetPath());
    if (extension.length != 0) {
        // The table's own spelling first; "x.jpeg" is a JPEG all the same.
        eFileType type = GetFileTypeFromExtension(extension);
        // The table lookup has already dotted and upper-cased `extension`, which the second search
        // relies on, so the order matters. The Mac type is not consulted when there is an
        // extension, even an unknown one.
        return type != eFileTypeNone ? type : GetTypeOfOtherSpelling(extension);
    }
    for (i32 type = 0; type <= eFileTypeUnknown; ++type) {
        if (vFileTypeMacTypes[type] == fileType)
            return eFileType(type);
    }
    return eFileTypeNone;
}

vCString GetPathExtension(const vCBasePath& path)
{
    if (!path.IsValid())
        return vCString("");
    return NSPathExtension(path.GetPath());
}

char* NewKernelPath(const vCString& path, u64* outLength)
{
    vCString text;
    if (FirstUnit(path) != '/') {
        vCString relative;
        if (AssignText(relative, path) != eSuccess)
            return nullptr;
        RewriteRelativeSeparators(relative);
        if (AppendUnit(text, '/') != eSuccess || AppendText(text, relative) != eSuccess)
            return nullptr;
    } else if (AssignText(text, path) != eSuccess) {
        return nullptr;
    }
    // The kernel ends a path at its first NUL, so such a text would name a different, shorter
    // path.
    if (HasUnit(text, 0))
        return nullptr;
    return NewKernelBytes(text.chars, u64(text.length), outLength);
}

u32 PathToFSRef(const vCString& path, FSRef* out)
{
    if (!out)
        return 1;
    out->Clear();
    u64 length = 0;
    char* kernel = NewKernelPath(path, &length);
    if (!kernel)
        return 1;
    struct stat info;
    u32 answer = 1;
    // The order of the two tests matters: `info` is filled only when stat succeeds. A failing Set
    // also leaves the answer at 1.
    if (stat(kernel, &info) == 0 && out->Set(kernel, length, S_ISDIR(info.st_mode) ? 1 : 0) == eSuccess)
        answer = 0;
    MemHookFree(kernel);
    return answer;
}
