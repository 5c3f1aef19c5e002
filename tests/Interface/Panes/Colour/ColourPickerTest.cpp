#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Interface/InterfaceText.h"
#include "Interface/Panes/Base/CurvedLabel.h"
#include "Interface/Panes/Colour/CColPick.h"
#include "Interface/Popups/CVL2PopupManager.h"
#include "Interface/Popups/CVL2PopupMenu.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImNav8.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/CImage8.h"
#include "Vorlik/Widgets/CCoWidget.h"
#include "Vorlik/Widgets/Kinds/CImWidget.h"
#include "Vorlik/Widgets/Kinds/CMaskWidget.h"
#include "support/Oracles.h"
#include "support/PaneRig.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"

namespace {

constexpr vMessageID kColourSet = CColPick::kColourSetMessage;

std::string Hex(CPixel colour)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X", u32(colour));
    return text;
}

// The image's pixels as little-endian words, row by row.
void WriteRaw(CImage* image, const std::string& path)
{
    CImNav nav(image);
    ASSERT_TRUE(nav.locked);
    std::ofstream out(path, std::ios::binary);
    for (i32 y = 0; y < nav.height; ++y) {
        for (i32 x = 0; x < nav.width; ++x) {
            u32 word = nav.Row32(y)[x];
            const char bytes[4] = { char(word & 255), char((word >> 8) & 255), char((word >> 16) & 255),
                char(word >> 24) };
            out.write(bytes, 4);
        }
    }
}

std::vector<CPixel> PixelsOf(CImage* image)
{
    CImNav nav(image);
    std::vector<CPixel> pixels;
    for (i32 y = 0; y < nav.height; ++y)
        pixels.insert(pixels.end(), nav.Row32(y), nav.Row32(y) + nav.width);
    return pixels;
}

}

// The product's colour picker in the headless interface. The recording
// controller passes every colour set back to the root with the picker as
// its sender, as the document controller does, and answers the tracing
// image's query from `tracingImage`.
class ColourPicker : public PaneRig {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PaneRig::SetUp());
        picker = Backdrop().colourPicker;
        ASSERT_NE(picker, nullptr);
        controller.answer = [this](const RecordingController::Call& call) -> i64 {
            if (call.id == kColourSet && call.isSet) {
                Backdrop().HandleMessage(call.id, picker, call.param, 1);
                return 0;
            }
            if (call.id == CColPick::kTracingColourMessage && call.isSet && call.param)
                tracingFlagSent = *reinterpret_cast<const u32*>(intptr_t(call.param));
            if (call.id == CColPick::kTracingImageMessage && !call.isSet && call.param) {
                *reinterpret_cast<CImage**>(intptr_t(call.param)) = tracingImage;
                return 0;
            }
            return -1;
        };
    }
    // A colour set by someone else (the sampler tool, a painting loaded).
    void ArriveFromElsewhere(CPixel colour) { Send(kColourSet, i64(u32(colour))); }
    CPixel LastSentColour()
    {
        auto sent = controller.CallsOf(kColourSet);
        return sent.empty() ? 0 : CPixel(u32(sent.back().param));
    }
    // A disc point (disc coordinates) in the root.
    CIntPoint OnDisc(i32 x, i32 y) { return CIntPoint(InRoot(picker->disc).left + x, InRoot(picker->disc).top + y); }
    CIntPoint OnSlider(i32 x, i32 y)
    {
        return CIntPoint(InRoot(picker->sliderBar).left + x, InRoot(picker->sliderBar).top + y);
    }
    static CIntPoint CentreOf(const CWidget* widget)
    {
        return CIntPoint(widget->rect.left + widget->GetWidth() / 2, widget->rect.top + widget->GetHeight() / 2);
    }

    CColPick* picker { nullptr };
    CImage* tracingImage { nullptr };
    // The tracing-colour flag the pane last set, read during the call.
    u32 tracingFlagSent { 99 };
};

