#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "Document/Cells/CPaintCellMap.h"
#include "Document/Cells/CellChannels.h"
#include "Vorlik/Core/vCMemFile.h"
#include "support/CellFixtures.h"

namespace cell_fixtures {

// A layer's five channel blocks one after another, as the plain writer
// puts them, and where each starts.
struct LayerBlocks {
    std::vector<u8> bytes;
    i64 starts[kCellChannelCount];
};

// Bit ch of rawMask writes channel ch raw.
inline LayerBlocks WriteLayerBlocks(const CPaintCellMap& map, u32 rawMask)
{
    LayerBlocks out;
    for (i32 ch = 0; ch < kCellChannelCount; ++ch) {
        out.starts[ch] = i64(out.bytes.size());
        vCMemFile stream;
        EXPECT_EQ(WriteChannelPlain(map, &stream, ch, (rawMask >> ch) & 1), eSuccess);
        std::vector<u8> block = StreamBytes(stream);
        out.bytes.insert(out.bytes.end(), block.begin(), block.end());
    }
    return out;
}

}
