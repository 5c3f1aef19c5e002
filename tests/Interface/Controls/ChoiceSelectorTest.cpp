#include <gdk/gdk.h>
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "Interface/Controls/CVL3RadSelectorControl.h"
#include "Interface/Controls/CVL3RadWidget.h"
#include "Interface/InterfaceMessages.h"
#include "Interface/Popups/CVL2PopupManager.h"
#include "Interface/Popups/CVL2PopupMenu.h"
#include "Tools/Base/CToolProperty.h"
#include "Vorlik/Core/CTimeStep.h"
#include "Vorlik/Core/MathUtils.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Resources/vCImageList.h"
#include "Vorlik/Widgets/Text/CTxWidget.h"
#include "support/Oracles.h"
#include "support/PaneRig.h"
#include "support/ShellCommands.h"
#include "support/TestText.h"

// The choice selector: its disc of segments, the choice button and the
// value its owner sets, on a test pane of its own (tests/Interface/data/
// ChoiceControls.vrs) in the running interface. No tool of the program has
// a property with choices, so the properties and lists are the test's.

namespace {

constexpr u32 kChoicePane = 991600;
constexpr u32 kShapeLabel = 991601;
constexpr u32 kModeLabel = 991602;
constexpr u32 kShapeChoices = 991610;
constexpr u32 kShapePictures = 991620;
constexpr u32 kModeChoices = 991630;
constexpr u32 kDialTemplate = 4140;

// Two selectors made from the dial's template as the tool controls make
// them: five shapes with pictures for three, and three modes without.
class CChoicePane : public CTestPane {
public:
    CChoicePane()
    {
        resourceID = kChoicePane;
        kind = kImWidgetType;
        shape.choiceCount = 5;
        shape.choiceListID = kShapeChoices;
        shape.choiceImagesID = kShapePictures;
        mode.choiceCount = 3;
        mode.choiceListID = kModeChoices;
    }

    CToolProperty shape { kShapeLabel, kToolPropertyChoice };
    CToolProperty mode { kModeLabel, kToolPropertyChoice };
    CVL3RadSelectorControl* shapes { nullptr };
    CVL3RadSelectorControl* modes { nullptr };
    eResult shapeSetup { eSuccess };

protected:
    eResult AttachControls() override
    {
        shapes = Make(shape, 40, shapeSetup);
        eResult modeSetup = eSuccess;
        modes = Make(mode, 200, modeSetup);
        return modeSetup;
    }

private:
    CVL3RadSelectorControl* Make(CToolProperty& property, i32 x, eResult& setup)
    {
        CWidget* widget = CWidget::CreateFromRes(kDialTemplate);
        if (!widget)
            return nullptr;
        widget->SetX(x, 0);
        widget->SetY(40, 0);
        root->AddChild(widget, 0);
        auto* control = new CVL3RadSelectorControl;
        controls.push_back(control);
        setup = control->Attach(widget, this, &property, property.id);
        return control;
    }
};

class ChoiceSelector : public PaneRig {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PaneRig::SetUp());
        pane = new CChoicePane;
        ASSERT_EQ(Backdrop().AddPane(pane, { nullptr, nullptr, 0, kNotListening }), eSuccess);
        ASSERT_NE(pane->shapes, nullptr);
        ASSERT_EQ(pane->shapeSetup, eSuccess);
        Tick();
        pane->messages.clear();
    }
    std::vector<PaneMessage> Changes() const { return pane->MessagesOf(kControlValueChangedMessage); }
    std::vector<f32> ChangedValues() const
    {
        std::vector<f32> values;
        for (const PaneMessage& m : Changes())
            values.push_back(m.value);
        return values;
    }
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
    // A point at turn t (clockwise from the top) and distance r from the
    // middle of a selector's disc, in root coordinates.
    CIntPoint OnDisc(CVL3RadSelectorControl* selector, f64 t, f64 r = 18.0)
    {
        CIntRect disc = InRoot(selector->rad);
        f64 cx = (disc.left + disc.right) * 0.5;
        f64 cy = (disc.top + disc.bottom) * 0.5;
        return CIntPoint(i32(std::lround(cx + r * std::sin(2.0 * M_PI * t))),
            i32(std::lround(cy - r * std::cos(2.0 * M_PI * t))));
    }

    CChoicePane* pane { nullptr };
};

CIntPoint Shifted(CIntPoint p, i32 dx, i32 dy) { return CIntPoint(p.x + dx, p.y + dy); }

}

