#pragma once

#include "Vorlik/Core/Types.h"

// The five channels of a paint cell, in the order the channel coding stores
// them.
enum eCellChannel : i32 {
    eCellColour = 0,     // u32 ARGB
    eCellThickness = 1,  // u16
    eCellWetness = 2,    // u16
    eCellGloss = 3,      // u8
    eCellValueLevel = 4, // u8
};

constexpr i32 kCellChannelCount = 5;

// Bytes one value of the channel takes; 0 for a number that is no channel.
constexpr i32 CellChannelWidth(i32 channel)
{
    switch (channel) {
    case eCellColour:
        return 4;
    case eCellThickness:
    case eCellWetness:
        return 2;
    case eCellGloss:
    case eCellValueLevel:
        return 1;
    default:
        return 0;
    }
}

// Where each channel's value lies inside a ten-byte cell.
constexpr i32 CellChannelOffset(i32 channel)
{
    constexpr i32 offsets[kCellChannelCount] = { 0, 4, 6, 8, 9 };
    return channel >= 0 && channel < kCellChannelCount ? offsets[channel] : 0;
}
