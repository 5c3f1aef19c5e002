/*
 * Gathers header bytes in a bounded buffer while a line-end state machine looks for the blank
 * line, then splits the finished block into a first line, keys and values. FeedPiece copies each
 * piece and has Scan judge it; Split works only once the status is eComplete. m_length and
 * m_endState carry over between pieces, so a CR LF cut in two is still recognised.
 */
#include "Vorlik/Network/HTTP/CHTTPHeaderBlock.h"

#include <cstring>

namespace {

// The header file tests for state 0 and starts in state 2 by number, so these values must stay in
// step with it.
enum : u32 { kInLine = 0, kAfterCR = 1, kAfterLineEnd = 2, kAfterLineEndCR = 3 };

struct OrdinaryBytes {
    u8 bytes[256];
};

constexpr OrdinaryBytes MakeToken()
{
    OrdinaryBytes table {};
    for (int c = 0; c < 256; ++c)
        table.bytes[c] = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    for (const char* p = "!#$%&'*+-.^_`|~"; *p; ++p)
        table.bytes[u8(*p)] = 1;
    return table;
}

// The characters of a field name.
constexpr OrdinaryBytes kToken = MakeToken();

bool IsTokenByte(u8 c)
{
    return kToken.bytes[c] != 0;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

}

eResult TextFromBytes(vCString& out, const char* bytes, u32 count)
{
    out.Free();
    if (count == 0)
        return eSuccess;
    // Sized first: the text then holds exactly count units.
    if (out.SetBufferSize(i32(count) + 1) != eSuccess)
        return eOutOfMemory;
    // Widened through u8, so byte 0xE9 becomes unit 0x00E9 and is not sign-extended to 0xFFE9.
    for (u32 i = 0; i < count; ++i)
        out.chars[i] = u16(u8(bytes[i]));
    return eSuccess;
}

// Serves eComplete as well as the failures: any status other than eNeedMore makes later calls take
// nothing.
CHTTPHeaderBlock::eStatus CHTTPHeaderBlock::Fail(eStatus status)
{
    m_status = status;
    return status;
}

// Doubles the buffer within the budget: from 1024, a need of 1500 gives 2048 and a need of 3000
// gives 3000.
bool CHTTPHeaderBlock::Grow(u32 needed)
{
    if (needed <= u32(m_block.count))
        return true;
    u32 size = u32(m_block.count) * 2;
    if (size < 1024)
        size = 1024;
    if (size < needed)
        size = needed;
    if (size > m_budget)
        size = m_budget;
    return size >= needed && m_block.SetSize(i32(size), false);
}

void CHTTPHeaderBlock::Restart(u32 budget)
{
    m_length = 0;
    m_lines = 0;
    m_budget = budget < kMaxBytes ? budget : kMaxBytes;
    // Starting as if a line had just ended lets an immediate CR LF complete an empty block.
    m_endState = kAfterLineEnd;
    m_lineStart = 0;
    m_status = eNeedMore;
}

CHTTPHeaderBlock::eStatus CHTTPHeaderBlock::FeedPiece(const char* bytes, u32 size, u32& used)
{
    used = 0;
    if (m_status != eNeedMore)
        return m_status;
    // Cannot wrap, because m_length is kept from passing m_budget.
    u32 room = m_budget - m_length;
    u32 take = size < room ? size : room;
    if (m_length + take > u32(m_block.count) && !Grow(m_length + take))
        return Fail(eNoMemory);
    // Copied first; on an early end only the bytes up to it count.
    u32 start = m_length;
    if (take == 1)
        m_block.data[start] = bytes[0];
    else
        memcpy(m_block.data + start, bytes, take);
    eStatus status = Scan(reinterpret_cast<const u8*>(bytes), take, used);
    // With "\r\nBODY" arriving after a line end, all 6 bytes were copied but used is 2, so the
    // body's 4 bytes stay outside the block.
    m_length = start + used;
    if (status != eNeedMore)
        return Fail(status);
    if (take < size)
        return Fail(eTooLarge);
    // A block whose blank line ends exactly on the budget has already returned eComplete above;
    // here the budget is spent without one.
    return m_length >= m_budget ? Fail(eTooLarge) : eNeedMore;
}

// The line-end state machine over the bytes; ordinary bytes inside a line,
// by far the most, are skipped through a table.
CHTTPHeaderBlock::eStatus CHTTPHeaderBlock::Scan(const u8* bytes, u32 count, u32& used)
{
    // For "A: 1\r\n\r\n" from state 2: "A" gives 0, the run up to CR is skipped, then CR gives 1,
    // LF 2, CR 3, and the last LF completes with used 8.
    u32 i = 0;
    while (i < count) {
        if (m_endState == kInLine) {
            while (i < count && kHTTPLineBytes.bytes[bytes[i]])
                ++i;
            if (i == count)
                break;
        }
        u8 c = bytes[i++];
        used = i;
        if (c == '\r') {
            if (m_endState == kInLine)
                m_endState = kAfterCR;
            else if (m_endState == kAfterLineEnd)
                m_endState = kAfterLineEndCR;
            else
                return eMalformed;
        } else if (c == '\n') {
            if (m_endState == kAfterLineEndCR)
                return eComplete;
            if (m_endState != kAfterCR)
                return eMalformed;
            m_endState = kAfterLineEnd;
            // The first line counts here but the blank line does not: the 101st line end is
            // refused.
            if (++m_lines > kMaxLines)
                return eTooLarge;
        } else {
            if (m_endState == kAfterCR || m_endState == kAfterLineEndCR || !kHTTPLineBytes.bytes[c])
                return eMalformed;
            m_endState = kInLine;
        }
    }
    used = count;
    return eNeedMore;
}

u32 CHTTPHeaderBlock::Split(vCString& firstLine, vCArray<vCString>& keys, vCArray<vCString>& values, bool hasFirstLine) const
{
    keys.RemoveAll();
    values.RemoveAll();
    firstLine.Free();
    if (m_status != eComplete)
        return eMalformed;
    const char* p = m_block.data;
    u32 at = 0;
    bool first = hasFirstLine;
    // Every line ends in CR LF (Feed saw to it); the last one is empty.
    while (at + 2 <= m_length) {
        u32 end = at;
        // Needs no bound: Scan accepts a CR only before LF, and a complete block ends in that
        // pair.
        while (p[end] != '\r')
            ++end;
        u32 lineLength = end - at;
        const char* line = p + at;
        at = end + 2;
        if (first) {
            first = false;
            if (lineLength == 0)
                return eMalformed;
            if (TextFromBytes(firstLine, line, lineLength) != eSuccess)
                return eOutOfMemory;
            continue;
        }
        if (lineLength == 0)
            return eSuccess;
        if (IsBlank(line[0]))
            return eMalformed;
        u32 colon = 0;
        while (colon < lineLength && line[colon] != ':') {
            // A space is no token byte, so "Host : a" is refused rather than trimmed.
            if (!IsTokenByte(u8(line[colon])))
                return eMalformed;
            ++colon;
        }
        if (colon == 0 || colon == lineLength)
            return eMalformed;
        u32 valueStart = colon + 1;
        u32 valueEnd = lineLength;
        // "Host:  a " has its colon at 4; valueStart moves from 5 to 7 and valueEnd from 9 to 8,
        // leaving "a". An all-blank value becomes empty.
        while (valueStart < valueEnd && IsBlank(line[valueStart]))
            ++valueStart;
        while (valueEnd > valueStart && IsBlank(line[valueEnd - 1]))
            --valueEnd;
        // Made in place: no copy of either text per line.
        i32 index = keys.count;
        // Both arrays grow together so that one index pairs a key with its value. A failure leaves
        // earlier lines in them, so they are complete only after eSuccess.
        if (keys.SetSize(index + 1) != eSuccess || values.SetSize(index + 1) != eSuccess)
            return eOutOfMemory;
        vCString& key = keys[index];
        if (TextFromBytes(key, line, colon) != eSuccess
            || TextFromBytes(values[index], line + valueStart, valueEnd - valueStart) != eSuccess)
            return eOutOfMemory;
        for (i32 i = 0; i < key.length; ++i) {
            if (key.chars[i] >= 'a' && key.chars[i] <= 'z')
                key.chars[i] = u16(key.chars[i] - 32);
        }
    }
    return eMalformed;
}
