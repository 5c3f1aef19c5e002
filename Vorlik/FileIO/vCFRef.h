#pragma once

#include "Vorlik/FileIO/vCFPath.h"

class vCFRelative;

// The file path the program uses for nearly every file: one picked in a
// dialog, handed over by the desktop or a drop, found in a listing, or behind
// a file stream. It can be filled from a dialog reply, a resolved reference
// or a URL; in every case its text becomes the item's absolute POSIX path.
class vCFRef : public vCFPath {
public:
    vCFRef();
    // Stores the text unchanged (no separator rewriting, no check).
    explicit vCFRef(const vCString& text);
    // The other's kind, full path, type and creator.
    vCFRef(const vCFPath& other);
    vCFRef(const vCFRef& other);
    ~vCFRef() override;
    vCFRef& operator=(const vCFPath& other);
    vCFRef& operator=(const vCFRef& other);

    // 1 when any item exists at the full path.
    u32 Exists() const override;
    eResult SetPath(vCString text) override;
    eResult SetFullPath(vCString text) override;

    // The first chosen item of a dialog reply; 24 (text unchanged) when the
    // reply has none.
    eResult SetFromNavReply(NavReplyRecord* reply) override;
    // The path of a resolved reference, with a trailing "/" for a folder; 6
    // (text unchanged) for a clear or missing reference.
    eResult SetFromFSRef(const FSRef* ref) override;
    // The path part of a URL with every percent escape decoded (a URL is the
    // one place where "%" is an escape). 6 with the text unchanged for a null
    // URL or one whose path decodes to NUL or to no absolute path.
    eResult SetFromURL(CFURLRef url) override;

    // This file as a path relative to an application folder (base 0 the
    // contents folder, else the application folder); 1 with `out` unchanged
    // when the file does not lie under that folder.
    eResult MakeRelative(vCFRelative& out, i32 base) const;
};
