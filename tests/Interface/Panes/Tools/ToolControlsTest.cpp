#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "Interface/Controls/CVL2FreeButton.h"
#include "Interface/Controls/CVL2PieWidget.h"
#include "Interface/Controls/CVL2RadialControl.h"
#include "Interface/Controls/CVL2ToggleControl.h"
#include "Interface/Controls/CVL3RadSelectorControl.h"
#include "Interface/Controls/CVL3RadWidget.h"
#include "Interface/Panes/Colour/CVL2SwatchPane.h"
#include "Interface/Panes/Tools/CVL2ToolControls.h"
#include "Interface/Panes/Tools/CVL2ToolPicker.h"
#include "Vorlik/Core/CTimeStep.h"
#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "support/CountingHooks.h"
#include "support/PaneRig.h"
#include "support/RealControllerRig.h"

// The tool controls pane on the real document controller and the real
// tools: one control per property of every tool, laid out in a
// right-aligned column; the commands a turned dial, a clicked switch and
// the reset button send; the rebuild at every tool change; the handle and
// the background. Choices, which no tool has, are tried on the recording
// controller.

namespace {

constexpr vMessageID kSettingsChanged = 0xFF001028;
constexpr vMessageID kToolList = 0xFF00103F;

// What the application target was sent, passed on to the controller.
class CRecordingForwarder final : public vCCmdTarget {
public:
    struct Sent {
        vMessageID id;
        vCCmdTarget* sender;
        u32 isSet;
        CToolPropertyValue value;
    };

    explicit CRecordingForwarder(vCCmdTarget& target)
        : m_target(target)
    {
    }
    u32 HandleMessage(vMessageID id, vCCmdTarget* sender, i64 param, u32 isSet) override
    {
        Sent s { id, sender, isSet, { 0, 0.0f } };
        if (id == kPropertyValueMessage && param)
            s.value = *reinterpret_cast<const CToolPropertyValue*>(intptr_t(param));
        if (isSet)
            sent.push_back(s);
        return m_target.HandleMessage(id, sender, param, isSet);
    }
    std::vector<vMessageID> Ids() const
    {
        std::vector<vMessageID> ids;
        for (const Sent& s : sent)
            ids.push_back(s.id);
        return ids;
    }

