// Feeds arbitrary bytes to the canvas preset reader, with a string table
// that holds the header text so that inputs starting with it reach the field
// reader, then writes back whatever was read.
#include <cstdint>
#include <cstring>

#include "Document/Presets/CCanvasInfo.h"
#include "Vorlik/Core/CMemBlock.h"
#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/Core/vCStringTable.h"
#include "AppStandIns.h"

namespace {

class PresetApp final : public fuzzing::QuietApp {
public:
    vCStringTable* GetStringTable() override { return &table; }
    vCStringTable table;
};

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    static PresetApp app;
    static bool once = [] {
        SetAppServices(&app);
        app.table.AddString(CCanvasInfo::kHeaderStringID, vCString("Velmora canvas preset"), vCString("H"));
        return true;
    }();
    (void)once;
    CMemBlock block(i32(size), false);
    if (size > 0)
        memcpy(block.data, data, size);
    vCMemFile stream(&block);
    CCanvasInfo info;
    info.Load(&stream);
    // Whatever was read, writing it back must work and stay bounded.
    vCMemFile out;
    info.Write(&out);
    if (out.GetLength() > i64(size) * 2 + 4096)
        __builtin_trap();
    return 0;
}
