/*
 * Rebuilds messages from a byte stream cut at arbitrary points. Header bytes gather in m_header
 * until all 20 are there, then payload bytes gather in m_payload until received equals length, and
 * Deliver passes the message on. messagePending tells which of the two stages takes the next
 * bytes, so a call may end anywhere and the next one resumes there. Payload comes in by copy
 * through Feed or in place through PayloadSpace and then Commit; both ways move the same counters.
 */
#include "Vorlik/Network/Pipe/CPipeFrameReader.h"

#include <cstring>

#include "Vorlik/Core/vCMemFile.h"

namespace {

// A payload buffer above this is given back after its message, so one large
// message does not pin its memory for the life of the connection.
constexpr u32 kKeptPayloadBytes = 64 * 1024;
constexpr u32 kFirstPayloadBytes = 4096;

// Put together byte by byte, so neither the alignment of p nor the machine's byte order matters:
// 6A 74 91 FB gives 0xFB91746A.
u32 LoadLittle32(const u8* p)
{
    return u32(p[0]) | (u32(p[1]) << 8) | (u32(p[2]) << 16) | (u32(p[3]) << 24);
}

u32 Smaller(u32 a, u32 b)
{
    return a < b ? a : b;
}

}

u32 CPipeFrameReader::TakeHeader(const u8* bytes, u32 count, u32* used)
{
    u32 take = Smaller(kPipeHeaderSize - m_headerFill, count);
    memcpy(m_header + m_headerFill, bytes, take);
    m_headerFill += take;
    *used = take;
    if (m_headerFill < kPipeHeaderSize)
        return eSuccess;
    m_headerFill = 0;
    if (LoadLittle32(m_header) != kPipeMarker1 || LoadLittle32(m_header + 8) != kPipeMarker2
        || LoadLittle32(m_header + 16) != kPipeMarker3)
        return eInvalidFile;
    u32 announced = LoadLittle32(m_header + 12);
    if (announced > maxPayload)
        return eInvalidFile;
    messageCode = i32(LoadLittle32(m_header + 4));
    length = announced;
    received = 0;
    messagePending = 1;
    return eSuccess;
}

bool CPipeFrameReader::MakeRoom(u32 more)
{
    u64 needed = u64(received) + more;
    u64 have = u64(m_payload.count);
    if (needed <= have)
        return true;
    // Doubling keeps a large message from being copied once per piece; the
    // cap at the announced length keeps the buffer within what was sent.
    u64 grown = have * 2 > kFirstPayloadBytes ? have * 2 : kFirstPayloadBytes;
    if (grown < needed)
        grown = needed;
    // With a length of 9000 arriving as 5000 and then 1000 bytes, the buffer becomes 5000 and then
    // 9000, not 10000. The callers never ask for more than length - received, so the cap cannot
    // fall below needed.
    if (grown > length)
        grown = length;
    return m_payload.SetSize(i32(grown), false);
}

u32 CPipeFrameReader::TakePayload(const u8* bytes, u32 count, u32* used)
{
    u32 take = Smaller(length - received, count);
    *used = take;
    if (take == 0)
        return eSuccess;
    if (!MakeRoom(take))
        return eOutOfMemory;
    memcpy(m_payload.data + received, bytes, take);
    received += take;
    return eSuccess;
}

u32 CPipeFrameReader::Deliver(DeliverFunc deliver, void* context)
{
    vCMemFile payload(&m_payload);
    payload.length = length;
    payload.position = 0;
    u32 answer = deliver ? deliver(u32(messageCode), &payload, context) : 0;
    // Reset whatever the callback answered, so the next byte taken starts a new header.
    messagePending = 0;
    received = 0;
    length = 0;
    if (u32(m_payload.count) > kKeptPayloadBytes)
        m_payload.SetSize(0, false);
    return answer;
}

u8* CPipeFrameReader::PayloadSpace(u32 least, u32 wanted, u32* room)
{
    *room = 0;
    if (m_broken || !messagePending || length - received < least || least == 0)
        return nullptr;
    u32 take = Smaller(length - received, wanted);
    // Makes room without moving received: if nothing is then written, the message stands as it
    // was.
    if (!MakeRoom(take))
        return nullptr;
    *room = take;
    return m_payload.data + received;
}

u32 CPipeFrameReader::Commit(u32 count, DeliverFunc deliver, void* context)
{
    if (m_broken || !messagePending || count > length - received || u64(received) + count > u64(m_payload.count))
        return eBadParameter;
    received += count;
    return received == length ? Deliver(deliver, context) : u32(eSuccess);
}

u32 CPipeFrameReader::Feed(const u8* bytes, u32 count, DeliverFunc deliver, void* context)
{
    if (m_broken)
        return eInvalidFile;
    u32 at = 0;
    while (at < count || (messagePending && received == length)) {
        u32 used = 0;
        u32 result = messagePending ? TakePayload(bytes + at, count - at, &used)
                                    : TakeHeader(bytes + at, count - at, &used);
        at += used;
        // Permanent for a framing error only. An answer from the callback is returned further down
        // without marking the stream, even if it has the same value.
        if (result == eInvalidFile)
            m_broken = true;
        if (result != eSuccess)
            return result;
        // A header announcing length 0 already completes its message, so it is delivered in this
        // same turn.
        if (messagePending && received == length) {
            result = Deliver(deliver, context);
            if (result != eSuccess)
                return result;
        }
    }
    return eSuccess;
}
