#pragma once

#include "Vorlik/Core/CMemBlockT.h"
#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/vCBaseObject.h"

// A download that never leaves a damaged file: the bytes go to a private
// temporary file in the target's own folder, which is renamed over the
// target only when Commit finds everything written and on the disk. Until
// then, and whenever anything fails, the old file stays as it was; an
// abandoned temporary file is removed.
class CHTTPDownloadFile : public vCBaseObject {
public:
    CHTTPDownloadFile() = default;
    ~CHTTPDownloadFile();
    CHTTPDownloadFile(const CHTTPDownloadFile&) = delete;
    CHTTPDownloadFile& operator=(const CHTTPDownloadFile&) = delete;

    // folder and name are kernel (UTF-8) texts; name is one component. A
    // resumed download starts from a copy of the first resumeFrom bytes of
    // the existing target. 6 for a bad name, 17 when the target is shorter
    // than resumeFrom or the folder cannot take the file, 16 for a failed
    // copy, 5 without memory.
    u32 Open(const char* folder, const char* name, u64 resumeFrom);
    // 16 when the kernel refuses the bytes (a full disk).
    u32 Write(const char* bytes, u32 count);
    // Flushes to the disk and renames over the target; 16 on failure (the
    // temporary file is then removed and the target untouched).
    u32 Commit();
    void Abandon();
    bool IsOpen() const { return m_fd >= 0; }
    u64 Written() const { return m_written; }

private:
    u32 CopyPrefix(u64 bytes);

    static constexpr u64 kSyncStep = 4u << 20;

    int m_fd { -1 };
    u64 m_written { 0 };
    u64 m_syncStarted { 0 };
    CMemBlockT<char> m_temp;
    CMemBlockT<char> m_target;
};
