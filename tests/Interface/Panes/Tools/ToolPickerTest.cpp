#include <gdk/gdk.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Document/Canvas/CProxyCanvas.h"
#include "Interface/Controls/CVL2Control.h"
#include "Interface/InterfaceMessages.h"
#include "Interface/PanePreferences.h"
#include "Interface/Panes/Prompts/CStringPrompt.h"
#include "Interface/Panes/Tools/CVL2ToolPicker.h"
#include "Tools/Base/CToolBase.h"
#include "Tools/Base/CToolProperty.h"
#include "Tools/Overlay/CVL2CursorManager.h"
#include "Vorlik/Widgets/Text/CTxEdWidget.h"
#include "Vorlik/Widgets/Text/CTxWidget.h"
#include "support/PaneRig.h"
#include "support/RealControllerRig.h"
#include "support/TestText.h"

// The tool picker as the program builds it, on the headless platform: a
// stand-in controller keeps the size and the current tool's property count
// and, like the real one, passes what is set on to the root, which passes
// it to the pane. The tool buttons, the preview's drag and click, the typed
// size and the held size buttons are driven through the window's input.

namespace {

i64 ValueAddress(const void* p) { return i64(reinterpret_cast<intptr_t>(p)); }

class ToolPicker : public PaneRig {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PaneRig::SetUp());
        picker = Backdrop().toolPicker;
        ASSERT_NE(picker, nullptr);
        controller.answer = [this](const RecordingController::Call& call) -> i64 { return Answer(call); };
        controller.calls.clear();
    }
    void TearDown() override
    {
        controller.answer = nullptr;
        PaneRig::TearDown();
    }

    i64 Answer(const RecordingController::Call& call)
    {
        if (call.id == kToolSizeMessage) {
            if (call.isSet == 0) {
                *reinterpret_cast<f32*>(call.param) = size;
                return sizeAnswer;
            }
            if (refuseSizes)
                return 5;
            size = *reinterpret_cast<f32*>(call.param);
            sizes.push_back(size);
            sizeTimes.push_back(clock.now / 1000);
            Backdrop().HandleMessage(kToolSizeMessage, nullptr, call.param, 1);
            return 0;
        }
        if (call.id == kPropertyListMessage) {
            auto* list = reinterpret_cast<vCArray<CToolProperty*>*>(call.param);
            for (i32 i = 0; i < propertyCount; ++i)
                list->Add(new CToolProperty(kPropertyPressureResponse + u32(i), kToolPropertyValue));
            return 0;
        }
        if (call.id == kSelectToolMessage && call.isSet) {
            Backdrop().HandleMessage(kSelectToolMessage, nullptr, call.param, 1);
            return 0;
        }
        return -1;
    }

    CWidget* Widget(u32 id) { return picker->root->FindByID(id); }
    CVL2Control* Control(u32 id)
    {
        for (CVL2Control* control : picker->toolButtons) {
            if (control->controlID == id)
                return control;
        }
        return nullptr;
    }
    std::string Label() { return Utf8Of(picker->sizeLabel->GetText()); }
    bool PromptUp() { return Backdrop().stringPrompt && Backdrop().stringPrompt->IsVisible(); }
    void Select(i32 tool) { Backdrop().HandleMessage(kSelectToolMessage, nullptr, i64(tool), 1); }
    // The sample's middle, and a point dx pixels right of it.
    CIntPoint Preview(i32 dx = 0, i32 dy = 0)
    {
        CIntPoint at = Middle(picker->previewWidget);
        return CIntPoint(at.x + dx, at.y + dy);
    }
    // Holds a size button for ms of the test clock.
    void Hold(u32 id, i32 ms)
    {
        CIntPoint at = Middle(Widget(id));
        Click(at, std::vector<CIntPoint>(size_t(ms / 10), at), at);
    }

    CVL2ToolPicker* picker { nullptr };
    f32 size { 0.25f };
    i64 sizeAnswer { 0 };
    bool refuseSizes { false };
    i32 propertyCount { 3 };
    std::vector<f32> sizes;
    std::vector<u64> sizeTimes;
};

}

