#pragma once

#include "Vorlik/Core/vCTypedStream.h"

class vCFPath;
class vCFRef;

// The stream over one file. Text is line-oriented: writers add no
// terminator; the 8-bit reader keeps the first line-end byte, the 16-bit
// reader gives one LF for any of LF CR, CR LF, LF and CR, and ReadLine ends
// lines at CR only.
//
// The stream keeps a private buffer between itself and the kernel, which
// changes nothing that a caller of this stream can observe: positions,
// lengths and answers are those of an unbuffered stream. Written bytes
// reach the file when the buffer fills, before a read, on Flush and on
// Close; a kernel failure to write them is answered by the operation that
// flushed (16, or 15 from Close, which then leaves the file open), and the
// bytes it refused are dropped, never to land later. Another stream open on
// the same file meanwhile does not see bytes still in the buffer.
class vCFile : public vCTypedStream<vCFile> {
public:
    vCFile();
    ~vCFile() override;

    // Modes: 0 read and write (a missing file is created), 1 read only,
    // 2 write only (created, then emptied), 3 write only (must exist).
    // 6 without a set path; 17 for a missing file in modes 1 and 3, a
    // missing folder, a bad name, anything but a plain file, or a failed
    // creation or truncation; 16 for other kernel refusals. The file-path
    // form reports a mode outside 0 to 3 and then opens as mode 0.
    eResult Open(const vCFPath* path, i32 mode);
    eResult Open(vCFRef* ref, i32 mode);
    // 0 when nothing is open.
    eResult Close();
    // Takes over an open descriptor of a plain file, positioned at its
    // start, as Open would have opened it; 17 for anything but a plain file
    // (the descriptor then stays the caller's). Release flushes and hands
    // the descriptor back without closing it: 16 when the flush fails, the
    // descriptor given back all the same.
    eResult Adopt(i32 fd);
    eResult Release();
    bool IsOpen() const { return forkRefNum >= 0; }
    // Writes out what the buffer holds; 16 when the kernel refuses, the
    // refused bytes then dropped.
    eResult Flush();
    // Flush, then asks the kernel to put the data on the disk, as a save
    // does before it renames its temporary file over the old one; 16 when
    // either fails, 17 when nothing is open.
    eResult Sync();
    // The file's length; 1 when no file is open.
    i64 GetSize();
    // Raw transfers without the end-of-file test; 6 when no file is open.
    eResult ReadBytes(void* buffer, i32 bytes);
    eResult WriteBytes(const void* buffer, i32 bytes);
    // Reads up to `bytes` and stores how far the position moved.
    eResult ReadAvailable(void* buffer, i32 bytes, i32* read);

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
    // 17 when no file is open.
    i64 GetPosition() override;
    // Beyond the end: 16, and the position goes to the end.
    eResult Seek(i64 position) override;
    bool IsEOF() override;
    // 1 when no file is open.
    i64 GetLength() override;

    // The open file's descriptor, -1 when none is open.
    i32 forkRefNum { -1 };

private:
    friend class vCTypedStream<vCFile>;

    eResult OpenKernelPath(vCFRef& ref, i32 mode, bool closeOnTruncateFailure);
    void ResetState();
    // Moves bytes through the buffer at `position`, advancing it; `got`
    // receives how many were read (fewer at the end of the file).
    bool RawRead(void* destination, i64 bytes, i64* got);
    bool RawWrite(const void* source, i64 bytes);
    void RefreshLength();
    // The typed operations, with the common case straight through the
    // buffer.
    template<typename T>
    eResult ReadValue(T& value);
    template<typename T>
    eResult WriteValue(T value);
    // The checks every text read makes first (17 without a file, 16 at the
    // end); then empties the text.
    eResult StartTextRead(vCString& text);
    void AppendMacRoman(vCString& text, const u8* bytes, i32 count);

    i64 position { 0 };
    i64 length { 0 };
    u8* buffer { nullptr };
    i32 bufferCapacity { 0 };
    // File offset of buffer[0] and the bytes held there. Dirty bytes are
    // written ones not yet in the file; clean ones mirror the file.
    i64 bufferStart { 0 };
    i32 bufferLength { 0 };
    bool bufferDirty { false };
};

extern template class vCTypedStream<vCFile>;
