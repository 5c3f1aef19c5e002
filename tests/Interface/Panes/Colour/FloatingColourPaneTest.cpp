#include <gdk/gdk.h>
#include <gtest/gtest.h>

#include <vector>

#include "Interface/Panes/Colour/CVL2FloatingColour.h"
#include "Vorlik/Core/CTimeStep.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Widgets/CCoWidget.h"
#include "Vorlik/Widgets/CWidgetEffectBase.h"
#include "Vorlik/Widgets/Kinds/CImWidget.h"
#include "support/PaneRig.h"

// The floating colour palette as the new painting and paper panes open it:
// a press on their colour button opens it centred on the button, and the
// same press goes on as the pick. A drag of more than 10 pixels reports the
// colours under the pointer to the owner and the release closes it; a
// press without a drag pins it with its strip, where further presses pick
// and the strip's halves or the keys keep or cancel.

namespace {

constexpr u32 kStart = 0xFF336699u;

// The pane that opened the palette: it records the colours it is told.
class ColourOwner : public vCCmdTarget {
public:
    u32 HandleMessage(vMessageID messageID, vCCmdTarget* sender, i64 param, u32 isSet) override
    {
        if (messageID == CVL2FloatingColour::kColourMessage) {
            colours.push_back(u32(param));
            senders.push_back(sender);
            EXPECT_EQ(isSet, 1u);
            EXPECT_EQ(u64(param) >> 32, 0u) << "the colour travels in the low half, not by address";
        }
        return 0;
    }
    std::vector<u32> colours;
    std::vector<vCCmdTarget*> senders;
};

class FloatingColourPane : public PaneRig {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PaneRig::SetUp());
        Backdrop().transitionsOn = 0;
        // The owner's colour button, with the press that opens the palette.
        button = new CCoWidget;
        button->SetColour(CPixel(kStart), 0);
        button->SetSize(40, 24, 0);
        button->SetPosition(480, 360, 0);
        button->SetVisible(1, 0);
        ASSERT_EQ(Backdrop().AddChild(button, 0), eSuccess);
        button->BringToFront(0);
        button->SetLButtonDownProc(OnButtonPress, this);
        Tick();
    }
    static eResult OnButtonPress(void* context, CWidget* widget, vHandled* handled, CIntPoint*)
    {
        auto* test = static_cast<FloatingColourPane*>(context);
        if (handled)
            *handled = reinterpret_cast<vHandled>(widget);
        u32 colour = kStart;
        test->opened = test->Backdrop().ShowFloatingColour(widget, &colour, &test->owner);
        return eSuccess;
    }
    CVL2FloatingColour& Pane() { return *Backdrop().floatingColour; }
    CWidget* Palette() { return Pane().root->FindByID(CVL2FloatingColour::kFirstPaletteID); }
    CWidget* Strip() { return Pane().root->FindByID(CVL2FloatingColour::kStripID); }
    CIntPoint ButtonMiddle() { return Middle(button); }
    // Opens the palette with a click on the button: pinned.
    void OpenPinned()
    {
        Click(ButtonMiddle());
        ASSERT_EQ(opened, eSuccess);
        ASSERT_TRUE(Pane().IsVisible());
        ASSERT_EQ(Pane().pinned, 1u);
        Tick();
    }
    // The palette picture's own pixel under a root point, opaque.
    u32 PalettePixel(CIntPoint at)
    {
        CIntRect r = InRoot(Palette());
        CImage* image = static_cast<CImWidget*>(Palette())->GetImage();
        EXPECT_NE(image, nullptr);
        CImNav nav(image);
        return PixelWithAlpha(nav.Row32(at.y - r.top)[at.x - r.left], 255);
    }
    // A point inside the palette at fractions of its size.
    CIntPoint InPalette(f32 fx, f32 fy)
    {
        CIntRect r = InRoot(Palette());
        return CIntPoint(r.left + i32(fx * r.Width()), r.top + i32(fy * r.Height()));
    }

    CCoWidget* button { nullptr };
    ColourOwner owner;
    eResult opened { eNotImplemented };
};

}

// Made on first use and kept; centred on the button that opened it, modal.
TEST_F(FloatingColourPane, OpensCentredOnItsButtonAndIsMadeOnce)
{
    EXPECT_EQ(Backdrop().floatingColour, nullptr);
    OpenPinned();
    CVL2FloatingColour* first = Backdrop().floatingColour;
    CIntRect r = InRoot(Pane().root);
    EXPECT_EQ(r.left, 500 - r.Width() / 2);
    EXPECT_EQ(r.top, 372 - r.Height() / 2);
    EXPECT_EQ(Backdrop().GetModalTop(), Pane().root);
    EXPECT_EQ(Backdrop().modalPaneCount, 1);
    EXPECT_EQ(Pane().initialColour, kStart);
    EXPECT_TRUE(owner.colours.empty());
    Host().InjectKey(GDK_KEY_Return, true);
    Host().InjectKey(GDK_KEY_Return, false);
    EXPECT_FALSE(Pane().IsVisible());
    EXPECT_EQ(Backdrop().modalPaneCount, 0);
    // Again, elsewhere: the same pane.
    button->SetPosition(100, 100, 0);
    Tick();
    OpenPinned();
    EXPECT_EQ(Backdrop().floatingColour, first);
    EXPECT_EQ(InRoot(Pane().root).left, 120 - Pane().root->GetWidth() / 2);
}

