#pragma once

#include "Vorlik/Core/CMemBlockT.h"
#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"
#include "Vorlik/Core/vCArray.h"
#include "Vorlik/Core/vCString.h"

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
    eStatus Feed(const char* bytes, u32 size, u32& used);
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
