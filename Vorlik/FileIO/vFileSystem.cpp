/*
 * Turns string and path-object requests into calls on the NS* functions and the kernel, and turns
 * their answers into eResult codes. Checks, deletions, copies and moves of single items are thin
 * layers over the NS* functions. A folder copy lists one level, copies its files, then creates
 * each sub-folder and calls itself on it. Saves by path and the files of a folder copy share
 * ReplaceFile, which fills a new file and commits it under the final name as its last step. System
 * errors met on that route go to NoteFileFailure, so the reason outlives the coarser result code.
 */
#include "Vorlik/FileIO/vFileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "Vorlik/Core/MemHooks.h"
#include "Vorlik/Core/ReportError.h"
#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/FileIO/vAppFolders.h"
#include "Vorlik/FileIO/vCFRef.h"
#include "Vorlik/FileIO/vCFRelative.h"
#include "Vorlik/FileIO/vCFile.h"
#include "Vorlik/FileIO/vCFileDlg.h"
#include "Vorlik/FileIO/vCFolderRef.h"
#include "Vorlik/FileIO/vFileFailureWatch.h"
#include "Vorlik/FileIO/vFileManager.h"
#include "Vorlik/FileIO/vFinderInfo.h"
#include "Vorlik/FileIO/vPathComponents.h"
#include "Vorlik/FileIO/vPathText.h"
#include "Vorlik/FileIO/vReplacementFile.h"

namespace {

constexpr u16 kSlash = '/';

u32 PathExists(const vCString& text)
{
    return NSPathExists(text.chars, text.length);
}

// A path with nothing at it counts as success, because NSRemovePath answers 1 for it. A folder
// that still holds items gives eFileIOError.
eResult Remove(const vCString& text)
{
    return NSRemovePath(text.chars, text.length) ? eSuccess : eFileIOError;
}

// The folder's path with a "/" at its end, followed by `name`.
vCString JoinInFolder(const vCFolderRef& folder, const vCString& name)
{
    vCString joined = folder.GetPath();
    // The slash is added only where it is missing: "/a" and "/a/" joined with "b" both give
    // "/a/b".
    if (LastUnit(joined) != kSlash)
        AppendUnit(joined, kSlash);
    AppendText(joined, name);
    return joined;
}

// An owned UTF-8 kernel path.
class KernelPath {
public:
    // The text can be null when the conversion fails, so callers test Get() before they hand it to
    // the kernel.
    explicit KernelPath(const vCString& path)
        : m_text(NewKernelPath(path))
    {
    }
    ~KernelPath()
    {
        if (m_text)
            MemHookFree(m_text);
    }
    // Two copies would hold the same buffer and free it twice, so copying is ruled out.
    KernelPath(const KernelPath&) = delete;
    KernelPath& operator=(const KernelPath&) = delete;
    const char* Get() const { return m_text; }

private:
    char* m_text;
};

bool IsLinkAt(const vCString& path)
{
    // With a slash at the end, lstat would follow the link and describe the folder behind it, so
    // "/a/link/" is cut to "/a/link". The length test keeps the root "/" whole.
    vCString own = path;
    if (LastUnit(own) == kSlash && own.length > 1)
        own = TrimText(own, 0, 1);
    KernelPath kernel(own);
    struct stat info;
    // A path that cannot be converted or examined counts as no link.
    return kernel.Get() && lstat(kernel.Get(), &info) == 0 && S_ISLNK(info.st_mode);
}

// The arrays hold bare pointers to objects made with new. Emptying the array afterwards leaves no
// pointer to a deleted object behind.
template<typename T>
void DeleteAll(vCArray<T*>& items)
{
    for (i32 i = 0; i < items.count; ++i)
        delete items[i];
    items.RemoveAll();
}

}

// Any kind of item counts here, a folder or a dangling link included. IsRegularFile is the
// narrower test.
u32 FileExists(const vCFPath& path)
{
    return PathExists(path.GetFullPath());
}