// The pane as built: its widgets found, the disc as wide as its shape
// picture, its centre the window's bottom-right pixel while closed, and
// the default model with the controller's colour.
TEST_F(ColourPicker, IsBuiltInTheWindowsCorner)
{
    ASSERT_NE(picker->disc, nullptr);
    ASSERT_NE(picker->sliderBar, nullptr);
    ASSERT_NE(picker->discMarker, nullptr);
    ASSERT_NE(picker->sliderMarker, nullptr);
    EXPECT_EQ(picker->mode, 1u);
    EXPECT_EQ(picker->disc->GetWidth(), 150);
    CIntRect disc = InRoot(picker->disc);
    EXPECT_EQ(disc.right - 1, Backdrop().GetWidth() - 1);
    EXPECT_EQ(disc.bottom - 1, Backdrop().GetHeight() - 1);
    EXPECT_EQ(Backdrop().listeners[kListenerColourPicker], picker);
    EXPECT_FALSE(picker->root->FindByID(CColPick::kValueCheckboxID)->IsVisible());
}

// Every model's disc and slider against the drawing rules computed in
// Python with colorsys: within 1 per channel, alpha from the shapes.
TEST_F(ColourPicker, DiscAndSliderMatchTheReferenceInEveryModel)
{
    SKIP_IF_MISSING(MissingPython({ "PIL" }));
    TempFolder folder;
    const std::string panes = std::string(VELMORA_BINARY_DIR) + "/resources/panes/";
    for (u32 mode = 0; mode < kColourModelCount; ++mode) {
        SCOPED_TRACE(mode);
        const CPixel colour = 0xFF3366CC;
        ArriveFromElsewhere(colour);
        ASSERT_EQ(picker->SetMode(mode), eSuccess);
        ASSERT_NO_FATAL_FAILURE(WriteRaw(picker->disc->GetImage(), folder.Path("disc.raw")));
        ASSERT_NO_FATAL_FAILURE(WriteRaw(picker->sliderBar->GetImage(), folder.Path("slider.raw")));
        int status = -1;
        std::string report = RunPythonScript(VELMORA_SOURCE_DIR "/tests/Interface/support/colour_disc.py",
            { std::to_string(mode), Hex(colour), folder.Path("disc.raw"), panes + "colour_disc.png",
                folder.Path("slider.raw"), panes + "colour_slider.png" },
            &status);
        ASSERT_EQ(status, 0) << report;
        std::istringstream words(report);
        int badDisc = -1, badSlider = -1;
        words >> badDisc >> badSlider;
        EXPECT_EQ(badDisc, 0) << report;
        EXPECT_EQ(badSlider, 0) << report;
    }
}

// The picks the models' corners give, by presses on the disc and the
// slider: each press sends the colour under it to the controller.
TEST_F(ColourPicker, PressesOnTheDiscPickByAngleAndRadius)
{
    const i32 last = picker->disc->GetWidth() - 1;
    // Model 1: near the centre, no saturation; the bottom row is hue 0, the
    // right column hue 1.
    ASSERT_EQ(picker->SetMode(1), eSuccess);
    Click(OnDisc(last - 10, last - 10));
    EXPECT_EQ(picker->hsl.saturation, 0.0f);
    auto grey = LastSentColour();
    EXPECT_EQ(PixelRed(grey), PixelGreen(grey));
    EXPECT_EQ(PixelGreen(grey), PixelBlue(grey));
    Click(OnDisc(40, last));
    EXPECT_EQ(picker->hsl.hue, 0.0f);
    EXPECT_NEAR(picker->hsl.saturation, (f32(last - 40) - 24.0f) / f32(last + 1 - 25), 1e-6f);
    Click(OnDisc(last, 40));
    EXPECT_EQ(picker->hsl.hue, 1.0f);
    EXPECT_GT(controller.Count(kColourSet), 2);

    // Model 3: the outer end of the bottom row is red 0, green 255; blue is
    // the colour's own.
    ArriveFromElsewhere(0xFF102030);
    ASSERT_EQ(picker->SetMode(3), eSuccess);
    Click(OnDisc(0, last));
    EXPECT_EQ(LastSentColour(), 0xFF00FF30u);
    EXPECT_EQ(picker->colour, 0xFF00FF30u);
}

