#include <gdk/gdk.h>
#include <glib.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "Interface/InterfaceMessages.h"
#include "Interface/InterfaceText.h"
#include "Interface/Panes/Prompts/CVL2Busy.h"
#include "Interface/Panes/Prompts/CVL2Progress.h"
#include "Vorlik/Core/CTimeTrack.h"
#include "Vorlik/Core/vCProgress.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Widgets/Kinds/CRotaterWidget.h"
#include "Vorlik/Widgets/Kinds/CStaticWidget.h"
#include "Vorlik/Widgets/Text/CTxWidget.h"
#include "support/Oracles.h"
#include "support/PaneRig.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"
#include "support/TestText.h"
#include "support/WholeFiles.h"

// The progress and busy panes of the product, headless on the test clock,
// driven by real progress reporters: a reporter's style picks the pane, the
// bar and the percentage follow its updates, a busy picture turns a whole
// turn a second, and while a pane shows, input that arrives during its
// passes of the event loop waits until the operation is over.

namespace {

class ProgressPanes : public PaneRig {
protected:
    CVL2Progress& Progress() { return *Backdrop().progress; }
    CVL2Busy& Busy() { return *Backdrop().busy; }
    CWidget* Frame() { return Progress().root->FindByID(CVL2Progress::kFrameID); }
    std::string Percent() { return Utf8Of(Progress().percentText->GetText()); }
    std::string Title(CVL2Pane& pane, u32 id)
    {
        return Utf8Of(static_cast<CTxWidget*>(pane.root->FindByID(id))->GetText());
    }
    // The reporter's first update: due 200 ms after it was made.
    static void Update(vCProgress& reporter, ManualClock& clock, f32 fraction)
    {
        clock.AdvanceMs(60);
        reporter.SetProgress(fraction);
    }
    i32 BarWidth() { return Progress().bar->GetWidth(); }
    std::string PercentFor(i32 percent) { return std::to_string(percent) + Utf8Of(InterfaceString(3000000025u, 0)); }
};

}