u32 FileExists(const vCString& relativeText, i32 base)
{
    vCFRelative relative(relativeText, base);
    return PathExists(relative.GetPath());
}

// stat follows links, so a link to a regular file passes and a dangling one does not. A path that
// cannot be converted to UTF-8 answers false.
bool IsRegularFile(const vCString& fullPath)
{
    char* utf8 = fullPath.NewUtf8();
    if (!utf8)
        return false;
    struct stat info {};
    bool regular = stat(utf8, &info) == 0 && S_ISREG(info.st_mode);
    MemHookFree(utf8);
    return regular;
}

u32 FolderExists(const vCBasePath& path)
{
    return PathExists(path.GetPath());
}

// Changes the caller's text: each ":" becomes "/", and a leading "/" is dropped when the base
// already ends in one. A non-zero base selects the application folder, zero its contents folder.
u32 FolderExists(vCString& relativeText, i32 base)
{
    vCString baseText = base != 0 ? GetAppFolder() : GetAppContentsFolder();
    relativeText.ReplaceChar(':', kSlash);
    vCString joined;
    // The four cases put a single "/" at the seam. "/A" with "b" gets one added, "/A/" with "/b"
    // loses one, and where just one side brings it the texts are simply appended. With no base
    // text the relative text stands alone.
    if (baseText.length == 0) {
        joined = relativeText;
    } else if (LastUnit(baseText) != kSlash && FirstUnit(relativeText) != kSlash) {
        joined = baseText;
        AppendUnit(joined, kSlash);
        AppendText(joined, relativeText);
    } else if (LastUnit(baseText) == kSlash && FirstUnit(relativeText) == kSlash) {
        relativeText.RemoveLeft(1);
        joined = baseText;
        AppendText(joined, relativeText);
    } else {
        joined = baseText;
        AppendText(joined, relativeText);
    }
    // The text came from the program's own lists; it must stay below its base.
    if (baseText.length != 0 && !IsSafeSubPath(relativeText))
        return 0;
    vCFolderRef folder(joined);
    return FolderExists(folder);
}

eResult DeleteFile(const vCFPath& path)
{
    if (!FileExists(path))
        return eSuccess;
    return Remove(path.GetFullPath());
}

eResult DeleteFile(const vCString& fullPath)
{
    return Remove(fullPath);
}

eResult DeleteFileRelative(const vCString& relativeText)
{
    vCFRelative relative(relativeText, 0);
    vCString full = relative.GetPath();
    if (!PathExists(full))
        return eSuccess;
    return Remove(full);
}

// NewFileRef hands over an object that must be deleted here, so the result is kept in a variable
// until that is done. A file that is not there counts as deleted.
eResult DeleteFileInFolder(vCFolderRef& folder, const vCString& name)
{
    vCFRef* ref = folder.NewFileRef(name);
    if (!ref)
        return eFileIOError;
    eResult result = eSuccess;
    if (ref->Exists())
        result = Remove(ref->GetFullPath());
    delete ref;
    return result;
}

// Every failure comes back as eBadParameter, whether the source is missing, the destination is
// taken or the disk is full. Callers cannot tell these apart by the code.
eResult CopyFile(const vCString& source, const vCString& destination, bool failIfExists)
{
    u32 copied = NSCopyPath(source.chars, source.length, destination.chars, destination.length, failIfExists);
    return copied ? eSuccess : eBadParameter;
}

eResult CopyFile(const vCFPath& source, const vCFPath& destination, bool failIfExists)
{
    return CopyFile(source.GetFullPath(), destination.GetFullPath(), failIfExists);
}

// The copy keeps the source's file name. The folder must already exist, since the copy is first
// written beside its destination.
eResult CopyFileToFolder(const vCFPath& source, const vCFolderRef& folder, bool failIfExists)
{
    return CopyFile(source.GetFullPath(), JoinInFolder(folder, source.GetFileName()), failIfExists);
}

