#pragma once

#include "Vorlik/FileIO/vCBasePath.h"
#include "Vorlik/FileIO/vPlatformRefs.h"

class vCFPath;
class vCFRef;

// The path object for a folder. Its text is the folder's path with a final
// "/" (so a name can be appended directly), set through SetPath, which also
// turns the separators of a relative text into "/". It creates itself with
// every missing folder above it, walks to its parent and makes references to
// the items inside it.
class vCFolderRef : public vCBasePath {
public:
    vCFolderRef();
    // Keeps the text exactly as given: no final "/" added.
    explicit vCFolderRef(const vCString& text);
    vCFolderRef(const vCFolderRef& other);
    ~vCFolderRef() override;

    // 1 when any item exists at the path.
    u32 Exists() const override;
    // Creates the folder and every missing folder above it: 0 when the path
    // is a folder afterwards, 2 for an empty path, 24 when something on the
    // way is no folder or cannot be made (the folders made above it stay).
    eResult Create() override;
    // Create for a folder of the user's own that the program writes into
    // (its preferences, its data): every folder it makes is private to the
    // user (mode 0700), as the desktop's base directory rules ask; folders
    // that exist already keep their modes.
    eResult CreatePrivate();
    // Stores the text with a relative text's ":" and "\" turned into "/" and
    // a final "/" added when missing; the empty text becomes "/". An absolute
    // text keeps ":" and "\", which are ordinary name characters on Linux.
    // 0; when memory runs out the previous text stays.
    eResult SetPath(vCString text) override;

    // The folder `relPath` below the application's contents folder (base 0)
    // or the folder that holds the application (any other base); the empty
    // text names the base folder. 6 (path unchanged) for a text with a "."
    // or ".." component or a control character.
    eResult SetPathRelative(vCString relPath, i32 base);
    // The folder a resolved reference names; 6 (path unchanged) for a clear
    // reference.
    eResult SetFromFSRef(const FSRef* ref);
    // Resolves the path into `fsRef` (cleared when nothing is there).
    FSRef* GetFSRef();

    // The folder path followed directly by `name`, given to out's SetFullPath.
    void MakeFileRef(const vCString& name, vCFPath& out) const;
    // A new file reference for `name` (whose ":" and "\" separate like "/")
    // in this folder; the caller deletes it. Null when memory runs out.
    vCFRef* NewFileRef(vCString name) const;
    void MakeFolderRef(const vCString& name, vCFolderRef& out) const;
    // Null when memory runs out or this folder is not set.
    vCFolderRef* NewFolderRef(const vCString& name) const;

    // The last component without its extension; empty for the root or an
    // unset folder.
    vCString GetName() const;
    // The first component: "/" for an absolute path.
    vCString GetRoot() const;
    // The path without its final "/" and its last component, ending in "/".
    vCString GetParentPath() const;
    // 0, or 2 (out unchanged) when there is no parent.
    eResult GetParent(vCFolderRef& out) const;
    vCFolderRef* NewParent() const;
    // Gives out the parent's kind and text (stored directly); clears out
    // when there is no parent.
    void AssignParentTo(vCBasePath& out) const;
    // 1 when other's path (ASCII letters compared without case) is this
    // folder or one above it.
    u32 IsWithin(const vCBasePath& other) const;

    // Replace one part of the path. 8 for an unset folder, 6 for an empty or
    // unsafe part (a name must be one name; a root or folder part must not
    // hold "." or ".." components).
    eResult SetName(vCString name);
    eResult SetRoot(vCString root);
    eResult SetFolder(vCString middle);

    // 1 when a file can be created, written, closed and deleted here. The
    // probe file gets a name that no item in the folder has, so an existing
    // file is never touched.
    u32 IsWritable();

    FSRef fsRef;

private:
    eResult CreateWithMode(u32 mode);
    vCString PathWithoutFinalSeparator() const;
    eResult ReplacePart(const vCString& part, i32 which);
};

// The path of a resolved reference, with a final "/" for a folder; the
// empty text for a clear or null reference.
vCString PathFromFSRef(const FSRef* ref);

// The folder that holds the file: 0, or 8 (out unchanged) for an unset file.
eResult GetFolderRef(const vCFRef& file, vCFolderRef& out);