// Style 0 shows the bar, 1 the busy picture, any other neither; each pane
// is up exactly while its reporter lives, over a frozen copy of the window.
TEST_F(ProgressPanes, TheReportersStylePicksThePane)
{
    ASSERT_NE(Backdrop().progress, nullptr);
    ASSERT_NE(Backdrop().busy, nullptr);
    const struct {
        u32 style;
        bool bar, busy;
    } cases[] = { { 0, true, false }, { 1, false, true }, { 2, false, false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        i32 children = Backdrop().GetChildCount();
        {
            vCProgress reporter(10, Utf8String("Saving"), c.style);
            EXPECT_EQ(Progress().IsVisible() != 0, c.bar);
            EXPECT_EQ(Busy().IsVisible() != 0, c.busy);
            CVL2ReporterPane* shown = c.bar ? static_cast<CVL2ReporterPane*>(&Progress()) : &Busy();
            if (c.bar || c.busy) {
                ASSERT_NE(shown->snapshot, nullptr);
                EXPECT_EQ(shown->snapshot->frozen, 1u);
                EXPECT_EQ(shown->snapshot->GetParent(), &Backdrop());
                EXPECT_EQ(shown->snapshot->rect, CIntRect(0, 0, 1024, 768));
                EXPECT_EQ(Backdrop().GetChild(0), shown->root) << "the pane in front of its snapshot";
                EXPECT_EQ(Backdrop().GetChild(1), shown->snapshot);
                EXPECT_EQ(Backdrop().GetChildCount(), children + 1);
            } else {
                EXPECT_EQ(Backdrop().GetChildCount(), children);
            }
            EXPECT_EQ(Backdrop().modalPaneCount, 0) << "neither pane is modal";
        }
        EXPECT_FALSE(Progress().IsVisible());
        EXPECT_FALSE(Busy().IsVisible());
        EXPECT_EQ(Progress().snapshot, nullptr);
        EXPECT_EQ(Busy().snapshot, nullptr);
        Tick();
        EXPECT_EQ(Backdrop().GetChildCount(), children) << "the snapshot went";
    }
}

// The test hook: with VELMORA_PROGRESS_HOLD naming a file, a pane that
// shows holds the operation, the event loop running, until the file is
// there (a script watching from outside makes it once it has seen the
// pane); with the file there a showing holds nothing.
TEST_F(ProgressPanes, TheTestHookHoldsThePaneUntilItsFileIsThere)
{
    TempFolder folder;
    struct Watcher {
        std::string seen;
        int looks { 0 };
    } watcher { folder.Path("seen") };
    ScopedEnvironmentVariable hold("VELMORA_PROGRESS_HOLD", watcher.seen);
    g_timeout_add(
        5,
        [](gpointer context) -> gboolean {
            auto* w = static_cast<Watcher*>(context);
            if (++w->looks < 4)
                return G_SOURCE_CONTINUE;
            WriteFileBytes(w->seen, "", 0);
            return G_SOURCE_REMOVE;
        },
        &watcher);
    {
        vCProgress reporter(10, Utf8String("Opening"), 0);
        EXPECT_EQ(watcher.looks, 4) << "the showing returned before the file was there";
        EXPECT_TRUE(Progress().IsVisible());
    }
    vCProgress again(10, Utf8String("Opening"), 1);
    EXPECT_TRUE(Busy().IsVisible());
    EXPECT_EQ(watcher.looks, 4);
}

// On the narrowest pane the bar's frame is 206 wide: half done is a bar of
// 100 pixels and "50%". The same fraction again draws nothing.
TEST_F(ProgressPanes, HalfDoneIsHalfTheBar)
{
    vCProgress reporter(100, Utf8String("Saving"), 0);
    EXPECT_EQ(Progress().root->GetWidth(), CVL2Progress::kNarrowest);
    ASSERT_EQ(Frame()->GetWidth(), 206);
    EXPECT_EQ(Progress().bar->GetUserData(CVL2Progress::kFullWidthWord), 200u);
    EXPECT_EQ(BarWidth(), 0);
    EXPECT_EQ(Percent(), PercentFor(0));
    EXPECT_EQ(Title(Progress(), CVL2Progress::kTitleID), "Saving");

    clock.AdvanceMs(200);
    Update(reporter, clock, 0.5f);
    EXPECT_EQ(BarWidth(), 100);
    EXPECT_EQ(Percent(), PercentFor(50));
    u32 blits = Backdrop().GetRenderCount();
    Host().redrawn.clear();
    Update(reporter, clock, 0.5f);
    EXPECT_EQ(BarWidth(), 100);
    EXPECT_EQ(Backdrop().GetRenderCount(), blits) << "nothing drawn again";
    EXPECT_TRUE(Host().redrawn.empty());
    Update(reporter, clock, 0.75f);
    EXPECT_EQ(BarWidth(), 150);
    EXPECT_EQ(Percent(), PercentFor(75));
}

// The bar shows the left part of the whole bar: the built bar picture
// stretched to 200 × 12 as Pillow stretches it (its ends kept, its middle
// tiled), the first 100 columns.
TEST_F(ProgressPanes, TheBarIsTheLeftPartOfTheWholeBar)
{
    SKIP_IF_MISSING(MissingPython({ "PIL" }));
    vCProgress reporter(100, Utf8String("Saving"), 0);
    clock.AdvanceMs(200);
    Update(reporter, clock, 0.5f);
    CImage* shown = Progress().bar->GetImage();
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->width, 100);
    ASSERT_EQ(shown->height, 12);
    TempFolder folder;
    std::string raw = folder.Path("bar.raw");
    WriteFileBytes(raw, shown->pixels, size_t(100) * 12 * 4);
    std::string answer = RunPythonCode(R"(
import sys
from PIL import Image
src = Image.open(sys.argv[1]).convert("RGBA")
shown = Image.frombytes("RGBA", (100, 12), open(sys.argv[2], "rb").read(), "raw", "BGRA")
w, h = 200, 12
sw = src.width
e = min(w // 2, sw // 3)
out = Image.new("RGBA", (w, h))
out.paste(src.crop((0, 0, e, h)), (0, 0))
out.paste(src.crop((sw - e, 0, sw, h)), (w - e, 0))
middle = src.crop((e, 0, sw - e, h))
x = e
while x < w - e:
    out.paste(middle.crop((0, 0, min(middle.width, w - e - x), h)), (x, 0))
    x += middle.width
print(sum(1 for a, b in zip(out.crop((0, 0, 100, h)).getdata(), shown.getdata()) if a != b))
)",
        { VELMORA_BINARY_DIR "/resources/panes/progress_bar.png", raw });
    EXPECT_EQ(answer, "0\n");
}