// An item already at the destination is not replaced; the move then fails with eBadParameter, as
// it does for any other cause.
eResult MoveFile(const vCString& source, const vCString& destination)
{
    u32 moved = NSMovePath(source.chars, source.length, destination.chars, destination.length);
    return moved ? eSuccess : eBadParameter;
}

eResult MoveFile(const vCFPath& source, const vCFPath& destination)
{
    return MoveFile(source.GetFullPath(), destination.GetFullPath());
}

// An empty newName keeps the source's own name. A name that is given must pass IsSafeName before
// it is joined, so that it stays a single name inside the folder.
eResult MoveFileToFolder(const vCFPath& source, const vCFolderRef& folder, const vCString& newName)
{
    if (newName.length != 0 && !IsSafeName(newName))
        return eBadParameter;
    vCString name = newName.length != 0 ? newName : source.GetFileName();
    return MoveFile(source.GetFullPath(), JoinInFolder(folder, name));
}

// Makes one level only. A folder already there is success, while a file or other item in its place
// gives eCreateFailed.
eResult CreateFolder(vCFolderRef& folder)
{
    vCString full = folder.GetPath();
    FSRef existing;
    if (FolderExists(folder))
        return PathToFSRef(full, &existing) == 0 && existing.isFolder ? eSuccess : eCreateFailed;
    // NSCreateDirectory does not build missing parents, so the parent is checked first and must be
    // a folder.
    FSRef parent;
    if (PathToFSRef(folder.GetParentPath(), &parent) != 0 || !parent.isFolder)
        return eCreateFailed;
    vCString own = LastUnit(full) == kSlash ? TrimText(full, 0, 1) : full;
    if (!NSCreateDirectory(own.chars, own.length))
        return eCreateFailed;
    // NSCreateDirectory also answers 1 when an item of any kind is already there. Looking again
    // catches a file that took the name after the first check.
    return PathToFSRef(full, &existing) == 0 && existing.isFolder ? eSuccess : eCreateFailed;
}

eResult CreateFolderRelative(const vCString& relativeText, i32 base)
{
    vCFolderRef folder;
    eResult result = folder.SetPathRelative(relativeText, base);
    if (result != eSuccess)
        return result;
    // Other parts of the program name folders several levels deep here.
    return folder.Create();
}

// Appends newly made references that the caller must delete. A null array means that kind is not
// wanted. A folder that cannot be listed adds nothing and still answers eSuccess, the same as an
// empty one.
eResult GetFolderContents(const vCFolderRef& folder, vCArray<vCFRef*>* files, vCArray<vCFolderRef*>* folders)
{
    vCString text = folder.GetPath();
    // Only the folder's own text is rewritten. The listed names are appended later, so a ":"
    // inside a name is not touched by this call.
    RewriteRelativeSeparators(text);
    if (LastUnit(text) != kSlash)
        AppendUnit(text, kSlash);
    u16** names = nullptr;
    u8* isFolder = nullptr;
    i32 count = 0;
    // An empty folder is listed successfully but with null arrays, so it leaves here too. The
    // release is needed even after a failure, because a partial listing may have been left in the
    // three values.
    if (!NSListDirectory(text.chars, text.length, &names, &isFolder, &count) || !names) {
        NSFreeDirectoryListing(&names, &isFolder, &count);
        return eSuccess;
    }
    for (i32 i = 0; i < count; ++i) {
        // A name whose allocation failed is null; that entry is passed over and the rest are still
        // delivered.
        if (!names[i])
            continue;
        vCString full = text;
        if (AppendText(full, vCString(names[i])) != eSuccess)
            continue;
        // The flag is also 1 for a link to a folder, so such links end up among the folders.
        // CopySubFolders sorts them out with IsLinkAt.
        if (isFolder[i]) {
            if (!folders)
                continue;
            vCFolderRef* item = new vCFolderRef();
            if (!item)
                continue;
            item->SetPath(full);
            // The array takes over the item only when Add succeeds; otherwise it must be deleted
            // here.
            if (folders->Add(item) != eSuccess)
                delete item;
        } else {
            if (!files)
                continue;
            vCFRef* item = new vCFRef();
            if (!item)
                continue;
            item->SetFullPath(full);
            if (files->Add(item) != eSuccess)
                delete item;
        }
    }
    NSFreeDirectoryListing(&names, &isFolder, &count);
    return eSuccess;
}

