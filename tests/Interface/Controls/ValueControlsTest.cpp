#include <gdk/gdk.h>
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "Interface/Controls/CVL2PieWidget.h"
#include "Interface/InterfaceMessages.h"
#include "Interface/Panes/Prompts/CStringPrompt.h"
#include "Vorlik/Core/CTimeStep.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"
#include "Vorlik/Imaging/Resources/vCImageList.h"
#include "Vorlik/Widgets/Shapes/CSubPixImWidget.h"
#include "Vorlik/Widgets/Text/CTxEdWidget.h"
#include "Vorlik/Widgets/Text/CTxWidget.h"
#include "support/Oracles.h"
#include "support/PaneRig.h"
#include "support/ShellCommands.h"
#include "support/TestText.h"

// The value controls: the slider, the dial with its disc and value button,
// and the text field, on a test pane of their own in the running
// interface.

namespace {

using namespace test_panes;

class ValueControls : public PaneRig {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PaneRig::SetUp());
        pane = new CTestControlsPane;
        ASSERT_EQ(Backdrop().AddPane(pane, { nullptr, nullptr, 0, kNotListening }), eSuccess);
        Tick();
        pane->messages.clear();
    }
    CVL2Slider* Slider(u32 id) { return pane->ControlOf<CVL2Slider>(id); }
    CVL2RadialControl* Dial(u32 id = kLabelledDial) { return pane->ControlOf<CVL2RadialControl>(id); }
    CVL2TextEdit* Edit() { return pane->ControlOf<CVL2TextEdit>(kTextEdit); }
    std::vector<PaneMessage> Changes() const { return pane->MessagesOf(kControlValueChangedMessage); }
    // Sets a control's value as an owner does.
    void SetValue(CVL2Control* control, f32 v)
    {
        ASSERT_EQ(control->HandleMessage(kControlValueMessage, pane, i64(reinterpret_cast<intptr_t>(&v)), 1), 0u);
    }
    f32 ValueOf(CVL2Control* control)
    {
        f32 v = -7.0f;
        EXPECT_EQ(control->HandleMessage(kControlValueMessage, pane, i64(reinterpret_cast<intptr_t>(&v)), 0), 0u);
        return v;
    }
    void Type(CVL2Control* control, const char* text)
    {
        vCString typed = Utf8String(text);
        EXPECT_EQ(control->HandleMessage(kControlTypedValueMessage, nullptr, i64(reinterpret_cast<intptr_t>(&typed)),
                      1),
            0u);
    }
    // A point at turn t (clockwise from the top) and distance r from the
    // middle of the dial's disc, in root coordinates.
    CIntPoint OnDisc(CVL2RadialControl* dial, f64 t, f64 r = 18.0)
    {
        CIntRect disc = InRoot(dial->pie);
        f64 cx = (disc.left + disc.right) * 0.5;
        f64 cy = (disc.top + disc.bottom) * 0.5;
        return CIntPoint(i32(std::lround(cx + r * std::sin(2.0 * M_PI * t))),
            i32(std::lround(cy - r * std::cos(2.0 * M_PI * t))));
    }
    std::string ValueText(CVL2RadialControl* dial) { return Utf8Of(dial->ValueText()->GetText()); }

    CTestControlsPane* pane { nullptr };
};

CIntPoint MovedBy(CIntPoint p, i32 dx, i32 dy) { return CIntPoint(p.x + dx, p.y + dy); }

}

// ---- the slider ----

