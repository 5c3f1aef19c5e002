#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"

// What stands in for the platform's three ways of handing over a file.

// A resolved file-system reference: the UTF-8 kernel path of an item that
// existed when it was resolved, and whether it was a folder. A reference
// starts clear and is cleared again before every resolution, so a failed one
// never leaves an earlier item behind to be opened by mistake.
class FSRef {
public:
    FSRef() = default;
    ~FSRef();
    FSRef(const FSRef&) = delete;
    FSRef& operator=(const FSRef&) = delete;

    void Clear();
    // Takes a copy of `bytes` UTF-8 bytes; 5 when memory runs out (the
    // reference is then clear).
    eResult Set(const char* bytes, u64 count, u32 folder);
    bool IsSet() const { return path != nullptr; }

    char* path { nullptr };
    u64 length { 0 };
    u32 isFolder { 0 };
};

// A URL as UTF-8 text ("file:///home/user/My%20Pictures/sky.png"), as a drop
// or the desktop hands it over.
using CFURLRef = const char*;

// What a file dialog answers: the UTF-8 kernel paths of the chosen items,
// first one first. A reply a dialog filled owns its paths (storage) until
// NavDisposeReply gives them back; one made over borrowed paths owns none.
struct NavReplyRecord {
    u32 validRecord { 0 };
    i32 count { 0 };
    const char* const* selection { nullptr };
    // The chosen file exists, and the user agreed to replace it.
    u32 replacing { 0 };
    void* storage { nullptr };
};

// Makes the reply valid, holding one path of `length` bytes: 5 when memory
// runs out (the reply is then left invalid and empty).
eResult NavFillReply(NavReplyRecord* reply, const char* path, u64 length, u32 replacing);
// Frees what a dialog put in the reply and empties it; 6 without a reply.
eResult NavDisposeReply(NavReplyRecord* reply);