namespace {

// Declared ahead because CopyFolderRecursive needs it, while its body depends on ReplaceFile
// further down.
eResult CopyFilesOfFolder(vCArray<vCFRef*>& files, const vCFolderRef& destination);

// Forms a recursion with CopyFolderRecursive, one turn for each level of the tree. The first
// failure stops it, and what was copied until then stays in place.
eResult CopySubFolders(vCArray<vCFolderRef*>& folders, const vCFolderRef& destination)
{
    for (i32 i = 0; i < folders.count; ++i) {
        // Links to folders are left out of the copy. Following them could go round forever, for
        // instance where "/a/loop" points back to "/a".
        if (IsLinkAt(folders[i]->path))
            continue;
        vCString name = NSLastPathComponent(folders[i]->path);
        vCFolderRef* target = new vCFolderRef();
        if (!target)
            return eOutOfMemory;
        target->SetPath(JoinInFolder(destination, name));
        // The target must exist before its files are copied, since each file is first written
        // inside it. A target folder already there is accepted, so the copy merges into it.
        eResult result = CreateFolder(*target);
        if (result == eSuccess)
            result = CopyFolderRecursive(*folders[i], *target, true);
        delete target;
        if (result != eSuccess)
            return result;
    }
    return eSuccess;
}

}

// The destination folder itself is not created here, so it must exist if there are files to copy.
// A source that does not exist is success with nothing copied; an invalid one is eGenericFailure.
// Without recurse only the files of the top level are copied.
eResult CopyFolderRecursive(const vCFolderRef& source, const vCFolderRef& destination, bool recurse)
{
    if (!source.IsValid())
        return eGenericFailure;
    if (!source.Exists())
        return eSuccess;
    // Copying a tree into itself would never end.
    if (recurse && destination.IsWithin(source))
        return eBadParameter;
    vCArray<vCFRef*> files;
    vCArray<vCFolderRef*> folders;
    GetFolderContents(source, &files, recurse ? &folders : nullptr);
    eResult result = CopyFilesOfFolder(files, destination);
    if (result == eSuccess && recurse)
        result = CopySubFolders(folders, destination);
    // Both arrays own their references, so they are emptied after success and failure alike.
    DeleteAll(files);
    DeleteAll(folders);
    return result;
}

// Copies the source from its start to wherever the destination now stands. The length is taken
// once beforehand, so bytes added to the source during the copy are not included.
eResult CopyStream(vCStream& source, vCStream& destination)
{
    i64 total = source.GetLength();
    i64 copied = 0;
    u8* buffer = nullptr;
    eResult result = source.SeekToStart();
    while (result == eSuccess && !source.IsEOF()) {
        // The last piece is whatever is left: a source of two and a half chunks is read as one
        // chunk, one chunk and a half. Zero left ends the loop even if the source does not yet
        // report its end.
        i64 chunk = total - copied <= kCopyStreamChunk ? total - copied : kCopyStreamChunk;
        if (chunk <= 0)
            break;
        // The buffer is allocated on the first pass, so an empty source needs none.
        if (!buffer)
            buffer = static_cast<u8*>(MemHookAlloc(size_t(kCopyStreamChunk)));
        if (!buffer) {
            result = eOutOfMemory;
            break;
        }
        i32 got = 0;
        result = source.Read(buffer, i32(chunk), &got);
        if (result != eSuccess)
            break;
        // A source that ends early must not pass stale buffer bytes on.
        if (got != chunk)
            result = eFileIOError;
        // The bytes that did arrive are written even after a short read. The short read's error is
        // kept over anything the write reports.
        if (got > 0) {
            eResult written = destination.Write(buffer, got);
            if (result == eSuccess)
                result = written;
        }
        // Adds the full chunk even after a short read; that does no harm, because the error
        // already set ends the loop.
        copied += chunk;
    }
    if (buffer)
        MemHookFree(buffer);
    return result;
}

