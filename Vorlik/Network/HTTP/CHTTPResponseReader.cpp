/*
 * Takes an HTTP response through header, body and done, keeping its place in m_stage and, for
 * chunked bodies, in m_chunkPart, so that a piece may end at any byte. FeedPiece picks the reader
 * for the current stage; once the header block is whole, TakeHeader turns it into status, fields
 * and framing, and the framing tells ReadBody where the body ends. m_remaining counts down either
 * the whole body or the current chunk, and Deliver hands data to the sink. Faults go through Fail,
 * and nothing here leaves the failed stage again. EndOfInput settles what a closed connection
 * means for the stage reached.
 */
#include "Vorlik/Network/HTTP/CHTTPResponseReader.h"

namespace {

// Lengths beyond this are refused: no file or transfer of ours comes near,
// and sums of them cannot overflow.
constexpr u64 kMaxLength = u64(1) << 62;

bool IsDigit(u16 c)
{
    return c >= '0' && c <= '9';
}

u16 Lower(u16 c)
{
    return c >= 'A' && c <= 'Z' ? u16(c + 32) : c;
}

// Decimal digits only, from `at` while digits follow; false for none or a
// value above kMaxLength.
bool ReadDecimal(const vCString& text, i32& at, u64& value)
{
    value = 0;
    i32 start = at;
    while (at < text.length && IsDigit(text.chars[at])) {
        u64 digit = u64(text.chars[at] - '0');
        // Tests before multiplying, so value * 10 + digit never passes the limit. kMaxLength is
        // 4611686018427387904: after 461168601842738790 a digit 4 still fits exactly, a 5 is
        // refused.
        if (value > (kMaxLength - digit) / 10)
            return false;
        value = value * 10 + digit;
        ++at;
    }
    return at > start;
}

// Folds only the text, so word must be given in lower case. It matches a prefix; callers check for
// themselves what follows.
bool MatchesNoCase(const vCString& text, i32 at, const char* word)
{
    for (i32 i = 0; word[i]; ++i) {
        if (at + i >= text.length || Lower(text.chars[at + i]) != u16(word[i]))
            return false;
    }
    return true;
}

i32 HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}

// Keeps the first fault, since a later one would only be a consequence of it. The answer is always
// 1, so callers can return it directly.
u32 CHTTPResponseReader::Fail(eFault fault)
{
    if (m_stage != eStageFailed) {
        m_fault = fault;
        m_stage = eStageFailed;
    }
    return 1;
}

u32 CHTTPResponseReader::FeedPiece(const char* bytes, u32 size, u32& used, BodySink sink, void* context)
{
    used = 0;
    if (m_stage == eStageFailed)
        return 1;
    if (m_stage == eStageHeader)
        return ReadHeader(bytes, size, used);
    if (m_stage == eStageBody)
        return ReadBody(bytes, size, used, sink, context);
    // A finished response takes nothing: used stays 0 and the bytes remain the caller's.
    return 0;
}

u32 CHTTPResponseReader::ReadHeader(const char* bytes, u32 size, u32& used)
{
    switch (m_header.Feed(bytes, size, used)) {
    case CHTTPHeaderBlock::eNeedMore:
        return 0;
    case CHTTPHeaderBlock::eTooLarge:
        return Fail(eFaultHeaderTooLarge);
    case CHTTPHeaderBlock::eMalformed:
        return Fail(eFaultHeaderMalformed);
    case CHTTPHeaderBlock::eNoMemory:
        return Fail(eFaultMemory);
    case CHTTPHeaderBlock::eComplete:
        break;
    }
    return TakeHeader();
}

