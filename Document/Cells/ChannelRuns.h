#pragma once

#include "Document/Cells/eCellChannel.h"
#include "Vorlik/Core/Types.h"

// The encoder's run rule over one row of channel values, shared by the
// writer and the measurer so they can never disagree. For colours a
// transparent reference matches every transparent cell.
inline bool ChannelValuesEqual(i32 channel, u32 reference, u32 other)
{
    if (channel == eCellColour && (reference >> 24) == 0)
        return (other >> 24) == 0;
    return reference == other;
}

// Calls repeat(x, r) for a repeat run of r ≥ 2 cells from x and literal(x, n)
// for a literal run; either may answer false to end the walk there.
template<typename Repeat, typename Literal>
void ForEachRun(const u32* values, i32 width, i32 channel, Repeat repeat, Literal literal)
{
    i32 x = 0;
    while (x < width) {
        i32 r = 1;
        if (x < width - 1) {
            u32 reference = values[x];
            while (x + r < width && ChannelValuesEqual(channel, reference, values[x + r]))
                ++r;
        }
        if (r >= 2) {
            if (!repeat(x, r))
                return;
            x += r;
            continue;
        }
        i32 n = 1;
        i32 j = x;
        while (j < width - 1 && !ChannelValuesEqual(channel, values[j], values[j + 1])) {
            ++n;
            ++j;
        }
        if (!literal(x, n))
            return;
        x += n;
    }
}
