#pragma once

#include <sys/types.h>

// A new file that takes a path's name only once it is complete and on the
// disk, so that a failure leaves the old file as it was. Where the file
// system allows it the new file has no name at all until then (O_TMPFILE in
// the target's folder): a process killed while writing it leaves nothing
// behind under any name. Elsewhere it is a sibling named after the target,
// made exclusively, and removed again when the replacement fails. A
// replacement that succeeds also removes the siblings of its target that
// processes now gone left behind.
class vReplacementFile {
public:
    vReplacementFile() = default;
    // A file that was not committed is dropped.
    ~vReplacementFile();
    vReplacementFile(const vReplacementFile&) = delete;
    vReplacementFile& operator=(const vReplacementFile&) = delete;

    // Makes the new file for `target` (a kernel path), open for writing,
    // with the permission bits `mode` less the umask; false with errno set.
    bool Open(const char* target, mode_t mode);
    int Descriptor() const { return m_fd; }
    // True while the new file has no name (O_TMPFILE).
    bool IsUnnamed() const { return m_fd >= 0 && !m_named; }

    // Flushes the file and gives it the target's name: over a file already
    // there when `replace`, else only while the name is free. The folder is
    // flushed afterwards, so the name stays with the new data after a crash.
    // False when a step failed: the new file is then gone and the target as
    // it was (unless only the folder's flush failed, after the rename).
    bool Commit(bool replace);
    // Drops the new file.
    void Discard();

private:
    bool OpenSibling(mode_t mode);
    bool Place(bool replace);
    bool PlaceNamed(bool replace);
    bool PlaceUnnamed(bool replace);
    bool LinkUnnamed(const char* name) const;
    // Puts the attempt's sibling name into m_name.
    void MakeSiblingName(int attempt);
    // Removes the siblings of the target that processes now gone left.
    void RemoveDeadSiblings() const;
    void Reset();

    int m_fd { -1 };
    char* m_target { nullptr };
    // A name beside the target, of the file or of a link on its way there.
    char* m_name { nullptr };
    // True while m_name is on the disk and belongs to this file.
    bool m_named { false };
};
