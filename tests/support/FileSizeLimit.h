#pragma once

#include <sys/resource.h>

// Lowers the process's file size limit for its lifetime, standing in for a
// full disk: the kernel takes a file up to `bytes` and refuses the rest
// (SIGXFSZ is ignored, so the refusal is an error code, not a signal).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // Gives the old limit back early.
    void Lift();
    // False when the limit could not be set.
    bool set { false };

private:
    struct rlimit m_old {};
};
