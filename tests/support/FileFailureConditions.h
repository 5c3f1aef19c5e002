#pragma once

#include <memory>

#include "support/FileSizeLimit.h"
#include "support/UnprivilegedFiles.h"

// What a row of a table of file failures runs its act under, for the
// object's lifetime: the permissions of a user without privileges
// (UnprivilegedFiles), a disk that takes no more than 1 KiB (a file size
// limit), both, or neither.
class FileFailureConditions {
public:
    FileFailureConditions(bool unprivileged, bool fullDisk);

    // False when a condition asked for could not be made: the failure the
    // row expects would then not come.
    bool held { true };

private:
    std::unique_ptr<UnprivilegedFiles> m_user;
    std::unique_ptr<FileSizeLimit> m_disk;
};
