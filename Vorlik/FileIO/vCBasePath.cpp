/*
 * Stores a path text and a kind, and gives the default answers of the path operations: nothing
 * exists and nothing can be created unless a derived class overrides them. SetPath and GetPath
 * work with copies, so the caller's text and the stored one stay separate.
 */
#include "Vorlik/FileIO/vCBasePath.h"

#include "Vorlik/FileIO/vPathText.h"

vCBasePath::vCBasePath(const vCString& text, ePathKind kind_)
    : kind(kind_)
{
    AssignText(path, text);
}

vCBasePath::vCBasePath(const vCBasePath& other)
    : vCBaseObject()
    , kind(other.kind)
{
    AssignText(path, other.path);
}

vCBasePath::~vCBasePath() = default;

u32 vCBasePath::IsValid() const
{
    return path.length != 0 ? 1 : 0;
}

eResult vCBasePath::Clear()
{
    // Emptying in place keeps the buffer, so it cannot fail.
    if (path.chars) {
        path.length = 0;
        path.chars[0] = 0;
    }
    return eSuccess;
}

u32 vCBasePath::Exists() const
{
    return 0;
}

eResult vCBasePath::Create()
{
    return eNotImplemented;
}

eResult vCBasePath::SetPath(vCString text)
{
    return AssignText(path, text);
}

vCString vCBasePath::GetPath() const
{
    vCString copy;
    AssignText(copy, path);
    return copy;
}
