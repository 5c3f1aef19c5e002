#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/vCArray.h"
#include "Vorlik/Core/vCString.h"
#include "Vorlik/Network/HTTP/CHTTPHeaderBlock.h"

// Reads one HTTP/1.x response from pieces of any size: the header (bounded
// by CHTTPHeaderBlock), its framing as a client must decide it (chunked
// transfer coding, else Content-Length, else everything until the peer
// closes), and the body, decoded and handed to a sink. Every value a peer
// sends is checked before it is used: status line, lengths (digits only,
// 64-bit, repeated copies equal), Content-Range (a <= b < n), chunk sizes
// (at most 16 hex digits and 2^31), chunk line lengths and the CR LF after
// each chunk's data. Chunks are taken in a loop, so no sequence of them
// grows the stack. The same bytes give the same result however they are cut
// into pieces.
class CHTTPResponseReader {
public:
    // Body bytes as they arrive; a non-zero answer stops the reader with
    // that code.
    using BodySink = u32 (*)(const char* bytes, u32 count, void* context);

    enum eStage : u32 { eStageHeader, eStageBody, eStageDone, eStageFailed };
    enum eFraming : u32 { eFramingNone, eFramingLength, eFramingChunked, eFramingClose };
    enum eFault : u32 {
        eFaultNone = 0,
        eFaultHeaderTooLarge,
        eFaultHeaderMalformed,
        eFaultStatusLine,
        eFaultContentLength,
        eFaultContentRange,
        eFaultChunkSize,
        eFaultChunkLine,
        eFaultChunkEnd,
        eFaultTrailer,
        eFaultSink,
        eFaultMemory,
        eFaultTruncated,
    };

    static constexpr u32 kMaxChunkLine = 4096;
    static constexpr u64 kMaxChunkSize = u64(1) << 31;

    CHTTPResponseReader() = default;
    CHTTPResponseReader(const CHTTPResponseReader&) = delete;
    CHTTPResponseReader& operator=(const CHTTPResponseReader&) = delete;

    // Takes bytes; `used` tells how many. It stops right after the header
    // (so the owner can look at it before any body byte is handed on) and
    // at the end of the body; the bytes after a body are not its own. 0, or
    // 1 once failed (Fault() says why; a sink's own code is sinkResult).
    u32 Feed(const char* bytes, u32 size, u32& used, BodySink sink, void* context)
    {
        if (m_stage == eStageHeader && m_header.TakeLineByte(bytes, size, used))
            return 0;
        return FeedPiece(bytes, size, used, sink, context);
    }
    // The peer closed: a close-delimited body ends here; any other unfinished
    // response is truncated. Answers whether the response is complete.
    bool EndOfInput();

    eStage Stage() const { return m_stage; }
    eFault Fault() const { return m_fault; }
    // What a body of a given length still lacks.
    u64 BodyLeft() const { return framing == eFramingLength ? m_remaining : 0; }
    bool HeaderDone() const { return m_headerDone != 0; }

    // The header, valid once HeaderDone.
    u32 statusCode { 0 };
    vCString reason;
    vCArray<vCString> keys;
    vCArray<vCString> values;
    vCString contentType;
    eFraming framing { eFramingNone };
    u32 hasLength { 0 };
    u64 contentLength { 0 };
    u32 hasRange { 0 };
    u64 rangeFirst { 0 };
    u64 rangeLast { 0 };
    u64 rangeTotal { 0 };
    // Body bytes handed to the sink; and of a chunked body the data bytes the
    // sink took as they came, with two bytes for the line end of each chunk
    // that came whole (the last one's once its trailer has ended). A chunk
    // cut short counts the bytes that came, never the size it announced.
    u64 bodyBytes { 0 };
    u64 chunkBytes { 0 };
    u32 sinkResult { 0 };
    // Headers, chunk lines and trailers together stay below this.
    u32 headerBudget { CHTTPHeaderBlock::kMaxBytes };

private:
    u32 FeedPiece(const char* bytes, u32 size, u32& used, BodySink sink, void* context);
    u32 Fail(eFault fault);
    u32 ReadHeader(const char* bytes, u32 size, u32& used);
    u32 TakeHeader();
    u32 TakeFieldValues();
    u32 ReadStatusLine(const vCString& line);
    u32 ReadBody(const char* bytes, u32 size, u32& used, BodySink sink, void* context);
    u32 ReadChunked(const char* bytes, u32 size, u32& used, BodySink sink, void* context);
    u32 ChunkSizeLine(const char* bytes, u32 size, u32& at);
    u32 ParseChunkSize();
    u32 Deliver(const char* bytes, u32 count, BodySink sink, void* context);

    enum eChunkPart : u32 { eChunkSize, eChunkData, eChunkCR, eChunkLF, eChunkTrailer };

    CHTTPHeaderBlock m_header;
    eStage m_stage { eStageHeader };
    eFault m_fault { eFaultNone };
    u32 m_headerDone { 0 };
    u64 m_remaining { 0 };
    eChunkPart m_chunkPart { eChunkSize };
    char m_chunkLine[kMaxChunkLine] {};
    u32 m_chunkLineLength { 0 };
    u32 m_chunkLineCR { 0 };
    u32 m_spent { 0 };
};
