#include <gdk/gdk.h>
#include <gtest/gtest.h>

#include <vector>

#include "Vorlik/Platform/Backends/vPlatformHeadless.h"
#include "Vorlik/Platform/Backends/vWindowHeadless.h"
#include "Vorlik/Platform/vInputRouter.h"
#include "Vorlik/Widgets/CBackdrop.h"
#include "Vorlik/Widgets/CCoWidget.h"
#include "Vorlik/Widgets/CMacWindow.h"

namespace {

struct Call {
    const char* what;
    CWidget* widget;
    CIntPoint at;
    i32 value;
};

std::vector<Call> gCalls;

eResult RecordLDown(void*, CWidget* w, vHandled*, CIntPoint* p) { return gCalls.push_back({ "ldown", w, *p, 0 }), eSuccess; }
eResult RecordLUp(void*, CWidget* w, vHandled*, CIntPoint* p) { return gCalls.push_back({ "lup", w, *p, 0 }), eSuccess; }
eResult RecordRDown(void*, CWidget* w, vHandled*, CIntPoint* p) { return gCalls.push_back({ "rdown", w, *p, 0 }), eSuccess; }
eResult RecordWheel(void*, CWidget* w, vHandled*, CIntPoint* p, CIntPoint* d)
{
    gCalls.push_back({ "wheel", w, *p, d->y });
    return eSuccess;
}
eResult RecordKey(void* take, CWidget* w, vHandled* handled, i32 key)
{
    gCalls.push_back({ "key", w, CIntPoint(), key });
    if (take)
        *handled = 1;
    return eSuccess;
}

CCoWidget* AddTile(CWidget* parent, i32 x, i32 y, i32 w, i32 h, u32 colour)
{
    auto* tile = new CCoWidget;
    tile->colour = CPixel(colour);
    tile->SetPosition(x, y, 0);
    tile->SetSize(w, h, 0);
    tile->SetVisible(1, 0);
    parent->AddChild(tile, 0);
    return tile;
}

// A window of the headless platform on a screen the test chooses.
class HeadlessWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        vPlatform::Install(&platform);
        vInputRouter::Get().Reset();
        gCalls.clear();
        window = new CAppWindow;
    }
    void TearDown() override
    {
        if (window)
            window->Dispose();
        vInputRouter::Get().Reset();
        vPlatform::Install(nullptr);
    }
    vWindowHeadless& Host() { return *static_cast<vWindowHeadless*>(window->PrepareHost()); }
    void Make(u32 flags, CFloatPoint size, const CIntRect& screen = CIntRect(0, 0, 1280, 1024))
    {
        Host().SetScreen(screen, screen);
        ASSERT_NE(window->MakeWindowWithHandler(flags, size, CFloatPoint(-1.0f, -1.0f), vCString("Tiles"), 0), 0u);
    }
    CIntRect Content() { return CIntRect(Host().GetContentOrigin().x, Host().GetContentOrigin().y,
        Host().GetContentOrigin().x + Host().GetContentWidth(), Host().GetContentOrigin().y + Host().GetContentHeight()); }

    // What the whole tree looks like drawn afresh, back to front.
    std::vector<u32> FreshRender()
    {
        CBackdrop* root = window->GetRootWidget();
        CImage image;
        EXPECT_EQ(image.Create(root->GetWidth(), root->GetHeight()), eSuccess);
        CIntRect all(0, 0, root->GetWidth(), root->GetHeight());
        EXPECT_EQ(root->RenderTree(all, &image, 255), eSuccess);
        std::vector<u32> pixels;
        for (i32 y = 0; y < image.height; ++y) {
            for (i32 x = 0; x < image.width; ++x)
                pixels.push_back(u32(image.PixelRow(y)[x]));
        }
        return pixels;
    }

    vPlatformHeadless platform;
    CAppWindow* window { nullptr };
};

}

// The window shows the tree as a fresh render draws it, before and after a
// tile moves, and redraws only around the move.
TEST_F(HeadlessWindow, ShowsTheTreeAndRedrawsWhatMoved)
{
    Make(kPlaceCentreHorizontally | kPlaceCentreVertically, CFloatPoint(400.0f, 300.0f));
    EXPECT_EQ(Content(), CIntRect(440, 362, 840, 662));
    EXPECT_EQ(Host().GetTitle(), "Tiles");
    CBackdrop* root = window->GetRootWidget();
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->GetWidth(), 400);
    AddTile(root, 10, 10, 200, 150, 0xFFD02020);
    CCoWidget* moving = AddTile(root, 100, 80, 120, 90, 0x8020A0F0);
    root->EnableBlit();
    window->SetVisible(1);
    EXPECT_EQ(Host().GetPixels(), FreshRender());

    Host().redrawn.clear();
    ASSERT_EQ(moving->SetPosition(250, 150, 1), eSuccess);
    EXPECT_EQ(Host().GetPixels(), FreshRender());
    i64 area = 0;
    for (const CIntRect& r : Host().redrawn)
        area += i64(r.Width()) * r.Height();
    EXPECT_GT(area, 0);
    EXPECT_LE(area, 2 * 120 * 90);
}