// Fractions beyond the ends are held there; NaN counts as none. The
// update's parameter is unsigned: all bits set is past 1.0, a full bar.
TEST_F(ProgressPanes, FractionsAreHeldWithinTheBar)
{
    vCProgress reporter(100, Utf8String("Saving"), 0);
    const struct {
        f32 fraction;
        i32 width, percent;
    } cases[] = {
        { 1.7f, 200, 100 },
        { -0.2f, 0, 0 },
        { 0.333f, 67, 33 },
        { std::numeric_limits<f32>::quiet_NaN(), 0, 0 },
        { 0.005f, 1, 1 },
        { 1.0f, 200, 100 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fraction);
        Progress().SetFraction(c.fraction, 1);
        EXPECT_EQ(BarWidth(), c.width);
        EXPECT_EQ(Percent(), PercentFor(c.percent));
    }
    Progress().SetFraction(0.0f, 1);
    Progress().Notify(kProgressUpdateMessage, &reporter, -1);
    EXPECT_EQ(BarWidth(), 200);
    EXPECT_EQ(Percent(), PercentFor(100));
}

// An empty title is the default one; the pane is never narrower than 220
// and widens with a long title to hold it and any percentage.
TEST_F(ProgressPanes, TitlesAndWidths)
{
    {
        vCProgress reporter(100, vCString(), 0);
        EXPECT_EQ(Title(Progress(), CVL2Progress::kTitleID), Utf8Of(InterfaceString(3000000262u, 0)));
        EXPECT_FALSE(Title(Progress(), CVL2Progress::kTitleID).empty());
        EXPECT_GE(Progress().root->GetWidth(), 220);
    }
    {
        vCString title = Utf8String("Saving a painting with a very long name indeed, wider than the pane");
        vCProgress reporter(100, title, 0);
        CWidget* shown = Progress().root->FindByID(CVL2Progress::kTitleID);
        i32 width = Progress().root->GetWidth();
        EXPECT_GT(width, 220);
        // Room for the widest percentage, "999%".
        Progress().percentText->SetText(Utf8String(PercentFor(999)), 1, 0);
        EXPECT_EQ(width, shown->GetWidth() + Progress().percentText->GetWidth() + 30);
        EXPECT_EQ(Frame()->GetWidth(), width - 14);
        EXPECT_EQ(Progress().bar->GetUserData(CVL2Progress::kFullWidthWord), u32(width - 20));
    }
    {
        vCProgress reporter(100, vCString(), 1);
        EXPECT_EQ(Title(Busy(), CVL2Busy::kTitleID), Utf8Of(InterfaceString(3000000262u, 0)));
        CWidget* title = Busy().root->FindByID(CVL2Busy::kTitleID);
        EXPECT_EQ(Busy().root->GetWidth(), title->GetWidth() + 30 + Busy().spinner->GetWidth());
        CIntRect spinner = Busy().spinner->rect;
        EXPECT_EQ(spinner.right, Busy().root->GetWidth() - 10);
        EXPECT_NEAR(spinner.top + spinner.bottom, Busy().root->GetHeight(), 1) << "centred";
    }
}

// The end hides the pane and drops its snapshot; the next reporter freezes
// the window as it is then.
TEST_F(ProgressPanes, EachShowingFreezesTheWindowAnew)
{
    Backdrop().canvasWidget->SetVisible(0, 0);
    for (CWidget* docked : Backdrop().dockedRoots)
        docked->SetVisible(0, 0);
    Backdrop().SetBackColour(CPixel(0xFF204060), 1);
    Tick();
    {
        vCProgress reporter(100, Utf8String("Saving"), 0);
        ASSERT_NE(Progress().snapshot, nullptr);
        EXPECT_EQ(Progress().snapshot->GetImage()->PixelRow(5)[5], CPixel(0xFF204060));
    }
    EXPECT_EQ(Progress().snapshot, nullptr);
    Backdrop().SetBackColour(CPixel(0xFF605040), 1);
    Tick();
    EXPECT_EQ(Backdrop().GetPixel(CIntPoint(5, 5)), CPixel(0xFF605040));
    {
        vCProgress reporter(100, Utf8String("Saving"), 0);
        ASSERT_NE(Progress().snapshot, nullptr);
        EXPECT_EQ(Progress().snapshot->GetImage()->PixelRow(5)[5], CPixel(0xFF605040));
        EXPECT_EQ(Backdrop().GetPixel(CIntPoint(5, 5)), CPixel(0xFF605040)) << "the frozen copy shows";
        EXPECT_EQ(BarWidth(), 0) << "a new showing starts empty";
        Progress().SetFraction(0.5f, 1);
        EXPECT_EQ(BarWidth(), 100);
    }
    {
        vCProgress reporter(100, Utf8String("Saving"), 0);
        EXPECT_EQ(BarWidth(), 0);
        EXPECT_EQ(Percent(), PercentFor(0));
        Progress().SetFraction(0.5f, 1);
        EXPECT_EQ(BarWidth(), 100) << "the first update after a showing draws";
    }
}