TEST_F(ValueControls, TheTrackFillsWhatTheLabelAndTheMarginsLeave)
{
    CVL2Slider* labelled = Slider(kLabelledSlider);
    CTxWidget* label = labelled->Label();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(Utf8Of(label->GetText()), "Grain");
    EXPECT_TRUE(label->IsVisible());
    CImWidget* track = labelled->Track();
    EXPECT_EQ(track->GetWidth(), 300 - label->rect.right - 2 * i32(kLabelledMargin));
    EXPECT_EQ(track->rect.right, 300 - i32(kLabelledMargin));
    CImage* groove = CImage::GetPooledFromRes(CVL2Slider::kTrackPicture);
    ASSERT_NE(groove, nullptr);
    EXPECT_EQ(track->GetHeight(), groove->height);
    EXPECT_EQ(track->rect.top, 24 / 2 - groove->height / 2);

    // Without a label text the label hides and the track takes the width.
    CVL2Slider* plain = Slider(kPlainSlider);
    EXPECT_FALSE(plain->Label()->IsVisible());
    EXPECT_EQ(plain->Track()->GetWidth(), 300 - 2 * i32(kPlainMargin));
    EXPECT_EQ(plain->Track()->rect.left, i32(kPlainMargin));
    EXPECT_EQ(plain->thumb->GetWidth(), CVL2Slider::kThumbWidth + 1) << "the sub-pixel widget's extra pixel";
}

// The value follows the pointer at half its pace, reported at every step,
// and stops exactly at the ends however far the pointer goes.
TEST_F(ValueControls, TheThumbFollowsAtHalfThePaceAndStopsAtTheEnds)
{
    CVL2Slider* slider = Slider(kPlainSlider);
    const i32 range = slider->Range();
    ASSERT_EQ(range, 300 - 2 * i32(kPlainMargin) - CVL2Slider::kThumbWidth);
    CIntPoint grip = Middle(slider->thumb);
    Click(grip, { MovedBy(grip, 40, 0), MovedBy(grip, 100, 3) }, MovedBy(grip, 100, 3));
    EXPECT_NEAR(slider->thumb->rect.left, 50, 1) << "100 pixels of pointer move it 50";
    EXPECT_NEAR(slider->GetValue(), 50.0f / f32(range), 1.0f / f32(range));
    auto changes = Changes();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_FLOAT_EQ(changes[0].value, 40.0f / f32(2 * range));
    EXPECT_FLOAT_EQ(changes[1].value, 100.0f / f32(2 * range));
    EXPECT_EQ(changes[1].sender, slider);

    pane->messages.clear();
    grip = Middle(slider->thumb);
    Click(grip, { CIntPoint(1010, grip.y) }, CIntPoint(1010, grip.y));
    EXPECT_EQ(Changes().back().value, 1.0f);
    EXPECT_EQ(slider->GetValue(), 1.0f);
    EXPECT_EQ(ValueOf(slider), 1.0f);
    grip = Middle(slider->thumb);
    Click(grip, { CIntPoint(2, grip.y) }, CIntPoint(2, grip.y));
    EXPECT_EQ(Changes().back().value, 0.0f);
    EXPECT_EQ(slider->GetValue(), 0.0f);
    EXPECT_EQ(Backdrop().GetModalTop(), nullptr);
}

TEST_F(ValueControls, ASliderNotLiveReportsOnceAtTheRelease)
{
    CVL2Slider* slider = Slider(kPlainSlider);
    slider->live = 0;
    CIntPoint grip = Middle(slider->thumb);
    Click(grip, { MovedBy(grip, 20, 0), MovedBy(grip, 60, 0) }, MovedBy(grip, 60, 0));
    ASSERT_EQ(Changes().size(), 1u);
    EXPECT_FLOAT_EQ(Changes()[0].value, 60.0f / f32(2 * slider->Range()));
    // A press that never moves reports the value it started from.
    SetValue(slider, 0.5f);
    grip = Middle(slider->thumb);
    Click(grip);
    ASSERT_EQ(Changes().size(), 2u);
    EXPECT_FLOAT_EQ(Changes()[1].value, slider->GetValue());
}