    std::vector<Sent> sent;

private:
    vCCmdTarget& m_target;
};

// The properties of each tool, as the tools are written: string id and
// kind, in order.
using PropertyList = std::vector<std::pair<u32, u32>>;
const std::map<u32, PropertyList>& ExpectedProperties()
{
    static const std::map<u32, PropertyList> table = {
        { 4900, { { 3000000166, 0 }, { 3000000167, 0 }, { 3000000168, 0 }, { 3000000179, 2 }, { 3000000178, 2 },
                    { 3000000180, 3 } } },
        { 4904, { { 3000000166, 0 }, { 3000000169, 0 }, { 3000000170, 0 }, { 3000000182, 2 }, { 3000000180, 3 } } },
        { 4901, { { 3000000166, 0 }, { 3000000169, 0 }, { 3000000172, 0 }, { 3000000180, 3 } } },
        { 4906, { { 3000000166, 0 }, { 3000000169, 0 }, { 3000000180, 3 } } },
        { 4902, { { 3000000166, 0 }, { 3000000169, 0 }, { 3000000180, 3 } } },
        { 4903, { { 3000000166, 0 }, { 3000000180, 3 } } },
        { 4905, { { 3000000166, 0 }, { 3000000181, 2 }, { 3000000180, 3 } } },
        { 4907, { { 3000000166, 0 }, { 3000000181, 2 }, { 3000000180, 3 } } },
        { 4909, { { 3000000183, 2 }, { 3000000184, 2 }, { 3000000180, 3 } } },
    };
    return table;
}

u32 ControlKindOf(u32 propertyKind)
{
    switch (propertyKind) {
    case 0:
        return CVL2Control::kRadialControlKind;
    case 2:
        return CVL2Control::kToggleKind;
    case 3:
        return CVL2Control::kFreeButtonKind;
    default:
        return CVL2Control::kRadialSelectorKind;
    }
}

i64 MessageAddress(const void* variable) { return i64(reinterpret_cast<intptr_t>(variable)); }

// The pane's own rules of place, without the swatch pane below, which
// would push it up (TheSwatchesKeepBelowTheToolControls).
void SetSwatchesAside(CDVXBackdrop& root)
{
    if (root.swatches && root.swatches->root)
        root.swatches->root->SetVisible(0, 0);
}

class ToolControls : public RealControllerRig<vPlatformHeadless> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartWithPainting());
        app->Enable();
        ASSERT_NE(Root().toolControls, nullptr);
        forwarder = new CRecordingForwarder(backbone);
        vCCmdTarget::SetAppTarget(forwarder);
    }
    void TearDown() override
    {
        vCCmdTarget::SetAppTarget(&backbone);
        RealControllerRig<vPlatformHeadless>::TearDown();
        delete forwarder;
    }
    CVL2ToolControls& Pane() { return *Root().toolControls; }
    void Select(u32 tool)
    {
        forwarder->HandleMessage(kSelectToolMessage, nullptr, i64(tool), 1);
        forwarder->sent.clear();
    }
    vCToolServices* Tool() { return backbone.GetCurrentTool(); }
    std::vector<vCToolServices*> AllTools()
    {
        vCArray<vCToolServices*>* tools = nullptr;
        backbone.HandleMessage(kToolList, nullptr, MessageAddress(&tools), 0);
        std::vector<vCToolServices*> all;
        if (tools) {
            for (vCToolServices* tool : *tools)
                all.push_back(tool);
        }
        return all;
    }
    CVL2Control* ControlOf(u32 id)
    {
        for (CVL2Control* control : Pane().controls) {
            if (control->controlID == id)
                return control;
        }
        return nullptr;
    }
    static CIntRect InRoot(const CWidget* widget)
    {
        CIntRect r = widget->rect;
        if (const CWidget* parent = widget->GetParent())
            parent->LocalToRoot(r);
        return r;
    }
    static CIntPoint Middle(const CWidget* widget)
    {
        CIntRect r = InRoot(widget);
        return CIntPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    // A press at `at` whose tracking loop moves one step of `path` per
    // turn, then comes up at `release`.
    void Click(CIntPoint at, const std::vector<CIntPoint>& path, CIntPoint release)
    {
        Host().InjectMotion(at.x, at.y);
        app->Heartbeat(0);
        size_t step = 0;
        app->onYield = [&] {
            if (step < path.size()) {
                Host().InjectMotion(path[step].x, path[step].y);
            } else if (step == path.size()) {
                Host().InjectMotion(release.x, release.y);
                Host().InjectButton(1, false, release.x, release.y);
            }
            ++step;
        };
        Host().InjectButton(1, true, at.x, at.y);
        app->onYield = nullptr;
        vInputRouter::Get().DeliverQueued();
        if (step <= path.size())
            Host().InjectButton(1, false, release.x, release.y);
    }
    void Click(CIntPoint at) { Click(at, {}, at); }

    CRecordingForwarder* forwarder { nullptr };
};

// The column's rules, checked on whatever the pane shows: from 4 down,
// each control 5 below the last and a button 5 further; right edges 19
// (buttons 24) from the pane's; every control as wide as the widest, a
// button 10 narrower; the pane 25 wider than the column and 8 below it,
// never under 82 × 92, and out to all but 12 pixels when open.
void ExpectColumn(CVL2ToolControls& pane)
{
    const i32 w = pane.root->GetWidth();
    i32 y = 4;
    i32 widest = 0;
    for (CVL2Control* control : pane.controls) {
        const bool button = control->kind == CVL2Control::kFreeButtonKind;
        widest = std::max(widest, control->widget->GetWidth() + (button ? 10 : 0));
    }
    for (CVL2Control* control : pane.controls) {
        const bool button = control->kind == CVL2Control::kFreeButtonKind;
        const CIntRect& r = control->widget->rect;
        if (button)
            y += 5;
        EXPECT_EQ(r.top, y) << control->controlID;
        EXPECT_EQ(r.right, w - (button ? 24 : 19)) << control->controlID;
        EXPECT_EQ(r.Width(), button ? widest - 10 : widest) << control->controlID;
        EXPECT_EQ(control->widget->GetUserData(0), button ? 3u : (control->kind == CVL2Control::kToggleKind ? 2u : 0u));
        y = r.bottom + 5;
    }
    ASSERT_FALSE(pane.controls.count == 0);
    const CIntRect& last = pane.controls[pane.controls.count - 1]->widget->rect;
    EXPECT_EQ(w, std::max(widest + 25, 82));
    EXPECT_EQ(pane.root->GetHeight(), std::max(last.bottom + 8, 92));
    EXPECT_EQ(pane.openPos.x, -f32(w - 12));
}

}

