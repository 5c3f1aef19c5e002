#pragma once

#include "Vorlik/Core/Types.h"

// The toolkit's one road to the kernel for whole items: existence, one-level
// folder creation, removal, copy, move and listing. Paths come in as 16-bit
// units plus a length ("/" separated, no terminator needed) and go to the
// kernel as their bytes (UTF-8, see vKernelText.h) exactly as given: no
// character of a name is special here.
// A path holding a NUL unit names nothing and every operation refuses it.
// Each answers 1 or 0.

// 1 when any item (file, folder, link, even a dangling one) is there.
u32 NSPathExists(const u16* chars, i32 length);

// 1 when an item of any kind is already there (nothing is created) or the
// folder was created; 0 otherwise. One level only: the parent must exist.
// The folder is made with `mode` (less the process's umask).
u32 NSCreateDirectory(const u16* chars, i32 length, u32 mode = 0777);

// 1 when nothing is there or the item was removed; 0 otherwise. A folder is
// removed only when it is empty: nothing here deletes a tree the caller did
// not build.
u32 NSRemovePath(const u16* chars, i32 length);

// Copies a file (contents and permission bits), a symbolic link (as a link)
// or a folder with everything in it. 0 when failIfExists is set and an item
// is at the destination, or nothing is at the source. A file is copied into
// a temporary file beside the destination and renamed into place only when
// complete, so a failed copy never leaves a half-written destination; with
// failIfExists clear it replaces an existing file (never a folder).
u32 NSCopyPath(const u16* srcChars, i32 srcLength, const u16* dstChars, i32 dstLength, bool failIfExists);

// Moves an item; never replaces one, atomically. A move across file systems
// copies and then removes the source.
u32 NSMovePath(const u16* srcChars, i32 srcLength, const u16* dstChars, i32 dstLength);

// Lists a folder: every entry but "." and "..", in the kernel's order.
// `names` receives `count` separately allocated, 0-terminated 16-bit names,
// `isFolder` one byte per entry (1 for a folder, a link to one included).
// Both arrays and every name come from MemHookAlloc and belong to the caller,
// who returns them with MemHookFree (or NSFreeDirectoryListing). A name whose
// allocation failed is null and its flag 0. 1 when the path is a folder and
// its listing was delivered (an empty folder gives count 0 and two nulls);
// 0 otherwise, with whatever was allocated left in the out-parameters.
u32 NSListDirectory(const u16* chars, i32 length, u16*** names, u8** isFolder, i32* count);

// Puts the folder that holds `path` (a kernel path of bytes) on the disk, so
// a name that a rename just gave survives a crash. True when it did, or when
// the file system cannot sync a folder at all.
bool SyncFolderOf(const char* path);

// Returns everything NSListDirectory delivered and clears the three values.
void NSFreeDirectoryListing(u16*** names, u8** isFolder, i32* count);