// A click on the track puts the value where it was, over the whole track.
TEST_F(ValueControls, AClickOnTheTrackSetsTheValueThere)
{
    CVL2Slider* slider = Slider(kPlainSlider);
    CIntRect track = InRoot(slider->Track());
    CIntPoint at(track.left + track.Width() * 3 / 4, (track.top + track.bottom) / 2);
    Click(at);
    ASSERT_EQ(Changes().size(), 1u);
    const f32 expected = f32(track.Width() * 3 / 4) / f32(track.Width());
    EXPECT_FLOAT_EQ(Changes()[0].value, expected);
    EXPECT_EQ(slider->thumb->rect.left, i32(std::floor(f32(slider->Range()) * expected)));
}

// A track no longer than the thumb leaves it nowhere to go: the value is
// 0, where the old division by its free length answered infinity or NaN.
TEST_F(ValueControls, ATrackAsShortAsTheThumbHasOnlyTheValueZero)
{
    CVL2Slider* slider = Slider(kShortSlider);
    ASSERT_EQ(slider->Track()->GetWidth(), 60 - 2 * i32(kShortMargin));
    EXPECT_EQ(slider->Range(), 0);
    SetValue(slider, 0.7f);
    EXPECT_EQ(slider->thumb->rect.left, 0);
    EXPECT_EQ(ValueOf(slider), 0.0f);
    CIntPoint grip = Middle(slider->thumb);
    Click(grip, { MovedBy(grip, 30, 0) }, MovedBy(grip, 30, 0));
    ASSERT_EQ(Changes().size(), 1u);
    EXPECT_EQ(Changes()[0].value, 0.0f);
    EXPECT_EQ(slider->GetValue(), 0.0f);
}

// Under the pointer the thumb glows in 20 steps of 0.05, one every 2 ms,
// eased, and back when the pointer leaves.
TEST_F(ValueControls, TheThumbGlowsInTwentyStepsOfTwoMilliseconds)
{
    CSubPixImWidget* thumb = Slider(kPlainSlider)->thumb;
    auto drawn = [&] { return u32(thumb->GetUserData(CVL2Control::kDrawnWord)); };
    MoveTo(Middle(thumb));
    Tick(10);
    ASSERT_EQ(Backdrop().GetRollover(), thumb);
    EXPECT_EQ(drawn(), 0u);
    Tick(20);
    EXPECT_EQ(drawn(), 32500u) << "ten steps: halfway, where the easing is even";
    Tick(18);
    EXPECT_GT(drawn(), 32500u);
    EXPECT_LT(drawn(), 65000u);
    Tick(2);
    EXPECT_EQ(drawn(), 65000u);
    CImage* lit = thumb->GetImageList()->images[1];
    EXPECT_EQ(thumb->GetImage()->PixelRow(4)[10], lit->PixelRow(4)[10]);
    MoveTo(CIntPoint(20, 700));
    Tick(10);
    Tick(40);
    EXPECT_EQ(drawn(), 0u);
}

// ---- the dial ----

TEST_F(ValueControls, TheDialFitsItsLabelAndShowsItsValueInPercent)
{
    CVL2RadialControl* dial = Dial();
    EXPECT_EQ(Utf8Of(dial->Label()->GetText()), "Pressure response of the pen");
    EXPECT_GT(dial->Label()->GetWidth(), CVL2RadialControl::kNarrowest);
    EXPECT_EQ(dial->widget->GetWidth(), dial->Label()->GetWidth());
    EXPECT_EQ(Dial(kUnlabelledDial)->widget->GetWidth(), CVL2RadialControl::kNarrowest);
    ASSERT_NE(dial->pie, nullptr);
    EXPECT_EQ(dial->pie->GetWidth(), 50);
    EXPECT_EQ(dial->pie->rect.top, 14);
    EXPECT_EQ(dial->pie->rect.left, i32(std::lround((dial->widget->GetWidth() - 50) * 0.5))) << "centred";
    EXPECT_EQ(dial->widget->GetChildIndex(dial->pie), dial->widget->GetChildCount() - 1) << "behind the others";
    EXPECT_EQ(ValueText(dial), "0%");

    SetValue(dial, 0.456f);
    EXPECT_EQ(ValueText(dial), "46%");
    EXPECT_FLOAT_EQ(ValueOf(dial), 0.456f);
    EXPECT_TRUE(Changes().empty()) << "an owner's setting is not reported";
    SetValue(dial, 1.7f);
    EXPECT_EQ(ValueOf(dial), 1.0f);
    EXPECT_EQ(ValueText(dial), "100%");
    dial->SetLabel(Utf8String("Hi"), 0);
    EXPECT_EQ(dial->widget->GetWidth(), CVL2RadialControl::kNarrowest);
}