// Every tool of the program gets one control per property, of the
// property's kind, in its order and with the tool's values; the tools
// without properties hide the pane.
TEST_F(ToolControls, EveryToolGetsItsControls)
{
    const std::vector<vCToolServices*> tools = AllTools();
    ASSERT_GE(tools.size(), 15u);
    for (vCToolServices* tool : tools) {
        const u32 id = tool->GetToolID();
        SCOPED_TRACE(id);
        Select(id);
        ASSERT_EQ(Tool(), tool);
        auto expected = ExpectedProperties().find(id);
        if (expected == ExpectedProperties().end()) {
            EXPECT_EQ(Pane().controls.count, 0);
            EXPECT_EQ(Pane().HasContent(), 0u);
            EXPECT_FALSE(Pane().root->IsVisible());
            continue;
        }
        EXPECT_TRUE(Pane().root->IsVisible());
        EXPECT_EQ(Pane().HasContent(), 1u);
        ASSERT_EQ(size_t(Pane().controls.count), expected->second.size());
        for (size_t i = 0; i < expected->second.size(); ++i) {
            CVL2Control* control = Pane().controls[i32(i)];
            const auto [property, kind] = expected->second[i];
            EXPECT_EQ(control->controlID, property);
            EXPECT_EQ(control->kind, ControlKindOf(kind));
            EXPECT_EQ(control->widget->GetParent(), Pane().root);
            if (kind == 3)
                continue;
            f32 shown = -1.0f;
            control->HandleMessage(kControlValueMessage, nullptr, MessageAddress(&shown), 0);
            EXPECT_FLOAT_EQ(shown, tool->GetProperty(property)) << property;
        }
        ExpectColumn(Pane());
        EXPECT_TRUE(forwarder->sent.empty()) << "building sends nothing";
    }
    EXPECT_TRUE(app->errors.empty());
}

// The pen's numbers worked by hand: three dials of the template's 86 rows
// from 4 down, the switch below them, the reset button 5 further down, on
// the pane's right edge less 19 and 24.
TEST_F(ToolControls, ThePensColumnHasTheNumbersWorkedByHand)
{
    Select(4904);
    ASSERT_EQ(Pane().controls.count, 5);
    std::vector<i32> tops;
    for (CVL2Control* control : Pane().controls)
        tops.push_back(control->widget->rect.top);
    const i32 dial = Pane().controls[0]->widget->GetHeight();
    const i32 toggle = Pane().controls[3]->widget->GetHeight();
    EXPECT_EQ(dial, 86);
    EXPECT_EQ(toggle, 40);
    EXPECT_EQ(tops, (std::vector<i32> { 4, 95, 186, 277, 327 }));
    const i32 w = Pane().root->GetWidth();
    EXPECT_EQ(Pane().controls[4]->widget->rect.bottom + 8, Pane().root->GetHeight());
    EXPECT_EQ(Pane().root->GetHeight(), 327 + 24 + 8);
    EXPECT_EQ(Pane().controls[0]->widget->rect.right, w - 19);
    EXPECT_EQ(Pane().controls[4]->widget->rect.right, w - 24);

    // The chalk: one dial and the button, and the smallest width.
    Select(4903);
    ASSERT_EQ(Pane().controls.count, 2);
    EXPECT_EQ(Pane().controls[1]->widget->rect.top, 4 + 86 + 5 + 5);
    EXPECT_EQ(Pane().root->GetHeight(), 4 + 86 + 10 + 24 + 8);
    EXPECT_EQ(Pane().root->GetWidth(), std::max(82, Pane().controls[0]->widget->GetWidth() + 25));
}