// A drag keeps the hue it set at zero saturation: the colour that comes
// back from the pane itself is not turned back into hue and lightness.
TEST_F(ColourPicker, ADragKeepsItsHueAtZeroSaturation)
{
    const i32 last = picker->disc->GetWidth() - 1;
    ASSERT_EQ(picker->SetMode(1), eSuccess);
    // From a point at hue 0.5 in to the centre.
    const i32 along = last - 90;
    Click(OnDisc(along, along), { OnDisc(last - 60, last - 60), OnDisc(last - 5, last - 5) }, OnDisc(last - 5, last - 5));
    EXPECT_EQ(picker->hsl.saturation, 0.0f);
    EXPECT_NEAR(picker->hsl.hue, 0.5f, 1e-6f);
    // Someone else's colour sets them all.
    ArriveFromElsewhere(0xFFFF0000);
    EXPECT_NEAR(picker->hsl.hue, 0.0f, 1e-6f);
    EXPECT_NEAR(picker->hsl.saturation, 1.0f, 1e-6f);
}

TEST_F(ColourPicker, TheSliderPicksByItsRowOnly)
{
    const i32 bottom = picker->sliderBar->GetHeight() - 1;
    ArriveFromElsewhere(0xFF408060);
    ASSERT_EQ(picker->SetMode(0), eSuccess);
    Click(OnSlider(3, 0));
    EXPECT_EQ(picker->hsl.saturation, 1.0f);
    Click(OnSlider(8, bottom));
    EXPECT_EQ(picker->hsl.saturation, 0.0f);
    // Dragged past its ends and across, it stays within them.
    Click(OnSlider(8, 40), { OnSlider(30, -50) }, OnSlider(30, -50));
    EXPECT_EQ(picker->hsl.saturation, 1.0f);
    // Model 3: blue 255 - trunc(255 y / (h - 1)).
    ASSERT_EQ(picker->SetMode(3), eSuccess);
    Click(OnSlider(8, 40));
    EXPECT_EQ(PixelBlue(picker->colour), u32(255 - i32(255.0f * 40.0f / f32(bottom))));
    EXPECT_EQ(LastSentColour(), picker->colour);
}

// Markers: hue 0.5 lies on the quarter's diagonal at the radius of the
// lightness (model 0) or the saturation (model 1); the slider's marker is
// centred at the bar's top for 1 and at its bottom for 0.
TEST_F(ColourPicker, MarkersSitWhereTheColourIs)
{
    const f64 last = picker->disc->GetWidth() - 1;
    // Hue 0.5, lightness 0.25, saturation 1: cyan at a quarter.
    ArriveFromElsewhere(0xFF008080);
    ASSERT_NEAR(picker->hsl.hue, 0.5f, 1e-6f);
    struct Case {
        u32 mode;
        f32 radiusValue;
        f32 sliderValue;
    };
    for (const Case& c : { Case { 0, picker->hsl.lightness, picker->hsl.saturation },
             Case { 1, picker->hsl.saturation, picker->hsl.lightness } }) {
        SCOPED_TRACE(c.mode);
        ASSERT_EQ(picker->SetMode(c.mode), eSuccess);
        CIntPoint centre = CentreOf(picker->discMarker);
        EXPECT_EQ(centre.x, centre.y);
        const f64 r = 24.0 + (last - 24.0) * c.radiusValue;
        EXPECT_NEAR(centre.x, last - r / std::sqrt(2.0), 1.0);
        const f64 sliderCentre = (1.0 - c.sliderValue) * picker->sliderBar->GetHeight();
        EXPECT_NEAR(CentreOf(picker->sliderMarker).y, sliderCentre, 1.0);
    }
    ASSERT_EQ(picker->SetMode(0), eSuccess);
    EXPECT_NEAR(CentreOf(picker->sliderMarker).y, 0, 1);
    ArriveFromElsewhere(0xFF808080);
    EXPECT_NEAR(CentreOf(picker->sliderMarker).y, picker->sliderBar->GetHeight(), 1);
}

