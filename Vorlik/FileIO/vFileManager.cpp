/*
 * Carries out the file operations on paths given as 16-bit text: test, create, remove, copy, move
 * and list. The public functions convert their paths with CKernelPath first and answer 0 when that
 * yields no path. CopyItem picks a copier by the kind of item, and CopyFolder calls it again for
 * its entries. A file is copied to a temporary name beside the destination and then put in place,
 * so a half-written copy does not appear under the final name. A move is a rename where possible,
 * and a copy followed by a removal between file systems.
 */
#include "Vorlik/FileIO/vFileManager.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Vorlik/Core/MemHooks.h"
#include "Vorlik/Core/vCString.h"
#include "Vorlik/FileIO/CKernelPath.h"
#include "Vorlik/FileIO/vFileFailureWatch.h"
#include "Vorlik/FileIO/vKernelText.h"

namespace {

// lstat does not follow links, so a link whose target is gone still counts as an item.
bool ItemExists(const char* path)
{
    struct stat info;
    return lstat(path, &info) == 0;
}

// A block of UTF-8 text from the hooks that frees itself.
class CHookedText {
public:
    CHookedText() = default;
    ~CHookedText()
    {
        if (text)
            MemHookFree(text);
    }
    CHookedText(const CHookedText&) = delete;
    CHookedText& operator=(const CHookedText&) = delete;

    // The separator comes last in the call but lands in the middle: "/a", "b", "/" give "/a/b".
    // Meant for one call an object, since an earlier block would not be freed.
    bool Join(const char* first, const char* second, const char* separator)
    {
        size_t a = strlen(first), b = strlen(second), c = strlen(separator);
        text = static_cast<char*>(MemHookAlloc(a + b + c + 1));
        if (!text)
            return false;
        memcpy(text, first, a);
        memcpy(text + a, separator, c);
        memcpy(text + a + c, second, b + 1);
        return true;
    }

