/*
 * Keeps a folder's path as text and derives its parents, parts and children from that text.
 * SetPath is where a text is normalised: the relative setter, the part setters and GetParent each
 * build a plain text and finish there. The disk is asked when the folder is checked, created or
 * resolved into its FSRef. Creation climbs through GetParent until it meets a folder that exists,
 * then makes the missing ones on the way back down.
 */
#include "Vorlik/FileIO/vCFolderRef.h"

#include "Vorlik/FileIO/vAppFolders.h"
#include "Vorlik/FileIO/vCFPath.h"
#include "Vorlik/FileIO/vCFRef.h"
#include "Vorlik/FileIO/vFileManager.h"
#include "Vorlik/FileIO/vKernelText.h"
#include "Vorlik/FileIO/vPathComponents.h"
#include "Vorlik/FileIO/vPathText.h"

namespace {

constexpr u16 kSlash = '/';

enum ePart : i32 {
    kPartName = 0,
    kPartRoot = 1,
    kPartFolder = 2,
};

// Both "/" and "//" count as the root; the empty text does not.
bool IsRootText(const vCString& text)
{
    if (text.length == 0)
        return false;
    for (i32 i = 0; i < text.length; ++i) {
        if (text.chars[i] != kSlash)
            return false;
    }
    return true;
}

// 1 when the path names a folder now.
bool IsFolderAt(const vCString& path)
{
    FSRef ref;
    return PathToFSRef(path, &ref) == 0 && ref.isFolder;
}

}

vCFolderRef::vCFolderRef()
    : vCBasePath(vCString(), ePathKindFolder)
{
}

vCFolderRef::vCFolderRef(const vCString& text)
    : vCBasePath(text, ePathKindFolder)
{
}

vCFolderRef::vCFolderRef(const vCFolderRef& other)
    : vCBasePath(other)
{
}

vCFolderRef::~vCFolderRef() = default;

u32 vCFolderRef::Exists() const
{
    return NSPathExists(path.chars, path.length);
}

eResult vCFolderRef::SetPath(vCString text)
{
    RewriteRelativeSeparators(text);
    if (LastUnit(text) != kSlash && AppendUnit(text, kSlash) != eSuccess)
        return eSuccess;
    AssignText(path, text);
    return eSuccess;
}

eResult vCFolderRef::SetPathRelative(vCString relPath, i32 base)
{
    // Rewritten before the check, so that a ".." set off by ":" or "\" is seen as a component of
    // its own.
    RewriteRelativeSeparators(relPath);
    if (!IsSafeSubPath(relPath))
        return eBadParameter;
    vCString baseText = base == 0 ? GetAppContentsFolder() : GetAppFolder();
    if (LastUnit(relPath) != kSlash && AppendUnit(relPath, kSlash) != eSuccess)
        return eOutOfMemory;
    // One of the two slashes at the joint goes: "/opt/app/" and "/data/" join as "/opt/app/data/".
    // An empty relPath has become "/" by now, which leaves just the base folder.
    if (FirstUnit(relPath) == kSlash && LastUnit(baseText) == kSlash)
        baseText = TrimText(baseText, 0, 1);
    if (AppendText(baseText, relPath) != eSuccess)
        return eOutOfMemory;
    return SetPath(baseText);
}

eResult vCFolderRef::SetFromFSRef(const FSRef* ref)
{
    if (!ref || !ref->IsSet())
        return eBadParameter;
    return SetPath(PathFromFSRef(ref));
}

vCString PathFromFSRef(const FSRef* ref)
{
    vCString text;
    if (!ref || !ref->IsSet())
        return text;
    if (KernelBytesToText(ref->path, ref->length, text) != eSuccess)
        return vCString();
    if (ref->isFolder && LastUnit(text) != kSlash)
        AppendUnit(text, kSlash);
    return text;
}

// The pointer is to the member, so it lives as long as this object, and the next call or a
// creation overwrites what it shows.
FSRef* vCFolderRef::GetFSRef()
{
    PathToFSRef(path, &fsRef);
    return &fsRef;
}

// The process's umask still takes its bits off this mode: with 022 the folders get 0755.
eResult vCFolderRef::Create() { return CreateWithMode(0777); }

eResult vCFolderRef::CreatePrivate() { return CreateWithMode(0700); }

eResult vCFolderRef::CreateWithMode(u32 mode)
{
    // Exists also answers 1 for a file, so an item already there is a success only when it
    // resolves to a folder.
    if (Exists())
        return IsFolderAt(path) ? eSuccess : eCreateFailed;
    // With only "/a/" there, "/a/b/c/" recurses up to "/a/", which returns at once, and then
    // "/a/b/" and "/a/b/c/" are made in that order.
    vCFolderRef parent;
    eResult result = GetParent(parent);
    if (result != eSuccess)
        return result;
    // A parent that cannot be made makes the creation below fail as well.
    parent.CreateWithMode(mode);
    vCString own = PathWithoutFinalSeparator();
    // NSCreateDirectory answers 1 for any item that already has the name, so the folder check has
    // the last word.
    if (!NSCreateDirectory(own.chars, own.length, mode) || !IsFolderAt(path))
        return eCreateFailed;
    PathToFSRef(path, &fsRef);
    return eSuccess;
}