// A Direct Blit tile moves by copying what the window shows; the window and
// the offscreen image both end as a fresh render of the tree, and far less
// than the tile is drawn again.
TEST_F(HeadlessWindow, DirectBlitMoveCopiesTheShownPixels)
{
    Make(0, CFloatPoint(400.0f, 300.0f));
    CBackdrop* root = window->GetRootWidget();
    AddTile(root, 0, 0, 400, 300, 0xFF204060);
    CCoWidget* moving = AddTile(root, 50, 40, 160, 120, 0xFFC08030);
    AddTile(moving, 10, 10, 30, 30, 0xFF30F030);
    moving->SetDirectBlit(1);
    root->EnableBlit();
    window->SetVisible(1);

    ASSERT_EQ(moving->SetPosition(60, 45, 0), eSuccess);
    EXPECT_GE(root->scrollCopies.count, 1);
    vCArray<CIntRect> dirty;
    ASSERT_EQ(root->dirty.GetRects(dirty), eSuccess);
    i64 toDraw = 0;
    for (i32 i = 0; i < dirty.count; ++i)
        toDraw += i64(dirty[i].Width()) * dirty[i].Height();
    EXPECT_LT(toDraw, 160 * 120 / 2);
    root->Blit();
    std::vector<u32> fresh = FreshRender();
    EXPECT_EQ(Host().GetPixels(), fresh);
    std::vector<u32> offscreen;
    for (i32 y = 0; y < root->offscreen.height; ++y) {
        for (i32 x = 0; x < root->offscreen.width; ++x)
            offscreen.push_back(u32(root->offscreen.PixelRow(y)[x]));
    }
    EXPECT_EQ(offscreen, fresh);
    EXPECT_EQ(root->scrollCopies.count, 0);
}

// Input reaches the widget under the pointer in its own coordinates: a
// Super-click is the right button, the wheel up is positive, Ctrl+Q is its
// control character.
TEST_F(HeadlessWindow, InputReachesTheWidgetUnderThePointer)
{
    Make(0, CFloatPoint(300.0f, 200.0f));
    CBackdrop* root = window->GetRootWidget();
    CCoWidget* tile = AddTile(root, 40, 40, 100, 100, 0xFF00FF00);
    tile->SetOpaqueThreshold(1);
    tile->SetLButtonDownProc(RecordLDown, nullptr);
    tile->SetLButtonUpProc(RecordLUp, nullptr);
    tile->SetRButtonDownProc(RecordRDown, nullptr);
    tile->SetMouseWheelProc(RecordWheel, nullptr);
    root->SetKeyDownProc(RecordKey, nullptr);

    Host().InjectButton(1, true, 50.4, 60.0);
    Host().InjectButton(1, false, 52.0, 61.0);
    Host().InjectButton(1, true, 70.0, 70.0, kModControl);
    Host().InjectWheel(0, 1, 45.0, 45.0);
    Host().InjectKey(GDK_KEY_q, true, kModCommand);
    Host().InjectButton(1, true, 200.0, 190.0);

    ASSERT_EQ(gCalls.size(), 5u);
    EXPECT_STREQ(gCalls[0].what, "ldown");
    EXPECT_EQ(gCalls[0].at, CIntPoint(10, 20));
    EXPECT_STREQ(gCalls[1].what, "lup");
    EXPECT_EQ(gCalls[1].at, CIntPoint(12, 21));
    EXPECT_STREQ(gCalls[2].what, "rdown");
    EXPECT_STREQ(gCalls[3].what, "wheel");
    EXPECT_GT(gCalls[3].value, 0);
    EXPECT_STREQ(gCalls[4].what, "key");
    EXPECT_EQ(gCalls[4].value, 17);
}

