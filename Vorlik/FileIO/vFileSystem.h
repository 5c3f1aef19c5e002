#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"
#include "Vorlik/Core/vCArray.h"
#include "Vorlik/Core/vCString.h"

class vCBasePath;
class vCFPath;
class vCFRef;
class vCFile;
class vCFolderRef;
class vCMemFile;
class vCStream;

// The toolkit's file-system operations on path objects and path texts. They
// keep no state. Relative texts hang from an application folder: base 0 is
// the contents folder, any other base the folder that holds the application.

// Existence of any kind of item: a file test is true for a folder and a
// folder test true for a file.
u32 FileExists(const vCFPath& path);
u32 FileExists(const vCString& relativeText, i32 base);
u32 FolderExists(const vCBasePath& path);
// A plain file (a link followed), not a folder or a device: what a name
// read from a list or a preset may open.
bool IsRegularFile(const vCString& fullPath);
// Joins the base folder and the text; the caller's text has its ":" turned
// into "/" (and loses a leading "/" when the base ends in one).
u32 FolderExists(vCString& relativeText, i32 base);

// 0 when removed or nothing was there, 16 when the removal failed.
eResult DeleteFile(const vCFPath& path);
eResult DeleteFile(const vCString& fullPath);
eResult DeleteFileRelative(const vCString& relativeText);
// 16 also when the file reference cannot be made.
eResult DeleteFileInFolder(vCFolderRef& folder, const vCString& name);

// 0, or 6 when the copy or move was refused: a destination present where it
// must not be (a move never replaces), a missing source, or a failure.
eResult CopyFile(const vCString& source, const vCString& destination, bool failIfExists);
eResult CopyFile(const vCFPath& source, const vCFPath& destination, bool failIfExists);
eResult CopyFileToFolder(const vCFPath& source, const vCFolderRef& folder, bool failIfExists);
eResult MoveFile(const vCString& source, const vCString& destination);
eResult MoveFile(const vCFPath& source, const vCFPath& destination);
// Into the folder under `newName`, or under the source's own name when
// `newName` is empty; 6 for a new name that is not one plain name.
eResult MoveFileToFolder(const vCFPath& source, const vCFolderRef& folder, const vCString& newName);

// Creates the one folder the reference names inside its existing parent: 0
// when it is a folder afterwards (also when it was one already); 24 when the
// parent is missing, the folder cannot be made, or another kind of item
// holds its name.
eResult CreateFolder(vCFolderRef& folder);
// Creates the folder below an application folder with every missing folder
// above it: 0, 6 for an unsafe text, or 24.
eResult CreateFolderRelative(const vCString& relativeText, i32 base);
// Appends a new file reference for every file of the folder to `files` and a
// new folder reference for every sub-folder to `folders` (either may be
// null), in the kernel's order; the caller deletes them. Always 0.
eResult GetFolderContents(const vCFolderRef& folder, vCArray<vCFRef*>* files, vCArray<vCFolderRef*>* folders);
// Copies every file of `source` into the existing `destination` and, with
// `recurse`, every sub-folder tree. 1 for an unset source, 0 when it does
// not exist; the first failing step's code otherwise. Links to folders are
// not followed, and a destination inside the source is refused (6).
eResult CopyFolderRecursive(const vCFolderRef& source, const vCFolderRef& destination, bool recurse);

// Writes the whole source, from its start, at the destination's position in
// chunks of at most 0x40000 bytes.
eResult CopyStream(vCStream& source, vCStream& destination);
constexpr i32 kCopyStreamChunk = 0x40000;

// 6 for an unset path; else the stream's open code (modes 0 to 3).
eResult OpenFile(vCFile& file, const vCFPath& path, i32 mode);
eResult OpenFile(vCFile& file, const vCString& relativeText, i32 mode);

// Fills an empty memory stream with a file's bytes from its position.
eResult LoadMemFile(vCMemFile& memory, vCFile* file);
eResult LoadMemFile(vCMemFile& memory, const vCFPath* path);
eResult LoadMemFile(vCMemFile& memory, vCFRef* ref);
// 24 for an empty text.
eResult LoadMemFile(vCMemFile& memory, const vCString& relativeText);
// Writes the memory stream's data at the open file's position; 6 (reported)
// when the file is not open.
eResult SaveMemFile(vCMemFile& memory, vCFile& file);
// Replaces the file with the memory stream's data: the bytes go to a new
// file in its folder (vReplacementFile: without a name where the file system
// allows, so a killed process leaves nothing behind), which takes the file's
// name only once complete and flushed to the disk, so a failure leaves the
// old file as it was; the folder is flushed after the rename, so the name
// stays with the new data. The new
// file keeps the old one's permission bits, type and creator; a file made
// anew gets the path's type and the application's creator, as vCFile gives
// a file it creates. A link is followed: the file it names is replaced.
// 6 for an unset path, 17 for a missing folder, a bad name or anything but
// a plain file, 16 for a read-only file, when the old file's permission bits
// cannot be given to the new one, or when writing or flushing fails.
eResult SaveMemFile(vCMemFile& memory, const vCFPath* path);
eResult SaveMemFile(vCMemFile& memory, const vCString& relativeText);
// Replaces the file as SaveMemFile does, with what `write` puts into a file
// stream over the new file beside it, so a file too large to be held twice
// in memory is still never written over in place. A non-zero answer of
// `write` is the answer, and the old file stays.
using vStreamFiller = eResult (*)(vCStream* stream, void* context);
eResult SaveThroughStream(const vCFPath* path, vStreamFiller write, void* context);
