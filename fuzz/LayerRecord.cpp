// Feeds arbitrary bytes to the layer record reader over a 64 × 64 layer, and
// to the channel block reader directly. Neither may read past the data,
// allocate without bound or leave the cells outside their map. The bytes
// are also read as five channel blocks side by side (a map size and the
// blocks' starts first) by both layer block readers, which must leave the
// same answer, tiles and tile bytes. Whatever the record says, the layer's
// settings stay inside their ranges.
#include <cstdint>
#include <cstring>

#include "Document/Cells/CPaintCellMap.h"
#include "Document/Cells/CellChannels.h"
#include "Document/Layers/CLayer.h"
#include "Document/Layers/CellBlendModes.h"
#include "Vorlik/Core/CMemBlock.h"
#include "Vorlik/Core/vCMemFile.h"

namespace {

bool InUnit(f32 value) { return value >= 0.0f && value <= 1.0f; }

bool SettingsInRange(const CLayer& layer)
{
    return InUnit(layer.opacity) && InUnit(layer.paperOpacity) && InUnit(layer.paperGloss)
        && InUnit(layer.paperValueLevel) && InUnit(layer.grainScale) && layer.grainDepth >= -1.0f
        && layer.grainDepth <= 1.0f && layer.blendMode < kBlendModeCount && layer.visible <= 1 && layer.paperFill <= 1;
}

// 1 + a byte pair, at most 300 wide and 260 high: two rows and three
// columns of tiles with ragged edges.
constexpr size_t kSideBySideHead = 4 + 4 * kCellChannelCount;

bool SameTiles(const CPaintCellMap& a, const CPaintCellMap& b)
{
    if (a.TileCount() != b.TileCount())
        return false;
    for (i32 i = 0; i < a.TileCount(); ++i) {
        const CPaintCellMap::CPaintCellTile* x = a.PeekTile(i);
        const CPaintCellMap::CPaintCellTile* y = b.PeekTile(i);
        if (!x != !y)
            return false;
        if (x && memcmp(x->pixels, y->pixels, size_t(CPaintCellMap::kTileBytes)) != 0)
            return false;
    }
    return true;
}

void ReadSideBySide(const uint8_t* data, size_t size)
{
    if (size < kSideBySideHead)
        return;
    i32 width = 1 + i32((data[0] | data[1] << 8) % 300);
    i32 height = 1 + i32((data[2] | data[3] << 8) % 260);
    i64 body = i64(size - kSideBySideHead);
    i64 starts[kCellChannelCount];
    for (i32 ch = 0; ch < kCellChannelCount; ++ch) {
        u32 start;
        memcpy(&start, data + 4 + 4 * ch, 4);
        starts[ch] = body > 0 ? i64(start % u32(body + 1)) : 0;
    }
    CMemBlock block(i32(body), false);
    if (body > 0)
        memcpy(block.data, data + kSideBySideHead, size_t(body));
    CPaintCellMap fast(width, height), reference(width, height);
    vCMemFile a(&block), b(&block);
    eResult got = ReadChannels(fast, &a, starts, kCellChannelCount);
    eResult want = ReadChannelsInTurn(reference, &b, starts, kCellChannelCount);
    if (got != want || !SameTiles(fast, reference))
        __builtin_trap();
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    CMemBlock block(i32(size), false);
    if (size > 0)
        memcpy(block.data, data, size);
    {
        vCMemFile stream(&block);
        CLayer layer;
        layer.ResizeCells(64, 64);
        layer.Load(&stream, i64(size), nullptr);
        if (layer.GetWidth() != 64 || layer.GetHeight() != 64 || !SettingsInRange(layer))
            __builtin_trap();
    }
    {
        vCMemFile stream(&block);
        CPaintCellMap map(64, 64);
        i32 channel = size > 0 ? data[0] % 5 : 0;
        ReadChannel(map, &stream, channel, false);
        if (map.Width() != 64)
            __builtin_trap();
    }
    ReadSideBySide(data, size);
    return 0;
}
