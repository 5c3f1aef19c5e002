// Feeds arbitrary bytes to the swatch file reader, with a string table that
// holds the header text so that inputs starting with it reach the field,
// then writes back whatever list was read.
#include <cstdint>
#include <cstring>

#include "Document/Swatches/SwatchFile.h"
#include "Vorlik/Core/CMemBlock.h"
#include "Vorlik/Core/vCMemFile.h"
#include "AppStandIns.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    fuzzing::InstallHeaderText(kSwatchHeaderText, "Velmora swatch file");
    CMemBlock block(i32(size), false);
    if (size > 0)
        memcpy(block.data, data, size);
    vCMemFile stream(&block);
    vCArray<CPixel> swatches;
    swatches.Add(CPixel(0xFF6060FF));
    eResult result = ReadSwatchFile(swatches, &stream);
    // Never more than the limit, and a refused file keeps the old list.
    if (swatches.count > kSwatchListLimit)
        __builtin_trap();
    if (result == eInvalidFile && (swatches.count != 1 || u32(swatches.data[0]) != 0xFF6060FFu))
        __builtin_trap();
    // The project reader's form: the payload alone.
    stream.SeekToStart();
    vCArray<CPixel> payload;
    ReadSwatchList(payload, &stream);
    if (payload.count > kSwatchListLimit)
        __builtin_trap();
    vCMemFile out;
    WriteSwatchFile(swatches, &out);
    if (out.GetLength() > 64 + 12 + 4 + 4 * i64(kSwatchListLimit))
        __builtin_trap();
    return 0;
}