// Placement on a 1280 × 800 screen and the size-fraction write-back.
TEST_F(HeadlessWindow, PlacementLimitsAndWritesBack)
{
    CIntRect screen(0, 0, 1280, 800);
    Make(0, CFloatPoint(300.0f, 200.0f), screen);
    ASSERT_EQ(window->SetContentSize(5000, 5000, 1), eSuccess);
    EXPECT_EQ(Content(), screen);
    EXPECT_EQ(window->GetRootWidget()->GetWidth(), 1280);
    EXPECT_EQ(window->GetRootWidget()->GetHeight(), 800);
    EXPECT_EQ(window->SetContentSize(0, 10, 1), eBadParameter);

    CFloatPoint size(1.5f, -0.2f);
    window->SetWindowRect(kPlaceSizeIsFraction, size, CFloatPoint(0.0f, 0.0f), 0);
    EXPECT_EQ(size.x, 1.0f);
    EXPECT_EQ(size.y, 0.0f);
}

// The application's 1024 × 768 window on laptop screens whose work area,
// less the manager's frame and the window's own menu bar, is shorter: the
// whole window shows on the work area, centred, and the root takes the
// content's size (a new painting takes the root's).
TEST_F(HeadlessWindow, AWindowMadeTallerThanTheWorkAreaIsCutToIt)
{
    const struct {
        CIntRect screen;
        CIntRect work;
        vFrameInsets frame;
        CIntRect content;
    } cases[] = {
        { CIntRect(0, 0, 1280, 800), CIntRect(0, 0, 1280, 800), { 1, 20 + 25, 1, 1 }, CIntRect(128, 45, 1152, 799) },
        { CIntRect(0, 0, 1366, 768), CIntRect(0, 0, 1366, 768), { 1, 20 + 25, 1, 1 }, CIntRect(171, 45, 1195, 767) },
        { CIntRect(0, 0, 1366, 768), CIntRect(0, 27, 1366, 768), { 0, 25, 0, 0 }, CIntRect(171, 27 + 25, 1195, 768) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen.Width() << " x " << c.screen.Height() << ", work area from "
                                        << c.work.top);
        if (!window)
            window = new CAppWindow;
        Host().SetScreen(c.screen, c.work);
        Host().SetFrameInsets(c.frame);
        ASSERT_NE(window->MakeWindowWithHandler(kPlaceCentreHorizontally | kPlaceCentreVertically,
                      CFloatPoint(1024.0f, 768.0f), CFloatPoint(-1.0f, -1.0f), vCString("Laptop"), 0),
            0u);
        EXPECT_EQ(Content(), c.content);
        EXPECT_EQ(window->GetRootWidget()->GetWidth(), c.content.Width());
        EXPECT_EQ(window->GetRootWidget()->GetHeight(), c.content.Height());
        EXPECT_EQ(window->fillsScreen, 0u);
        window->Dispose();
        window = nullptr;
    }
}

// A window is made at the screen's origin before its first placing; that
// placing counts on the primary monitor (where none is, the pointer's),
// wherever the monitors stand against the origin. Shown and moved onto the
// origin's monitor, the window is placed again on that one.
TEST_F(HeadlessWindow, AWindowOpensOnThePrimaryMonitorThenStaysOnTheOneItIsOn)
{
    const CIntRect atOrigin(0, 0, 1280, 1024);
    const struct {
        const char* what;
        CIntRect bounds;
        CIntRect work;
        bool primary;
        bool pointerOnIt;
    } cases[] = {
        { "primary right of the origin's monitor", CIntRect(1280, 0, 3200, 1080), CIntRect(1280, 0, 3200, 1050), true,
            false },
        { "primary left of it and higher", CIntRect(-1920, -200, 0, 880), CIntRect(-1920, -172, 0, 880), true, false },
        { "none primary, the pointer on the other", CIntRect(1280, 0, 3200, 1080), CIntRect(1280, 0, 3200, 1080),
            false, true },
    };
    auto centred = [](const CIntRect& work, i32 width, i32 height) {
        CIntPoint at(work.left + (work.Width() - width) / 2, work.top + (work.Height() - height) / 2);
        return CIntRect(at.x, at.y, at.x + width, at.y + height);
    };
    const u32 centre = kPlaceCentreHorizontally | kPlaceCentreVertically;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!window)
            window = new CAppWindow;
        Host().SetMonitors({ { atOrigin, atOrigin, false }, { c.bounds, c.work, c.primary } });
        if (c.pointerOnIt)
            Host().WarpPointer(CIntPoint(c.bounds.left + 5, c.bounds.top + 5));
        ASSERT_NE(window->MakeWindowWithHandler(centre, CFloatPoint(1024.0f, 768.0f), CFloatPoint(-1.0f, -1.0f),
                      vCString("Two monitors"), 0),
            0u);
        EXPECT_EQ(Content(), centred(c.work, 1024, 768));
        EXPECT_EQ(Host().GetScreenRect(), c.bounds);

        window->SetVisible(1);
        ASSERT_EQ(window->MoveTo(100, 100, 1), eSuccess);
        CFloatPoint size(640.0f, 480.0f);
        window->SetWindowRect(centre, size, CFloatPoint(-1.0f, -1.0f), 1);
        EXPECT_EQ(Content(), centred(atOrigin, 640, 480));
        window->Dispose();
        window = nullptr;
    }
}

