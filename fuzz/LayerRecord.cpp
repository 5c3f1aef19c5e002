// Feeds arbitrary bytes to the layer record reader over a 64 × 64 layer, and
// to the channel block reader directly. Neither may read past the data,
// allocate without bound or leave the cells outside their map.
#include <cstdint>
#include <cstring>

#include "Document/Cells/CellChannels.h"
#include "Document/Cells/CPaintCellMap.h"
#include "Document/Layers/CLayer.h"
#include "Vorlik/Core/CMemBlock.h"
#include "Vorlik/Core/vCMemFile.h"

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
        if (layer.GetWidth() != 64 || layer.GetHeight() != 64)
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
    return 0;
}
