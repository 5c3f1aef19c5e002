#pragma once

#include "Vorlik/Core/Types.h"

// Renaming a new file over a large old one makes the kernel free the old
// file's blocks inside the rename: tens of milliseconds for a hundred
// megabytes, all of it in the caller's loop. A CReplacedFile holds the old
// file open across the rename, so the rename only takes its name, and then
// shrinks it a slice at a time from the main loop before closing it.
//
// Only a file that lost its last name to the rename and that nobody else
// has open (a momentary write lease proves it) is shrunk; in every other
// case it is closed at once, which costs what the rename would have.
class CReplacedFile {
public:
    CReplacedFile() = default;
    ~CReplacedFile();
    CReplacedFile(const CReplacedFile&) = delete;
    CReplacedFile& operator=(const CReplacedFile&) = delete;

    // Before the rename: holds `path` when it is a regular file of at least
    // kMinimumBytes. Holding changes nothing in the file.
    void Hold(const char* path);
    // After the rename: hands the held file to the slicing, or closes it.
    void Replaced();
    bool IsHeld() const { return m_fd >= 0; }

    // Slices still waiting; the main loop works them off.
    static i32 PendingCount();

    static constexpr i64 kMinimumBytes = 16 << 20;
    static constexpr i64 kSliceBytes = 16 << 20;
    static constexpr i32 kMaxPending = 8;

private:
    int m_fd { -1 };
};
