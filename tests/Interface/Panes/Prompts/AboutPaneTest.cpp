#include <gdk/gdk.h>
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <string>

#include "Interface/InterfaceText.h"
#include "Interface/Panes/Prompts/CVL2About.h"
#include "Vorlik/Core/CTimeStep.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Widgets/CWidgetEffectBase.h"
#include "Vorlik/Widgets/Kinds/CImWidget.h"
#include "Vorlik/Widgets/Text/CTxWidget.h"
#include "support/PaneRig.h"
#include "support/TestText.h"

// The about pane, made as its command will make it, in the product's 1024
// × 768 window: it covers the window over a softened copy of it, lays out
// its picture and cards about the middle, draws the decoration's chance
// from the clock's second, lights its two pressable cards under the
// pointer, opens the program's web page from one and closes from the other
// or from Return and Escape.

namespace {

class AboutPane : public PaneRig {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PaneRig::SetUp());
        ASSERT_EQ(Backdrop().AddPane(AboutPaneRow()), eSuccess);
        ASSERT_NE(Backdrop().about, nullptr);
    }
    CVL2About& About() { return *Backdrop().about; }
    CWidget* Find(u32 id) { return About().root->FindByID(id); }
    std::string Text(u32 id) { return Utf8Of(static_cast<CTxWidget*>(Find(id))->GetText()); }
    void Show() { ASSERT_EQ(About().Show(1, 1, 0), eSuccess); }
    CWidgetEffectBase* Highlight(u32 card) { return Find(card)->GetEffect2(CVL2About::kHighlightSlot); }
    // Heartbeats over ms of the test clock, 10 ms apart.
    void Run(int ms)
    {
        for (int t = 0; t < ms; t += 10)
            Tick(10);
    }
};

}

// Made on first use: hidden and a single pixel, holding no full-window
// picture, and counting as no modal pane.
TEST_F(AboutPane, IsMadeHiddenAndSmall)
{
    EXPECT_FALSE(About().IsVisible());
    EXPECT_EQ(About().root->GetWidth(), 1);
    EXPECT_EQ(About().root->GetHeight(), 1);
    EXPECT_EQ(About().modal, 1u);
    EXPECT_EQ(Backdrop().modalPaneCount, 0);
    ASSERT_EQ(About().cards.count, 6);
    const u32 ids[] = { 1110, 1120, 1130, 1140, 1150, 1160 };
    for (i32 i = 0; i < 6; ++i)
        EXPECT_EQ(About().cards[i], Find(ids[i]));
    EXPECT_EQ(Text(CVL2About::kTitleTextID), "Velmora" + Utf8Of(InterfaceString(3000000059u, 0)));
    EXPECT_EQ(Text(CVL2About::kTextID), Utf8Of(InterfaceString(1151, 0)));
    EXPECT_EQ(Find(CVL2About::kWrappedTextID)->GetWidth(), 380);
}

// At 1024 × 768 the picture ends 40 pixels left of the middle and the cards
// start 40 right of it; cards of 40, 90, 30, 30, 60 and 30 start at 219 and
// stand 10 apart.
TEST_F(AboutPane, LaysItselfOutAboutTheMiddle)
{
    Show();
    EXPECT_TRUE(About().IsVisible());
    EXPECT_EQ(About().root->rect, CIntRect(0, 0, 1024, 768));
    EXPECT_EQ(Find(CVL2About::kPictureID)->rect.right, 472);
    EXPECT_TRUE(Find(CVL2About::kPictureID)->IsVisible());
    EXPECT_FALSE(Find(CVL2About::kHiddenAtShowID)->IsVisible());
    const i32 heights[] = { 40, 90, 30, 30, 60, 30 };
    i32 top = 219;
    for (i32 i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        CWidget* card = About().cards[i];
        EXPECT_EQ(card->rect.left, 552);
        EXPECT_EQ(card->rect.top, top);
        EXPECT_EQ(card->GetHeight(), heights[i]);
        top += heights[i] + 10;
    }
    // The facts: values from one left edge, as far right as the widest
    // allows; labels ending 10 pixels before it.
    CWidget* facts = Find(CVL2About::kFactsCardID);
    i32 widest = 0;
    for (u32 k = 0; k < 4; ++k)
        widest = std::max(widest, Find(1125 + k)->GetWidth());
    for (u32 k = 0; k < 4; ++k) {
        EXPECT_EQ(Find(1125 + k)->rect.left, facts->GetWidth() - widest - 10);
        EXPECT_EQ(Find(1121 + k)->rect.right, facts->GetWidth() - widest - 20);
    }
    // Modal, with the keyboard, counted once.
    EXPECT_EQ(Backdrop().GetModalTop(), About().root);
    EXPECT_EQ(Backdrop().modalPaneCount, 1);
    EXPECT_EQ(Backdrop().GetChild(0), About().root);
}

// Over a window of one colour the softened copy is that colour throughout.
TEST_F(AboutPane, ItsGroundIsTheSoftenedWindow)
{
    Backdrop().canvasWidget->SetVisible(0, 0);
    for (CWidget* docked : Backdrop().dockedRoots) {
        if (docked)
            docked->SetVisible(0, 0);
    }
    Backdrop().SetBackColour(CPixel(0xFF3A6E2C), 1);
    Tick();
    Show();
    CImage* ground = static_cast<CImWidget*>(About().root)->GetImage();
    ASSERT_NE(ground, nullptr);
    ASSERT_EQ(ground->width, 1024);
    ASSERT_EQ(ground->height, 768);
    CImNav nav(ground);
    i32 off = 0;
    for (i32 y = 0; y < 768; y += 7) {
        for (i32 x = 0; x < 1024; x += 7) {
            CPixel p = nav.Row32(y)[x];
            if (std::abs(i32(PixelRed(p)) - 0x3A) > 1 || std::abs(i32(PixelGreen(p)) - 0x6E) > 1
                || std::abs(i32(PixelBlue(p)) - 0x2C) > 1 || PixelAlpha(p) != 255)
                ++off;
        }
    }
    EXPECT_EQ(off, 0);
}