// A typed percentage: an integer, clamped to the range; anything else is
// ignored. A number past what 32 bits hold counts as the end it lies
// beyond: read with wrap-around, "4294967346" would have been 50.
TEST_F(ValueControls, TypedPercentagesAreClampedIntegers)
{
    struct Case {
        const char* typed;
        u32 bipolar;
        f32 expected;
        bool taken;
    };
    const Case cases[] = {
        { "150", 0, 1.0f, true },
        { "-30", 0, 0.0f, true },
        { "-30", 1, -0.3f, true },
        { "-300", 1, -1.0f, true },
        { "42", 1, 0.42f, true },
        { "4294967346", 0, 1.0f, true },
        { "-4294967346", 1, -1.0f, true },
        { "99999999999999999999999", 0, 1.0f, true },
        { "12.5", 0, 0.0f, false },
        { "-", 0, 0.0f, false },
        { "", 0, 0.0f, false },
        { "abc", 0, 0.0f, false },
    };
    CVL2RadialControl* dial = Dial();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + (c.bipolar ? " bipolar" : ""));
        dial->SetBipolar(c.bipolar, 0);
        SetValue(dial, 0.25f);
        pane->messages.clear();
        Type(dial, c.typed);
        if (!c.taken) {
            EXPECT_TRUE(Changes().empty());
            EXPECT_EQ(ValueOf(dial), 0.25f);
            continue;
        }
        ASSERT_EQ(Changes().size(), 1u);
        EXPECT_FLOAT_EQ(Changes()[0].value, c.expected);
        EXPECT_FLOAT_EQ(ValueOf(dial), c.expected);
    }
}

TEST_F(ValueControls, LeavingBipolarKeepsTheMagnitude)
{
    CVL2RadialControl* dial = Dial();
    ASSERT_EQ(dial->SetBipolar(1, 0), eSuccess);
    EXPECT_EQ(dial->pie->minimum, -1.0f);
    SetValue(dial, -0.4f);
    EXPECT_EQ(ValueText(dial), "-40%");
    ASSERT_EQ(dial->SetBipolar(0, 0), eSuccess);
    EXPECT_FLOAT_EQ(ValueOf(dial), 0.4f);
    EXPECT_EQ(dial->pie->minimum, 0.0f);
    EXPECT_EQ(ValueText(dial), "40%");
}

// Dragged round the disc the value follows the pointer's angle; crossing
// the top does not jump from one end of the range to the other.
TEST_F(ValueControls, ADragAcrossTheTopKeepsTheEndItCameFrom)
{
    CVL2RadialControl* dial = Dial();
    const std::vector<CIntPoint> clockwise { OnDisc(dial, 0.96), OnDisc(dial, 0.99), OnDisc(dial, 0.02),
        OnDisc(dial, 0.05) };
    SetValue(dial, 1.0f);
    Click(OnDisc(dial, 0.93), clockwise, clockwise.back());
    EXPECT_EQ(ValueOf(dial), 1.0f);
    EXPECT_EQ(Changes().back().value, 1.0f);
    EXPECT_EQ(ValueText(dial), "100%");

    const std::vector<CIntPoint> anticlockwise { OnDisc(dial, 0.05), OnDisc(dial, 0.01), OnDisc(dial, 0.98),
        OnDisc(dial, 0.95) };
    pane->messages.clear();
    Click(OnDisc(dial, 0.07), anticlockwise, anticlockwise.back());
    EXPECT_EQ(ValueOf(dial), 0.0f);
    EXPECT_EQ(Changes().back().value, 0.0f);

    // Away from the top the value is the angle's, every step reported.
    pane->messages.clear();
    Click(OnDisc(dial, 0.3), { OnDisc(dial, 0.5), OnDisc(dial, 0.7) }, OnDisc(dial, 0.7));
    EXPECT_EQ(Changes().size(), 2u) << "one a place the pointer went to";
    EXPECT_NEAR(ValueOf(dial), (0.7 - 0.04) / 0.92, 0.01);
    EXPECT_EQ(Backdrop().GetModalTop(), nullptr);
}