TEST_F(ChoiceSelector, SetupLaysOutTheDiscLabelAndPicture)
{
    CVL3RadSelectorControl* s = pane->shapes;
    EXPECT_EQ(s->kind, u32(CVL2Control::kRadialSelectorKind));
    EXPECT_EQ(s->listID, kShapeChoices);
    EXPECT_EQ(s->labelID, kShapeLabel);
    ASSERT_NE(s->rad, nullptr);
    EXPECT_EQ(s->rad->count, 5u);
    EXPECT_EQ(s->rad->GetWidth(), 50);
    EXPECT_EQ(s->rad->GetHeight(), 50);
    EXPECT_EQ(s->rad->rect.top, 14);
    EXPECT_EQ(s->rad->rect.left, i32(std::lround((s->widget->GetWidth() - 50) * 0.5))) << "centred";
    EXPECT_EQ(s->widget->GetChildIndex(s->rad), s->widget->GetChildCount() - 1) << "behind the others";
    EXPECT_EQ(Utf8Of(s->Label()->GetText()), "Brush shape");
    EXPECT_EQ(s->widget->GetWidth(), std::max(CVL3RadSelectorControl::kNarrowest, s->Label()->GetWidth()));
    EXPECT_EQ(s->widget->FindByID(CVL3RadSelectorControl::kValueTextID), nullptr) << "no number for a choice";
    EXPECT_EQ(pane->modes->widget->GetWidth(), CVL3RadSelectorControl::kNarrowest) << "a short label";

    // The picture fills the choice button and shows the first choice.
    CImWidget* picture = s->Picture();
    ASSERT_NE(picture, nullptr);
    CWidget* button = s->widget->FindByID(CVL3RadSelectorControl::kChoiceButtonID);
    EXPECT_EQ(picture->GetParent(), button);
    EXPECT_EQ(picture->GetWidth(), button->GetWidth());
    EXPECT_EQ(picture->GetHeight(), button->GetHeight());
    ASSERT_NE(picture->GetImageList(), nullptr);
    EXPECT_EQ(picture->GetImageList()->images.count, 3);
    EXPECT_EQ(picture->GetImage(), picture->GetImageList()->images[0]);
    EXPECT_EQ(pane->modes->Picture()->GetImageList(), nullptr) << "a property without pictures";

    CVL3RadSelectorControl bare;
    EXPECT_EQ(bare.Setup(nullptr), eBadParameter);
}

// With five segments a click just right of the top is the first choice
// and just left of it the last; the choice is reported as its index.
TEST_F(ChoiceSelector, AClickPicksTheSegmentUnderIt)
{
    CVL3RadSelectorControl* s = pane->shapes;
    SetValue(s, 2.0f);
    Click(OnDisc(s, 0.01));
    EXPECT_EQ(s->rad->selection, 0u);
    Click(OnDisc(s, 0.99));
    EXPECT_EQ(s->rad->selection, 4u);
    Click(OnDisc(s, 0.5));
    EXPECT_EQ(s->rad->selection, 2u);
    Click(OnDisc(s, 0.52));
    EXPECT_EQ(ChangedValues(), (std::vector<f32> { 0.0f, 4.0f, 2.0f })) << "the same segment again is no change";
    EXPECT_EQ(Changes()[0].sender, s);
    EXPECT_EQ(Backdrop().GetModalTop(), nullptr);
}

// Dragged round the disc the choice follows the pointer, each new segment
// reported once, and the picture follows as far as there are pictures.
TEST_F(ChoiceSelector, ADragRoundTheDiscReportsEachNewSegment)
{
    CVL3RadSelectorControl* s = pane->shapes;
    const std::vector<CIntPoint> path { OnDisc(s, 0.15), OnDisc(s, 0.25), OnDisc(s, 0.35), OnDisc(s, 0.45),
        OnDisc(s, 0.47) };
    Click(OnDisc(s, 0.1), path, path.back());
    EXPECT_EQ(ChangedValues(), (std::vector<f32> { 1.0f, 2.0f })) << "0.1 and 0.15 lie in the second segment";
    EXPECT_EQ(s->Picture()->GetImage(), s->Picture()->GetImageList()->images[2]);
    Click(OnDisc(s, 0.7));
    EXPECT_EQ(s->rad->selection, 3u);
    EXPECT_EQ(s->Picture()->GetImage(), s->Picture()->GetImageList()->images[2]) << "no fourth picture: kept";
}