// A whole turn a second, eased, whatever the fractions: the angle rises
// from 0 to nearly 2π within each second and starts again. An update within
// the same 1/360 of a second moves nothing.
TEST_F(ProgressPanes, TheBusyPictureTurnsAWholeTurnEachSecond)
{
    vCProgress reporter(100, Utf8String("Thinking"), 1);
    ASSERT_NE(Busy().spinner, nullptr);
    constexpr f32 kTurn = 2.0f * std::numbers::pi_v<f32>;
    f32 last = -1.0f;
    f32 highest = 0.0f;
    // The turn's track started with the pane's set-up; find where a second
    // begins on it.
    auto* track = static_cast<CTimeTrack*>(Busy().spinner->GetUserObject(0));
    ASSERT_NE(track, nullptr);
    u32 into = track->timer.GetElapsedMilliseconds() % 1000;
    clock.AdvanceMs(1000 - into);
    for (int ms = 0; ms < 1000; ms += 25) {
        Busy().Notify(kProgressUpdateMessage, &reporter, i64(ms) * 16777);
        f32 angle = Busy().spinner->angle;
        SCOPED_TRACE(ms);
        EXPECT_GE(angle, 0.0f);
        EXPECT_LT(angle, kTurn);
        if (ms > 0) {
            EXPECT_GT(angle, last) << "it only turns on within the second";
        }
        last = angle;
        highest = std::max(highest, angle);
        clock.AdvanceMs(25);
    }
    EXPECT_GT(highest, 0.98f * kTurn) << "nearly a whole turn";
    Busy().Notify(kProgressUpdateMessage, &reporter, 0);
    EXPECT_LT(Busy().spinner->angle, 0.01f) << "the next second starts again";

    clock.AdvanceMs(500);
    Busy().Notify(kProgressUpdateMessage, &reporter, 0);
    f32 half = Busy().spinner->angle;
    EXPECT_NEAR(half, kTurn / 2.0f, 0.02f) << "halfway through the second, half a turn";
    Tick(0);
    Host().redrawn.clear();
    u32 renders = Backdrop().GetRenderCount();
    clock.AdvanceMs(1);
    Busy().Notify(kProgressUpdateMessage, &reporter, 0);
    EXPECT_EQ(Busy().spinner->angle, half);
    EXPECT_EQ(Backdrop().GetRenderCount(), renders);
    EXPECT_TRUE(Host().redrawn.empty());
    clock.AdvanceMs(3);
    Busy().Notify(kProgressUpdateMessage, &reporter, 0);
    EXPECT_GT(Busy().spinner->angle, half);
    EXPECT_FALSE(Host().redrawn.empty()) << "a new angle is drawn at once";
}

// During the passes of the event loop that follow an update, input is
// recorded and queued: the redo key typed meanwhile starts no command in
// the middle of the operation, but once the loop is the program's again.
TEST_F(ProgressPanes, InputDuringAnUpdateWaitsForTheOperation)
{
    struct Typing {
        vWindowHeadless* host;
        int runs { 0 };
    } typing { &Host() };
    controller.calls.clear();
    {
        vCProgress reporter(100, Utf8String("Saving"), 0);
        g_idle_add(
            [](gpointer data) -> gboolean {
                auto* t = static_cast<Typing*>(data);
                ++t->runs;
                t->host->InjectKey(GDK_KEY_y, true);
                t->host->InjectKey(GDK_KEY_y, false);
                return G_SOURCE_REMOVE;
            },
            &typing);
        clock.AdvanceMs(200);
        Update(reporter, clock, 0.5f);
        EXPECT_EQ(typing.runs, 1) << "the passes ran the loop";
        EXPECT_TRUE(vInputRouter::Get().HasQueued());
        EXPECT_EQ(controller.Count(kRedoMessage), 0) << "no command in the middle of the operation";
    }
    vInputRouter::Get().DeliverQueued();
    EXPECT_EQ(controller.Count(kRedoMessage), 1) << "the key arrives afterwards";
}