// What a colour from elsewhere redraws: the disc in model 2, the slider in
// 0 and 1, neither in 3 to 5; swatches and markers always follow.
TEST_F(ColourPicker, AColourFromElsewhereRedrawsWhatTheModelShows)
{
    for (u32 mode = 0; mode < kColourModelCount; ++mode) {
        SCOPED_TRACE(mode);
        ArriveFromElsewhere(0xFF20C040);
        ASSERT_EQ(picker->SetMode(mode), eSuccess);
        auto disc = PixelsOf(picker->disc->GetImage());
        auto slider = PixelsOf(picker->sliderBar->GetImage());
        CIntRect marker = picker->discMarker->rect;
        ArriveFromElsewhere(0xFF9020B0);
        bool discRedrawn = disc != PixelsOf(picker->disc->GetImage());
        bool sliderRedrawn = slider != PixelsOf(picker->sliderBar->GetImage());
        EXPECT_EQ(discRedrawn, mode == 2);
        EXPECT_EQ(sliderRedrawn, mode == 0 || mode == 1);
        EXPECT_NE(picker->discMarker->rect, marker);
        EXPECT_EQ(picker->swatch->colour, 0xFF9020B0u);
        EXPECT_EQ(picker->openSwatch->colour, 0xFF9020B0u);
    }
}

// The same colour again changes nothing (the hue a drag set stays) but
// places the markers.
TEST_F(ColourPicker, TheSameColourAgainOnlyPlacesTheMarkers)
{
    ArriveFromElsewhere(0xFF808080);
    picker->hsl.hue = 0.3f;
    ASSERT_EQ(picker->discMarker->SetPosition(0, 0, 0), eSuccess);
    ArriveFromElsewhere(0xFF808080);
    EXPECT_EQ(picker->hsl.hue, 0.3f);
    EXPECT_NE(picker->discMarker->rect.left, 0);
}

// A swatch is opaque whatever alpha the colour has.
TEST_F(ColourPicker, SwatchesShowTheColourOpaque)
{
    ArriveFromElsewhere(0x40123456);
    EXPECT_EQ(picker->colour, 0x40123456u);
    EXPECT_EQ(picker->swatch->colour, 0xFF123456u);
}

// A model outside 0..5 (a damaged preferences file) is refused and the
// model kept.
TEST_F(ColourPicker, AModelOutOfRangeIsRefused)
{
    ASSERT_EQ(picker->SetMode(4), eSuccess);
    EXPECT_EQ(picker->SetMode(9), eBadParameter);
    EXPECT_EQ(picker->SetMode(6), eBadParameter);
    EXPECT_EQ(picker->mode, 4u);
}

// A disc whose image no longer has the shape's size is not drawn: 24, and
// its pixels stay.
TEST_F(ColourPicker, ADiscOfAnotherSizeThanItsShapeIsNotDrawn)
{
    ASSERT_EQ(picker->disc->SetSize(100, 100, 0), eSuccess);
    ASSERT_EQ(picker->disc->GetImage()->width, 100);
    auto before = PixelsOf(picker->disc->GetImage());
    EXPECT_EQ(picker->RenderDisc(), eCreateFailed);
    EXPECT_EQ(PixelsOf(picker->disc->GetImage()), before);
}

TEST_F(ColourPicker, TheColourValueMovesTheKnob)
{
    CWidget* knob = picker->root->FindByID(CColPick::kValueKnobID);
    ASSERT_NE(knob, nullptr);
    f32 half = 0.5f;
    Send(CColPick::kColourValueMessage, i64(reinterpret_cast<intptr_t>(&half)));
    EXPECT_EQ(knob->rect.left, (knob->GetParent()->GetWidth() - knob->GetWidth() + 1) / 2);
    f32 full = 1.0f;
    Send(CColPick::kColourValueMessage, i64(reinterpret_cast<intptr_t>(&full)));
    EXPECT_EQ(knob->rect.right, knob->GetParent()->GetWidth());
}