TEST_F(ToolPicker, IsTheRootsDockedListeningPaneAtTheTopLeft)
{
    EXPECT_EQ(Backdrop().listeners[kListenerToolPicker], picker);
    bool docked = false;
    for (CVL2Pane* pane : Backdrop().dockedPanes)
        docked = docked || pane == picker;
    EXPECT_TRUE(docked);
    EXPECT_TRUE(picker->IsVisible());
    // The first heartbeat puts the root where it rests, closed.
    Tick();
    EXPECT_EQ(InRoot(picker->root).left, -3);
    EXPECT_EQ(InRoot(picker->root).top, -3);
    EXPECT_EQ(picker->toolButtons.count, 14);
    EXPECT_EQ(picker->previewControls.count, 1);
    ASSERT_NE(picker->preview, nullptr);
    EXPECT_EQ(picker->preview->width, picker->previewWidget->GetWidth());
    EXPECT_EQ(picker->preview->height, picker->previewWidget->GetHeight());
}

// Every button sends its tool; the highlight comes only with the tool's
// echo through the root, and a tool without a button clears every one.
TEST_F(ToolPicker, ToolButtonsSelectTheirToolsAndTheEchoHighlights)
{
    const struct {
        u32 button;
        i32 tool;
    } buttons[] = {
        { 100731, 4900 }, { 100732, 4901 }, { 100733, 4905 }, { 100734, 4908 }, { 100735, 4903 }, { 100736, 4913 },
        { 100737, 4914 }, { 100738, 4915 }, { 100739, 4909 }, { 100740, 4904 }, { 100741, 4902 }, { 100742, 4906 },
    };
    for (size_t i = 0; i < std::size(buttons); ++i) {
        SCOPED_TRACE(buttons[i].button);
        controller.calls.clear();
        Click(Middle(Widget(buttons[i].button)));
        auto selects = controller.CallsOf(kSelectToolMessage);
        ASSERT_EQ(selects.size(), 1u);
        EXPECT_EQ(selects[0].param, buttons[i].tool);
        for (size_t j = 0; j < std::size(buttons); ++j) {
            EXPECT_EQ(picker->toolButtons[i32(j)]->highlightMode,
                j == i ? CVL2Control::kHeldHighlighted : CVL2Control::kFollowPointer)
                << "button " << buttons[j].button;
        }
    }
    // A button whose tool is sent but refused keeps the old highlight.
    controller.answer = nullptr;
    Click(Middle(Widget(100731)));
    EXPECT_EQ(picker->toolButtons[11]->highlightMode, CVL2Control::kHeldHighlighted);

    Select(kToolMove);
    for (CVL2Control* control : picker->toolButtons)
        EXPECT_NE(control->highlightMode, CVL2Control::kHeldHighlighted);
}