eResult OpenFile(vCFile& file, const vCFPath& path, i32 mode)
{
    if (!path.IsValid())
        return eBadParameter;
    return file.Open(&path, mode);
}

eResult OpenFile(vCFile& file, const vCString& relativeText, i32 mode)
{
    vCFRelative relative(relativeText, 0);
    return OpenFile(file, relative, mode);
}

// Nothing here seeks, so the file should stand at its start when it is passed in.
eResult LoadMemFile(vCMemFile& memory, vCFile* file)
{
    if (!file || !file->IsOpen())
        return eBadParameter;
    i64 size = file->GetSize();
    if (size < 0)
        return eFileIOError;
    // The limit is 2147483632, 15 below the largest i32, so the casts below cannot overflow. One
    // byte more is refused as eOutOfMemory.
    if (size > 0x7FFFFFF0)
        return eOutOfMemory;
    eResult result = memory.ExtendSize(i32(size));
    // An empty file is finished here, before the memory block is touched.
    if (result != eSuccess || size == 0)
        return result;
    i32 got = 0;
    result = file->Read(memory.block->data, i32(size), &got);
    // A file that shrank after its size was taken gives fewer bytes than expected and counts as a
    // read error.
    if (result == eSuccess && got != size)
        result = eFileIOError;
    return result;
}

eResult LoadMemFile(vCMemFile& memory, const vCFPath* path)
{
    if (!path || !path->IsValid())
        return eBadParameter;
    vCFile file;
    eResult result = file.Open(path, 1);
    if (result != eSuccess)
        return result;
    return LoadMemFile(memory, &file);
}

eResult LoadMemFile(vCMemFile& memory, vCFRef* ref)
{
    // The cast selects the overload for vCFPath. Without it the call would match this very
    // function and recurse without end.
    return LoadMemFile(memory, static_cast<const vCFPath*>(ref));
}

eResult LoadMemFile(vCMemFile& memory, const vCString& relativeText)
{
    if (relativeText.length == 0)
        return eCreateFailed;
    vCFRelative relative(relativeText, 0);
    return LoadMemFile(memory, static_cast<const vCFPath*>(&relative));
}

namespace {

// Writes the memory in pieces of at most kCopyStreamChunk, at the stream's current position.
// Memory with no block or no length writes nothing and succeeds.
eResult WriteMemory(vCMemFile& memory, vCStream& out)
{
    i64 remaining = memory.length;
    const u8* data = memory.block ? memory.block->data : nullptr;
    while (remaining > 0 && data) {
        i32 part = remaining > kCopyStreamChunk ? kCopyStreamChunk : i32(remaining);
        eResult result = out.Write(data, part);
        if (result != eSuccess)
            return result;
        data += part;
        remaining -= part;
    }
    return eSuccess;
}

// One write may take only part of the data: if 4 of 10 bytes go out, the next round offers the
// other 6. A call interrupted by a signal is repeated. A write of zero bytes counts as failure,
// noted with error 0, so the loop cannot spin.
bool WriteAll(int fd, const u8* data, i64 bytes)
{
    while (bytes > 0) {
        ssize_t written = write(fd, data, size_t(bytes));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            NoteFileFailure(written < 0 ? errno : 0);
            return false;
        }
        data += written;
        bytes -= written;
    }
    return true;
}

// A failure of the system's, noted for whoever watches for the reason.
eResult Refused(eResult code, int error)
{
    NoteFileFailure(error);
    return code;
}

