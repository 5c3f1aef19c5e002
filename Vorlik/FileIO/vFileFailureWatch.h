#pragma once

// Why a file operation failed, in the system's own terms. A result code
// says a file could not be written; telling the user why (no permission, a
// full disk, a name too long) needs the error number the kernel gave, which
// is gone by the time the code has come up through the document and the
// command that shows the alert. So a command that will show the failure
// keeps a watch open around its work, and the file operations below note
// the error number where they give up. The watch keeps the first one noted:
// what fails after it is clean-up. Watches nest and a note goes to the
// innermost; with no watch open a note is dropped, so nothing outlives the
// work it came from. Each thread has its own chain of watches.
class vFileFailureWatch {
public:
    vFileFailureWatch();
    ~vFileFailureWatch();
    vFileFailureWatch(const vFileFailureWatch&) = delete;
    vFileFailureWatch& operator=(const vFileFailureWatch&) = delete;

    // The first error number noted while the watch was open; 0 for none.
    int GetError() const { return m_error; }
    // Forgets what was noted, for a watch kept over a step whose failure
    // was dealt with.
    void Clear() { m_error = 0; }

private:
    friend void NoteFileFailure(int error);

    vFileFailureWatch* m_outer;
    int m_error { 0 };
};

// Notes a failed system call's error number (errno) for the innermost open
// watch; 0 is not an error and is not noted. errno is left as it was.
void NoteFileFailure(int error);