TEST_F(ToolPicker, TheLabelShowsWholePercentsOfAtLeastOne)
{
    const struct {
        f32 size;
        const char* text;
    } cases[] = {
        { 0.004f, "1%" }, { 0.0f, "1%" }, { 0.25f, "25%" }, { 0.005f, "1%" }, { 0.015f, "2%" }, { 1.0f, "100%" },
        { 5.0f, "500%" }, { 0.994f, "99%" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        f32 value = c.size;
        Send(kToolSizeMessage, ValueAddress(&value));
        EXPECT_EQ(Label(), c.text);
        EXPECT_EQ(Utf8Of(CVL2ToolPicker::SizeText(c.size)), c.text);
    }
    // A query is not a change.
    f32 asked = 0.5f;
    Send(kToolSizeMessage, ValueAddress(&asked), 0);
    EXPECT_EQ(Label(), "99%");
    // The select-tool echo reads the size from the controller.
    size = 0.42f;
    Select(kToolPencil);
    EXPECT_EQ(Label(), "42%");
}

// The size controls follow the tool's property list, not its size.
TEST_F(ToolPicker, AToolWithoutPropertiesHidesTheSize)
{
    propertyCount = 0;
    Select(kToolSampler);
    EXPECT_FALSE(picker->sizeLabel->IsVisible());
    EXPECT_EQ(Control(CVL2ToolPicker::kSizeUpID)->IsEnabled(), 0u);
    EXPECT_EQ(Control(CVL2ToolPicker::kSizeDownID)->IsEnabled(), 0u);
    propertyCount = 1;
    Select(kToolPencil);
    EXPECT_TRUE(picker->sizeLabel->IsVisible());
    EXPECT_EQ(Control(CVL2ToolPicker::kSizeUpID)->IsEnabled(), 1u);
    EXPECT_EQ(Control(CVL2ToolPicker::kSizeDownID)->IsEnabled(), 1u);
}

// Two pixels of drag from where it began make 0.04, truncated towards
// zero, and the result stays within 0..1.
TEST_F(ToolPicker, ADragSidewaysSizesTheBrush)
{
    const struct {
        f32 start;
        i32 moved;
        f32 expected;
    } cases[] = {
        { 0.25f, 50, 1.0f }, { 0.1f, 10, 0.3f }, { 0.1f, 9, 0.26f }, { 0.5f, -7, 0.38f }, { 0.1f, -20, 0.0f },
        { 5.0f, 1, 1.0f }, { 0.5f, 1, 0.5f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR(CVL2ToolPicker::DraggedSize(c.start, c.moved), c.expected, 1e-6f) << c.start << " " << c.moved;

    // The drag begins past the slack, at 3 pixels; 50 more to the right.
    size = 0.25f;
    Click(Preview(), { Preview(1), Preview(3), Preview(28), Preview(53) }, Preview(53));
    ASSERT_EQ(sizes.size(), 2u);
    EXPECT_NEAR(sizes[0], 0.25f + 12 * 0.04f, 1e-5f);
    EXPECT_EQ(sizes[1], 1.0f);
    EXPECT_EQ(Label(), "100%");
    EXPECT_FALSE(PromptUp());

    // Back left, below the start: the drag measures from where it began.
    sizes.clear();
    size = 0.5f;
    Click(Preview(), { Preview(-4, 30), Preview(-24, 30) }, Preview(-24, 30));
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_NEAR(sizes[0], 0.5f - 10 * 0.04f, 1e-5f);
    EXPECT_EQ(Label(), "10%");
}

// A press that wanders at most two pixels sideways, however far up and
// down, is a click: the prompt asks for the size in percent.
TEST_F(ToolPicker, AClickOnThePreviewAsksForTheSize)
{
    size = 0.355f;
    Click(Preview(), { Preview(2, -20), Preview(-2, 40), Preview(0, 60) }, Preview(1, 60));
    EXPECT_TRUE(sizes.empty());
    Tick(1000);
    ASSERT_TRUE(PromptUp());
    CStringPrompt* prompt = Backdrop().stringPrompt;
    EXPECT_EQ(prompt->owner, picker);
    EXPECT_EQ(Utf8Of(prompt->Field()->GetText()), "36");
    EXPECT_EQ(Utf8Of(prompt->Label()->GetText()), "Brush size in percent:");
    CIntPoint corner(InRoot(prompt->root).left, InRoot(prompt->root).top);
    CIntRect r = InRoot(picker->previewWidget);
    EXPECT_EQ(corner, CIntPoint((r.left + r.right) >> 1, (r.top + r.bottom) >> 1));
}

// Typed text is clamped to 0..500 percent, beyond a 32-bit number too;
// anything but an integer is ignored.
TEST_F(ToolPicker, TypedSizesAreClampedAndTextIsIgnored)
{
    const struct {
        const char* text;
        f32 expected;
    } cases[] = {
        { "500", 5.0f }, { "40", 0.4f }, { "0", 0.0f }, { "-5", 0.0f }, { "900", 5.0f }, { "4294967336", 5.0f },
        { "99999999999999999999999", 5.0f }, { "-4294967296", 0.0f },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        sizes.clear();
        vCString typed = Utf8String(c.text);
        EXPECT_EQ(picker->HandleMessage(kControlTypedValueMessage, Backdrop().stringPrompt, ValueAddress(&typed), 1), 0u);
        ASSERT_EQ(sizes.size(), 1u);
        EXPECT_NEAR(sizes[0], c.expected, 1e-6f);
    }
    for (const char* text : { "x", "", "-", "12x", "1.5", " " }) {
        SCOPED_TRACE(text);
        sizes.clear();
        vCString typed = Utf8String(text);
        EXPECT_EQ(picker->HandleMessage(kControlTypedValueMessage, nullptr, ValueAddress(&typed), 1), 0u);
        EXPECT_TRUE(sizes.empty());
    }
    // The answer is 0 whatever the controller says.
    refuseSizes = true;
    vCString typed = Utf8String("20");
    EXPECT_EQ(picker->HandleMessage(kControlTypedValueMessage, nullptr, ValueAddress(&typed), 1), 0u);
}

// The same through the prompt itself: its field, then Return.
TEST_F(ToolPicker, TheTypedSizeComesBackFromThePrompt)
{
    size = 0.3f;
    Click(Preview());
    Tick(1000);
    ASSERT_TRUE(PromptUp());
    CTxEdWidget* field = Backdrop().stringPrompt->Field();
    field->SetText(Utf8String("500"), 0, 0);
    Host().InjectKey(GDK_KEY_Return, true, 0);
    Tick(1000);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0], 5.0f);
    EXPECT_EQ(Label(), "500%");
}

// A step on the press, the next 340 ms later, then pauses of 240, 220 …
// down to none; the steps keep within 0..1.
TEST_F(ToolPicker, AHeldSizeButtonStepsEverFaster)
{
    size = 0.5f;
    Hold(CVL2ToolPicker::kSizeUpID, 2000);
    ASSERT_GE(sizeTimes.size(), 16u);
    std::vector<u64> offsets;
    for (u64 t : sizeTimes)
        offsets.push_back(t - sizeTimes[0]);
    const std::vector<u64> expected = { 0, 340, 580, 800, 1000, 1180, 1340, 1480, 1600, 1700, 1780, 1840, 1880, 1900 };
    EXPECT_EQ(std::vector<u64>(offsets.begin(), offsets.begin() + i32(expected.size())), expected);
    for (size_t i = expected.size(); i < offsets.size(); ++i)
        EXPECT_EQ(offsets[i] - offsets[i - 1], 10u) << "a step on every pass";
    for (size_t i = 0; i < sizes.size(); ++i)
        EXPECT_NEAR(sizes[i], std::min(0.5f + 0.01f * f32(i + 1), 1.0f), 1e-5f);

    sizes.clear();
    sizeTimes.clear();
    size = 0.02f;
    Hold(CVL2ToolPicker::kSizeDownID, 600);
    ASSERT_EQ(sizes.size(), 3u) << "at 0, 340 and 580 ms";
    EXPECT_NEAR(sizes[0], 0.01f, 1e-6f);
    EXPECT_NEAR(sizes[1], 0.0f, 1e-6f);
    EXPECT_NEAR(sizes[2], 0.0f, 1e-6f);
    EXPECT_GE(sizes[2], 0.0f);
    EXPECT_EQ(Label(), "1%");
}

// A refused step is skipped and the repeat goes on; a refused size query
// stops a press before anything is sent.
TEST_F(ToolPicker, RefusedSizesSkipStepsAndAFailedQueryStopsThePress)
{
    refuseSizes = true;
    Hold(CVL2ToolPicker::kSizeUpID, 300);
    const int refused = controller.Count(kToolSizeMessage);
    EXPECT_GT(refused, 20) << "each pass tries again";
    refuseSizes = false;

    controller.calls.clear();
    sizeAnswer = 22;
    Hold(CVL2ToolPicker::kSizeUpID, 100);
    Click(Preview(), { Preview(10), Preview(30) }, Preview(30));
    EXPECT_TRUE(sizes.empty());
    EXPECT_FALSE(PromptUp());
    EXPECT_EQ(Backdrop().GetModalTop(), nullptr);
}

// Over the sample the pane asks for pointer 31, through the root, and the
// cursor overlay shows it; elsewhere nobody answers.
TEST_F(ToolPicker, ThePreviewAsksForItsOwnPointer)
{
    i32 id = -1;
    Backdrop().HandleMessage(kPointerIDQueryMessage, picker->previewWidget, ValueAddress(&id), 0);
    EXPECT_EQ(id, 31);
    id = -1;
    Backdrop().HandleMessage(kPointerIDQueryMessage, Widget(100731), ValueAddress(&id), 0);
    EXPECT_EQ(id, -1);
    EXPECT_EQ(Backdrop().cursorManager.QueryPointerID(picker->previewWidget), 31);

    MoveTo(Preview());
    Tick();
    EXPECT_EQ(Backdrop().GetRollover(), picker->previewWidget);
    EXPECT_EQ(Backdrop().cursorManager.lastID, 31);
    MoveTo(Middle(Widget(100733)));
    Tick();
    EXPECT_EQ(Backdrop().cursorManager.lastID, -1);
}

namespace {

// The pane with the real controller and tools: the preview is painted by
// the current tool and follows its changes.
class ToolPickerPainting : public RealControllerRig<vPlatformHeadless> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(
            StartWithPainting(VELMORA_PANE_BUNDLE "/Velmora 2.app/Contents/", VELMORA_PANE_BUNDLE "/"));
        picker = Root().toolPicker;
        ASSERT_NE(picker, nullptr);
    }
    // The preview as shown: its display image, summed.
    u64 PreviewSum()
    {
        const CImage* image = picker->preview->displayImage;
        u64 sum = 0;
        for (i32 y = 0; y < image->height; ++y) {
            const CPixel* row = image->PixelRow(y);
            for (i32 x = 0; x < image->width; ++x)
                sum = sum * 31 + row[x];
        }
        return sum;
    }
    void Select(i32 tool) { backbone.HandleMessage(kSelectToolMessage, nullptr, i64(tool), 1); }
    std::string Label() { return Utf8Of(picker->sizeLabel->GetText()); }

    CVL2ToolPicker* picker { nullptr };
};

}