// Dragged 100 pixels up from the first choice the button reaches the last,
// one choice every 20 pixels; a press that moves 4 pixels or less is no
// drag.
TEST_F(ChoiceSelector, TheChoiceButtonDragsTwentyPixelsAChoice)
{
    CVL3RadSelectorControl* s = pane->shapes;
    CIntPoint at = Middle(s->widget->FindByID(CVL3RadSelectorControl::kChoiceButtonID));
    Click(at, { Shifted(at, 0, -4), Shifted(at, 0, 3) }, at);
    EXPECT_TRUE(Changes().empty());
    EXPECT_EQ(s->rad->selection, 0u);
    // That was a click, which opened the menu of the choices.
    ASSERT_TRUE(Backdrop().popupManager->IsOpen());
    Host().InjectKey(GDK_KEY_Escape, true);
    Tick();
    ASSERT_FALSE(Backdrop().popupManager->IsOpen());
    // The drag begins where the pointer first leaves the slack.
    const CIntPoint origin = Shifted(at, 0, -5);
    Click(at, { origin, Shifted(origin, 0, -19), Shifted(origin, 0, -30), Shifted(origin, 0, -61),
                  Shifted(origin, 0, -100), Shifted(origin, 0, -160) },
        Shifted(origin, 0, -160));
    EXPECT_EQ(ChangedValues(), (std::vector<f32> { 0.0f, 0.0f, 1.0f, 3.0f, 4.0f, 4.0f }));
    EXPECT_EQ(s->rad->selection, 4u);
    // And down again from the last choice.
    pane->messages.clear();
    Click(at, { Shifted(at, 0, 5), Shifted(at, 0, 55) }, Shifted(at, 0, 55));
    EXPECT_EQ(ChangedValues(), (std::vector<f32> { 4.0f, 2.0f })) << "50 pixels down from the last";
    EXPECT_EQ(Backdrop().GetModalTop(), nullptr);
}

// The owner sets the nearest choice, never beyond the ends, silently.
TEST_F(ChoiceSelector, TheOwnerSetsTheNearestChoice)
{
    struct Case {
        f32 set;
        f32 expected;
    };
    const Case cases[] = { { 2.6f, 3.0f }, { 1.4f, 1.0f }, { 0.5f, 1.0f }, { -3.0f, 0.0f }, { 99.0f, 4.0f },
        { 4.0f, 4.0f }, { NAN, 0.0f }, { 1e30f, 4.0f } };
    CVL3RadSelectorControl* s = pane->shapes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        SetValue(s, c.set);
        EXPECT_EQ(ValueOf(s), c.expected);
    }
    SetValue(s, 1.0f);
    EXPECT_EQ(s->Picture()->GetImage(), s->Picture()->GetImageList()->images[1]);
    EXPECT_TRUE(Changes().empty());
}

TEST(ChoiceDisc, SettersKeepTheirRanges)
{
    CVL3RadWidget disc;
    disc.SetSize(50, 50, 0);
    ASSERT_EQ(disc.SetSelection(4, 0), eSuccess);
    EXPECT_EQ(disc.SetCount(1, 0), eBadParameter);
    EXPECT_EQ(disc.SetCount(1000, 0), eBadParameter);
    EXPECT_EQ(disc.count, 5u);
    EXPECT_EQ(disc.SetCount(3, 0), eSuccess);
    EXPECT_EQ(disc.selection, 2u) << "a selection past the new count becomes the last";
    EXPECT_EQ(disc.SetCount(999, 0), eSuccess);
    EXPECT_EQ(disc.SetCount(2, 0), eSuccess);
    disc.SetSelection(7, 0);
    EXPECT_EQ(disc.selection, 1u);
    disc.SetHover(9, 0);
    EXPECT_EQ(disc.hover, 1);
    disc.SetHover(-5, 0);
    EXPECT_EQ(disc.hover, -1);
    EXPECT_EQ(disc.SetMarkerSize(0.5f, 0), eBadParameter);
    EXPECT_EQ(disc.SetMarkerSize(1000.0f, 0), eBadParameter);
    EXPECT_EQ(disc.SetMarkerSize(NAN, 0), eBadParameter);
    EXPECT_EQ(disc.markerSize, 3.0f);
    EXPECT_EQ(disc.SetMarkerSize(1.0f, 0), eSuccess);
    EXPECT_EQ(disc.SetMarkerInset(-1000.5f, 0), eBadParameter);
    EXPECT_EQ(disc.SetMarkerInset(1000.0f, 0), eBadParameter);
    EXPECT_EQ(disc.SetMarkerInset(-1000.0f, 0), eSuccess);
    disc.dirty = 0;
    disc.SetLineColour(0xFF000000, 0);
    EXPECT_EQ(disc.dirty, 1u) << "every setter marks the picture for drawing";
}

namespace {

// A disc's picture of the given size and state.
struct DiscPicture {
    CVL3RadWidget disc;
    CImage* picture { nullptr };