// Errors that concern the path itself become eInvalidFile. Others, such as a refused permission or
// a full disk, become eFileIOError.
eResult OpenErrorCode(int error)
{
    return error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG || error == EISDIR ? eInvalidFile
                                                                                           : eFileIOError;
}

}

// Writes straight into the open file, so a failure can leave it partly written. The overloads that
// take a path go through ReplaceFile instead.
eResult SaveMemFile(vCMemFile& memory, vCFile& file)
{
    if (!file.IsOpen()) {
        ReportError(eBadParameter, "Invalid file passed to SaveMemFile.");
        return eBadParameter;
    }
    return WriteMemory(memory, file);
}

namespace {

// Replaces the file at `path` with what `fill` (eResult(int fd)) writes into a
// new file in its folder; the new file takes the name only once complete
// and flushed to the disk, so a failure leaves the old file as it was.
template<typename Fill>
eResult ReplaceFile(const vCFPath* path, Fill fill)
{
    if (!path || !path->IsValid())
        return eBadParameter;
    // An application-relative path that would leave its base has none.
    vCString full = path->GetFullPath();
    if (full.length == 0)
        return eBadParameter;
    KernelPath named(full);
    if (!named.Get())
        return eInvalidFile;
    // Through a link the file it names is replaced, as writing into it would.
    char resolved[PATH_MAX];
    // Renaming onto a link would replace the link and leave the file it names unchanged, so the
    // target becomes the resolved path. A dangling link cannot be resolved and is refused.
    const char* target = named.Get();
    struct stat link;
    if (lstat(target, &link) == 0 && S_ISLNK(link.st_mode)) {
        if (!realpath(target, resolved))
            return Refused(eInvalidFile, errno);
        target = resolved;
    }
    struct stat existing;
    bool replacing = stat(target, &existing) == 0;
    // A folder is noted as EISDIR. Devices, pipes and the like have no matching system error here
    // and are noted as 0.
    if (replacing && !S_ISREG(existing.st_mode))
        return Refused(eInvalidFile, S_ISDIR(existing.st_mode) ? EISDIR : 0);
    // A file its owner made read-only is refused, as opening it would be.
    if (replacing && access(target, W_OK) != 0)
        return Refused(eFileIOError, errno);
    vReplacementFile file;
    if (!file.Open(target, 0666))
        return errno == ENOMEM ? eOutOfMemory : Refused(OpenErrorCode(errno), errno);
    int fd = file.Descriptor();
    if (replacing) {
        // A replacement that lost the old file's permissions would open up
        // a file its owner kept private.
        if (fchmod(fd, existing.st_mode & 07777) != 0)
            return Refused(eFileIOError, errno);
        CopyFinderInfo(target, fd);
    } else {
        StoreNewFileInfo(fd, path->fileType);
    }
    eResult result = fill(fd);
    if (result != eSuccess)
        return result;
    // Up to this call the old file still holds the name. Each earlier return leaves without a
    // commit.
    return file.Commit(true) ? eSuccess : Refused(eFileIOError, errno);
}

// The rest of `input` from its position, through one buffer of the copy
// chunk size.
eResult CopyToDescriptor(vCFile& input, int fd)
{
    // Unlike CopyStream this does not need the length in advance: it reads until ReadAvailable
    // delivers nothing, so a short read is not an error.
    u8* buffer = static_cast<u8*>(MemHookAlloc(size_t(kCopyStreamChunk)));
    if (!buffer)
        return eOutOfMemory;
    eResult result = eSuccess;
    for (;;) {
        i32 got = 0;
        result = input.ReadAvailable(buffer, kCopyStreamChunk, &got);
        if (result != eSuccess || got == 0)
            break;
        if (!WriteAll(fd, buffer, got)) {
            result = eFileIOError;
            break;
        }
    }
    MemHookFree(buffer);
    return result;
}

// Each copy replaces a file of the same name only once it is complete, so a
// failed copy leaves that file as it was, and a folder copied onto itself
// keeps its files. The data passes through one chunk-sized buffer whatever
// the file's size.
eResult CopyFilesOfFolder(vCArray<vCFRef*>& files, const vCFolderRef& destination)
{
    for (i32 i = 0; i < files.count; ++i) {
        vCFile input;
        eResult result = input.Open(files[i], 1);
        // Joined, not rewritten: a listed name may hold ":" or "\".
        vCFRef target(JoinInFolder(destination, files[i]->GetFileName()));
        // The input stays open during the replacement. When source and target are the same file,
        // it goes on reading the old contents while the new file is filled.
        if (result == eSuccess)
            result = ReplaceFile(&target, [&input](int fd) { return CopyToDescriptor(input, fd); });
        if (result != eSuccess)
            return result;
    }
    return eSuccess;
}

}

