#pragma once

#include "Vorlik/Core/CMemBlockT.h"
#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"
#include "Vorlik/Core/vCArray.h"
#include "Vorlik/Core/vCString.h"

// 1 for the bytes that may stand inside a header line: printable ASCII, tab,
// and bytes above 0x7F (which only a value may hold).
struct HTTPLineBytes {
    u8 bytes[256];
};

constexpr HTTPLineBytes MakeHTTPLineBytes()
{
    HTTPLineBytes table {};
    for (int c = 0; c < 256; ++c)
        table.bytes[c] = (c >= 0x20 && c != 0x7F) || c == '\t';
    return table;
}

inline constexpr HTTPLineBytes kHTTPLineBytes = MakeHTTPLineBytes();

// Collects the bytes of one HTTP header up to its blank line, from pieces of
// any size, within fixed bounds: at most kMaxBytes bytes and kMaxLines lines,
// whatever a peer sends. Each piece is scanned once: the search for the
// blank line resumes where the previous piece stopped. Lines end in CR LF;
// a lone CR or LF, a NUL or another control character (tab aside) makes the
// header malformed, so nothing ambiguous reaches a parser.
class CHTTPHeaderBlock {
public:
    static constexpr u32 kMaxBytes = 16 * 1024;
    static constexpr u32 kMaxLines = 100;

    enum eStatus : u32 { eNeedMore = 0, eComplete = 1, eTooLarge = 2, eMalformed = 3, eNoMemory = 4 };

    CHTTPHeaderBlock() = default;
    CHTTPHeaderBlock(const CHTTPHeaderBlock&) = delete;
    CHTTPHeaderBlock& operator=(const CHTTPHeaderBlock&) = delete;

    // Takes bytes up to and including the blank line; `used` tells how many
    // (the rest belongs to the body). After eComplete or a failure it takes
    // nothing more.
    eStatus Feed(const char* bytes, u32 size, u32& used)
    {
        return TakeLineByte(bytes, size, used) ? eNeedMore : FeedPiece(bytes, size, used);
    }
    // A peer that trickles its header costs a call per byte: a lone byte
    // inside a line, with room for it, is taken here with no scan (true, and
    // used is 1). Otherwise nothing is taken and Feed must see the piece.
    bool TakeLineByte(const char* bytes, u32 size, u32& used)
    {
        if (size != 1 || m_endState != 0 || m_status != eNeedMore || m_length >= u32(m_block.count)
            || m_length + 1 >= m_budget || !kHTTPLineBytes.bytes[u8(bytes[0])])
            return false;
        m_block.data[m_length++] = bytes[0];
        used = 1;
        return true;
    }
    // Starts again for a trailer block, with the bytes left of the budget.
    void Restart(u32 budget);
    eStatus Status() const { return m_status; }

    // The first line (without CR LF) and the header lines split at their
    // first ":", keys upper-cased (a to z) and both trimmed of spaces and
    // tabs; a byte becomes the unit of the same value. 3 for a line without
    // ":", a key that is empty or holds anything but token characters, or a
    // folded line; 5 when memory runs out.
    u32 Split(vCString& firstLine, vCArray<vCString>& keys, vCArray<vCString>& values, bool hasFirstLine = true) const;

    u32 Length() const { return m_length; }
    const char* Bytes() const { return m_block.data; }

private:
    eStatus FeedPiece(const char* bytes, u32 size, u32& used);
    eStatus Fail(eStatus status);
    eStatus Scan(const u8* bytes, u32 count, u32& used);
    bool Grow(u32 needed);

    CMemBlockT<char> m_block;
    u32 m_length { 0 };
    u32 m_lines { 0 };
    u32 m_budget { kMaxBytes };
    // 0 nothing, 1 after CR, 2 after CR LF (a line ended), 3 after CR LF CR.
    u32 m_endState { 2 };
    u32 m_lineStart { 0 };
    eStatus m_status { eNeedMore };
};

// The bytes [first, first + count) as a text, one unit per byte.
eResult TextFromBytes(vCString& out, const char* bytes, u32 count);