// A dial turned by a drag round its disc sets the tool's property, once a
// step, each followed by the settings-changed command; its own command
// coming back through the root leaves the controls alone, one from
// elsewhere moves the dial without a word to the controller.
TEST_F(ToolControls, ADialTurnedSetsTheToolsProperty)
{
    Select(4904);
    auto* dial = static_cast<CVL2RadialControl*>(ControlOf(3000000170));
    ASSERT_NE(dial, nullptr);
    CIntRect disc = InRoot(dial->pie);
    const CIntPoint centre((disc.left + disc.right) / 2, (disc.top + disc.bottom) / 2);
    const CIntPoint right(centre.x + 18, centre.y);
    const CIntPoint below(centre.x, centre.y + 18);
    Click(right, { right, below }, below);
    const auto& sent = forwarder->sent;
    ASSERT_EQ(forwarder->Ids(), (std::vector<vMessageID> { kPropertyValueMessage, kSettingsChanged,
                                    kPropertyValueMessage, kSettingsChanged }));
    EXPECT_EQ(sent[0].value.id, 3000000170u);
    EXPECT_EQ(sent[0].sender, &Pane());
    EXPECT_EQ(sent[1].sender, nullptr);
    const f32 last = sent[2].value.value;
    EXPECT_NEAR(last, dial->pie->value, 1e-6f);
    EXPECT_GT(last, 0.4f);
    EXPECT_FLOAT_EQ(Tool()->GetProperty(3000000170), last) << "the tool took it";
    EXPECT_FLOAT_EQ(dial->pie->value, last) << "the echo did not move the dial";

    // The same command from elsewhere (a shortcut) moves the dial only.
    forwarder->sent.clear();
    CToolPropertyValue fromKey { 3000000170, 0.25f };
    Root().HandleMessage(kPropertyValueMessage, nullptr, MessageAddress(&fromKey), 1);
    EXPECT_FLOAT_EQ(dial->pie->value, 0.25f);
    EXPECT_TRUE(forwarder->sent.empty());
    EXPECT_EQ(Root().GetModalTop(), nullptr);
}

// The switch's click turns the property over: the set command with 1,
// then the settings-changed command.
TEST_F(ToolControls, TheSwitchsClickSetsTheProperty)
{
    Select(4904);
    const f32 before = Tool()->GetProperty(3000000182);
    CVL2Control* toggle = ControlOf(3000000182);
    ASSERT_NE(toggle, nullptr);
    CWidget* button = toggle->widget->FindByID(CVL2ToggleControl::kButtonID);
    ASSERT_NE(button, nullptr);
    Click(Middle(button));
    ASSERT_EQ(forwarder->Ids(), (std::vector<vMessageID> { kPropertyValueMessage, kSettingsChanged }));
    EXPECT_EQ(forwarder->sent[0].value.id, 3000000182u);
    EXPECT_FLOAT_EQ(forwarder->sent[0].value.value, before == 0.0f ? 1.0f : 0.0f);
    EXPECT_FLOAT_EQ(Tool()->GetProperty(3000000182), forwarder->sent[0].value.value);
}

// The reset button resets the tool, whose reset comes back and rebuilds
// the pane inside the button's own click: the button's control is gone by
// the time the click returns, and every control shows the default.
TEST_F(ToolControls, TheResetButtonRebuildsThePaneInsideItsClick)
{
    Select(4904);
    CToolPropertyValue changed { 3000000166, 0.9f };
    forwarder->HandleMessage(kPropertyValueMessage, nullptr, MessageAddress(&changed), 1);
    forwarder->sent.clear();
    auto* dial = static_cast<CVL2RadialControl*>(ControlOf(3000000166));
    ASSERT_FLOAT_EQ(dial->pie->value, 0.9f) << "the set came back to the dial";
    const std::vector<CVL2Control*> before(Pane().controls.begin(), Pane().controls.end());
    CVL2Control* reset = ControlOf(3000000180);
    ASSERT_NE(reset, nullptr);
    std::vector<const void*> taken;
    std::vector<const void*> freed;
    {
        CountingHooks hooks;
        hooks.keepBlocks = true;
        Click(Middle(reset->widget));
        taken = hooks.taken;
        freed = hooks.freed;
    }
    EXPECT_EQ(forwarder->Ids(), (std::vector<vMessageID> { kResetToolMessage, kSettingsChanged }));
    ASSERT_EQ(Pane().controls.count, 5);
    for (CVL2Control* control : before)
        EXPECT_TRUE(CountingHooks::Holds(freed, control)) << "every old control deleted";
    for (CVL2Control* control : Pane().controls)
        EXPECT_TRUE(CountingHooks::Holds(taken, control)) << "every control made anew";
    const f32 reset166 = Tool()->GetProperty(3000000166);
    EXPECT_NE(reset166, 0.9f);
    f32 shown = -1.0f;
    ControlOf(3000000166)->HandleMessage(kControlValueMessage, nullptr, MessageAddress(&shown), 0);
    EXPECT_FLOAT_EQ(shown, reset166);
    app->Heartbeat(0);
    EXPECT_EQ(Root().GetModalTop(), nullptr);
}

