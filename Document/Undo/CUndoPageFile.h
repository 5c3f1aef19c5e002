#pragma once

#include "Vorlik/Core/vCTypedStream.h"
#include "Vorlik/Core/vCString.h"

// One undo page file: a stream straight over a file descriptor, without a
// buffer, so a write that the disk refuses is refused at once and leaves no
// bytes pending that a later write could put back. The file is made
// exclusively (O_CREAT | O_EXCL, mode 0600) under an unpredictable name.
// Text is written as the file stream writes it: 16-bit units (or Mac OS
// Roman bytes) and LF CR.
class CUndoPageFile : public vCTypedStream<CUndoPageFile> {
public:
    CUndoPageFile();
    ~CUndoPageFile() override;

    // Makes a new file in the folder (a path ending in "/") named "VLU",
    // twelve random letters and digits, ".tmp"; `name` receives the file's
    // name. 16 when no name can be made after a few tries.
    eResult Create(const vCString& folder, vCString& name);
    // Opens an existing page file for reading and writing. The file open
    // before is closed only once the other is open: a page that cannot be
    // opened (16, the system's reason in lastError; 5 when memory is short)
    // leaves the stream as it was.
    eResult Open(const vCString& path);
    eResult Open(const char* path);
    void Close();
    bool IsOpen() const { return fd >= 0; }
    // Cuts the file to `length` bytes (the position stays).
    eResult Truncate(i64 length);

    eResult ReadString8(vCString& text) override;
    eResult ReadString(vCString& text) override;
    eResult ReadLine(vCString& text) override;
    eResult Read(void* buffer, i32 bytes, i32* bytesRead = nullptr) override;
    eResult WriteString8(const vCString& text, bool newline) override;
    eResult WriteString(const vCString& text, bool newline) override;
    eResult Write(const void* buffer, i32 bytes) override;
    eResult SeekToStart() override;
    eResult SeekToEnd() override;
    eResult GetPosition32(i32& position) override;
    eResult GetPosition64(i64& position) override;
    i64 GetPosition() override { return position; }
    // Beyond the end: 16, and the position goes to the end.
    eResult Seek(i64 position) override;
    bool IsEOF() override;
    i64 GetLength() override;

    i32 fd { -1 };
    i64 position { 0 };
    // The system's reason (errno) for the last write, cut, open or make
    // that failed; 0 when it gave none. The owner sets it back to 0.
    int lastError { 0 };

private:
    friend class vCTypedStream<CUndoPageFile>;
    template<typename T>
    eResult ReadValue(T& value);
    template<typename T>
    eResult WriteValue(T value);
    bool ReadExactly(void* buffer, i64 bytes);
    bool WriteExactly(const void* buffer, i64 bytes);
    // Reads 16-bit units to a line end: CR alone with crOnly (dropped),
    // else LF or CR, a LF CR or CR LF pair counting once and kept as one LF.
    eResult ReadUnits(vCString& text, bool crOnly);
};