// The tracing colours: only with a tracing image does the flag swap the
// disc for the label; a click on the label turns them off.
TEST_F(ColourPicker, TracingColoursShowTheLabelOnlyWithATracingImage)
{
    CWidget* label = picker->root->FindByID(CColPick::kTracingLabelID);
    CWidget* indicator = picker->root->FindByID(CColPick::kTracingIndicatorID);
    ASSERT_NE(label, nullptr);
    ASSERT_NE(indicator, nullptr);
    u32 on = 1;
    Send(CColPick::kTracingColourMessage, i64(reinterpret_cast<intptr_t>(&on)));
    EXPECT_FALSE(label->IsVisible());
    EXPECT_TRUE(picker->disc->IsVisible());

    CImage image;
    ASSERT_EQ(image.SetSize(8, 8), eSuccess);
    tracingImage = &image;
    Send(CColPick::kTracingColourMessage, i64(reinterpret_cast<intptr_t>(&on)));
    EXPECT_TRUE(label->IsVisible());
    EXPECT_TRUE(indicator->IsVisible());
    EXPECT_FALSE(picker->disc->IsVisible());
    EXPECT_FALSE(picker->sliderBar->IsVisible());
    EXPECT_FALSE(picker->openSwatch->IsVisible());

    Click(Middle(label));
    EXPECT_EQ(tracingFlagSent, 0u);
    u32 off = 0;
    Send(CColPick::kTracingColourMessage, i64(reinterpret_cast<intptr_t>(&off)));
    EXPECT_FALSE(label->IsVisible());
    EXPECT_TRUE(picker->disc->IsVisible());
    EXPECT_TRUE(picker->sliderBar->IsVisible());
    tracingImage = nullptr;
}

// A colour a floating colour pane reports goes to the controller as a
// colour set; the parameter is the colour itself.
TEST_F(ColourPicker, AReportedColourIsSetThroughTheController)
{
    const int before = controller.Count(kColourSet);
    Send(CColPick::kReportedColourMessage, i64(0xFF445566u));
    EXPECT_EQ(controller.Count(kColourSet), before + 1);
    EXPECT_EQ(LastSentColour(), 0xFF445566u);
}

// The curved label: the tracing label button carries it, and its mask is
// the bending rule computed in Python over the program's own text image.
// The wide language variant's ring reaches the button's whole width.
TEST_F(ColourPicker, TheCurvedLabelBendsTheTextAlongTheRing)
{
    SKIP_IF_MISSING(MissingPython());
    CWidget* button = picker->root->FindByID(CColPick::kTracingLabelID);
    ASSERT_NE(button, nullptr);
    ASSERT_EQ(button->GetChildCount(), 1);
    ASSERT_EQ(button->GetChild(0)->GetWidgetType(), kMaskWidgetType);
    auto* label = static_cast<CMaskWidget*>(button->GetChild(0));
    EXPECT_EQ(label->GetWidth(), button->GetWidth());
    EXPECT_EQ(label->GetOpacity(), 200u);
    EXPECT_EQ(label->IsActive(), 0u);

    CImage* text = MakeLabelText(InterfaceString(3000000083u, 0), InterfaceString(3000000083u, 1));
    ASSERT_NE(text, nullptr);
    TempFolder folder;
    ASSERT_NO_FATAL_FAILURE(WriteRaw(text, folder.Path("text.raw")));
    for (u32 variant : { 3000000050u, kWideLabelVariant }) {
        SCOPED_TRACE(variant);
        const i32 w = button->GetWidth();
        const i32 h = button->GetHeight();
        CLabelArc arc = LabelArcFor(w, text->width, text->height, variant);
        EXPECT_EQ(arc.outer, variant == kWideLabelVariant ? w : 5 * w / 6);
        CImage8 mask;
        ASSERT_EQ(mask.SetSize(w, h), eSuccess);
        {
            CImNav8 into(&mask);
            CImNav from(text);
            BendLabelText(into, from, arc);
            if (variant != kWideLabelVariant) {
                // What the label shows is this mask.
                CImNav8 shown(label->GetImage());
                ASSERT_EQ(shown.width, w);
                for (i32 y = 0; y < h; ++y)
                    ASSERT_EQ(std::memcmp(shown.Row8(y), into.Row8(y), size_t(w)), 0) << "row " << y;
            }
            std::ofstream out(folder.Path("mask.raw"), std::ios::binary);
            for (i32 y = 0; y < h; ++y)
                out.write(reinterpret_cast<const char*>(into.Row8(y)), w);
        }
        int status = -1;
        std::string report = RunPythonScript(VELMORA_SOURCE_DIR "/tests/Interface/support/curved_label.py",
            { folder.Path("text.raw"), std::to_string(text->width), std::to_string(text->height),
                folder.Path("mask.raw"), std::to_string(w), std::to_string(h), std::to_string(arc.outer),
                std::to_string(arc.inner) },
            &status);
        ASSERT_EQ(status, 0) << report;
        std::istringstream words(report);
        int bad = -1, inked = -1;
        words >> bad >> inked;
        EXPECT_EQ(bad, 0) << report;
        EXPECT_GT(inked, 200) << "the text shows";
    }
    delete text;
}

