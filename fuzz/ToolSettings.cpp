// Feeds arbitrary bytes as a settings block to every tool the tool library
// makes. A load must keep the size in 0..10, the pressure response in 0..1
// and the reload flag 0 or 1, must leave the stream within its data, and a
// block that loaded must save and load again to the same settings.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "Tools/Base/CToolBase.h"
#include "Tools/Paint/CAirBrushNew.h"
#include "Tools/Paint/CGlitterGun.h"
#include "Tools/Paint/CPaintRoller.h"
#include "Tools/ToolRegistry.h"
#include "Vorlik/Core/CMemBlock.h"
#include "Vorlik/Core/vCMemFile.h"

namespace {

void Check(bool condition)
{
    if (!condition)
        abort();
}

// The own settings of the roller, glitter and airbrush, which no property
// shows, each brought to 0..1: the floats as kept, the choice (0..4) in
// quarters, the flag.
std::vector<f32> WetSettings(const CToolBase& tool)
{
    switch (tool.GetToolID()) {
    case kToolRoller: {
        const auto& roller = static_cast<const CPaintRoller&>(tool);
        return { roller.loadFactor, roller.secondSetting };
    }
    case kToolGlitter: {
        const auto& glitter = static_cast<const CGlitterGun&>(tool);
        Check(glitter.choice >= 0 && glitter.choice <= 4);
        return { glitter.firstSetting, glitter.density, glitter.thirdSetting, f32(glitter.choice) / 4.0f };
    }
    case kToolAirbrush: {
        const auto& airbrush = static_cast<const CAirBrushNew&>(tool);
        Check(airbrush.hold == 0 || airbrush.hold == 1);
        return { airbrush.secondSetting, airbrush.firstSetting, f32(airbrush.hold) };
    }
    default:
        return {};
    }
}

void CheckTool(const CToolBase& tool)
{
    for (f32 value : WetSettings(tool))
        Check(std::isfinite(value) && value >= 0.0f && value <= 1.0f);
    Check(tool.size >= 0.0f && tool.size <= 10.0f);
    Check(tool.pressureResponse >= 0.0f && tool.pressureResponse <= 1.0f);
    Check(tool.reloadOnColour == 0 || tool.reloadOnColour == 1);
    // The tools' own settings are refused when not finite.
    for (u32 property = 3000000160u; property < 3000000190u; ++property)
        Check(std::isfinite(tool.GetProperty(property)));
}

void RoundTrip(CToolBase& loaded, i32 id)
{
    vCMemFile out;
    out.SeekToStart();
    Check(loaded.SaveSettings(&out) == eSuccess);
    i64 written = out.GetPosition();
    out.SeekToStart();
    std::unique_ptr<CToolBase> again(static_cast<CToolBase*>(MakeTool(id)));
    Check(again->LoadSettings(&out) == eSuccess);
    Check(out.GetPosition() == written);
    Check(again->size == loaded.size && again->pressureResponse == loaded.pressureResponse);
    Check(again->mirrored == loaded.mirrored && again->reloadOnColour == loaded.reloadOnColour);
    Check(again->strokeCount == loaded.strokeCount && again->paintedLength == loaded.paintedLength);
    for (u32 property = 3000000160u; property < 3000000190u; ++property)
        Check(again->GetProperty(property) == loaded.GetProperty(property));
    Check(WetSettings(*again) == WetSettings(loaded));
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 16))
        return 0;
    static bool once = [] {
        RegisterTools();
        return true;
    }();
    (void)once;
    CMemBlock block { i32(size) };
    if (size > 0 && !block.data)
        return 0;
    for (size_t i = 0; i < size; ++i)
        block.data[i] = data[i];
    for (i32 id = 4900; id <= 4915; ++id) {
        std::unique_ptr<CToolBase> tool(static_cast<CToolBase*>(MakeTool(id)));
        if (!tool)
            continue;
        vCMemFile stream(&block);
        eResult result = tool->LoadSettings(&stream);
        CheckTool(*tool);
        Check(stream.GetPosition() >= 0 && stream.GetPosition() <= i64(size));
        if (result == eSuccess)
            RoundTrip(*tool, id);
    }
    return 0;
}