eResult SaveMemFile(vCMemFile& memory, const vCFPath* path)
{
    return ReplaceFile(path, [&memory](int fd) {
        // Empty memory writes nothing but still succeeds, so the file at the path is replaced by
        // an empty one.
        bool written = !memory.block || memory.length <= 0 || WriteAll(fd, memory.block->data, memory.length);
        return written ? eSuccess : eFileIOError;
    });
}

eResult SaveThroughStream(const vCFPath* path, vStreamFiller write, void* context)
{
    if (!write)
        return eBadParameter;
    return ReplaceFile(path, [write, context](int fd) {
        // The file object only borrows the descriptor, which belongs to the replacement file and
        // is still needed for the commit. It is therefore released even when the callback failed,
        // and the callback's error takes precedence.
        vCFile file;
        eResult result = file.Adopt(fd);
        if (result != eSuccess)
            return result;
        result = write(&file, context);
        eResult released = file.Release();
        return result != eSuccess ? result : released;
    });
}

eResult SaveMemFile(vCMemFile& memory, const vCString& relativeText)
{
    vCFRelative relative;
    // The path is set in a separate step so that a refused text can be reported with its code
    // before anything is written.
    eResult result = relative.SetPath(relativeText);
    if (result != eSuccess) {
        vCString detail = vCString("Failed to set file reference:\n") + relativeText;
        ReportError(result, detail.GetCString());
        return result;
    }
    return SaveMemFile(memory, static_cast<const vCFPath*>(&relative));
}

// Finds out by trying: creates a file, writes one character, closes it and deletes it. Only when
// all four succeed is the answer 1.
u32 vCFolderRef::IsWritable()
{
    // The probe takes a name nothing in the folder has, so it never
    // truncates or deletes a file of the user's.
    vCFRef* ref = nullptr;
    // Tries "test.tst", then "test 1.tst" up to "test 99.tst". If all 100 names are taken the
    // answer is 0.
    for (i32 attempt = 0; attempt < 100 && !ref; ++attempt) {
        char name[32];
        if (attempt == 0)
            snprintf(name, sizeof name, "test.tst");
        else
            snprintf(name, sizeof name, "test %d.tst", int(attempt));
        ref = NewFileRef(vCString(name));
        if (!ref)
            return 0;
        // Clearing the pointer keeps the loop going. After the loop, a reference that is not null
        // stands for a free name.
        if (ref->Exists()) {
            delete ref;
            ref = nullptr;
        }
    }
    if (!ref)
        return 0;
    u32 writable = 0;
    {
        // The inner block ends the file object's life before the clean-up below deletes the probe.
        vCFile file;
        if (SaveFileWithDialog(file, *ref, nullptr, 2) == eSuccess && file.WriteString(vCString("X"), true) == eSuccess
            && file.Close() == eSuccess && DeleteFile(*ref) == eSuccess)
            writable = 1;
    }
    // A probe that failed half-way is ours alone: take it away again.
    if (!writable)
        DeleteFile(*ref);
    delete ref;
    return writable;
}
