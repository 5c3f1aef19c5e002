/*
 * Keeps a path as a relative text plus a base number and builds the absolute path afresh each time
 * it is asked for. Setting a text only translates separators; whether it may be used is decided in
 * GetPath, on which Exists also relies. CFileData checks a record's folder and name and joins them
 * with ":", a separator that vCFRelative turns into "/".
 */
#include "Vorlik/FileIO/vCFRelative.h"

#include "Vorlik/FileIO/vAppFolders.h"
#include "Vorlik/FileIO/vFileManager.h"
#include "Vorlik/FileIO/vPathText.h"

namespace {

void TranslateSeparators(vCString& text)
{
    for (i32 i = 0; i < text.length; ++i) {
        if (text.chars[i] == ':' || text.chars[i] == '\\')
            text.chars[i] = '/';
    }
}

bool IsSeparator(u16 unit)
{
    return unit == '/' || unit == ':' || unit == '\\';
}

}

vCFRelative::vCFRelative()
    : vCFPath(vCString(""), ePathKindFile, kNoOSType, kNoOSType)
{
    // The base constructor was given ePathKindFile, so the kind has to be set afterwards.
    kind = ePathKindRelative;
}

vCFRelative::vCFRelative(vCString relPath, i32 base_)
    : vCFPath(vCString(""), ePathKindFile, kNoOSType, kNoOSType)
    , base(base_)
{
    kind = ePathKindRelative;
    TranslateSeparators(relPath);
    AssignText(path, relPath);
}

vCFRelative::vCFRelative(const vCFRelative& other)
    : vCFPath(other)
    , base(other.base)
{
}

vCFRelative::~vCFRelative() = default;

vCFRelative& vCFRelative::operator=(const vCFRelative& other)
{
    if (&other == this)
        return *this;
    kind = other.kind;
    AssignText(path, other.path);
    fileType = other.fileType;
    creator = other.creator;
    base = other.base;
    return *this;
}

eResult vCFRelative::Clear()
{
    base = 0;
    return vCFPath::Clear();
}

u32 vCFRelative::Exists() const
{
    vCString full = GetPath();
    return NSPathExists(full.chars, full.length);
}

eResult vCFRelative::SetPath(vCString text)
{
    TranslateSeparators(text);
    AssignText(path, text);
    return eSuccess;
}

vCString vCFRelative::GetPath() const
{
    // The check runs on each read, so a stored text with a ".." component stays stored but yields
    // no path.
    if (!IsValid() || !IsSafeSubPath(path))
        return vCString("");
    vCString full = base != 0 ? GetAppFolder() : GetAppContentsFolder();
    // Base "/App/" and text "/x" would meet as "/App//x"; dropping the last unit of the base gives
    // "/App/x".
    if (full.length > 0 && LastUnit(full) == '/' && FirstUnit(path) == '/')
        full = TrimText(full, 0, 1);
    // A failed join must not return the bare base folder, which would name a different item.
    if (AppendText(full, path) != eSuccess)
        return vCString("");
    return full;
}

vCString CFileData::GetRelativePath() const
{
    if (!IsSafeName(fileName) || HasUnit(fileName, ':') || HasUnit(fileName, '\\'))
        return vCString("");
    vCString joined;
    if (targetPath.length > 0) {
        i32 start = 0;
        // The loop goes one step past the last unit so that the end of the text closes the final
        // component. "a:b" is checked as "a" and "b"; "a:" is checked as "a" and an empty
        // component.
        for (i32 i = 0; i <= targetPath.length; ++i) {
            if (i < targetPath.length && !IsSeparator(targetPath.chars[i]))
                continue;
            vCString component = SubText(targetPath, start, i - start);
            if (!IsSafeName(component))
                return vCString("");
            start = i + 1;
        }
        if (AssignText(joined, targetPath) != eSuccess || AppendUnit(joined, ':') != eSuccess)
            return vCString("");
    }
    if (AppendText(joined, fileName) != eSuccess)
        return vCString("");
    return joined;
}