u32 CHTTPResponseReader::TakeHeader()
{
    vCString firstLine;
    u32 split = m_header.Split(firstLine, keys, values);
    if (split == eOutOfMemory)
        return Fail(eFaultMemory);
    if (split != eSuccess)
        return Fail(eFaultHeaderMalformed);
    // The status line comes before the fields because TakeFieldValues needs statusCode to judge a
    // bad range.
    if (ReadStatusLine(firstLine) != eSuccess)
        return Fail(eFaultStatusLine);
    // The fault is already recorded by TakeFieldValues, so only the 1 is passed on.
    if (TakeFieldValues() != eSuccess)
        return 1;
    m_headerDone = 1;
    m_stage = eStageBody;
    m_spent = m_header.Length();
    if (framing == eFramingChunked)
        m_chunkPart = eChunkSize;
    if (framing == eFramingLength) {
        m_remaining = contentLength;
        // No body byte will follow a length of 0. Left in the body stage, a close right after the
        // header would be taken for a truncated response.
        if (m_remaining == 0)
            m_stage = eStageDone;
    }
    return 0;
}

// "HTTP/1.x", a space, three digits, then the end or a space and a reason.
u32 CHTTPResponseReader::ReadStatusLine(const vCString& line)
{
    static const char kVersion[] = "HTTP/1.";
    // Makes the fixed indexes 0 to 11 below valid. In "HTTP/1.1 206 Partial" the digits stand at 9
    // to 11 and the reason starts at 13.
    if (line.length < 12)
        return eGenericFailure;
    for (i32 i = 0; i < 7; ++i) {
        if (line.chars[i] != u16(kVersion[i]))
            return eGenericFailure;
    }
    if (!IsDigit(line.chars[7]) || line.chars[8] != ' ')
        return eGenericFailure;
    for (i32 i = 9; i < 12; ++i) {
        if (!IsDigit(line.chars[i]))
            return eGenericFailure;
    }
    if (line.length > 12 && line.chars[12] != ' ')
        return eGenericFailure;
    statusCode = u32(line.chars[9] - '0') * 100 + u32(line.chars[10] - '0') * 10 + u32(line.chars[11] - '0');
    reason = line.length > 13 ? line.Mid(13) : vCString();
    return eSuccess;
}

u32 CHTTPResponseReader::TakeFieldValues()
{
    u32 transferCoding = 0;
    u32 lastIsChunked = 0;
    u32 badRange = 0;
    for (i32 i = 0; i < keys.count; ++i) {
        const vCString& key = keys[i];
        const vCString& value = values[i];
        if (key == "CONTENT-TYPE") {
            contentType = value;
        } else if (key == "CONTENT-LENGTH") {
            i32 at = 0;
            u64 length = 0;
            // The number must fill the whole value, so "12, 12" or "12 " is refused, even if a
            // transfer coding would later override the length.
            if (!ReadDecimal(value, at, length) || at != value.length)
                return Fail(eFaultContentLength);
            if (hasLength && length != contentLength)
                return Fail(eFaultContentLength);
            hasLength = 1;
            contentLength = length;
        } else if (key == "CONTENT-RANGE") {
            // "bytes a-b/n", also written "bytes=a-b/n".
            i32 at = 5;
            u64 first = 0, last = 0, full = 0;
            bool ok = MatchesNoCase(value, 0, "bytes") && at < value.length
                && (value.chars[at] == ' ' || value.chars[at] == '=');
            ++at;
            // Each step runs only if those before it held, and the bounds test comes before each
            // chars[at++]. "bytes 0-99/200" gives first 0, last 99 and full 200.
            ok = ok && ReadDecimal(value, at, first) && at < value.length && value.chars[at++] == '-';
            ok = ok && ReadDecimal(value, at, last) && at < value.length && value.chars[at++] == '/';
            ok = ok && ReadDecimal(value, at, full) && at == value.length && first <= last && last < full;
            if (!ok) {
                badRange = 1;
                continue;
            }
            hasRange = 1;
            rangeFirst = first;
            rangeLast = last;
            rangeTotal = full;
        } else if (key == "TRANSFER-ENCODING") {
            // The last coding decides: chunked ends the body itself, any
            // other leaves it to the close.
            transferCoding = 1;
            i32 end = value.length;
            while (end > 0 && (value.chars[end - 1] == ' ' || value.chars[end - 1] == '\t'))
                --end;
            i32 start = end;
            while (start > 0 && value.chars[start - 1] != ',' && value.chars[start - 1] != ' ' && value.chars[start - 1] != '\t')
                --start;
            // The length test rejects longer words that merely begin with "chunked". For "gzip,
            // chunked" end is 13 and start 6, which makes 7. With several such fields the last one
            // overwrites the earlier verdict.
            lastIsChunked = end - start == 7 && MatchesNoCase(value, start, "chunked") ? 1 : 0;
        }
    }
    // A malformed range on a successful answer would misplace the body.
    if (badRange && (statusCode == 200 || statusCode == 206))
        return Fail(eFaultContentRange);
    // A transfer coding outranks Content-Length, whose value stays in contentLength but no longer
    // decides where the body ends.
    if (transferCoding)
        framing = lastIsChunked ? eFramingChunked : eFramingClose;
    else if (hasLength)
        framing = eFramingLength;
    else
        framing = eFramingClose;
    return eSuccess;
}

