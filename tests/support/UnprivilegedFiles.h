#pragma once

#include <sys/types.h>

// File permissions as a user without privileges meets them, for the calling
// thread, while the object lives. A test that makes a folder 0555 and
// expects a save into it to be refused needs this under root, whom the
// kernel lets write anywhere: the thread's file-system user becomes an
// unused one (setfsuid), which drops the capabilities that override
// permission bits, and goes back to root afterwards. For any other user
// nothing changes: the permission bits already hold for them.
// Folders the thread must still reach (the test's own temporary folder)
// have to be open to others (0755).
class UnprivilegedFiles {
public:
    UnprivilegedFiles();
    ~UnprivilegedFiles();
    UnprivilegedFiles(const UnprivilegedFiles&) = delete;
    UnprivilegedFiles& operator=(const UnprivilegedFiles&) = delete;

    // False when the thread could not leave root's privileges: a refusal a
    // test expects would then not come.
    bool held { false };

    // The user the thread's file operations run as under root.
    static constexpr uid_t kUser = 43210;

private:
    bool m_switched { false };
};