// Without an anchor it stands in the middle of the window.
TEST_F(FloatingColourPane, WithoutAnAnchorItIsCentredOnTheWindow)
{
    u32 colour = 0xFF102030u;
    ASSERT_EQ(Backdrop().ShowFloatingColour(nullptr, &colour, &owner), eSuccess);
    CIntRect r = InRoot(Pane().root);
    EXPECT_EQ(r.left, 512 - r.Width() / 2);
    EXPECT_EQ(r.top, 384 - r.Height() / 2);
    EXPECT_EQ(Pane().initialColour, 0xFF102030u);
}

// A press released where it began pins the palette with its strip.
TEST_F(FloatingColourPane, AClickPinsItWithItsStrip)
{
    EXPECT_FALSE(Backdrop().floatingColour && Strip()->IsVisible());
    OpenPinned();
    EXPECT_TRUE(Strip()->IsVisible());
    EXPECT_TRUE(owner.colours.empty());
}

// Up to 10 pixels on both axes is still a click; 11 on one is a drag.
TEST_F(FloatingColourPane, TenPixelsIsAClickElevenADrag)
{
    CIntPoint at = ButtonMiddle();
    Click(at, { at + CIntPoint(10, -10), at + CIntPoint(-10, 10) }, at + CIntPoint(10, 10));
    EXPECT_EQ(Pane().pinned, 1u);
    EXPECT_TRUE(Pane().IsVisible());
    Host().InjectKey(GDK_KEY_Return, true);
    Host().InjectKey(GDK_KEY_Return, false);
    ASSERT_FALSE(Pane().IsVisible());
    Tick();
    Click(at, { at + CIntPoint(0, 11) }, at + CIntPoint(0, 11));
    EXPECT_EQ(Pane().pinned, 0u);
    EXPECT_FALSE(Pane().IsVisible()) << "a drag closes it at the release";
}

// The drag reports the palette's pixel under the pointer at each move, and
// the starting colour again off the palette; the release closes it and the
// owner keeps the last colour.
TEST_F(FloatingColourPane, ADragReportsTheColoursUnderThePointer)
{
    CIntPoint at = ButtonMiddle();
    // Made first, so the palette's place is known.
    OpenPinned();
    Host().InjectKey(GDK_KEY_Return, true);
    Host().InjectKey(GDK_KEY_Return, false);
    Tick();
    const CIntPoint red = InPalette(0.02f, 0.5f);
    const CIntPoint blue = InPalette(0.66f, 0.3f);
    const CIntPoint grey = InPalette(0.5f, 0.92f);
    const CIntPoint off(InRoot(Pane().root).left + 2, InRoot(Pane().root).top + 2);
    owner.colours.clear();
    Click(at, { at + CIntPoint(12, 0), red, off, blue }, grey);
    ASSERT_EQ(owner.colours.size(), 4u);
    EXPECT_EQ(owner.colours[0], PalettePixel(red));
    EXPECT_EQ(owner.colours[1], kStart) << "off the palette: the starting colour";
    EXPECT_EQ(owner.colours[2], PalettePixel(blue));
    EXPECT_EQ(owner.colours[3], PalettePixel(grey));
    for (vCCmdTarget* sender : owner.senders)
        EXPECT_EQ(sender, &Pane());
    // The palette's colours: a red hue at the left, a blue one two thirds
    // across, a grey at the bottom.
    EXPECT_GT(PixelRed(owner.colours[0]), PixelBlue(owner.colours[0]) + 100);
    EXPECT_GT(PixelBlue(owner.colours[2]), PixelRed(owner.colours[2]) + 100);
    EXPECT_EQ(PixelRed(owner.colours[3]), PixelBlue(owner.colours[3]));
    EXPECT_EQ(Pane().currentColour, owner.colours[3]);
    EXPECT_FALSE(Pane().IsVisible());
    EXPECT_EQ(Backdrop().modalPaneCount, 0);
}