u32 CHTTPResponseReader::Deliver(const char* bytes, u32 count, BodySink sink, void* context)
{
    if (count == 0)
        return 0;
    // Counted before the sink answers, so a piece the sink refuses is included. Without a sink the
    // bytes are counted and dropped.
    bodyBytes += count;
    if (!sink)
        return 0;
    u32 answer = sink(bytes, count, context);
    if (answer != 0) {
        sinkResult = answer;
        return Fail(eFaultSink);
    }
    return 0;
}

u32 CHTTPResponseReader::ReadBody(const char* bytes, u32 size, u32& used, BodySink sink, void* context)
{
    if (framing == eFramingChunked)
        return ReadChunked(bytes, size, used, sink, context);
    u32 take = size;
    // The cast loses nothing, since m_remaining is below a u32 here. With 300 bytes left and 1000
    // given, 300 are used and 700 stay with the caller.
    if (framing == eFramingLength && u64(take) > m_remaining)
        take = u32(m_remaining);
    used = take;
    if (Deliver(bytes, take, sink, context) != 0)
        return 1;
    if (framing == eFramingLength) {
        m_remaining -= take;
        if (m_remaining == 0)
            m_stage = eStageDone;
    }
    return 0;
}

// Digits up to 16, then optional blanks and an extension after ";".
u32 CHTTPResponseReader::ParseChunkSize()
{
    u32 at = 0;
    u64 size = 0;
    while (at < m_chunkLineLength && HexValue(m_chunkLine[at]) >= 0) {
        // Sixteen hex digits fill 64 bits, so stopping at a seventeenth keeps size from
        // overflowing. Leading zeros count towards the sixteen.
        if (at == 16)
            return Fail(eFaultChunkSize);
        size = size * 16 + u64(HexValue(m_chunkLine[at]));
        ++at;
    }
    // An empty size is refused, as is one above 80000000 hex. A line "1a;x" passes with 1 * 16 +
    // 10 = 26.
    if (at == 0 || size > kMaxChunkSize)
        return Fail(eFaultChunkSize);
    while (at < m_chunkLineLength && (m_chunkLine[at] == ' ' || m_chunkLine[at] == '\t'))
        ++at;
    if (at < m_chunkLineLength && m_chunkLine[at] != ';')
        return Fail(eFaultChunkSize);
    m_remaining = size;
    return 0;
}