// The menu button opens the menu of list 6500: the current model ticked,
// the tracing colours greyed without a tracing image. A model chosen by
// clicking it switches the pane; a menu of another name is not heard.
TEST_F(ColourPicker, TheMenuSwitchesTheModel)
{
    CVL2PopupManager* manager = Backdrop().popupManager;
    ASSERT_NE(manager, nullptr);
    CWidget* button = picker->root->FindByID(CColPick::kMenuButtonID);
    ASSERT_NE(button, nullptr);
    Click(Middle(button));
    ASSERT_TRUE(manager->IsOpen());
    ASSERT_EQ(manager->menus.count, 1);
    CVL2PopupMenu* menu = manager->menus[0];
    EXPECT_EQ(menu->menuName, InterfaceString(6500));
    auto item = [&](u32 id) -> CWidget* {
        for (CVL2Control* control : menu->items) {
            if (u32(control->widget->GetUserData(CVL2PopupMenu::kCommandWord)) == id)
                return control->widget;
        }
        return nullptr;
    };
    for (u32 id = 3000000092u; id <= 3000000097u; ++id) {
        ASSERT_NE(item(id), nullptr) << id;
        EXPECT_EQ(item(id)->FindByID(CVL2PopupMenu::kTickID)->IsVisible(), id == 3000000093u ? 1u : 0u) << id;
    }
    ASSERT_NE(item(3000000154u), nullptr);
    EXPECT_EQ(item(3000000154u)->IsActive(), 0u) << "greyed without a tracing image";
    // The menu stands above and left of the button.
    CIntRect shown = InRoot(menu->menuRoot);
    EXPECT_LE(shown.right, InRoot(button).right + 1);
    EXPECT_LE(shown.bottom, InRoot(button).top + 1);

    const CIntPoint redGreen = Middle(item(3000000095u));
    MoveTo(redGreen);
    Tick();
    Click(redGreen);
    EXPECT_FALSE(manager->IsOpen());
    EXPECT_EQ(picker->mode, 3u);

    // Another menu's choice, and a choice from no menu, change nothing.
    CVL2PopupMenu other;
    other.menuName = vCString("SomeOtherMenu");
    EXPECT_EQ(picker->OnMenuChoice(&other, 3000000092u), 0u);
    EXPECT_EQ(picker->HandleMessage(kPopupChoiceMessage, &Backdrop(), 3000000092, 1), 0u);
    EXPECT_EQ(picker->mode, 3u);
}

// With a tracing image the tracing colours can be chosen, which turns them
// on.
TEST_F(ColourPicker, TheMenuTurnsTheTracingColoursOn)
{
    CImage image;
    ASSERT_EQ(image.SetSize(8, 8), eSuccess);
    tracingImage = &image;
    Click(Middle(picker->root->FindByID(CColPick::kMenuButtonID)));
    CVL2PopupManager* manager = Backdrop().popupManager;
    ASSERT_TRUE(manager->IsOpen());
    CWidget* tracing = nullptr;
    for (CVL2Control* control : manager->menus[0]->items) {
        if (u32(control->widget->GetUserData(CVL2PopupMenu::kCommandWord)) == 3000000154u)
            tracing = control->widget;
    }
    ASSERT_NE(tracing, nullptr);
    EXPECT_EQ(tracing->IsActive(), 1u);
    MoveTo(Middle(tracing));
    Tick();
    Click(Middle(tracing));
    EXPECT_EQ(tracingFlagSent, 1u);
    tracingImage = nullptr;
}
