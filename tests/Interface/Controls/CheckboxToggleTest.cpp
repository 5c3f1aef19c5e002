/*
 * Drives a checkbox and two toggles on a docked pane with pointer clicks and with value messages,
 * and checks what they show, hold and report. The fixture docks the pane, lets a tick pass and
 * empties the pane's message log, so the counts in each test start from zero. Clicks go in through
 * the rig and their effect is read back from that log, while a toggle's value is set or read by
 * handing the control the address of a float. The last test compares caption widths with those a
 * Python process measures.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Interface/InterfaceMessages.h"
#include "Vorlik/Core/CTextList.h"
#include "Vorlik/Widgets/Kinds/CImWidget.h"
#include "Vorlik/Widgets/Text/CTxWidget.h"
#include "support/Oracles.h"
#include "support/PaneRig.h"
#include "support/ShellCommands.h"
#include "support/TestText.h"

// The checkbox asks its owner before it changes; the toggle flips itself
// and reports its value; both fit their captions.

namespace {

using namespace test_panes;

class OnOff : public PaneRig {
protected:
    void SetUp() override
    {
        // A fatal failure inside the base SetUp only returns from that function; without this
        // wrapper the lines below would go on with a rig that is not ready.
        ASSERT_NO_FATAL_FAILURE(PaneRig::SetUp());
        pane = AddDocked({ 0.0f, 0.0f }, { 0.0f, 0.0f });
        Tick();
        pane->messages.clear();
    }
    CWidget* Widget(u32 id) { return pane->root->FindByID(id); }
    CVL2Checkbox* Box() { return pane->ControlOf<CVL2Checkbox>(kCheckbox); }
    CVL2ToggleControl* Toggle(u32 id) { return pane->ControlOf<CVL2ToggleControl>(id); }
    // The last argument picks the direction: 0 has the toggle write its value to the address, 1
    // has it read one from there. The value starts at -1, which no test expects, so a reply that
    // writes nothing shows up as a mismatch.
    f32 ValueOf(CVL2ToggleControl* toggle)
    {
        f32 value = -1.0f;
        EXPECT_EQ(toggle->HandleMessage(kControlValueMessage, pane, i64(reinterpret_cast<intptr_t>(&value)), 0), 0u);
        return value;
    }
    void SetValue(CVL2ToggleControl* toggle, f32 value)
    {
        // The address is that of this function's own parameter, so it is valid only until the call
        // returns.
        EXPECT_EQ(toggle->HandleMessage(kControlValueMessage, pane, i64(reinterpret_cast<intptr_t>(&value)), 1), 0u);
    }
    std::string CaptionOf(CVL2ToggleControl* toggle) { return Utf8Of(toggle->Caption()->GetText()); }

    CTestDockedPane* pane { nullptr };
};

// Pillow's advance of the text in the product's Helvetica (Liberation
// Sans) at that pixel size.
f64 PillowWidth(const std::string& text, int pixels)
{
    // Font path, size and text go in as arguments, not pasted into the script, so quotes in a
    // caption cannot break the Python code.
    std::string answer = RunPythonCode(R"(
import sys
from PIL import ImageFont
font = ImageFont.truetype(sys.argv[1], int(sys.argv[2]), layout_engine=ImageFont.Layout.BASIC)
print(font.getlength(sys.argv[3]))
)",
        { "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", std::to_string(pixels), text });
    // std::stod throws on an empty string, so no output becomes -1, which the caller's check for a
    // width above 0 rejects.
    return answer.empty() ? -1.0 : std::stod(answer);
}

}

TEST_F(OnOff, AClickedCheckboxAsksAndTheOwnerDecides)
{
    CVL2Checkbox* box = Box();
    EXPECT_EQ(Utf8Of(static_cast<CTxWidget*>(Widget(kCheckbox)->FindByID(CVL2Checkbox::kCaptionID))->GetText()),
        "Show the grid");
    EXPECT_EQ(box->IsChecked(), 0u);
    Click(Middle(Widget(kCheckbox)));
    ASSERT_EQ(pane->MessagesOf(kCheckboxClickedMessage).size(), 1u);
    // The parameter is the state asked for, not the one shown: 1 from an unchecked box, 0 further
    // down from a checked one.
    EXPECT_EQ(pane->MessagesOf(kCheckboxClickedMessage)[0].param, 1);
    EXPECT_EQ(box->IsChecked(), 0u) << "it waits for its owner";

    // Here the test plays the owner and grants the request. The log is not cleared, so the next
    // click brings the count to 2.
    ASSERT_EQ(box->SetChecked(1, 0), eSuccess);
    Click(Middle(Widget(kCheckbox)));
    ASSERT_EQ(pane->MessagesOf(kCheckboxClickedMessage).size(), 2u);
    EXPECT_EQ(pane->MessagesOf(kCheckboxClickedMessage)[1].param, 0);
    EXPECT_EQ(box->IsChecked(), 1u) << "still checked";

    // Released off the box: no question.
    CIntRect r = InRoot(Widget(kCheckbox));
    CIntPoint off(r.right + 30, r.bottom + 40);
    Click(Middle(Widget(kCheckbox)), { off }, off);
    EXPECT_EQ(pane->MessagesOf(kCheckboxClickedMessage).size(), 2u);
}

// Setting the state the box shows already does nothing, not even a redraw.
TEST_F(OnOff, SettingTheShownStateDoesNothing)
{
    CVL2Checkbox* box = Box();
    auto* state = static_cast<CImWidget*>(Widget(kCheckbox)->FindByID(CVL2Checkbox::kStateID));
    ASSERT_EQ(box->SetChecked(1, 1), eSuccess);
    EXPECT_EQ(state->GetImageIndex(), 1);
    // Taken after a real change, so the repeated call must leave it as it is. The change back to 0
    // must raise it, which proves that the counter does move.
    u32 renders = Backdrop().GetRenderCount();
    EXPECT_EQ(box->SetChecked(1, 1), eSuccess);
    EXPECT_EQ(Backdrop().GetRenderCount(), renders);
    EXPECT_TRUE(Backdrop().dirty.IsEmpty()) << "nothing marked either";
    ASSERT_EQ(box->SetChecked(0, 1), eSuccess);
    EXPECT_EQ(state->GetImageIndex(), 0);
    EXPECT_GT(Backdrop().GetRenderCount(), renders);

    // Attaching to this button succeeds, but SetChecked then fails with eResNotFound, and the
    // failed call must leave the box unchecked.
    CVL2Checkbox stateless;
    ASSERT_EQ(stateless.Attach(Widget(kOpaqueButton), pane, nullptr), eSuccess);
    EXPECT_EQ(stateless.SetChecked(1, 0), eResNotFound);
    EXPECT_EQ(stateless.IsChecked(), 0u);
}

// A 30-pixel label gives the narrowest toggle, 54 wide with a 44-pixel
// button; a long one widens it to the label and 10.
TEST_F(OnOff, TheToggleFitsItsLabel)
{
    CWidget* shortToggle = Widget(kShortToggle);
    EXPECT_EQ(shortToggle->FindByID(CVL2ToggleControl::kLabelID)->GetWidth(), 30);
    // The label and 10 would come to only 40, so the minimum of 54 applies; the button is again 10
    // narrower than the toggle.
    EXPECT_EQ(shortToggle->GetWidth(), 54);
    EXPECT_EQ(shortToggle->FindByID(CVL2ToggleControl::kButtonID)->GetWidth(), 44);

    CWidget* toggle = Widget(kToggle);
    auto* label = static_cast<CTxWidget*>(toggle->FindByID(CVL2ToggleControl::kLabelID));
    EXPECT_EQ(Utf8Of(label->GetText()), "Pressure follows the pen");
    EXPECT_EQ(toggle->GetWidth(), label->GetWidth() + 10);
    EXPECT_EQ(toggle->FindByID(CVL2ToggleControl::kButtonID)->GetWidth(), label->GetWidth());
    EXPECT_EQ(Toggle(kToggle)->button->widget, toggle->FindByID(CVL2ToggleControl::kButtonID));
    EXPECT_EQ(Toggle(kToggle)->button->owner, Toggle(kToggle));
}

// At 1 a click reports 0.0, the next 1.0; the caption shows the list's
// entry for the value.
TEST_F(OnOff, ClicksFlipTheToggle)
{
    CVL2ToggleControl* toggle = Toggle(kToggle);
    SetValue(toggle, 1.0f);
    EXPECT_EQ(CaptionOf(toggle), "On");
    EXPECT_TRUE(pane->MessagesOf(kControlValueChangedMessage).empty()) << "setting says nothing";
    CWidget* button = Widget(kToggle)->FindByID(CVL2ToggleControl::kButtonID);
    Click(Middle(button));
    auto changes = pane->MessagesOf(kControlValueChangedMessage);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].value, 0.0f);
    EXPECT_EQ(changes[0].sender, toggle);
    EXPECT_EQ(CaptionOf(toggle), "Off");
    EXPECT_EQ(ValueOf(toggle), 0.0f);
    Click(Middle(button));
    // The earlier result is a copy made after the first click, so it has to be fetched again to
    // include the second message.
    changes = pane->MessagesOf(kControlValueChangedMessage);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1].value, 1.0f);
    EXPECT_EQ(CaptionOf(toggle), "On");
}

// Any value but 0 is on; each toggle keeps its own value (its own list).
TEST_F(OnOff, AnyNonZeroValueIsOnAndTogglesAreIndependent)
{
    CVL2ToggleControl* toggle = Toggle(kToggle);
    CVL2ToggleControl* other = Toggle(kShortToggle);
    SetValue(toggle, 0.5f);
    EXPECT_EQ(CaptionOf(toggle), "On");
    // The value is reduced to on or off, so 0.5 reads back as 1, and so does -3 below.
    EXPECT_EQ(ValueOf(toggle), 1.0f);
    EXPECT_EQ(ValueOf(other), 0.0f);
    EXPECT_EQ(CaptionOf(other), "Off");
    SetValue(toggle, -3.0f);
    EXPECT_EQ(ValueOf(toggle), 1.0f);
    SetValue(toggle, 0.0f);
    EXPECT_EQ(ValueOf(toggle), 0.0f);
    // A null address is refused with an error, even when setting.
    EXPECT_EQ(toggle->HandleMessage(kControlValueMessage, pane, 0, 1), u32(eBadParameter));
}

// The widths the captions take are the font's own advances (Pillow, the
// same face and pixel size), within a pixel.
TEST_F(OnOff, CaptionWidthsAreTheFontsAdvances)
{
    SKIP_IF_MISSING(MissingPython({ "PIL" }));
    struct Case {
        CTxWidget* caption;
        int pixels;
    } cases[] = {
        { pane->ControlOf<CVL2FreeButton>(kDrawerButton)->Caption(), 13 },
        { pane->ControlOf<CVL2FreeButton>(kKeptCaptionButton)->Caption(), 13 },
        { static_cast<CTxWidget*>(Widget(kToggle)->FindByID(CVL2ToggleControl::kLabelID)), 11 },
        { Toggle(kToggle)->Caption(), 12 },
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.caption, nullptr);
        std::string text = Utf8Of(c.caption->GetText());
        SCOPED_TRACE(text);
        f64 expected = PillowWidth(text, c.pixels);
        // Also stops an empty caption, whose width of 0 would match without testing anything.
        ASSERT_GT(expected, 0.0);
        // Pillow's advance can be fractional: 30.4 accepts a caption 30 or 31 wide, but not 29.
        EXPECT_NEAR(f64(c.caption->GetWidth()), expected, 1.0);
    }
}