// A tool without properties hides the pane, and the pen brings it back.
TEST_F(ToolControls, AToolWithoutPropertiesHidesThePane)
{
    Select(4904);
    ASSERT_TRUE(Pane().root->IsVisible());
    Select(4908);
    EXPECT_FALSE(Pane().root->IsVisible());
    EXPECT_EQ(Pane().HasContent(), 0u);
    // While every pane is hidden the pane waits to come back with them.
    Root().HideAllPanes(0);
    Select(4904);
    EXPECT_FALSE(Pane().root->IsVisible());
    Root().ShowAllPanes(0);
    EXPECT_TRUE(Pane().root->IsVisible());
}

// A handle press that moves 4 pixels up or down is a click and slides the
// pane out; 5 pixels start a drag, which moves the pane and leaves it
// docked as it was.
TEST_F(ToolControls, TheHandleTogglesOrDragsThePane)
{
    SetSwatchesAside(Root());
    Select(4904);
    CVL2ToolControls& pane = Pane();
    // In the middle of the window, as it was made, before the oil's tall
    // pane made room for the swatches.
    pane.root->SetY(Root().GetHeight() / 2 - pane.root->GetHeight() / 2, 0);
    const CIntPoint grip = Middle(pane.handle);
    Click(grip, { CIntPoint(grip.x, grip.y + 4) }, CIntPoint(grip.x, grip.y + 4));
    EXPECT_EQ(pane.open, 1u);
    pane.SetOpen(0, 0);
    const i32 top = pane.root->rect.top;
    EXPECT_GT(top, 100) << "the slide in and out left the pane's height in the window alone";
    const CIntPoint from = Middle(pane.handle);
    Click(from, { CIntPoint(from.x, from.y - 5), CIntPoint(from.x, from.y - 35) }, CIntPoint(from.x, from.y - 35));
    EXPECT_EQ(pane.open, 0u);
    EXPECT_EQ(pane.root->rect.top, top - 30) << "the drag counts from where it began";
    // Never above the window's top.
    const CIntPoint again = Middle(pane.handle);
    Click(again, { CIntPoint(again.x, again.y - 10), CIntPoint(again.x, -2000) }, CIntPoint(again.x, -2000));
    EXPECT_EQ(pane.root->rect.top, 0);
    EXPECT_EQ(Root().GetModalTop(), nullptr);
}

// The preferences keep the pane's open flag under 0xFF00309A and its top
// under 0xFF00309E: a file written with the pane open and high up brings
// it back open at the same height, also once the start has chosen its
// tool. So low a pane leaves the swatches less room than their column
// takes: they fit below it in shorter columns rather than push it up.
TEST_F(ToolControls, ThePreferencesKeepThePanesOpenFlagAndHeight)
{
    Select(4904);
    const CPanePreferenceRow& row = ProductPreferencePanes().rows[4];
    ASSERT_EQ(row.openTag, 0xFF00309Au);
    ASSERT_EQ(row.placeTag, 0xFF00309Eu);
    ASSERT_EQ(row.place, ePanePlace::kTopY);
    ASSERT_TRUE(row.root && row.isOpen && row.open);
    CVL2ToolControls& pane = Pane();
    EXPECT_EQ(row.root(Root()), pane.root);
    EXPECT_EQ(row.isOpen(Root()), pane.open);
    const u32 wasOpen = pane.open;
    row.open(Root());
    EXPECT_EQ(pane.open, 1u);
    EXPECT_EQ(row.isOpen(Root()), 1u);

    ASSERT_NE(Root().swatches, nullptr);
    CWidget* swatches = Root().swatches->root;
    ASSERT_TRUE(swatches->IsVisible());
    const i32 avail = Root().swatches->AvailableHeight();
    const i32 top = 96;
    ASSERT_LT(avail - (top + pane.root->GetHeight()), swatches->GetHeight()) << "the swatches' column does not fit below";
    pane.root->SetY(top, 0);
    vCMemFile file;
    ASSERT_EQ(Root().WritePreferences(&file), eSuccess);
    pane.SetOpen(wasOpen, 0);
    pane.root->SetY(300, 0);
    ASSERT_EQ(pane.open, wasOpen);
    file.SeekToStart();
    Root().ReadPreferences(&file);
    EXPECT_EQ(pane.open, 1u);
    EXPECT_EQ(pane.root->rect.top, top);
    Select(4904);
    EXPECT_EQ(pane.root->rect.top, top) << "the start's tool leaves it there";
    EXPECT_GE(swatches->rect.top, pane.root->rect.bottom) << "the swatches keep below the tool controls";
    EXPECT_LE(swatches->rect.bottom, avail) << "and above the colour picker";
}