// The name is appended with no separator put in, which relies on the final "/" that SetPath keeps.
void vCFolderRef::MakeFileRef(const vCString& name, vCFPath& out) const
{
    vCString joined = path;
    AppendText(joined, name);
    out.SetFullPath(joined);
}

vCFRef* vCFolderRef::NewFileRef(vCString name) const
{
    vCFRef* ref = new vCFRef();
    if (!ref)
        return nullptr;
    RewriteRelativeSeparators(name);
    vCString joined = path;
    // The text constructor keeps its text as given, so the final "/" may be absent here.
    if (LastUnit(joined) != kSlash)
        AppendUnit(joined, kSlash);
    AppendText(joined, name);
    ref->SetFullPath(joined);
    return ref;
}

void vCFolderRef::MakeFolderRef(const vCString& name, vCFolderRef& out) const
{
    vCString joined = path;
    AppendText(joined, name);
    out.SetPath(joined);
}

vCFolderRef* vCFolderRef::NewFolderRef(const vCString& name) const
{
    if (!IsValid())
        return nullptr;
    vCFolderRef* folder = new vCFolderRef();
    if (!folder)
        return nullptr;
    MakeFolderRef(name, *folder);
    return folder;
}

vCString vCFolderRef::PathWithoutFinalSeparator() const
{
    if (LastUnit(path) == kSlash)
        return TrimText(path, 0, 1);
    return path;
}

vCString vCFolderRef::GetName() const
{
    if (!IsValid() || IsRootText(path))
        return vCString();
    return NSBaseName(PathWithoutFinalSeparator());
}

vCString vCFolderRef::GetRoot() const
{
    if (!IsValid())
        return vCString();
    return NSFirstPathComponent(path);
}

vCString vCFolderRef::GetParentPath() const
{
    if (!IsValid())
        return vCString();
    return NSParentPath(PathWithoutFinalSeparator());
}

eResult vCFolderRef::GetParent(vCFolderRef& out) const
{
    vCString parent = GetParentPath();
    // A parent must lose at least a name character and a "/": "/a/" (3 units) gives "/" (1), and 1
    // is below 2. For the root the limit is 0 and for an unset path -1, so neither ever has a
    // parent, which ends the upward walks.
    if (parent.length >= path.length - 1)
        return eHandled;
    out.SetPath(parent);
    return eSuccess;
}

vCFolderRef* vCFolderRef::NewParent() const
{
    if (!IsValid())
        return nullptr;
    vCFolderRef* parent = new vCFolderRef();
    if (!parent)
        return nullptr;
    if (GetParent(*parent) != eSuccess) {
        delete parent;
        return nullptr;
    }
    return parent;
}

void vCFolderRef::AssignParentTo(vCBasePath& out) const
{
    vCFolderRef* parent = NewParent();
    if (!parent) {
        out.Clear();
        return;
    }
    out.kind = parent->kind;
    AssignText(out.path, parent->path);
    delete parent;
}

// Compares whole paths while climbing: for "/Data/x/" and the target "/data/", the folder itself
// differs, but its parent matches once both are in capitals. The target needs its final "/" to
// match a parent.
u32 vCFolderRef::IsWithin(const vCBasePath& other) const
{
    vCString target = other.GetPath();
    UpperCaseAscii(target);
    vCString own = path;
    UpperCaseAscii(own);
    if (own == target)
        return 1;
    vCFolderRef* current = NewParent();
    while (current) {
        vCString text = current->path;
        UpperCaseAscii(text);
        if (text == target) {
            delete current;
            return 1;
        }
        // The next parent is made from the current one, so the current one is deleted only
        // afterwards.
        vCFolderRef* next = current->NewParent();
        delete current;
        current = next;
    }
    return 0;
}

eResult vCFolderRef::SetName(vCString name)
{
    return ReplacePart(name, kPartName);
}

eResult vCFolderRef::SetRoot(vCString root)
{
    return ReplacePart(root, kPartRoot);
}

eResult vCFolderRef::SetFolder(vCString middle)
{
    return ReplacePart(middle, kPartFolder);
}

// Splits the current path into root, middle and name, swaps one of them and joins them again: the
// name "work" turns "/srv/data/docs/" into "/srv/data/work/". `path` is untouched until the final
// SetPath.
eResult vCFolderRef::ReplacePart(const vCString& part, i32 which)
{
    if (!IsValid())
        return eInvalidObject;
    if (part.length == 0)
        return eBadParameter;
    bool safe = which == kPartName ? IsSafeName(part) : IsSafeSubPath(part);
    if (!safe)
        return eBadParameter;
    vCString own = PathWithoutFinalSeparator();
    vCString root = which == kPartRoot ? part : NSFirstPathComponent(own);
    vCString middle = which == kPartFolder ? part : NSMiddlePath(own);
    vCString name = which == kPartName ? part : NSBaseName(own);
    vCString joined = MakePathFromParts(root, middle, name, vCString());
    if (joined.length == 0)
        return eBadParameter;
    return SetPath(joined);
}

eResult GetFolderRef(const vCFRef& file, vCFolderRef& out)
{
    if (!file.IsValid())
        return eInvalidObject;
    return out.SetPath(file.GetFolderPath());
}
