/*
 * Stores a file's type and creator as eight bytes, high byte first, in a user attribute of an open
 * descriptor, built anew or copied from another file; a failed write goes unreported.
 */
#include "Vorlik/FileIO/vFinderInfo.h"

#include <sys/xattr.h>

#include "Vorlik/Core/vCAppServices.h"

namespace {

constexpr const char* kFinderInfoAttribute = "user.vorlik.finderinfo";
constexpr int kFinderInfoBytes = 8;

}

void StoreNewFileInfo(int fd, OSType type)
{
    vCAppServices* app = GetAppServices();
    OSType creator = app ? app->GetAppValue() : kNoOSType;
    u8 info[kFinderInfoBytes];
    for (int i = 0; i < 4; ++i) {
        info[i] = u8(type >> (24 - 8 * i));
        info[4 + i] = u8(creator >> (24 - 8 * i));
    }
    fsetxattr(fd, kFinderInfoAttribute, info, sizeof info, 0);
}

void CopyFinderInfo(const char* path, int fd)
{
    u8 info[kFinderInfoBytes];
    ssize_t got = getxattr(path, kFinderInfoAttribute, info, sizeof info);
    // A missing attribute or any other size copies nothing.
    if (got == kFinderInfoBytes)
        fsetxattr(fd, kFinderInfoAttribute, info, sizeof info, 0);
}