TEST_F(ValueControls, ADialNotLiveReportsOnceAtTheRelease)
{
    CVL2RadialControl* dial = Dial();
    dial->live = 0;
    Click(OnDisc(dial, 0.3), { OnDisc(dial, 0.4), OnDisc(dial, 0.5), OnDisc(dial, 0.6) }, OnDisc(dial, 0.6));
    ASSERT_EQ(Changes().size(), 1u);
    EXPECT_EQ(Changes()[0].value, ValueOf(dial));
    EXPECT_NEAR(Changes()[0].value, (0.6 - 0.04) / 0.92, 0.01);
}

// The ring warms from grey towards green under the pointer in 255 ms,
// eased, and back. The glow's track stops at 255, a weight of 255 of 256:
// a step short of the glow colour itself.
TEST_F(ValueControls, TheRingGlowsUnderThePointer)
{
    CVL2PieWidget* pie = Dial()->pie;
    EXPECT_EQ(pie->ringColour, CVL2PieWidget::kRingColour);
    MoveTo(Middle(pie));
    Tick(10);
    ASSERT_EQ(Backdrop().GetRollover(), pie);
    EXPECT_EQ(pie->ringColour, CVL2PieWidget::kRingColour);
    Tick(128);
    const CPixel plain = CVL2PieWidget::kRingColour;
    const CPixel lit = CVL2RadialControl::kGlowColour;
    CPixel halfway;
    LerpPixel(&halfway, &plain, &lit, 128);
    EXPECT_EQ(pie->ringColour, halfway) << "smoothstep is even at the middle";
    Tick(127);
    CPixel top;
    LerpPixel(&top, &plain, &lit, 255);
    EXPECT_EQ(pie->ringColour, top);
    EXPECT_EQ(top, 0xFFA8C100u);
    MoveTo(CIntPoint(20, 700));
    Tick(10);
    Tick(255);
    EXPECT_EQ(pie->ringColour, plain);
}

