#pragma once

#include "Vorlik/Core/Types.h"

// The Finder type and creator of a file, kept in a user attribute of the
// file. Both operations are best effort: on a file system without user
// attributes the file simply has none.

// A file the program has just made: `type`, and the application's own
// creator code ('????' without an application).
void StoreNewFileInfo(int fd, OSType type);
// A file made to replace the one at `path` (a kernel path): the old file's
// type and creator, so that replacing a file keeps them as writing into it
// would.
void CopyFinderInfo(const char* path, int fd);
