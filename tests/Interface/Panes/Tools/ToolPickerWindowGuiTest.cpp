// The tool picker in a real window under the X server, with the real
// controller and tools: a tool button clicked with xdotool makes its tool
// current and lights up, and a sideways drag on the sample stroke sizes the
// brush; each time the window ends up showing exactly the root's image, and
// the sample stroke and the label on the screen change with the tool. A
// size button held down steps the size at once, again 340 ms later, then
// ever faster.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Interface/Controls/CVL2Control.h"
#include "Interface/Panes/Tools/CVL2ToolPicker.h"
#include "Vorlik/Core/vCClock.h"
#include "Vorlik/Widgets/Text/CTxWidget.h"
#include "support/Oracles.h"
#include "support/PaneWindowRig.h"
#include "support/TestText.h"

namespace {

i64 Microseconds() { return i64(GetClock()->GetMicroseconds()); }

// Stands between the interface and the controller and notes, on the
// clock the pane's timer reads, when the picker sends a new size and when
// the send comes back (the sample painted again): the pane starts timing
// the pause only then.
class SizeSendTimes final : public vCCmdTarget {
public:
    SizeSendTimes(vCCmdTarget* controller, const vCCmdTarget* picker)
        : next(controller)
        , from(picker)
    {
    }
    u32 HandleMessage(vMessageID messageID, vCCmdTarget* sender, i64 param, u32 isSet) override
    {
        if (messageID != kToolSizeMessage || !isSet || sender != from)
            return next->HandleMessage(messageID, sender, param, isSet);
        sends.push_back(Microseconds());
        u32 answer = next->HandleMessage(messageID, sender, param, isSet);
        returns.push_back(Microseconds());
        return answer;
    }

    vCCmdTarget* next;
    const vCCmdTarget* from;
    std::vector<i64> sends;
    std::vector<i64> returns;
};

class ToolPickerWindow : public PaneWindowRig {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PaneWindowRig::SetUp());
        picker = Root().toolPicker;
        ASSERT_NE(picker, nullptr);
        // The pointer rests away from the panes.
        MoveTo(CIntPoint(1000, 700));
        Pump(100);
    }
    i32 CurrentTool()
    {
        vCToolServices* tool = backbone.GetCurrentTool();
        return tool ? i32(tool->GetToolID()) : -1;
    }
    std::string Label() { return Utf8Of(picker->sizeLabel->GetText()); }
    // The window once the fades are over and the loop has painted.
    void Rest()
    {
        MoveTo(CIntPoint(1000, 700));
        PumpUntil([&] { return false; }, 600);
    }
    // The preview's part of a screenshot, as Pillow reads it: a checksum.
    std::string PreviewPixels(const std::string& shot)
    {
        CIntRect r = InRoot(picker->previewWidget);
        return RunPythonCode(R"(
import hashlib, sys
from PIL import Image
box = tuple(int(v) for v in sys.argv[2:6])
print(hashlib.sha1(Image.open(sys.argv[1]).convert("RGB").crop(box).tobytes()).hexdigest())
)",
            { shot, std::to_string(r.left), std::to_string(r.top), std::to_string(r.right), std::to_string(r.bottom) });
    }

    CVL2ToolPicker* picker { nullptr };
};

}

TEST_F(ToolPickerWindow, AClickedToolIsCurrentAndLitAndADragSizesIt)
{
    SKIP_IF_MISSING(MissingTool("xdotool") + MissingTool("import") + MissingPython({ "PIL" }));
    SetToolSize(0.2f);
    Rest();
    const std::string before = Shot("before");

    // The pencil's button, the second.
    CWidget* pencil = picker->root->FindByID(100732);
    ASSERT_NE(pencil, nullptr);
    ClickAt(Middle(pencil));
    ASSERT_TRUE(PumpUntil([&] { return CurrentTool() == kToolPencil; }, 10000)) << "the click never chose the pencil";
    EXPECT_EQ(picker->toolButtons[1]->highlightMode, CVL2Control::kHeldHighlighted);
    ASSERT_TRUE(PumpUntil([&] { return Root().GetModalTop() == nullptr; }, 5000)) << "the press never ended";
    Rest();
    EXPECT_EQ(ScreenMatchesRoot(), 0) << "the window shows the root's image";
    const std::string chosen = Shot("pencil");
    EXPECT_NE(PreviewPixels(before), PreviewPixels(chosen)) << "the pencil paints its own sample";

    // Pressed on the sample, 10 pixels right (the drag begins), 30 more:
    // 15 steps of 0.04 on 0.2.
    SetToolSize(0.2f);
    const CIntPoint at = Middle(picker->previewWidget);
    Gesture("mousemove " + ScreenWords(at) + " sleep 0.2 mousedown 1 sleep 0.3 mousemove "
        + ScreenWords(CIntPoint(at.x + 10, at.y)) + " sleep 0.4 mousemove " + ScreenWords(CIntPoint(at.x + 40, at.y))
        + " sleep 0.4 mouseup 1");
    ASSERT_TRUE(PumpUntil([&] { return Label() == "80%" && Root().GetModalTop() == nullptr; }, 10000))
        << "the label shows " << Label();
    f32 size = 0.0f;
    backbone.HandleMessage(kToolSizeMessage, nullptr, i64(reinterpret_cast<intptr_t>(&size)), 0);
    EXPECT_NEAR(size, 0.8f, 1e-5f);
    Rest();
    EXPECT_EQ(ScreenMatchesRoot(), 0) << "the window shows the root's image";
    const std::string dragged = Shot("dragged");
    EXPECT_NE(PreviewPixels(chosen), PreviewPixels(dragged)) << "a broader pencil";
}

