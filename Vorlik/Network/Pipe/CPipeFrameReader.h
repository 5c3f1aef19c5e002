#pragma once

#include "Vorlik/Core/CMemBlock.h"
#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/vCBaseObject.h"

class vCMemFile;

// The pipe's frame: five little-endian 32-bit words, then the payload.
struct DataPipeFrame {
    u32 marker1;
    u32 code;
    u32 marker2;
    u32 length;
    u32 marker3;
};
static_assert(sizeof(DataPipeFrame) == 20);

constexpr u32 kPipeMarker1 = 0xFB91746A;
constexpr u32 kPipeMarker2 = 0xFB92746A;
constexpr u32 kPipeMarker3 = 0xFB93746A;
constexpr u32 kPipeHeaderSize = 20;
constexpr u32 kPipeDefaultMaxPayload = 16u << 20;

// Turns the pipe's byte stream, in pieces split anywhere, back into messages.
// The bytes of a piece are taken in place, one frame after the other, in a
// loop: a piece may hold thousands of small frames. A header with a wrong
// marker or a length above maxPayload breaks the stream; the payload buffer
// grows with the bytes that have arrived, never to a length only claimed.
class CPipeFrameReader : public vCBaseObject {
public:
    // Receives each complete message; the payload is valid during the call
    // only. A non-zero answer stops the reader and is passed up.
    using DeliverFunc = u32 (*)(u32 code, vCMemFile* payload, void* context);

    CPipeFrameReader() = default;
    CPipeFrameReader(const CPipeFrameReader&) = delete;
    CPipeFrameReader& operator=(const CPipeFrameReader&) = delete;

    // 0 when every byte was taken; 17 for a broken header (and for every
    // piece after it); 5 when the payload cannot grow; or the first non-zero
    // answer of deliver (the bytes after that message are not taken).
    u32 Feed(const u8* bytes, u32 count, DeliverFunc deliver, void* context);

    // Where up to *room payload bytes may be received in place, when a
    // message's payload is being collected and at least `least` bytes of it
    // are still to come; null otherwise (and when memory runs out). The
    // bytes are taken with Commit.
    u8* PayloadSpace(u32 least, u32 wanted, u32* room);
    // Takes `count` bytes written at PayloadSpace; delivers the message when
    // they complete it. Answers as Feed.
    u32 Commit(u32 count, DeliverFunc deliver, void* context);

    // Bytes of an unfinished frame are held (a header or a payload cut
    // short).
    bool HasPartialFrame() const { return m_headerFill > 0 || messagePending; }
    bool IsBroken() const { return m_broken; }

    u32 maxPayload { kPipeDefaultMaxPayload };
    // The message being collected.
    u32 messagePending { 0 };
    i32 messageCode { -1 };
    u32 length { 0 };
    u32 received { 0 };

private:
    u32 TakeHeader(const u8* bytes, u32 count, u32* used);
    u32 TakePayload(const u8* bytes, u32 count, u32* used);
    bool MakeRoom(u32 more);
    u32 Deliver(DeliverFunc deliver, void* context);

    u8 m_header[kPipeHeaderSize] {};
    u32 m_headerFill { 0 };
    bool m_broken { false };
    CMemBlock m_payload;
};