// Return and Escape close it: off the stack, the focus back on the main
// root widget, a single pixel again; a second showing lays out anew.
TEST_F(AboutPane, ReturnAndEscapeCloseIt)
{
    for (u32 key : { u32(GDK_KEY_Return), u32(GDK_KEY_Escape) }) {
        SCOPED_TRACE(key);
        Show();
        Host().InjectKey(key, true);
        Host().InjectKey(key, false);
        EXPECT_FALSE(About().IsVisible());
        EXPECT_EQ(About().root->GetWidth(), 1);
        EXPECT_EQ(About().root->GetHeight(), 1);
        EXPECT_EQ(Backdrop().GetModalTop(), nullptr);
        EXPECT_EQ(Backdrop().modalPaneCount, 0);
        EXPECT_EQ(Backdrop().focused, &Backdrop());
    }
    ASSERT_EQ(Backdrop().SetSize(800, 600, 1), eSuccess);
    Show();
    EXPECT_EQ(About().root->rect, CIntRect(0, 0, 800, 600));
    EXPECT_EQ(Find(CVL2About::kPictureID)->rect.right, 360);
    EXPECT_EQ(About().cards[0]->rect.left, 440);
}

// One second in sixteen shows the decoration: over 16,000 seconds of the
// clock about a thousand, within three standard deviations. A showing
// shows it exactly in such a second, its companion with it, by the first
// card's corner.
TEST_F(AboutPane, TheDecorationShowsOneSecondInSixteen)
{
    int shown = 0;
    for (u32 s = 0; s < 16000; ++s)
        shown += CVL2About::DecorationShows(1700000000u + s) ? 1 : 0;
    const double sigma = std::sqrt(16000.0 / 16.0 * 15.0 / 16.0);
    EXPECT_NEAR(shown, 1000.0, 3.0 * sigma);

    for (int showing = 0; showing < 3; ++showing) {
        u32 before = u32(std::time(nullptr));
        Show();
        u32 after = u32(std::time(nullptr));
        bool expected = CVL2About::DecorationShows(before);
        CWidget* drop = Find(CVL2About::kDecorationID);
        CWidget* splash = Find(CVL2About::kCompanionID);
        EXPECT_EQ(drop->IsVisible(), splash->IsVisible()) << "always together";
        if (before == after) {
            EXPECT_EQ(drop->IsVisible() != 0, expected);
        }
        CWidget* first = About().cards[0];
        EXPECT_EQ(drop->rect.left, first->rect.right - 54);
        EXPECT_EQ(drop->rect.top, first->rect.top - 67);
        EXPECT_EQ(splash->rect.left, drop->rect.left + 37);
        EXPECT_EQ(splash->rect.top, drop->rect.top + 61);
        ASSERT_EQ(About().Hide(1, 1, 0), eSuccess);
    }
}

// Under the pointer a pressable card lights up one step each 2 ms to 80,
// and goes back to nothing when the pointer leaves.
TEST_F(AboutPane, PressableCardsLightUpUnderThePointer)
{
    Show();
    for (u32 id : { CVL2About::kLinkCardID, CVL2About::kCloseCardID }) {
        SCOPED_TRACE(id);
        ASSERT_NE(Highlight(id), nullptr);
        EXPECT_EQ(Highlight(id)->GetOpacity(), 0u);
        MoveTo(Middle(Find(id)));
        Tick();
        Run(100);
        u32 halfway = Highlight(id)->GetOpacity();
        EXPECT_GT(halfway, 0u);
        EXPECT_LT(halfway, 80u);
        Run(200);
        EXPECT_EQ(Highlight(id)->GetOpacity(), 80u);
        MoveTo(CIntPoint(5, 5));
        Tick();
        Run(300);
        EXPECT_EQ(Highlight(id)->GetOpacity(), 0u);
    }
    EXPECT_EQ(Highlight(CVL2About::kLinkCardID)->GetOpacity(), 0u);
}

// The link card opens the address only for a release over it; the close
// card closes the pane.
TEST_F(AboutPane, TheLinkOpensOnlyWhenReleasedOverIt)
{
    Show();
    CIntPoint link = Middle(Find(CVL2About::kLinkCardID));
    Click(link, { CIntPoint(link.x, link.y + 200) }, CIntPoint(link.x, link.y + 200));
    EXPECT_TRUE(platform.GetLaunches().empty());
    EXPECT_TRUE(About().IsVisible());
    Click(link);
    ASSERT_EQ(platform.GetLaunches().size(), 1u);
    EXPECT_EQ(platform.GetLaunches()[0], Utf8Of(InterfaceString(3000000276u, 0)));
    EXPECT_EQ(platform.GetLaunches()[0].rfind("https://", 0), 0u);
    EXPECT_TRUE(About().IsVisible());
    EXPECT_TRUE(app->errors.empty());

    Click(Middle(Find(CVL2About::kCloseCardID)));
    EXPECT_FALSE(About().IsVisible());
    EXPECT_EQ(Backdrop().modalPaneCount, 0);
    EXPECT_EQ(platform.GetLaunches().size(), 1u);
}
