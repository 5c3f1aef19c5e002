#pragma once

#include "Vorlik/Core/CMemBlock.h"
#include "Vorlik/Core/vCStream.h"

// A stream over a block of memory. Text here is NUL-terminated and knows no
// line ends. A read or seek past the end answers 16 and parks the position
// on the last byte (on 0 when there is none). The block grows on writes,
// always to the new length + 2048 bytes with its last byte 0, so a stream of
// many small writes does not reallocate on each one.
class vCMemFile : public vCStream {
public:
    // Owns a new block of 2048 bytes (contents not cleared).
    vCMemFile();
    // Borrows `block`: its byte count is the length; the stream must not
    // outlive it and leaves it to its owner.
    explicit vCMemFile(CMemBlock* block);
    ~vCMemFile() override;

    eResult ReadLong(i32& value) override;
    eResult ReadChar(char& value) override;
    eResult ReadShort(i16& value) override;
    eResult ReadLongLong(i64& value) override;
    eResult ReadUChar(u8& value) override;
    eResult ReadUShort(u16& value) override;
    eResult ReadULong(u32& value) override;
    eResult ReadULongLong(u64& value) override;
    eResult ReadFloat(f32& value) override;
    eResult ReadDouble(f64& value) override;
    eResult ReadBool(u32& value) override;
    eResult ReadString8(vCString& text) override;
    eResult ReadString(vCString& text) override;
    eResult ReadLine(vCString& text) override;
    eResult Read(void* buffer, i32 bytes, i32* bytesRead = nullptr) override;

    eResult WriteLong(i32 value) override;
    eResult WriteChar(char value) override;
    eResult WriteShort(i16 value) override;
    eResult WriteLongLong(i64 value) override;
    eResult WriteUChar(u8 value) override;
    eResult WriteUShort(u16 value) override;
    eResult WriteULong(u32 value) override;
    eResult WriteULongLong(u64 value) override;
    eResult WriteFloat(f32 value) override;
    eResult WriteDouble(f64 value) override;
    eResult WriteBool(u32 value) override;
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
    // reaches its byte count; 5 (nothing changed) when it cannot grow, 6
    // without a block or for a negative count.
    virtual eResult ExtendSize(i32 bytes);

    i64 length { 0 };
    i64 position { 0 };
    u32 ownsBlock { 0 };
    CMemBlock* block { nullptr };

private:
    bool HasBlock() const { return block && block->data; }
    void ClipLength();
    // Parks the position on the last byte after a read or seek past the end.
    void Park();
    template<typename T>
    eResult ReadValue(T& value);
    template<typename T>
    eResult WriteValue(T value);
};