    DiscPicture(i32 size, u32 count, u32 selection, i32 hover)
    {
        // The dot's place comes from the application's sine table, which
        // no application has built when this test runs alone.
        BuildSinCosTable();
        disc.SetSize(size, size, 0);
        picture = disc.GetImage();
        disc.SetCount(count, 0);
        disc.SetSelection(selection, 0);
        disc.SetHover(hover, 0);
        disc.SetHoverColour(0x80A9C240, 0);
    }
    ~DiscPicture() = default;
};

}

// The dividers near each pixel's angle are all that can touch it, and
// where the nearest ones settle a pixel on the line colour the farther
// ones change nothing: the drawing that tries only those equals the one
// that tries every divider, bit for bit, however many segments the disc has
// and whatever its size and colours (a fill lighter or darker than the
// lines in each channel, lines at the ends of a channel's range).
TEST(ChoiceDisc, TryingOnlyNearbyDividersDrawsTheSamePicture)
{
    struct Colours {
        CPixel fill;
        CPixel line;
    };
    const Colours colours[] = { { 0xFFFFFFFF, CVL3RadWidget::kLineColour }, { 0xFF203040, 0xFF999999 },
        { 0xC0D01080, 0x80FF0000 }, { 0x00000000, 0xFF00FF01 } };
    const u32 counts[] = { 2, 3, 5, 7, 12, 50, 120, 360, 500, 998, 999 };
    const i32 sizes[] = { 7, 31, 50, 64, 101 };
    for (const Colours& c : colours) {
        for (u32 count : counts) {
            for (i32 size : sizes) {
                SCOPED_TRACE(std::to_string(count) + " segments, " + std::to_string(size) + " px, fill "
                    + std::to_string(u32(c.fill)));
                const u32 selection = (count * 2) / 3;
                const i32 hover = i32(count / 5);
                DiscPicture fast(size, count, selection, hover);
                DiscPicture every(size, count, selection, hover);
                ASSERT_NE(fast.picture, nullptr);
                for (DiscPicture* d : { &fast, &every }) {
                    d->disc.SetColour(c.fill, 0);
                    d->disc.SetLineColour(c.line, 0);
                }
                ASSERT_EQ(fast.disc.UpdateImage(), eSuccess);
                ASSERT_EQ(every.disc.UpdateImageTryingEveryDivider(), eSuccess);
                EXPECT_EQ(fast.disc.dirty, 0u);
                CImage* a = fast.disc.GetImage();
                CImage* b = every.disc.GetImage();
                i32 differing = 0;
                for (i32 y = 0; y < size; ++y) {
                    for (i32 x = 0; x < size; ++x)
                        differing += a->PixelRow(y)[x] != b->PixelRow(y)[x];
                }
                ASSERT_EQ(differing, 0);
            }
        }
    }
}

// The dot sits in the middle of the chosen segment, its centre markerInset
// inside the rim, where the formula computed apart puts it (within a
// pixel); the chosen segment is filled and the others keep the disc's own
// colour.
TEST(ChoiceDisc, TheDotMarksTheMiddleOfTheChosenSegment)
{
    SKIP_IF_MISSING(MissingPython());
    struct Case {
        u32 count;
        u32 selection;
        f32 inset;
    };
    const Case cases[] = { { 5, 0, 4.0f }, { 5, 3, 4.0f }, { 8, 5, 8.0f }, { 3, 2, 2.5f } };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " " + std::to_string(c.selection));
        DiscPicture d(50, c.count, c.selection, -1);
        ASSERT_NE(d.picture, nullptr);
        d.disc.SetMarkerColour(0xFFFF0000, 0);
        d.disc.SetMarkerSize(5.0f, 0);
        d.disc.SetMarkerInset(c.inset, 0);
        ASSERT_EQ(d.disc.UpdateImage(), eSuccess);
        CImage* image = d.disc.GetImage();
        f64 sx = 0.0, sy = 0.0;
        i32 n = 0;
        for (i32 y = 0; y < 50; ++y) {
            for (i32 x = 0; x < 50; ++x) {
                if ((image->PixelRow(y)[x] & 0xFFFFFF) == 0xFF0000) {
                    sx += x;
                    sy += y;
                    ++n;
                }
            }
        }
        ASSERT_GT(n, 4);
        int status = -1;
        std::string reference = RunPythonScript(VELMORA_SOURCE_DIR "/tests/Interface/support/rad_marker.py",
            { "50", "50", std::to_string(c.count), std::to_string(c.selection), std::to_string(c.inset) }, &status);
        ASSERT_EQ(status, 0) << reference;
        std::istringstream words(reference);
        f64 ex = 0.0, ey = 0.0;
        ASSERT_TRUE(words >> ex >> ey) << reference;
        EXPECT_NEAR(sx / n, ex, 1.0);
        EXPECT_NEAR(sy / n, ey, 1.0);
        // The middle of the next segment shows the widget's own colour;
        // half way in from the dot, the chosen fill.
        const f64 next = (f64((c.selection + 1) % c.count) + 0.5) / f64(c.count) * 2.0 * M_PI;
        const i32 ox = i32(std::lround(25.0 + 12.0 * std::sin(next)));
        const i32 oy = i32(std::lround(25.0 - 12.0 * std::cos(next)));
        EXPECT_EQ(image->PixelRow(oy)[ox], 0xFFFFFFFFu);
        const i32 ix = i32(std::lround(25.0 + (ex - 25.0) * 0.5));
        const i32 iy = i32(std::lround(25.0 + (ey - 25.0) * 0.5));
        EXPECT_EQ(image->PixelRow(iy)[ix], CVL3RadWidget::kSelectedColour);
    }
}

