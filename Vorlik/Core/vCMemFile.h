#pragma once

#include "Vorlik/Core/CMemBlock.h"
#include "Vorlik/Core/vCTypedStream.h"

// A stream over a block of memory. Text here is NUL-terminated and knows no
// line ends. A read or seek past the end answers 16 and parks the position
// on the last byte (on 0 when there is none). The block grows on writes to
// the new length + 2048 bytes or half as large again, whichever is more,
// with its last byte 0, so a stream written in many pieces reallocates (and
// copies its data) only a few times.
class vCMemFile : public vCTypedStream<vCMemFile> {
public:
    // Owns a new block of 2048 bytes (contents not cleared).
    vCMemFile();
    // Borrows `block`: its byte count is the length; the stream must not
    // outlive it and leaves it to its owner.
    explicit vCMemFile(CMemBlock* block);
    ~vCMemFile() override;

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
    i64 GetPosition() override;
    eResult Seek(i64 position) override;
    bool IsEOF() override;
    i64 GetLength() override;

    // The number of data bytes.
    virtual i64 GetDataSize();
    // Adds `bytes` to the length, growing the block when the new length
    // reaches its byte count (to at least the new length + 2048); 5
    // (nothing changed) when it cannot grow, 6 without a block or for a
    // negative count.
    virtual eResult ExtendSize(i32 bytes);

    i64 length { 0 };
    i64 position { 0 };
    u32 ownsBlock { 0 };
    CMemBlock* block { nullptr };

private:
    friend class vCTypedStream<vCMemFile>;

    bool HasBlock() const { return block && block->data; }
    // What a write answers without a block: a stream of its own whose block
    // could not be had ran out of memory (5); one over a caller's block
    // without data is not valid (17).
    eResult WriteWithoutBlock() const { return ownsBlock ? eOutOfMemory : eInvalidFile; }
    void ClipLength();
    // Parks the position on the last byte after a read or seek past the end.
    void Park();
    // The checks every read makes first: 17 without a block, 16 at the end.
    eResult StartRead();
    // False, with the position parked, when fewer than `bytes` bytes remain.
    bool Holds(i64 bytes);
    // The typed operations, through Read and Write.
    template<typename T>
    eResult ReadValue(T& value);
    template<typename T>
    eResult WriteValue(T value);
};

extern template class vCTypedStream<vCMemFile>;