// After the window halves its height, a pane whose middle stood at 3/4 of
// it stands at 3/4 of the new height.
TEST_F(ToolControls, AResizeKeepsThePanesShareOfTheHeight)
{
    SetSwatchesAside(Root());
    Select(4903);
    CVL2ToolControls& pane = Pane();
    // The pane never reaches down into the tool picker's height.
    const i32 picker = Root().toolPicker && Root().toolPicker->root ? Root().toolPicker->root->GetHeight() : 0;
    const i32 h = Root().GetHeight();
    const i32 ph = pane.root->GetHeight();
    pane.root->SetY(h * 3 / 4 - ph / 2, 0);
    const CIntPoint oldSize(Root().GetWidth(), h);
    Root().SetSize(Root().GetWidth(), h / 2, 0);
    const i32 centre = (pane.root->rect.top + pane.root->rect.bottom) / 2;
    const i32 lowest = Root().GetHeight() - picker;
    EXPECT_NEAR(centre, std::min((h / 2) * 3 / 4, lowest - (ph + 1) / 2), 1);
    // Sent again from a smaller window, the pane stops as low as it may.
    pane.KeepVerticalPlace(CIntPoint(oldSize.x, h / 8), 0);
    EXPECT_EQ(pane.root->rect.bottom, std::max(lowest, ph));
}

// The two panes of the window's right edge keep apart, the tool controls
// above: every tool's pane leaves the swatches room above the colour picker,
// a tall pane gives way upwards, a drag of either pushes the other only as
// far as the colour picker and the window's top let it, and a resize keeps
// them apart. While the tool controls are hidden the swatches go anywhere.
TEST_F(ToolControls, TheSwatchesKeepBelowTheToolControls)
{
    ASSERT_NE(Root().swatches, nullptr);
    CWidget* swatches = Root().swatches->root;
    CWidget* picker = Root().FindByID(CVL2SwatchPane::kColourPickerID);
    ASSERT_NE(picker, nullptr);
    CWidget* controls = Pane().root;
    auto expectApart = [&](const char* what) {
        SCOPED_TRACE(what);
        EXPECT_GE(swatches->rect.top, controls->rect.bottom) << "the swatches keep below the tool controls";
        EXPECT_LE(swatches->rect.bottom, Root().GetHeight() - picker->GetHeight()) << "and above the colour picker";
        EXPECT_GE(controls->rect.top, 0);
    };
    for (const auto& [id, properties] : ExpectedProperties()) {
        SCOPED_TRACE(id);
        Select(id);
        ASSERT_TRUE(controls->IsVisible());
        expectApart("a tool chosen");
    }
    // The oil's pane is tall: the swatches went down from the middle of the
    // window, where they were made, to make room for it, also when it grew
    // while every pane was hidden.
    Select(4903);
    Root().HideAllPanes(0);
    Select(4900);
    Root().ShowAllPanes(0);
    expectApart("the oil chosen while the panes were hidden");
    EXPECT_GT(swatches->rect.top, Root().GetHeight() / 2 - swatches->GetHeight() / 2);
    const i32 floor = Root().GetHeight() - picker->GetHeight();

    // The tool controls dragged down push the swatches down to the colour
    // picker and stop there.
    const CIntPoint grip = Middle(Pane().handle);
    Click(grip, { CIntPoint(grip.x, grip.y + 10), CIntPoint(grip.x, grip.y + 2000) }, CIntPoint(grip.x, grip.y + 2000));
    expectApart("the tool controls dragged down");
    EXPECT_EQ(swatches->rect.bottom, floor);
    EXPECT_EQ(controls->rect.bottom, swatches->rect.top);
    // The swatches dragged up stop at the tool controls.
    const CIntPoint held = Middle(Root().swatches->handle);
    Click(held, { held + CIntPoint(0, -10), CIntPoint(held.x, -2000) }, CIntPoint(held.x, -2000));
    expectApart("the swatches dragged up");
    EXPECT_EQ(swatches->rect.top, controls->rect.bottom);
    // A window a third higher, each pane keeping its share of the height.
    Root().SetSize(Root().GetWidth(), Root().GetHeight() * 4 / 3, 0);
    expectApart("the window made higher");

    // Without the tool controls, nothing holds the swatches down.
    Select(4908);
    ASSERT_FALSE(controls->IsVisible());
    const CIntPoint handle = Middle(Root().swatches->handle);
    Click(handle, { handle + CIntPoint(0, -10), CIntPoint(handle.x, -2000) }, CIntPoint(handle.x, -2000));
    EXPECT_EQ(swatches->rect.top, 0);
}