// The value button: a press that moves 4 pixels or less is a click, which
// opens the text prompt over it with the value in percent and the dial as
// its owner; 5 pixels start a drag of 0.01 a pixel, clamped.
TEST_F(ValueControls, TheValueButtonDragsOrAsks)
{
    CVL2RadialControl* dial = Dial();
    CWidget* button = dial->widget->FindByID(CVL2RadialControl::kValueButtonID);
    ASSERT_NE(button, nullptr);
    CStringPrompt* prompt = Backdrop().stringPrompt;
    ASSERT_NE(prompt, nullptr);
    SetValue(dial, 0.3f);
    CIntPoint middle = Middle(button);

    Click(middle, { MovedBy(middle, 0, 5) }, MovedBy(middle, 0, 5));
    EXPECT_FALSE(prompt->IsVisible());
    ASSERT_EQ(Changes().size(), 1u) << "the drag began";
    EXPECT_FLOAT_EQ(ValueOf(dial), 0.3f);

    pane->messages.clear();
    Click(middle, { MovedBy(middle, 0, -30), MovedBy(middle, 0, -130) }, MovedBy(middle, 0, -130));
    EXPECT_EQ(ValueOf(dial), 1.0f) << "100 pixels up is the whole range, clamped";
    EXPECT_EQ(Changes().back().value, 1.0f);
    EXPECT_EQ(ValueText(dial), "100%");

    SetValue(dial, 0.3f);
    pane->messages.clear();
    Click(middle, { MovedBy(middle, 1, 4), MovedBy(middle, -2, -4) }, MovedBy(middle, 0, 4));
    EXPECT_TRUE(Changes().empty());
    // Shown with its transition: the pane comes in over the next beats.
    for (int i = 0; i < 60 && !prompt->IsVisible(); ++i)
        Tick(10);
    ASSERT_TRUE(prompt->IsVisible());
    EXPECT_EQ(prompt->owner, dial);
    EXPECT_EQ(Utf8Of(prompt->Field()->GetText()), "30");
    EXPECT_EQ(Utf8Of(prompt->Label()->GetText()), "Pressure response of the pen %");
    CIntRect r = InRoot(button);
    EXPECT_EQ(prompt->root->rect.left, (r.left + r.right) / 2);
    EXPECT_EQ(prompt->root->rect.top, (r.top + r.bottom) / 2);
    EXPECT_EQ(prompt->Field()->numbersOnly, 1u);
    EXPECT_EQ(prompt->Field()->allowDecimals, 0u);

    // Typed and confirmed, the number comes back to the dial.
    for (u32 key : { GDK_KEY_6, GDK_KEY_5, GDK_KEY_Return })
        Host().InjectKey(key, true);
    EXPECT_FALSE(prompt->IsVisible());
    EXPECT_FLOAT_EQ(ValueOf(dial), 0.65f);
    ASSERT_EQ(Changes().size(), 1u);
    EXPECT_FLOAT_EQ(Changes()[0].value, 0.65f);
    // The fade ends, and the transitions go with the next beats.
    for (int i = 0; i < 40; ++i)
        Tick(10);
    EXPECT_EQ(Backdrop().GetModalTop(), nullptr);
}

// A label whose string is missing gives the prompt no label, never the
// string table's error text.
TEST_F(ValueControls, AMissingLabelStringAsksWithThePercentSignAlone)
{
    CVL2RadialControl* dial = Dial(kUnlabelledDial);
    EXPECT_EQ(dial->labelID, kMissingLabelText);
    EXPECT_TRUE(dial->Label()->GetText().IsEmpty());
    EXPECT_EQ(Utf8Of(dial->PromptText()), "%");
    EXPECT_EQ(Utf8Of(Dial()->PromptText()), "Pressure response of the pen %");
}

// ---- the disc ----

// t = atan2(w/2 - x, y - h/2) / 2pi + 0.5, and with a gap the arc starts
// gap/2 after the top and ends gap/2 before it.
TEST(PieWidget, ValueFromPointFollowsTheAngleAndTheGap)
{
    CVL2PieWidget pie;
    ASSERT_EQ(pie.SetSize(50, 50, 0), eSuccess);
    struct Case {
        CIntPoint at;
        f32 gap;
        f32 expected;
    };
    const Case cases[] = {
        { { 50, 25 }, 0.0f, 0.25f },
        { { 25, 50 }, 0.0f, 0.5f },
        { { 0, 25 }, 0.0f, 0.75f },
        { { 50, 25 }, 0.08f, 0.228261f },
        { { 25, 50 }, 0.08f, 0.5f },
        { { 0, 25 }, 0.08f, 0.771739f },
        { { 26, 0 }, 0.08f, 0.0f },
        { { 24, 0 }, 0.08f, 1.0f },
        // The top itself is the end of the turn.
        { { 25, 0 }, 0.0f, 1.0f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.at.x) + "," + std::to_string(c.at.y) + " gap " + std::to_string(c.gap));
        pie.SetGap(c.gap, 0);
        EXPECT_NEAR(pie.ValueFromPoint(c.at), c.expected, 1e-6);
    }
    // The range scales it; a range that is none is refused.
    pie.SetGap(0.0f, 0);
    ASSERT_EQ(pie.SetRange(-1.0f, 1.0f, 0), eSuccess);
    EXPECT_NEAR(pie.ValueFromPoint({ 0, 25 }), 0.5f, 1e-6);
    EXPECT_EQ(pie.SetRange(1.0f, 1.0f, 0), eBadParameter);
    EXPECT_EQ(pie.minimum, -1.0f);
    pie.SetValue(-3.0f, 0);
    EXPECT_EQ(pie.value, -1.0f);
    EXPECT_EQ(pie.SetValueFromPoint({ 50, 25 }, 0), -0.5f);
    EXPECT_EQ(pie.value, -0.5f);
}