// The steps' times are taken as the pane sends them and the passes of its
// loop as they yield, so the check holds on a loaded machine too: each
// pause is at least as long as its place in the schedule (340 ms, then
// 240, 220 ...), and no pass of the loop went by while a step was due,
// the last included. On a machine that keeps up, 1.5 s holds 7 or 8 steps
// (at 0, 340, 580, 800, 1000, 1180, 1340, 1480 ms).
TEST_F(ToolPickerWindow, AHeldSizeButtonStepsAtOnceThenEverFaster)
{
    SKIP_IF_MISSING(MissingTool("xdotool") + MissingTool("import"));
    SetToolSize(0.2f);
    Rest();
    CWidget* up = picker->root->FindByID(CVL2ToolPicker::kSizeUpID);
    ASSERT_NE(up, nullptr);
    ASSERT_EQ(Label(), "20%");

    SizeSendTimes times(vCCmdTarget::GetAppTarget(), picker);
    vCCmdTarget::SetAppTarget(&times);
    std::vector<i64> passes;
    app->onYield = [&] {
        if (Root().GetModalTop() == up)
            passes.push_back(Microseconds());
    };
    ClickAt(Middle(up), "1.5");
    const bool ended = PumpUntil([&] { return !times.sends.empty() && Root().GetModalTop() == nullptr; }, 15000);
    app->onYield = nullptr;
    vCCmdTarget::SetAppTarget(times.next);
    ASSERT_TRUE(ended) << "the hold never ended";

    const std::vector<i64>& sends = times.sends;
    const size_t steps = sends.size();
    ASSERT_GE(steps, 2u) << "a step on the press and another 340 ms later";
    // A millisecond for the timer's whole-millisecond reading, one more for
    // rounding between the two readings.
    const i64 slack = 2000;
    auto pauseAfter = [](size_t step) { return step == 0 ? i64(340) : i64(260 - 20 * i64(step)); };
    std::string intervals;
    for (size_t k = 1; k < steps; ++k)
        intervals += " " + std::to_string((sends[k] - sends[k - 1]) / 1000);
    SCOPED_TRACE("ms between the steps:" + intervals);
    const std::vector<i64>& returns = times.returns;
    for (size_t k = 0; k < steps; ++k) {
        if (k > 0) {
            EXPECT_GE(sends[k], returns[k - 1] + pauseAfter(k - 1) * 1000 - slack)
                << "step " << k << " came before its pause was over";
        }
        const i64 end = k + 1 < steps ? sends[k + 1] : INT64_MAX;
        const i64 next = returns[k] + pauseAfter(k) * 1000;
        size_t waited = 0;
        for (i64 pass : passes)
            if (pass >= next + slack && pass < end)
                ++waited;
        // Each pass yields and then steps when due: the one pass that found
        // the next step due sent it.
        EXPECT_LE(waited, k + 1 < steps ? 1u : 0u) << "passes went by with step " << k + 1 << " due";
    }

    f32 size = 0.0f;
    backbone.HandleMessage(kToolSizeMessage, nullptr, i64(reinterpret_cast<intptr_t>(&size)), 0);
    EXPECT_NEAR(size, 0.2f + 0.01f * f32(steps), 1e-5f);
    EXPECT_EQ(Label(), std::to_string(20 + steps) + "%");
    Rest();
    EXPECT_EQ(ScreenMatchesRoot(), 0) << "the window shows the root's image";
    RecordProperty("steps_in_1500_ms", int(steps));
}
