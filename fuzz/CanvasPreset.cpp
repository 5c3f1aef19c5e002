// Feeds arbitrary bytes to the canvas preset reader, with a string table
// that holds the header text so that inputs starting with it reach the field
// reader, then writes back whatever was read. The paper settings a layer
// takes from a preset stay inside their ranges whatever the file says.
#include <cstdint>
#include <cstring>

#include "Document/Presets/CCanvasInfo.h"
#include "Vorlik/Core/CMemBlock.h"
#include "Vorlik/Core/vCMemFile.h"
#include "AppStandIns.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    fuzzing::InstallHeaderText(CCanvasInfo::kHeaderStringID, "Velmora canvas preset");
    CMemBlock block(i32(size), false);
    if (size > 0)
        memcpy(block.data, data, size);
    vCMemFile stream(&block);
    CCanvasInfo info;
    info.Load(&stream);
    auto unit = [](f32 v) { return v >= 0.0f && v <= 1.0f; };
    if (info.paperOpacity < 0 || info.paperOpacity > 255 || !unit(info.grainScale) || !unit(info.paperGloss)
        || !unit(info.paperValueLevel) || !(info.grainDepth >= -1.0f && info.grainDepth <= 1.0f))
        __builtin_trap();
    // Whatever was read, writing it back must work and stay bounded.
    vCMemFile out;
    info.Write(&out);
    if (out.GetLength() > i64(size) * 2 + 4096)
        __builtin_trap();
    return 0;
}