// The disc at 0.6 with the gap, against the formulas worked independently
// in Python: equal, or within one per channel where a last bit of a float
// step lands the other way.
TEST(PieWidget, TheDiscMatchesTheFormulas)
{
    SKIP_IF_MISSING(MissingPython());
    CVL2PieWidget pie;
    ASSERT_EQ(pie.SetSize(50, 50, 0), eSuccess);
    pie.SetValue(0.6f, 0);
    ASSERT_EQ(pie.UpdateImage(), eSuccess);
    EXPECT_EQ(pie.dirty, 0u);
    int status = -1;
    std::string reference = RunPythonScript(VELMORA_SOURCE_DIR "/tests/Interface/support/pie_reference.py",
        { "50", "50", "0.6", "0.08", "0", "1", "FF999999", "FFDDDDDD", "FFFFFFFF" }, &status);
    ASSERT_EQ(status, 0) << reference;
    std::istringstream rows(reference);
    CImage* image = pie.GetImage();
    int exact = 0, close = 0, rim = 0, outside = 0, arc = 0, rest = 0, gap = 0;
    for (i32 y = 0; y < 50; ++y) {
        for (i32 x = 0; x < 50; ++x) {
            std::string word;
            ASSERT_TRUE(rows >> word) << "short reference";
            CPixel expected = CPixel(std::stoul(word, nullptr, 16));
            CPixel got = image->PixelRow(y)[x];
            if (got == expected) {
                ++exact;
            } else {
                for (u32 c = 0; c < 4; ++c)
                    ASSERT_LE(std::abs(i32(PixelChannel(got, c)) - i32(PixelChannel(expected, c))), 1)
                        << x << "," << y << " " << std::hex << got << " " << expected;
                ++close;
            }
            const u32 alpha = PixelAlpha(got);
            outside += alpha == 0;
            rim += alpha > 0 && alpha < 255;
            arc += got == 0xFF999999;
            rest += got == 0xFFFFFFFF;
            gap += got == 0xFFDDDDDD;
        }
    }
    EXPECT_GE(exact, 2400) << close << " within one";
    EXPECT_GT(arc, 700);
    EXPECT_GT(rest, 400);
    EXPECT_GT(gap, 20);
    EXPECT_GT(rim, 100);
    EXPECT_GT(outside, 500);
}