    char* text { nullptr };
};

// write may take less than it was given: if 100000 of 262144 bytes go out, the loop comes round
// for the other 162144. An interrupted call is repeated.
bool WriteAll(int fd, const char* data, ssize_t bytes)
{
    while (bytes > 0) {
        ssize_t done = write(fd, data, size_t(bytes));
        if (done < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += done;
        bytes -= done;
    }
    return true;
}

bool CopyContents(int from, int to)
{
    const size_t kChunk = 256 * 1024;
    char* buffer = static_cast<char*>(MemHookAlloc(kChunk));
    if (!buffer)
        return false;
    bool ok = true;
    for (;;) {
        ssize_t got = read(from, buffer, kChunk);
        if (got < 0 && errno == EINTR)
            continue;
        // 0 is the end of the file and the only good way out; a negative count is a read error.
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        if (!WriteAll(to, buffer, got)) {
            ok = false;
            break;
        }
    }
    MemHookFree(buffer);
    return ok;
}

// Puts `temporary` in the place of `destination`. Without `replace` the
// rename refuses an existing destination atomically; where the file system
// cannot do that, a hard link does the same for files.
bool PlaceItem(const char* temporary, const char* destination, bool replace)
{
    // rename swaps the name in one step, so others see either the old item or the new one.
    if (replace)
        return rename(temporary, destination) == 0;
    if (renameat2(AT_FDCWD, temporary, AT_FDCWD, destination, RENAME_NOREPLACE) == 0)
        return true;
    // These two errors mean that the no-replace rename is not supported. Others, such as EEXIST
    // for a taken name, are final.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    if (link(temporary, destination) != 0)
        return false;
    // The file has both names for a moment; the destination already stands, so the result does not
    // depend on this call.
    unlink(temporary);
    return true;
}

// Declared early because CopyFolder and CopyItem call each other.
bool CopyItem(const char* source, const char* destination, bool replace);

}

// A new or renamed name is an entry of its folder, which reaches the disk for certain only when
// the folder itself is synced. "/a/b" syncs "/a", "/b" syncs "/" and a bare "b" syncs ".".
bool SyncFolderOf(const char* path)
{
    const char* slash = strrchr(path, '/');
    CHookedText folder;
    if (!folder.Join(slash ? path : ".", "", ""))
        return false;
    // The folder's own path ends before the last slash, "/" keeping its one.
    if (slash)
        folder.text[slash == path ? 1 : slash - path] = 0;
    int fd = open(folder.text, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Some file systems have no way to sync a folder and say so with EINVAL.
    bool ok = fsync(fd) == 0 || errno == EINVAL;
    close(fd);
    return ok;
}

namespace {

bool CopyFile(const char* source, const char* destination, const struct stat& info, bool replace)
{
    // The caller found a regular file with lstat; O_NOFOLLOW makes the open fail if a link has
    // taken the name since.
    int from = open(source, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (from < 0)
        return false;
    CHookedText temporary;
    // The temporary lies in the destination's folder because a rename works only within one file
    // system.
    if (!temporary.Join(destination, ".vtmpXXXXXX", "")) {
        close(from);
        return false;
    }
    int to = mkostemp(temporary.text, O_CLOEXEC);
    if (to < 0) {
        close(from);
        return false;
    }
    // mkostemp makes the file with mode 0600, so the data stays private to the user until the copy
    // is whole. The mask 07777 drops the file type bits from st_mode.
    bool ok = CopyContents(from, to) && fchmod(to, info.st_mode & 07777) == 0;
    // A copy that takes the place of a file is on the disk before the rename,
    // so a crash cannot leave the name on a file whose data never arrived.
    if (ok && replace)
        ok = fsync(to) == 0;
    // The close comes first in the expression so that it also runs after a failure; it can itself
    // report a late write error.
    ok = (close(to) == 0) && ok;
    close(from);
    if (ok)
        ok = PlaceItem(temporary.text, destination, replace);
    if (!ok)
        unlink(temporary.text);
    // The replaced name is on the disk too, not only the data it now names.
    else if (replace)
        ok = SyncFolderOf(destination);
    return ok;
}

// Copies the link and not what it points to. The target text is kept as it is, so a relative one
// is read from the link's new folder.
bool CopyLink(const char* source, const char* destination, bool replace)
{
    char target[PATH_MAX];
    ssize_t length = readlink(source, target, sizeof target - 1);
    if (length < 0)
        return false;
    // readlink writes no terminator; the size passed above left one byte for it.
    target[length] = 0;
    // symlink refuses an existing name by itself, so no temporary is needed here.
    if (!replace)
        return symlink(target, destination) == 0;
    CHookedText temporary;
    if (!temporary.Join(destination, ".vtmplink", ""))
        return false;
    // The temporary's name is fixed, and one left by an interrupted copy would make symlink fail.
    unlink(temporary.text);
    if (symlink(target, temporary.text) != 0)
        return false;
    if (rename(temporary.text, destination) != 0) {
        unlink(temporary.text);
        return false;
    }
    return true;
}

// FTW_DP marks a folder whose contents have been visited already. A result other than 0 stops the
// walk.
int RemoveOne(const char* path, const struct stat*, int type, struct FTW*)
{
    return (type == FTW_DP ? rmdir(path) : unlink(path)) == 0 ? 0 : -1;
}

// Removes a tree that this module built or moved itself; links are removed,
// never followed.
bool RemoveTree(const char* path)
{
    // FTW_DEPTH hands over the contents before their folder, as rmdir needs an empty one; 16
    // limits the folders held open at once.
    return nftw(path, RemoveOne, 16, FTW_DEPTH | FTW_PHYS) == 0;
}

// True when `destination` would lie inside the folder `source`, which would
// make a folder copy recurse into its own copy.
bool LiesInside(const char* source, const char* destination)
{
    // Both sides are resolved, so links and ".." cannot hide that they are the same place. When
    // either cannot be resolved the answer is true and the copy is refused.
    char* folder = realpath(source, nullptr);
    if (!folder)
        return true;
    CHookedText parent;
    bool inside = true;
    if (parent.Join(destination, "", "")) {
        char* slash = strrchr(parent.text, '/');
        if (slash == parent.text)
            slash[1] = 0;
        else if (slash)
            *slash = 0;
        else
            strcpy(parent.text, ".");
        // The destination need not exist yet, so its parent is resolved instead.
        char* real = realpath(parent.text, nullptr);
        if (real) {
            size_t n = strlen(folder);
            // For the source "/a/b", the parents "/a/b" and "/a/b/c" are inside but "/a/bc" is
            // not, as "c" follows the match. A length of 1 is the root, which holds everything.
            inside = strncmp(real, folder, n) == 0 && (real[n] == 0 || real[n] == '/' || n == 1);
            free(real);
        }
    }
    free(folder);
    return inside;
}

bool CopyFolder(const char* source, const char* destination, const struct stat& info)
{
    if (LiesInside(source, destination))
        return false;
    // Opened before the destination is made, so an unreadable source leaves nothing behind.
    DIR* folder = opendir(source);
    if (!folder)
        return false;
    // The owner's bits are added so that entries can be written into a copy of a read-only folder:
    // 0555 becomes 0755 until the chmod below sets the real mode.
    if (mkdir(destination, (info.st_mode & 07777) | S_IRWXU) != 0) {
        closedir(folder);
        return false;
    }
    bool ok = true;
    while (struct dirent* entry = readdir(folder)) {
        if (!strcmp(entry->d_name, ".") || !strcmp(entry->d_name, ".."))
            continue;
        CHookedText from, to;
        if (!from.Join(source, entry->d_name, "/") || !to.Join(destination, entry->d_name, "/")
            || !CopyItem(from.text, to.text, false)) {
            ok = false;
            break;
        }
    }
    closedir(folder);
    // A copy that failed part of the way is removed whole.
    if (ok)
        chmod(destination, info.st_mode & 07777);
    else
        RemoveTree(destination);
    return ok;
}

bool CopyItem(const char* source, const char* destination, bool replace)
{
    struct stat info;
    if (lstat(source, &info) != 0)
        return false;
    if (S_ISREG(info.st_mode))
        return CopyFile(source, destination, info, replace);
    if (S_ISLNK(info.st_mode))
        return CopyLink(source, destination, replace);
    // Folders are not merged or replaced: an existing destination fails even with `replace`.
    if (S_ISDIR(info.st_mode))
        return !ItemExists(destination) && CopyFolder(source, destination, info);
    // Pipes, sockets and devices have no contents to copy.
    return false;
}

bool RemoveItem(const char* path)
{
    struct stat info;
    // An item that is already gone counts as removed. Below, rmdir takes only an empty folder.
    if (lstat(path, &info) != 0)
        return errno == ENOENT;
    if (S_ISDIR(info.st_mode))
        return rmdir(path) == 0;
    return unlink(path) == 0;
}

// The result is 0-terminated and released with MemHookFree; null when the conversion or the
// allocation fails.
u16* NewName(const char* name)
{
    vCString text;
    if (KernelBytesToText(name, strlen(name), text) != eSuccess)
        return nullptr;
    u16* out = static_cast<u16*>(MemHookAllocArray(u64(text.length) + 1, sizeof(u16)));
    if (!out)
        return nullptr;
    for (i32 i = 0; i < text.length; ++i)
        out[i] = text.chars[i];
    out[text.length] = 0;
    return out;
}

}

u32 NSPathExists(const u16* chars, i32 length)
{
    CKernelPath path(chars, length);
    return path.Get() && ItemExists(path.Get()) ? 1 : 0;
}

u32 NSCreateDirectory(const u16* chars, i32 length, u32 mode)
{
    CKernelPath path(chars, length);
    if (!path.Get())
        return 0;
    // A file of that name answers 1 too, so a caller that needs a folder checks afterwards. EEXIST
    // below covers a name that appeared after this test.
    if (ItemExists(path.Get()))
        return 1;
    if (mkdir(path.Get(), mode_t(mode)) == 0 || errno == EEXIST)
        return 1;
    NoteFileFailure(errno);
    return 0;
}

u32 NSRemovePath(const u16* chars, i32 length)
{
    CKernelPath path(chars, length);
    if (!path.Get())
        return 0;
    return RemoveItem(path.Get()) ? 1 : 0;
}

u32 NSCopyPath(const u16* srcChars, i32 srcLength, const u16* dstChars, i32 dstLength, bool failIfExists)
{
    CKernelPath source(srcChars, srcLength);
    CKernelPath destination(dstChars, dstLength);
    if (!source.Get() || !destination.Get())
        return 0;
    // Saves a useless copy; the placing at the end refuses an existing name again, for one that
    // appears meanwhile.
    if (failIfExists && ItemExists(destination.Get()))
        return 0;
    if (!ItemExists(source.Get()))
        return 0;
    return CopyItem(source.Get(), destination.Get(), !failIfExists) ? 1 : 0;
}

u32 NSMovePath(const u16* srcChars, i32 srcLength, const u16* dstChars, i32 dstLength)
{
    CKernelPath source(srcChars, srcLength);
    CKernelPath destination(dstChars, dstLength);
    if (!source.Get() || !destination.Get())
        return 0;
    if (ItemExists(destination.Get()) || !ItemExists(source.Get()))
        return 0;
    if (renameat2(AT_FDCWD, source.Get(), AT_FDCWD, destination.Get(), RENAME_NOREPLACE) == 0)
        return 1;
    // The two paths lie on different file systems. The source is removed only after the copy is
    // complete; if that removal fails the answer is 0 and the copy stays.
    if (errno == EXDEV) {
        if (!CopyItem(source.Get(), destination.Get(), false))
            return 0;
        struct stat info;
        if (lstat(source.Get(), &info) == 0 && S_ISDIR(info.st_mode))
            return RemoveTree(source.Get()) ? 1 : 0;
        return unlink(source.Get()) == 0 ? 1 : 0;
    }
    if (errno != EINVAL && errno != ENOSYS)
        return 0;
    // A file system without the no-replace rename: a hard link refuses an
    // existing name atomically; folders fall back to a checked rename.
    if (link(source.Get(), destination.Get()) == 0)
        return unlink(source.Get()) == 0 ? 1 : 0;
    if (ItemExists(destination.Get()))
        return 0;
    return rename(source.Get(), destination.Get()) == 0 ? 1 : 0;
}

u32 NSListDirectory(const u16* chars, i32 length, u16*** names, u8** isFolder, i32* count)
{
    if (!names || !isFolder || !count)
        return 0;
    *names = nullptr;
    *isFolder = nullptr;
    *count = 0;
    CKernelPath path(chars, length);
    if (!path.Get())
        return 0;
    struct stat info;
    // stat follows links, so a link to a folder can be listed.
    if (stat(path.Get(), &info) != 0 || !S_ISDIR(info.st_mode))
        return 0;
    DIR* folder = opendir(path.Get());
    if (!folder)
        return 0;

    i32 capacity = 0;
    i32 used = 0;
    u32 ok = 1;
    while (struct dirent* entry = readdir(folder)) {
        if (!strcmp(entry->d_name, ".") || !strcmp(entry->d_name, ".."))
            continue;
        // Room grows 32, 64, 128 and so on. Each pointer is stored as soon as its block has grown,
        // because the old block is no longer valid, while `capacity` rises only when both have.
        if (used == capacity) {
            i32 grown = capacity ? capacity * 2 : 32;
            u8* flags = static_cast<u8*>(*isFolder ? MemHookRealloc(*isFolder, size_t(grown)) : MemHookAlloc(size_t(grown)));
            if (flags)
                *isFolder = flags;
            u16** slots = nullptr;
            if (flags)
                slots = static_cast<u16**>(*names ? MemHookRealloc(*names, size_t(grown) * sizeof(u16*)) : MemHookAlloc(size_t(grown) * sizeof(u16*)));
            if (slots)
                *names = slots;
            if (!flags || !slots) {
                // The entries read so far stay in the outputs, and the caller releases them with
                // NSFreeDirectoryListing.
                ok = 0;
                break;
            }
            capacity = grown;
        }
        u16* name = NewName(entry->d_name);
        u8 flag = 0;
        struct stat entryInfo;
        // A link to a folder is flagged as a folder. An entry whose name could not be made keeps
        // its slot, with a null name and flag 0.
        if (name && fstatat(dirfd(folder), entry->d_name, &entryInfo, 0) == 0 && S_ISDIR(entryInfo.st_mode))
            flag = 1;
        (*names)[used] = name;
        (*isFolder)[used] = flag;
        *count = ++used;
    }
    closedir(folder);
    // An empty folder is a success with null arrays and a count of 0.
    if (ok && used == 0) {
        NSFreeDirectoryListing(names, isFolder, count);
    }
    return ok;
}

// Takes partly filled listings and null names, and clears the outputs so that a second call does
// nothing. The names go before the array that holds them.
void NSFreeDirectoryListing(u16*** names, u8** isFolder, i32* count)
{
    if (names && *names) {
        for (i32 i = 0; count && i < *count; ++i) {
            if ((*names)[i])
                MemHookFree((*names)[i]);
        }
        MemHookFree(*names);
        *names = nullptr;
    }
    if (isFolder && *isFolder) {
        MemHookFree(*isFolder);
        *isFolder = nullptr;
    }
    if (count)
        *count = 0;
}