// Gathers a chunk's size line up to its CR LF.
u32 CHTTPResponseReader::ChunkSizeLine(const char* bytes, u32 size, u32& at)
{
    while (at < size) {
        char c = bytes[at++];
        // The CR was seen, perhaps in an earlier piece, so this byte must be the LF. The line
        // collected so far lives in members for the same reason.
        if (m_chunkLineCR) {
            if (c != '\n')
                return Fail(eFaultChunkLine);
            m_chunkLineCR = 0;
            if (ParseChunkSize() != 0)
                return 1;
            m_chunkLineLength = 0;
            // Size 0 marks the last chunk, which has a trailer instead of data. So eChunkData is
            // entered only with m_remaining above 0.
            m_chunkPart = m_remaining == 0 ? eChunkTrailer : eChunkData;
            // m_header is used again for the trailer, with what the response's header left of
            // headerBudget. The comparison keeps the unsigned subtraction from wrapping.
            if (m_chunkPart == eChunkTrailer)
                m_header.Restart(headerBudget > m_spent ? headerBudget - m_spent : 0);
            return 0;
        }
        if (c == '\r') {
            m_chunkLineCR = 1;
        } else if (c == '\n' || m_chunkLineLength == kMaxChunkLine) {
            return Fail(eFaultChunkLine);
        } else {
            m_chunkLine[m_chunkLineLength++] = c;
        }
    }
    // Also 0 when the piece ran out mid-line; m_chunkPart then still says eChunkSize and the next
    // piece carries on.
    return 0;
}

u32 CHTTPResponseReader::ReadChunked(const char* bytes, u32 size, u32& used, BodySink sink, void* context)
{
    u32 at = 0;
    // Stops as soon as the trailer ends the body, so bytes after it are not counted as used.
    while (at < size && m_stage == eStageBody) {
        switch (m_chunkPart) {
        case eChunkSize:
            if (ChunkSizeLine(bytes, size, at) != 0) {
                used = at;
                return 1;
            }
            break;
        case eChunkData: {
            u32 take = size - at;
            if (u64(take) > m_remaining)
                take = u32(m_remaining);
            if (Deliver(bytes + at, take, sink, context) != 0) {
                used = at;
                return 1;
            }
            // Added only after the sink accepted the data. For a chunk "abc" and the closing 0
            // chunk, chunkBytes ends at 3 + 2 + 2 = 7 and bodyBytes at 3.
            chunkBytes += take;
            at += take;
            m_remaining -= take;
            if (m_remaining == 0)
                m_chunkPart = eChunkCR;
            break;
        }
        case eChunkCR:
        // CR and LF are separate parts because a piece may end between them.
        case eChunkLF: {
            char expected = m_chunkPart == eChunkCR ? '\r' : '\n';
            if (bytes[at++] != expected) {
                used = at;
                return Fail(eFaultChunkEnd);
            }
            if (m_chunkPart == eChunkLF)
                chunkBytes += 2;
            m_chunkPart = m_chunkPart == eChunkCR ? eChunkLF : eChunkSize;
            break;
        }
        case eChunkTrailer: {
            u32 taken = 0;
            CHTTPHeaderBlock::eStatus status = m_header.Feed(bytes + at, size - at, taken);
            at += taken;
            if (status == CHTTPHeaderBlock::eComplete) {
                vCString none;
                // Trailer fields go into locals and are dropped, so they cannot alter the keys,
                // values or framing taken from the header.
                vCArray<vCString> trailerKeys, trailerValues;
                u32 split = m_header.Split(none, trailerKeys, trailerValues, false);
                if (split != eSuccess) {
                    used = at;
                    return Fail(split == eOutOfMemory ? eFaultMemory : eFaultTrailer);
                }
                chunkBytes += 2;
                m_stage = eStageDone;
            } else if (status != CHTTPHeaderBlock::eNeedMore) {
                used = at;
                return Fail(status == CHTTPHeaderBlock::eNoMemory ? eFaultMemory : eFaultTrailer);
            }
            break;
        }
        }
    }
    used = at;
    return 0;
}

bool CHTTPResponseReader::EndOfInput()
{
    // Must come before the truncation test, which would otherwise fail a body that rightly ends
    // with the close. A chunked body without its trailer, or a length not yet reached, does count
    // as truncated. An earlier fault is kept, and calling again gives the same answer.
    if (m_stage == eStageBody && framing == eFramingClose)
        m_stage = eStageDone;
    if (m_stage == eStageHeader || m_stage == eStageBody)
        Fail(eFaultTruncated);
    return m_stage == eStageDone;
}