// The rim fades out over one pixel: opaque inside R = 23, see-through past
// R + 1, in between by how far out the pixel lies.
TEST(PieWidget, TheRimFadesOverOnePixel)
{
    CVL2PieWidget pie;
    ASSERT_EQ(pie.SetSize(50, 50, 0), eSuccess);
    pie.SetGap(0.0f, 0);
    pie.SetValue(1.0f, 0);
    ASSERT_EQ(pie.UpdateImage(), eSuccess);
    const CPixel* row = pie.GetImage()->PixelRow(25);
    EXPECT_EQ(PixelAlpha(row[25 - 23]), 255u) << "d = R: the whole weight";
    EXPECT_EQ(PixelAlpha(row[25 + 23]), 255u);
    EXPECT_EQ(PixelAlpha(row[25 - 24]), 0u) << "d = R + 1: a weight of 1 of 256";
    EXPECT_EQ(PixelAlpha(row[25 - 25]), 0u);
    int between = 0;
    u32 lastAlpha = 256;
    for (i32 y = 0; y < 50; ++y) {
        for (i32 x = 0; x < 50; ++x) {
            f64 d = std::hypot(25.0 - x, 25.0 - y);
            u32 alpha = PixelAlpha(pie.GetImage()->PixelRow(y)[x]);
            if (d >= 24.0)
                EXPECT_EQ(alpha, 0u) << x << "," << y;
            else if (d <= 23.0)
                EXPECT_EQ(alpha, 255u) << x << "," << y;
            else
                between += alpha > 0 && alpha < 255;
        }
    }
    EXPECT_GT(between, 50);
    // Along a diagonal through the rim the alpha only falls.
    for (i32 k = 15; k < 25; ++k) {
        u32 alpha = PixelAlpha(pie.GetImage()->PixelRow(25 + k)[25 + k]);
        EXPECT_LE(alpha, lastAlpha) << k;
        lastAlpha = alpha;
    }
}

// ---- the text field ----

TEST_F(ValueControls, TheFieldCanBeKeptToNumbers)
{
    CTxEdWidget* field = Edit()->GetTextWidget();
    ASSERT_NE(field, nullptr);
    Edit()->SetDigitsOnly(1, 1);
    EXPECT_EQ(field->SetText(Utf8String("-12"), 1, 0), eSuccess);
    EXPECT_NE(field->SetText(Utf8String("1.5"), 1, 0), eSuccess);
    EXPECT_EQ(Utf8Of(field->GetText()), "-12");
    EXPECT_NE(field->SetText(Utf8String("1a"), 1, 0), eSuccess);
    Edit()->SetDigitsOnly(1, 0);
    EXPECT_EQ(field->SetText(Utf8String("1.5"), 1, 0), eSuccess);
    EXPECT_EQ(Utf8Of(field->GetText()), "1.5");
    Edit()->SetDigitsOnly(0, 0);
    EXPECT_EQ(field->SetText(Utf8String("any text"), 1, 0), eSuccess);
}

// The text sits half a pixel down in the field, over the background
// picture stretched to the control: its ends kept, its middle repeated.
TEST_F(ValueControls, TheFieldIsDrawnFromItsPicture)
{
    CTxEdWidget* field = Edit()->GetTextWidget();
    const CTextRenderer& renderer = field->GetTextBlock().GetTextRenderer();
    EXPECT_EQ(renderer.xOffset, 0.0f);
    EXPECT_EQ(renderer.yOffset, 0.5f);
    CImage* picture = CImage::GetPooledFromRes(CVL2TextEdit::kBackgroundPicture);
    ASSERT_NE(picture, nullptr);
    auto* surface = static_cast<CImWidget*>(Edit()->widget);
    CImage* image = surface->GetImage();
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->width, 160);
    const i32 third = picture->width / 3;
    for (i32 y = 0; y < image->height; ++y) {
        EXPECT_EQ(image->PixelRow(y)[0], picture->PixelRow(y)[0]);
        EXPECT_EQ(image->PixelRow(y)[159], picture->PixelRow(y)[picture->width - 1]);
        EXPECT_EQ(image->PixelRow(y)[80], picture->PixelRow(y)[third + (80 - third) % third]);
    }
    EXPECT_EQ(PixelAlpha(image->PixelRow(0)[0]), 0u) << "the rounded corner stays clear";
    // Wider, it is drawn again.
    surface->SetWidth(200, 0);
    ASSERT_EQ(Edit()->UpdateLook(0), eSuccess);
    EXPECT_EQ(surface->GetImage()->PixelRow(12)[199], picture->PixelRow(12)[picture->width - 1]);
}