// A laptop's window (content 722 or 754 high): every tool's pane and the
// swatches still keep apart above the colour picker, the swatches in
// shorter columns where one column finds no room; back at 768 rows they
// stand as they did, in one column.
TEST_F(ToolControls, TheSwatchesFitBelowTheToolControlsOfAShortWindow)
{
    ASSERT_NE(Root().swatches, nullptr);
    CWidget* swatches = Root().swatches->root;
    CWidget* picker = Root().FindByID(CVL2SwatchPane::kColourPickerID);
    ASSERT_NE(picker, nullptr);
    CWidget* controls = Pane().root;
    const i32 width = Root().GetWidth();
    ASSERT_EQ(Root().GetHeight(), 768);
    const CIntPoint tall(swatches->GetWidth(), swatches->GetHeight());
    for (const i32 height : { 722, 754, 768 }) {
        Root().SetSize(width, height, 0);
        for (const auto& [id, properties] : ExpectedProperties()) {
            SCOPED_TRACE(testing::Message() << "tool " << id << ", " << height << " high");
            Select(id);
            ASSERT_TRUE(controls->IsVisible());
            EXPECT_GE(controls->rect.top, 0);
            EXPECT_GE(swatches->rect.top, controls->rect.bottom) << "the swatches keep below the tool controls";
            EXPECT_LE(swatches->rect.bottom, height - picker->GetHeight()) << "and above the colour picker";
        }
    }
    EXPECT_EQ(CIntPoint(swatches->GetWidth(), swatches->GetHeight()), tall) << "one column again at 768";
}

// Places kept from a taller window: read into a shorter one (the window
// the preferences make), the swatches keep above the colour picker and
// below the tool controls all the same.
TEST_F(ToolControls, PlacesKeptFromATallerWindowKeepTheSwatchesApart)
{
    ASSERT_NE(Root().swatches, nullptr);
    CWidget* swatches = Root().swatches->root;
    CWidget* picker = Root().FindByID(CVL2SwatchPane::kColourPickerID);
    ASSERT_NE(picker, nullptr);
    CWidget* controls = Pane().root;
    Select(4900);
    const i32 width = Root().GetWidth();
    Root().SetSize(width, 1000, 0);
    controls->SetY(80, 0);
    swatches->SetY(1000 - picker->GetHeight() - swatches->GetHeight(), 0);
    vCMemFile file;
    ASSERT_EQ(Root().WritePreferences(&file), eSuccess);
    Root().SetSize(width, 722, 0);
    file.SeekToStart();
    Root().ReadPreferences(&file);
    const i32 height = Root().GetHeight();
    ASSERT_LT(height, 1000);
    EXPECT_GE(controls->rect.top, 0);
    EXPECT_GE(swatches->rect.top, controls->rect.bottom) << "the swatches keep below the tool controls";
    EXPECT_LE(swatches->rect.bottom, height - picker->GetHeight()) << "and above the colour picker";
}