TEST_F(ToolPickerPainting, TheCurrentToolPaintsThePreviewAndItsChangesRedrawIt)
{
    Select(kToolOil);
    const u64 oil = PreviewSum();
    Select(kToolPencil);
    const u64 pencil = PreviewSum();
    EXPECT_NE(oil, pencil);
    EXPECT_EQ(picker->toolButtons[1]->highlightMode, CVL2Control::kHeldHighlighted);

    SetToolSize(0.9f);
    EXPECT_NE(PreviewSum(), pencil);
    EXPECT_EQ(Label(), "90%");
    SetToolSize(0.004f);
    EXPECT_EQ(Label(), "1%");

    // The pane's own command reaches the tool and comes back.
    vCString typed = Utf8String("500");
    picker->HandleMessage(kControlTypedValueMessage, nullptr, i64(reinterpret_cast<intptr_t>(&typed)), 1);
    f32 now = 0.0f;
    backbone.HandleMessage(kToolSizeMessage, nullptr, i64(reinterpret_cast<intptr_t>(&now)), 0);
    EXPECT_EQ(now, 5.0f);
    EXPECT_EQ(Label(), "500%");
}

// The preferences keep the pane's open flag under 0xFF003097 and open it
// again at once.
TEST_F(ToolPicker, ThePreferencesReachThePanesOpenFlag)
{
    const CPanePreferenceRow& row = ProductPreferencePanes().rows[1];
    ASSERT_EQ(row.openTag, 0xFF003097u);
    ASSERT_TRUE(row.root && row.isOpen && row.open);
    EXPECT_EQ(row.root(Backdrop()), picker->root);
    EXPECT_EQ(row.isOpen(Backdrop()), 0u);
    row.open(Backdrop());
    EXPECT_EQ(row.isOpen(Backdrop()), 1u);
    Tick();
    EXPECT_EQ(InRoot(picker->root).left, -133);
    EXPECT_EQ(InRoot(picker->root).top, -133);
}