// Keeping the root's place without a root starts at the screen's origin.
TEST_F(HeadlessWindow, KeptPlaceWithoutARootIsTheOrigin)
{
    Host().SetScreen(CIntRect(0, 0, 1280, 1024), CIntRect(0, 30, 1280, 1024));
    CFloatPoint size(300.0f, 200.0f);
    vPlacement place = window->FitToScreen(0, size, CFloatPoint(-1.0f, -1.0f));
    EXPECT_EQ(place.rect, CIntRect(0, 0, 300, 200));
}

// Resizes of 7 pixels or less are ignored; an unhandled F8 takes 80 % of the
// screen, centred; a handled one changes nothing.
TEST_F(HeadlessWindow, ResizesAndTheWindowKeys)
{
    Make(0, CFloatPoint(300.0f, 200.0f));
    CBackdrop* root = window->GetRootWidget();
    window->OnResize(7, 50);
    EXPECT_EQ(root->GetWidth(), 300);
    window->OnResize(8, 50);
    EXPECT_EQ(root->GetWidth(), 8);
    EXPECT_EQ(root->GetHeight(), 50);
    EXPECT_EQ(root->offscreen.width, 8);

    int take = 1;
    root->SetKeyDownProc(RecordKey, &take);
    Host().InjectKey(GDK_KEY_F8, true);
    EXPECT_EQ(Content().Width(), 300);
    root->SetKeyDownProc(RecordKey, nullptr);
    Host().InjectKey(GDK_KEY_F8, false);
    Host().InjectKey(GDK_KEY_F8, true);
    EXPECT_EQ(Content(), CIntRect(128, 102, 128 + 1024, 102 + 819));
    EXPECT_EQ(root->GetWidth(), 1024);
    EXPECT_EQ(root->GetHeight(), 819);
}

// The rollover follows the pointer while it is inside and is cleared when it
// leaves.
TEST_F(HeadlessWindow, HeartbeatKeepsTheRollover)
{
    Make(0, CFloatPoint(300.0f, 200.0f));
    CBackdrop* root = window->GetRootWidget();
    CCoWidget* tile = AddTile(root, 40, 40, 100, 100, 0xFF00FF00);
    tile->SetOpaqueThreshold(1);
    // Without an application the pointer position is unknown: only the
    // clearing applies.
    Host().InjectMotion(50, 50);
    root->rollover = tile;
    Host().InjectMotion(-20, -20);
    EXPECT_EQ(window->Heartbeat(), eSuccess);
    EXPECT_EQ(root->GetRollover(), nullptr);
}

// Every window is listed from construction to destruction; the main window
// pointer goes with the main window.
TEST_F(HeadlessWindow, WindowListAndMainWindow)
{
    EXPECT_TRUE(CWindowBase::IsRegistered(window));
    auto* second = new CAppWindow;
    const vCArray<CWindowBase*>& list = CWindowBase::GetWindowList();
    ASSERT_EQ(list.count, 2);
    EXPECT_EQ(list[0], window);
    EXPECT_EQ(list[1], second);
    CWindowBase::SetMainWindow(second);
    second->SetRootWidget(new CBackdrop, 0);
    second->Dispose();
    EXPECT_EQ(CWindowBase::GetMainWindow(), nullptr);
    EXPECT_FALSE(CWindowBase::IsRegistered(second));
    EXPECT_EQ(list.count, 1);
}

// However the root is resized, through the window or as a plain widget, its
// offscreen image follows and all of it is drawn again.
TEST_F(HeadlessWindow, OffscreenFollowsTheRootsSize)
{
    Make(0, CFloatPoint(300.0f, 200.0f));
    CBackdrop* root = window->GetRootWidget();
    EXPECT_EQ(root->offscreen.width, 300);
    EXPECT_EQ(root->offscreen.height, 200);
    CWidget* plain = root;
    ASSERT_EQ(plain->SetSize(120, 90, 0), eSuccess);
    EXPECT_EQ(root->offscreen.width, 120);
    EXPECT_EQ(root->offscreen.height, 90);
    EXPECT_EQ(root->dirty.bounds, CIntRect(0, 0, 120, 90));
}
