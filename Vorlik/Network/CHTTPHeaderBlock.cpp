/*
 * Gathers a header from pieces of any size, then cuts it into lines and fields. Feed copies and
 * checks bytes while moving a small line-end state machine, and its outcome stays in m_status,
 * which blocks further feeding until Restart. Split reads the stored bytes only after eComplete,
 * because its line search relies on the CR LF order that Feed enforced.
 */
#include "Vorlik/Network/CHTTPHeaderBlock.h"

namespace {

enum : u32 { kInLine = 0, kAfterCR = 1, kAfterLineEnd = 2, kAfterLineEndCR = 3 };

bool IsTokenByte(u8 c)
{
    if (c >= '0' && c <= '9')
        return true;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
        return true;
    for (const char* p = "!#$%&'*+-.^_`|~"; *p; ++p) {
        if (c == u8(*p))
            return true;
    }
    return false;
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
    // The u8 step keeps high bytes positive: 0xE9 becomes 0x00E9, where a signed char would widen
    // to 0xFFE9.
    for (u32 i = 0; i < count; ++i)
        out.chars[i] = u16(u8(bytes[i]));
    return eSuccess;
}

CHTTPHeaderBlock::eStatus CHTTPHeaderBlock::Fail(eStatus status)
{
    // Also used for eComplete: any status other than eNeedMore makes later Feed calls return at
    // once with used 0.
    m_status = status;
    return status;
}

bool CHTTPHeaderBlock::Grow(u32 needed)
{
    if (needed <= u32(m_block.count))
        return true;
    // Doubles, with a floor of 1024 and the budget as ceiling: under the full budget, a block of
    // 1024 becomes 2048 when 1500 are needed and 5000 when 5000 are needed.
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
    // Starting as if a line had just ended lets a block of nothing but CR LF complete, as a
    // trailer without fields does.
    m_endState = kAfterLineEnd;
    m_lineStart = 0;
    m_status = eNeedMore;
}

CHTTPHeaderBlock::eStatus CHTTPHeaderBlock::Feed(const char* bytes, u32 size, u32& used)
{
    used = 0;
    if (m_status != eNeedMore)
        return m_status;
    // Feed never stores more than this room, so m_length stays within m_budget and the subtraction
    // cannot wrap.
    u32 room = m_budget - m_length;
    u32 take = size < room ? size : room;
    if (!Grow(m_length + take))
        return Fail(eNoMemory);
    for (u32 i = 0; i < take; ++i) {
        u8 c = u8(bytes[i]);
        m_block.data[m_length++] = char(c);
        used = i + 1;
        if (c == '\r') {
            if (m_endState == kInLine)
                m_endState = kAfterCR;
            else if (m_endState == kAfterLineEnd)
                m_endState = kAfterLineEndCR;
            else
                return Fail(eMalformed);
        } else if (c == '\n') {
            // The blank line returns here before it is counted, so kMaxLines covers the first line
            // and the fields only.
            if (m_endState == kAfterLineEndCR)
                return Fail(eComplete);
            if (m_endState != kAfterCR)
                return Fail(eMalformed);
            m_endState = kAfterLineEnd;
            if (++m_lines > kMaxLines)
                return Fail(eTooLarge);
        } else {
            if (m_endState == kAfterCR || m_endState == kAfterLineEndCR)
                return Fail(eMalformed);
            if ((c < 0x20 && c != '\t') || c == 0x7F)
                return Fail(eMalformed);
            m_endState = kInLine;
        }
    }
    // Reached only when the blank line was not among the bytes taken, so a header may fill the
    // budget exactly and still complete.
    if (take < size)
        return Fail(eTooLarge);
    return m_length >= m_budget ? Fail(eTooLarge) : eNeedMore;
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
            if (!IsTokenByte(u8(line[colon])))
                return eMalformed;
            ++colon;
        }
        if (colon == 0 || colon == lineLength)
            return eMalformed;
        // For the line "A: b " colon is 1, valueStart moves from 2 to 3 and valueEnd from 5 to 4,
        // leaving "b".
        u32 valueStart = colon + 1;
        u32 valueEnd = lineLength;
        while (valueStart < valueEnd && IsBlank(line[valueStart]))
            ++valueStart;
        while (valueEnd > valueStart && IsBlank(line[valueEnd - 1]))
            --valueEnd;
        vCString key, value;
        if (TextFromBytes(key, line, colon) != eSuccess
            || TextFromBytes(value, line + valueStart, valueEnd - valueStart) != eSuccess)
            return eOutOfMemory;
        for (i32 i = 0; i < key.length; ++i) {
            if (key.chars[i] >= 'a' && key.chars[i] <= 'z')
                key.chars[i] = u16(key.chars[i] - 32);
        }
        // Both arrays grow together, so one index gives a key and its value; a repeated key gets
        // an entry of its own.
        if (keys.Add(key) != eSuccess || values.Add(value) != eSuccess)
            return eOutOfMemory;
    }
    return eMalformed;
}
