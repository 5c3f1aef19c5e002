#pragma once

#include "Vorlik/FileIO/vCFPath.h"
#include "Vorlik/FileIO/vCFRef.h"

// A file named by its place under one of the application's two folders: the
// object stores only the relative text (with "/" separators) and which base
// it hangs from; every read of the full path joins the base folder text of
// that moment and the relative text. Base 0 is the contents folder, any
// other value the folder that holds the bundle.
class vCFRelative : public vCFPath {
public:
    vCFRelative();
    // ":" and "\" in the text become "/".
    vCFRelative(vCString relPath, i32 base);
    vCFRelative(const vCFRelative& other);
    ~vCFRelative() override;
    // Copies kind, the relative text, codes and base.
    vCFRelative& operator=(const vCFRelative& other);

    // Base 0, empty text, both codes '????'.
    eResult Clear() override;
    // 1 when any item exists at the full path.
    u32 Exists() const override;
    // Stores the text with ":" and "\" turned into "/"; base and codes stay.
    // Answers 0; when memory runs out the previous text stays.
    eResult SetPath(vCString text) override;
    // The base folder text joined with the relative text (one "/" dropped
    // at the seam). Empty when the text is empty, or when it holds a "."
    // or ".." component, NUL or a control character: the full path never
    // leaves its base.
    vCString GetPath() const override;

    i32 base { 0 };
};

// A record of the update client's file list: the folder that holds the file,
// relative to the application's contents folder, the file's name, its
// number and version, and where a downloaded copy was kept.
class CFileData : public vCBaseObject {
public:
    vCString targetPath;
    vCString fileName;
    u32 version { 0 };
    u32 id { 0 };
    // To be downloaded: the installed copy differs or is not listed.
    u32 wanted { 0 };
    u32 downloaded { 0 };
    vCFRef tempFile;

    // "targetPath:fileName", or the name alone when there is no folder. The
    // texts come from a downloaded list, so anything that could leave the
    // contents folder is refused and answers the empty text: a name that is
    // not one safe name (or holds ":" or "\", which separate here), a folder
    // with an empty, "." or ".." component, a leading separator, NUL or a
    // control character.
    vCString GetRelativePath() const;
};
