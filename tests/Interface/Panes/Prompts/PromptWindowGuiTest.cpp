// The value controls and the text prompt in a real window under the X
// server: a dial's value button clicked opens the text prompt, xdotool
// types a number and the keypad's Enter, and the number comes back to the
// dial; a dial dragged round by the pointer follows its angle. Each time the
// window ends up showing exactly the root's image.
#include <gtest/gtest.h>

#include <cmath>

#include "Interface/Controls/CVL2PieWidget.h"
#include "Interface/InterfaceMessages.h"
#include "Interface/Panes/Prompts/CStringPrompt.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"
#include "Vorlik/Widgets/Text/CTxEdWidget.h"
#include "support/Oracles.h"
#include "support/PaneWindowRig.h"
#include "support/TestText.h"

namespace {

using namespace test_panes;

class PromptWindow : public PaneWindowRig {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PaneWindowRig::SetUp());
        pane = new CTestControlsPane;
        ASSERT_EQ(Root().AddPane(pane, { nullptr, nullptr, 0, kNotListening }), eSuccess);
        MoveTo(CIntPoint(1000, 12));
        Pump(200);
        pane->messages.clear();
    }
    CVL2RadialControl* Dial() { return pane->ControlOf<CVL2RadialControl>(kLabelledDial); }
    std::vector<PaneMessage> Changes() const { return pane->MessagesOf(kControlValueChangedMessage); }

    CTestControlsPane* pane { nullptr };
};

}

TEST_F(PromptWindow, TheValueButtonAsksAndTheTypedNumberComesBack)
{
    SKIP_IF_MISSING(MissingTool("xdotool") + MissingTool("import"));
    CVL2RadialControl* dial = Dial();
    CWidget* button = dial->widget->FindByID(CVL2RadialControl::kValueButtonID);
    CStringPrompt* prompt = Root().stringPrompt;
    ASSERT_NE(prompt, nullptr);
    ClickAt(Middle(button));
    ASSERT_TRUE(PumpUntil([&] { return prompt->IsVisible() && prompt->Field()->HasFocus(); }, 10000))
        << "the prompt never came up";
    EXPECT_EQ(prompt->owner, dial);
    EXPECT_EQ(Utf8Of(prompt->Field()->GetText()), "0");
    Pump(200);
    EXPECT_EQ(ScreenMatchesRoot(), 0) << "the prompt as the root drew it";

    RunCommand("xdotool windowfocus --sync " + windowID + " >/dev/null 2>&1");
    Pump(100);
    // xdotool's type takes every word after it as text: the key goes apart.
    Gesture("type --delay 80 250; sleep 0.2; xdotool key KP_Enter");
    ASSERT_TRUE(PumpUntil([&] { return !Changes().empty(); }, 10000))
        << "no answer came back; the field holds " << Utf8Of(prompt->Field()->GetText());
    EXPECT_FALSE(prompt->IsVisible());
    EXPECT_EQ(Utf8Of(prompt->Field()->GetText()), "250") << "what the dial was given";
    ASSERT_EQ(Changes().size(), 1u);
    EXPECT_EQ(Changes()[0].value, 1.0f) << "250 % is past the end";
    EXPECT_EQ(Utf8Of(dial->ValueText()->GetText()), "100%");
    // The fade out ends; then the window shows the root's image.
    ASSERT_TRUE(PumpUntil([&] { return Root().GetModalTop() == nullptr; }, 5000));
    Pump(500);
    EXPECT_EQ(ScreenMatchesRoot(), 0);
}

// Dragged round, the value is the pointer's angle at the release: the turn
// from the top, less the gap's half, over the arc.
TEST_F(PromptWindow, ADialDraggedRoundFollowsThePointer)
{
    SKIP_IF_MISSING(MissingTool("xdotool") + MissingTool("import"));
    CVL2RadialControl* dial = Dial();
    CIntRect disc = InRoot(dial->pie);
    const CIntPoint centre(disc.left + 25, disc.top + 25);
    auto at = [&](f64 turn) {
        return CIntPoint(i32(std::lround(centre.x + 20.0 * std::sin(2.0 * M_PI * turn))),
            i32(std::lround(centre.y - 20.0 * std::cos(2.0 * M_PI * turn))));
    };
    std::string gesture = "mousemove " + ScreenWords(at(0.2)) + " sleep 0.2 mousedown 1";
    for (f64 turn : { 0.3, 0.4, 0.5, 0.6, 0.68 })
        gesture += " sleep 0.08 mousemove " + ScreenWords(at(turn));
    gesture += " sleep 0.2 mouseup 1";
    Gesture(gesture);
    CIntPoint last = at(0.68);
    const f64 t = std::atan2(f64(centre.x - last.x), f64(last.y - centre.y)) / (2.0 * M_PI) + 0.5;
    const f64 expected = (t - 0.04) / 0.92;
    ASSERT_TRUE(PumpUntil([&] {
        return !Changes().empty() && std::fabs(Changes().back().value - expected) < 0.01
            && Root().GetModalTop() == nullptr;
    }, 10000)) << "the dial ended at " << (Changes().empty() ? -1.0f : Changes().back().value);
    EXPECT_GE(Changes().size(), 3u) << "it followed the pointer on the way";
    EXPECT_NEAR(dial->pie->value, expected, 0.01);
    // The ring's glow settles while the pointer rests on it.
    Pump(700);
    const CPixel plain = CVL2PieWidget::kRingColour;
    const CPixel lit = CVL2RadialControl::kGlowColour;
    CPixel top;
    LerpPixel(&top, &plain, &lit, 255);
    EXPECT_EQ(dial->pie->ringColour, top);
    EXPECT_EQ(ScreenMatchesRoot(), 0);
}
