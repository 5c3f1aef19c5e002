#pragma once

#include "Vorlik/Core/vCStream.h"

// The typed operations of a stream class, written once: each hands its
// value to the class's own `ReadValue` and `WriteValue` templates, which
// move a value of known width in that class's own way. A stream class derives from
// vCTypedStream<itself> and lets it reach those two templates. The
// operations are made only in the class's source file, where the templates
// are (its header declares the instantiation extern), so a typed call stays
// a single call with the value's width known inside it.
template<typename Stream>
class vCTypedStream : public vCStream {
public:
    using vCStream::vCStream;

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

private:
    Stream* Self() { return static_cast<Stream*>(this); }
};

template<typename Stream>
eResult vCTypedStream<Stream>::ReadLong(i32& value) { return Self()->ReadValue(value); }
template<typename Stream>
eResult vCTypedStream<Stream>::ReadChar(char& value) { return Self()->ReadValue(value); }
template<typename Stream>
eResult vCTypedStream<Stream>::ReadShort(i16& value) { return Self()->ReadValue(value); }
template<typename Stream>
eResult vCTypedStream<Stream>::ReadLongLong(i64& value) { return Self()->ReadValue(value); }
template<typename Stream>
eResult vCTypedStream<Stream>::ReadUChar(u8& value) { return Self()->ReadValue(value); }
template<typename Stream>
eResult vCTypedStream<Stream>::ReadUShort(u16& value) { return Self()->ReadValue(value); }
template<typename Stream>
eResult vCTypedStream<Stream>::ReadULong(u32& value) { return Self()->ReadValue(value); }
template<typename Stream>
eResult vCTypedStream<Stream>::ReadULongLong(u64& value) { return Self()->ReadValue(value); }
template<typename Stream>
eResult vCTypedStream<Stream>::ReadFloat(f32& value) { return Self()->ReadValue(value); }
template<typename Stream>
eResult vCTypedStream<Stream>::ReadDouble(f64& value) { return Self()->ReadValue(value); }
template<typename Stream>
eResult vCTypedStream<Stream>::ReadBool(u32& value) { return Self()->ReadValue(value); }

template<typename Stream>
eResult vCTypedStream<Stream>::WriteLong(i32 value) { return Self()->WriteValue(value); }
template<typename Stream>
eResult vCTypedStream<Stream>::WriteChar(char value) { return Self()->WriteValue(value); }
template<typename Stream>
eResult vCTypedStream<Stream>::WriteShort(i16 value) { return Self()->WriteValue(value); }

template<typename Stream>
eResult vCTypedStream<Stream>::WriteLongLong(i64 value) { return Self()->WriteValue(value); }
template<typename Stream>
eResult vCTypedStream<Stream>::WriteUChar(u8 value) { return Self()->WriteValue(value); }
template<typename Stream>
eResult vCTypedStream<Stream>::WriteUShort(u16 value) { return Self()->WriteValue(value); }
template<typename Stream>
eResult vCTypedStream<Stream>::WriteULong(u32 value) { return Self()->WriteValue(value); }
template<typename Stream>
eResult vCTypedStream<Stream>::WriteULongLong(u64 value) { return Self()->WriteValue(value); }
template<typename Stream>
eResult vCTypedStream<Stream>::WriteFloat(f32 value) { return Self()->WriteValue(value); }
template<typename Stream>
eResult vCTypedStream<Stream>::WriteDouble(f64 value) { return Self()->WriteValue(value); }
template<typename Stream>
eResult vCTypedStream<Stream>::WriteBool(u32 value) { return Self()->WriteValue(value); }
