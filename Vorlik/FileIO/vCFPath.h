#pragma once

#include "Vorlik/FileIO/eFileType.h"
#include "Vorlik/FileIO/vCBasePath.h"
#include "Vorlik/FileIO/vPlatformRefs.h"

// A file path: a path text with the file's Mac type and creator codes, the
// operations that take it apart into root, folder part, name and extension
// and rebuild it with one part replaced, and its resolution into a platform
// reference.
//
// The parts, of the full path P (GetPath):
//   root R        NSFirstPathComponent(P): "/" for an absolute path
//   folder part M NSMiddlePath(P): /Users/user/sky.png gives Users/user/
//   name N        NSBaseName(P)
//   extension E   NSPathExtension(P), with its leading "."
// Every getter answers the empty text for a path that is not set; every
// setter answers 8 for a path that is not set and leaves it unchanged.
class vCFPath : public vCBasePath {
public:
    vCFPath(const vCString& text, ePathKind kind, OSType fileType, OSType creator);
    // Copies kind, text and codes; the resolved reference is not copied.
    vCFPath(const vCFPath& other);
    ~vCFPath() override;

    // Copies the other's kind, its full path (GetPath), type and creator.
    vCFPath& operator=(const vCFPath& other);

    // Empties the text and sets both codes to '????'.
    eResult Clear() override;

    virtual eResult SetFullPath(vCString text);
    virtual eResult SetPathRaw(const vCString& text);
    // Replace one part. A new name or extension must be one safe name (no
    // "/", NUL or control character, not "." or ".."), a new folder or root
    // must not hold "." or ".." components: 6 otherwise.
    virtual eResult SetName(const vCString& name);
    virtual eResult SetFolder(const vCString& folder);
    virtual eResult SetRoot(const vCString& root);
    // Sets the file type (macType, or the type of the extension when macType
    // is '????') and replaces the extension; a path without an extension gets
    // one only when addIfMissing is set.
    virtual eResult SetExtension(const vCString& ext, u32 addIfMissing, OSType macType);
    // The extension and Mac type of a table type (0 to 23; 6 above).
    virtual eResult SetFileType(eFileType type, u32 addIfMissing, const vCString& ext, OSType macType);
    virtual eResult AssignNavReply(NavReplyRecord* reply);
    virtual eResult AssignFSRef(const FSRef* ref);
    virtual eResult AssignURL(CFURLRef url);
    // 10 here; the file reference takes these.
    virtual eResult SetFromNavReply(NavReplyRecord* reply);
    virtual eResult SetFromFSRef(const FSRef* ref);
    virtual eResult SetFromURL(CFURLRef url);
    // The folder that holds the file, ending in "/" (a text that ends in "/"
    // is a folder and answers itself).
    virtual vCString GetFolderPath() const;
    virtual vCString GetRoot() const;
    virtual vCString GetName() const;
    virtual vCString GetExtension() const;
    virtual vCString GetFileName() const;
    virtual vCString GetFullPath() const;
    // 1 when the other path is a strictly shorter prefix of this one, ASCII
    // letters compared without case (characters, not components).
    virtual u32 StartsWithPath(const vCFPath& other) const;
    // The tail of this path beyond the other's length.
    virtual vCString GetRelativePart(const vCFPath& other) const;

    // Resolves the path (or, when nothing is there yet, the folder that is to
    // hold it) into `fsRef`. Null when neither exists; `fsRef` is then clear.
    FSRef* GetFSRef();
    // The file's size in bytes; -1 when it cannot be had.
    i64 GetFileSize() const;
    // By extension, else by Mac type; 0 when neither is known.
    eFileType GetFileType() const;

    OSType fileType { kNoOSType };
    OSType creator { kNoOSType };
    FSRef fsRef;

private:
    eResult Rebuild(const vCString& root, const vCString& middle, const vCString& name, const vCString& ext);
};

// The extension with its dot of the path's full text; empty when not set.
vCString GetPathExtension(const vCBasePath& path);

// Resolves a path text into `out`, which is cleared first: 0 when an item
// exists there (out then names it), 1 otherwise. An absolute text is taken as
// it stands; a relative one has its ":" and "\" turned into "/" and is taken
// from the root ("/" in front). The empty text names the root.
u32 PathToFSRef(const vCString& path, FSRef* out);

// The UTF-8 kernel path PathToFSRef would look at, in a block from
// MemHookAlloc (the caller frees it); null for a text holding NUL, or when
// memory runs out.
char* NewKernelPath(const vCString& path, u64* outLength = nullptr);