// Over the disc the segment under the pointer is tinted, the tint fading
// in one step a millisecond; away from it the tint fades out and the mark
// goes.
TEST_F(ChoiceSelector, TheSegmentUnderThePointerGlows)
{
    CVL3RadSelectorControl* s = pane->shapes;
    MoveTo(OnDisc(s, 0.65));
    Tick(10);
    ASSERT_EQ(Backdrop().GetRollover(), s->rad);
    Tick(10);
    EXPECT_EQ(s->rad->hover, 3);
    Tick(100);
    const u32 partway = s->rad->hoverColour >> 24;
    EXPECT_GT(partway, 60u);
    EXPECT_LT(partway, 200u);
    Tick(200);
    EXPECT_EQ(s->rad->hoverColour, 0xFFA9C240u);
    MoveTo(CIntPoint(20, 700));
    Tick(10);
    Tick(100);
    EXPECT_EQ(s->rad->hover, 3) << "still fading out";
    Tick(200);
    EXPECT_EQ(s->rad->hover, -1);
    EXPECT_EQ(s->rad->hoverColour >> 24, 0u);
}

// A click on the choice button opens the menu of the choices over the
// button with the current one ticked; a choice there selects its entry and
// is reported, while a choice from another list's menu is ignored.
TEST_F(ChoiceSelector, TheChoiceButtonsMenuPicksAChoice)
{
    CVL3RadSelectorControl* s = pane->shapes;
    SetValue(s, 1.0f);
    CVL2PopupManager* popups = Backdrop().popupManager;
    ASSERT_NE(popups, nullptr);
    Click(Middle(s->widget->FindByID(CVL3RadSelectorControl::kChoiceButtonID)));
    ASSERT_TRUE(popups->IsOpen());
    ASSERT_EQ(popups->openMenus.count, 1);
    CVL2PopupMenu* menu = popups->openMenus[0];
    EXPECT_EQ(menu->menuID, kShapeChoices);
    EXPECT_EQ(popups->owner, s);
    EXPECT_TRUE(Changes().empty());
    // With the pointer away: Down to the first entry, three more, Return:
    // the fourth shape.
    MoveTo(CIntPoint(5, 700));
    Tick();
    for (int i = 0; i < 4; ++i)
        Host().InjectKey(GDK_KEY_Down, true);
    Host().InjectKey(GDK_KEY_Return, true);
    Tick();
    EXPECT_FALSE(popups->IsOpen());
    EXPECT_EQ(s->rad->selection, 3u);
    EXPECT_EQ(ChangedValues(), (std::vector<f32> { 3.0f }));

    // The modes' selector ignores the shapes' menu, and an id its list
    // lacks; a dismissal carries no menu.
    pane->messages.clear();
    Click(Middle(pane->modes->widget->FindByID(CVL3RadSelectorControl::kChoiceButtonID)));
    ASSERT_TRUE(popups->IsOpen());
    CVL2PopupMenu* modes = popups->openMenus[0];
    ASSERT_EQ(modes->menuID, kModeChoices);
    s->HandleMessage(kPopupChoiceMessage, modes, 991612, 1);
    pane->modes->HandleMessage(kPopupChoiceMessage, modes, 991612, 1);
    pane->modes->HandleMessage(kPopupChoiceMessage, nullptr, -1, 1);
    EXPECT_EQ(s->rad->selection, 3u);
    EXPECT_EQ(pane->modes->rad->selection, 0u);
    Host().InjectKey(GDK_KEY_Escape, true);
    Tick();
    EXPECT_FALSE(popups->IsOpen());
    EXPECT_TRUE(Changes().empty());
}