// The background: the corner pieces at the right, the bottom piece's top
// row repeated down the rows between them, and every row's left-most
// column of the edge repeated leftwards.
TEST_F(ToolControls, TheBackgroundRepeatsTheBottomPiecesTopRow)
{
    Select(4903);
    CVL2ToolControls& pane = Pane();
    CImage* top = pane.topImage;
    CImage* bottom = pane.bottomImage;
    ASSERT_NE(top, nullptr);
    ASSERT_NE(bottom, nullptr);
    ASSERT_EQ(top->width, bottom->width);
    const i32 w = 100;
    const i32 h = top->height + bottom->height + 10;
    pane.root->SetSize(w, h, 0);
    ASSERT_EQ(pane.BuildBackground(), eSuccess);
    CImage* image = static_cast<CImWidget*>(pane.root)->GetImage();
    ASSERT_EQ(image->Decompress(), eSuccess);
    ASSERT_EQ(top->Decompress(), eSuccess);
    ASSERT_EQ(bottom->Decompress(), eSuccess);
    const i32 edge = w - top->width;
    i32 wrong = 0;
    for (i32 y = 0; y < h; ++y) {
        for (i32 x = edge; x < w; ++x) {
            CPixel expected;
            if (y < top->height)
                expected = top->PixelRow(y)[x - edge];
            else if (y >= h - bottom->height)
                expected = bottom->PixelRow(y - (h - bottom->height))[x - edge];
            else
                expected = bottom->PixelRow(0)[x - edge];
            wrong += image->PixelRow(y)[x] != expected;
        }
        for (i32 x = 0; x < edge; ++x)
            wrong += image->PixelRow(y)[x] != image->PixelRow(y)[edge];
    }
    EXPECT_EQ(wrong, 0);
    // Without a picture there is nothing to build from.
    pane.bottomImage = nullptr;
    EXPECT_EQ(pane.BuildBackground(), eResNotFound);
    pane.bottomImage = bottom;
}

namespace {

constexpr u32 kShapeLabel = 991601;
constexpr u32 kShapeChoices = 991610;
constexpr u32 kShapePictures = 991620;

// Choices, which no tool has: the recording controller answers the
// property list with a dial and a choice of five shapes (the choice tests'
// lists), the shape being the third.
class ToolControlsChoices : public PaneRig {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PaneRig::SetUp());
        controller.answer = [this](const RecordingController::Call& call) -> i64 {
            if (call.id == kPropertyValueMessage && call.isSet)
                sets.push_back(*reinterpret_cast<const CToolPropertyValue*>(intptr_t(call.param)));
            if (call.id == kPropertyListMessage && !call.isSet) {
                auto* list = reinterpret_cast<vCArray<CToolProperty*>*>(intptr_t(call.param));
                list->Add(new CToolProperty(kPropertyPressureResponse, kToolPropertyValue));
                auto* shape = new CToolProperty(kShapeLabel, kToolPropertyChoice);
                shape->choiceCount = 5;
                shape->choiceListID = kShapeChoices;
                shape->choiceImagesID = kShapePictures;
                list->Add(shape);
                return 0;
            }
            if (call.id == kPropertyValueMessage && !call.isSet) {
                auto* value = reinterpret_cast<CToolPropertyValue*>(intptr_t(call.param));
                value->value = value->id == kShapeLabel ? 2.0f : 0.5f;
                return 0;
            }
            return -1;
        };
        Send(kSelectToolMessage, 4900);
        controller.calls.clear();
    }
    CVL2ToolControls& Pane() { return *Backdrop().toolControls; }

    std::vector<CToolPropertyValue> sets;
};

}

TEST_F(ToolControlsChoices, AChoiceSendsItsIndex)
{
    ASSERT_EQ(Pane().controls.count, 2);
    auto* choice = static_cast<CVL3RadSelectorControl*>(Pane().controls[1]);
    ASSERT_EQ(choice->kind, u32(CVL2Control::kRadialSelectorKind));
    EXPECT_EQ(choice->controlID, kShapeLabel);
    EXPECT_EQ(choice->rad->count, 5u);
    EXPECT_EQ(choice->rad->selection, 2u) << "the value queried";
    EXPECT_EQ(choice->widget->GetUserData(0), 4u);
    EXPECT_EQ(choice->widget->rect.right, Pane().root->GetWidth() - 19);
    EXPECT_EQ(choice->widget->GetWidth(), Pane().controls[0]->widget->GetWidth());

    CIntRect disc = InRoot(choice->rad);
    Click(CIntPoint((disc.left + disc.right) / 2 - 3, disc.top + 6));
    std::vector<vMessageID> ids;
    for (const auto& call : controller.calls) {
        if (call.isSet)
            ids.push_back(call.id);
    }
    ASSERT_EQ(ids, (std::vector<vMessageID> { kPropertyValueMessage, kSettingsChanged }));
    EXPECT_EQ(choice->rad->selection, 4u) << "just left of the top";
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].id, kShapeLabel);
    EXPECT_EQ(sets[0].value, 4.0f);
}