// Pinned: Escape (and C, N) sends the starting colour back; Return (and
// O, Y) keeps the last one; other keys do nothing.
TEST_F(FloatingColourPane, KeysKeepOrCancel)
{
    struct Case {
        u32 key;
        bool cancels;
    };
    const Case cases[] = { { GDK_KEY_Escape, true }, { GDK_KEY_c, true }, { GDK_KEY_N, true },
        { GDK_KEY_Return, false }, { GDK_KEY_o, false }, { GDK_KEY_Y, false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        OpenPinned();
        Click(InPalette(0.3f, 0.3f));
        ASSERT_EQ(owner.colours.size(), 1u) << "a press on the pinned palette picks";
        EXPECT_EQ(owner.colours[0], PalettePixel(InPalette(0.3f, 0.3f)));
        Host().InjectKey(GDK_KEY_x, true);
        Host().InjectKey(GDK_KEY_x, false);
        EXPECT_TRUE(Pane().IsVisible());
        Host().InjectKey(c.key, true);
        Host().InjectKey(c.key, false);
        EXPECT_FALSE(Pane().IsVisible());
        EXPECT_FALSE(Strip()->IsVisible());
        EXPECT_EQ(Pane().pinned, 0u);
        if (c.cancels) {
            ASSERT_EQ(owner.colours.size(), 2u);
            EXPECT_EQ(owner.colours[1], kStart);
        } else {
            EXPECT_EQ(owner.colours.size(), 1u);
        }
        owner.colours.clear();
        owner.senders.clear();
        Tick();
    }
}

// The strip's left half cancels, its right half keeps; a release away from
// it leaves the pane up.
TEST_F(FloatingColourPane, TheStripsHalvesCancelAndKeep)
{
    OpenPinned();
    CIntRect strip = InRoot(Strip());
    const CIntPoint left(strip.left + strip.Width() / 4, strip.top + strip.Height() / 2);
    const CIntPoint right(strip.right - strip.Width() / 4, left.y);
    Click(InPalette(0.5f, 0.5f));
    ASSERT_EQ(owner.colours.size(), 1u);
    Click(left, {}, InPalette(0.5f, 0.2f));
    EXPECT_TRUE(Pane().IsVisible()) << "released off the strip";
    EXPECT_EQ(owner.colours.size(), 1u);
    Click(left);
    EXPECT_FALSE(Pane().IsVisible());
    ASSERT_EQ(owner.colours.size(), 2u);
    EXPECT_EQ(owner.colours[1], kStart);
    Tick();
    OpenPinned();
    Click(InPalette(0.5f, 0.5f));
    Click(right);
    EXPECT_FALSE(Pane().IsVisible());
    ASSERT_EQ(owner.colours.size(), 3u) << "keeping sends nothing more";
}

// Over the right half the keep highlight rises to 80 one unit per 2 ms
// (eased): about 160 ms; the cancel highlight stays off. Off the strip both
// fade; a new opening starts with both off.
TEST_F(FloatingColourPane, TheHalfUnderThePointerLightsUp)
{
    OpenPinned();
    CIntRect strip = InRoot(Strip());
    CWidgetEffectBase* keep = Strip()->GetEffect2(CVL2FloatingColour::kKeepHighlight);
    CWidgetEffectBase* cancel = Strip()->GetEffect2(CVL2FloatingColour::kCancelHighlight);
    ASSERT_NE(keep, nullptr);
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(keep->GetOpacity(), 0u);
    MoveTo(CIntPoint(strip.right - 20, strip.top + 10));
    Tick(10);
    for (int t = 0; t < 100; t += 10)
        Tick(10);
    EXPECT_GT(keep->GetOpacity(), 0u);
    EXPECT_LT(keep->GetOpacity(), 80u) << "not there after 110 ms";
    for (int t = 0; t < 100; t += 10)
        Tick(10);
    EXPECT_EQ(keep->GetOpacity(), 80u);
    EXPECT_EQ(cancel->GetOpacity(), 0u);
    MoveTo(CIntPoint(strip.left + 20, strip.top + 10));
    for (int t = 0; t < 250; t += 10)
        Tick(10);
    EXPECT_EQ(keep->GetOpacity(), 0u);
    EXPECT_EQ(cancel->GetOpacity(), 80u);
    Host().InjectKey(GDK_KEY_Return, true);
    Host().InjectKey(GDK_KEY_Return, false);
    Tick();
    OpenPinned();
    EXPECT_EQ(cancel->GetOpacity(), 0u);
}

// A colour told to the pane itself goes on to its owner, from the pane.
TEST_F(FloatingColourPane, AColourToldToThePaneGoesToItsOwner)
{
    OpenPinned();
    Pane().HandleMessage(CVL2FloatingColour::kColourMessage, nullptr, i64(0xFF445566u), 1);
    ASSERT_EQ(owner.colours.size(), 1u);
    EXPECT_EQ(owner.colours[0], 0xFF445566u);
    EXPECT_EQ(owner.senders[0], &Pane());
    EXPECT_EQ(Pane().currentColour, 0xFF445566u);
}
