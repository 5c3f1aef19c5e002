/*
 * Checks the blit path against a reference that does not use it, on a headless window whose pixels
 * can be read directly. Each seed opens a CAppWindow, fills its root from one random generator,
 * enables blitting and draws once; each later edit must then bring the window up to date by
 * itself. After every edit ShowsTheTree renders the tree afresh and compares it with the host's
 * pixels and the root's offscreen image. A failure names seed and step, and the generator restarts
 * with each seed, so the case can be replayed.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/FakeAppServices.h"
#include "support/widgets/RandomTreeEdits.h"
#include "Vorlik/Imaging/Images/CImage8.h"
#include "Vorlik/Platform/Backends/vPlatformHeadless.h"
#include "Vorlik/Platform/Backends/vWindowHeadless.h"
#include "Vorlik/Platform/vInputRouter.h"
#include "Vorlik/Platform/vPresentPixels.h"
#include "Vorlik/Widgets/CBackdrop.h"
#include "Vorlik/Widgets/CCoWidget.h"
#include "Vorlik/Widgets/CMacWindow.h"
#include "Vorlik/Widgets/Kinds/CImWidget.h"
#include "Vorlik/Widgets/Kinds/CMaskWidget.h"

// Seeded random trees of colour, image and mask widgets (opaque blits,
// opacities, Direct Blit) in a window of the headless platform, with a
// software cursor of a half-transparent picture, under random moves,
// resizes, shows, hides, reorders, recolourings, deletions and cursor
// moves: after every blit the window's surface and the root's offscreen
// image both equal a full render of the tree with the cursor in front.
// A copy that carried cursor pixels, a copy missing from the offscreen
// image, or an area left undrawn would show as a difference.

namespace {

// Small enough that widgets of up to 57 x 45 often overlap and cross the edges, and that comparing
// all 14,000 pixels after each step stays cheap.
constexpr i32 kWidth = 140;
constexpr i32 kHeight = 100;

// Every third diagonal band is fully opaque and the others take an alpha that varies with the
// band. At (9, 4) the band is 2 + 1 = 3, so alpha is 255; at (5, 0) it is 1, and a base with top
// byte 16 gives 71 + 16 = 87.
CImage* RandomPicture(std::mt19937& random, i32 w, i32 h)
{
    CImage* image = new CImage(w, h);
    u32 base = random();
    for (i32 y = 0; y < h; ++y) {
        for (i32 x = 0; x < w; ++x) {
            u32 band = u32(x / 4 + y / 3);
            u32 alpha = band % 3 == 0 ? 255 : (band * 71 + (base >> 24)) & 0xFF;
            image->PixelRow(y)[x] = CPixel((alpha << 24) | ((base + band * 0x0B1D2F) & 0xFFFFFF));
        }
    }
    if (random() % 2)
        image->Compress();
    return image;
}

// Writes one byte a pixel, row after row without padding. With base 200 the pixel (4, 0) gets 200
// + 4 * 37 = 348, which wraps to 92.
CImage8* RandomMask(std::mt19937& random, i32 w, i32 h)
{
    CImage8* mask = new CImage8(w, h);
    u32 base = random() & 0xFF;
    for (i32 y = 0; y < h; ++y) {
        for (i32 x = 0; x < w; ++x)
            mask->pixels[y * w + x] = u8((x / 3 + y) % 4 == 0 ? 255 : (base + u32(x + y / 2) * 37) & 0xFF);
    }
    return mask;
}

// Direct Blit moves a widget by copying what the window shows of it, which
// is right only for a widget that looks the same wherever it stands: an
// opaque colour widget at full opacity straight on the opaque root.
CWidget* RandomWidget(std::mt19937& random, bool onRoot)
{
    i32 w = 8 + i32(random() % 50);
    i32 h = 6 + i32(random() % 40);
    CCoWidget* widget = nullptr;
    switch (random() % 3) {
    case 0:
        widget = new CCoWidget;
        break;
    case 1: {
        auto* image = new CImWidget;
        image->SetImage(RandomPicture(random, w, h), 0, 0);
        widget = image;
        break;
    }
    default: {
        auto* mask = new CMaskWidget;
        mask->SetImage(RandomMask(random, w, h), 0, 0);
        widget = mask;
        break;
    }
    }
    widget->colour = CPixel(0xFF000000u | random());
    // About a third of the colours swap their alpha for a random one and keep their red, green and
    // blue.
    if (random() % 3 == 0)
        widget->colour = CPixel((random() & 0xFF000000u) | (u32(widget->colour) & 0xFFFFFF));
    // Hidden widgets stay in the tree, where later edits can still pick them.
    widget->visible = random() % 6 != 0;
    widget->opacity = random() % 3 == 0 ? random() % 256 : 255;
    widget->opaqueBlit = random() % 4 == 0;
    widget->directBlit = 0;
    // Has to come after the random colour and opacity, which it overrides; set earlier, they would
    // undo what Direct Blit requires. Only half of the widgets that qualify take it, so plain
    // redraws are covered too.
    if (onRoot && widget->GetWidgetType() == kCoWidgetType && random() % 2 == 0) {
        widget->directBlit = 1;
        widget->colour = CPixel(u32(widget->colour) | 0xFF000000u);
        widget->opacity = 255;
    }
    // The range is -10 to 149 across and -10 to 109 down, so a widget may also start wholly
    // outside the window.
    widget->axisX.position = f32(i32(random() % (kWidth + 20)) - 10);
    widget->axisY.position = f32(i32(random() % (kHeight + 20)) - 10);
    widget->axisX.size = f32(w);
    widget->axisY.size = f32(h);
    return widget;
}

// Lists the descendants but not the starting widget, so the root is never picked for an edit or
// deletion.
void CollectWidgets(CWidget* widget, std::vector<CWidget*>& out)
{
    for (i32 i = 0; i < widget->GetChildCount(); ++i) {
        out.push_back(widget->GetChild(i));
        CollectWidgets(widget->GetChild(i), out);
    }
}

class BackdropInvariant : public ::testing::Test {
protected:
    void SetUp() override
    {
        vPlatform::Install(&platform);
        vInputRouter::Get().Reset();
    }
    void TearDown() override
    {
        // A failed assertion leaves the test before Close, and the window is then disposed of
        // here, while the platform is still installed.
        if (window)
            window->Dispose();
        window = nullptr;
        vInputRouter::Get().Reset();
        vPlatform::Install(nullptr);
    }
    // The cast is right only while the headless platform is the installed one, which SetUp sees
    // to.
    vWindowHeadless& Host() { return *static_cast<vWindowHeadless*>(window->PrepareHost()); }

    void Open()
    {
        window = new CAppWindow;
        // Fixes the screen before the window is made, so its placement does not depend on the
        // machine.
        Host().SetScreen(CIntRect(0, 0, 1280, 1024), CIntRect(0, 0, 1280, 1024));
        ASSERT_NE(window->MakeWindowWithHandler(0, CFloatPoint(f32(kWidth), f32(kHeight)), CFloatPoint(-1.0f, -1.0f),
                      vCString("Invariant"), 0),
            0u);
    }

    void Close()
    {
        window->Dispose();
        // Cleared so that TearDown does not dispose of the window a second time.
        window = nullptr;
    }

    // Moves the pointer to a point of the window's content and lets the
    // root follow it, as the heartbeat does.
    void PointAt(const CIntPoint& local)
    {
        app.mousePosition = local + window->GetContentOrigin();
        window->GetRootWidget()->UpdateCursorPosition();
    }

    ::testing::AssertionResult ShowsTheTree()
    {
        CBackdrop* root = window->GetRootWidget();
        CImage whole(kWidth, kHeight);
        CIntRect all(0, 0, kWidth, kHeight);
        if (root->RenderTree(all, &whole, 255) != eSuccess)
            return ::testing::AssertionFailure() << "the full render failed";
        // Rendering the root's tree does not draw the cursor, so it is rendered afterwards into
        // the same image, which puts it in front.
        if (root->GetCursorWidget())
            root->GetCursorWidget()->RenderTree(all, &whole, 255);
        const std::vector<u32>& shown = Host().GetPixels();
        // The size is checked before the loop indexes the pixels by y * kWidth + x.
        if (shown.size() != size_t(kWidth * kHeight))
            return ::testing::AssertionFailure() << "the window holds " << shown.size() << " pixels";
        for (i32 y = 0; y < kHeight; ++y) {
            for (i32 x = 0; x < kWidth; ++x) {
                u32 want = u32(whole.PixelRow(y)[x]);
                // The surface holds what it was given premultiplied, as a
                // window's surface does.
                u32 presented = 0;
                PremultiplyRow(&want, &presented, 1);
                // The window is compared first, and its message also prints the offscreen pixel:
                // if that one matches the full render, the difference arose on the way to the
                // window.
                if (shown[size_t(y * kWidth + x)] != presented) {
                    return ::testing::AssertionFailure() << "window differs at " << x << "," << y << ": " << std::hex
                                                         << shown[size_t(y * kWidth + x)] << " for " << presented
                                                         << " (offscreen " << u32(root->offscreen.PixelRow(y)[x])
                                                         << ", full render " << want << ")";
                }
                // The offscreen image is held to the plain value, not the premultiplied one.
                if (u32(root->offscreen.PixelRow(y)[x]) != want) {
                    return ::testing::AssertionFailure() << "offscreen image differs at " << x << "," << y << ": "
                                                         << std::hex << u32(root->offscreen.PixelRow(y)[x])
                                                         << " for " << want;
                }
            }
        }
        return ::testing::AssertionSuccess();
    }

    vPlatformHeadless platform;
    FakeAppServices app;
    CAppWindow* window { nullptr };
};

}

TEST_F(BackdropInvariant, EveryBlitLeavesWindowAndOffscreenAsAFullRender)
{
    for (u32 seed = 1; seed <= 10; ++seed) {
        std::mt19937 random(seed);
        Open();
        CBackdrop* root = window->GetRootWidget();
        ASSERT_NE(root, nullptr);
        ASSERT_EQ(root->GetWidth(), kWidth);
        auto* cursor = new CImWidget;
        // The cursor's picture has translucent bands, so whatever lies beneath it affects the
        // result as well.
        cursor->SetImage(RandomPicture(random, 12, 14), 0, 0);
        cursor->SetSize(12, 14, 0);
        cursor->SetVisible(1, 0);
        ASSERT_EQ(root->AddCursor(cursor, CIntPoint(2, 3)), eSuccess);
        ASSERT_EQ(root->SetCursorByIndex(0), eSuccess);
        for (int i = 0; i < 10; ++i) {
            CWidget* parent = root;
            std::vector<CWidget*> all;
            CollectWidgets(root, all);
            if (!all.empty() && random() % 3 == 0)
                parent = all[random() % all.size()];
            ASSERT_EQ(parent->AddChild(RandomWidget(random, parent == root), 0), eSuccess);
        }
        root->EnableBlit();
        window->SetVisible(1);
        PointAt(CIntPoint(30, 40));
        // The only explicit blit. The edits below pass 1 as their last argument and are checked at
        // once, with no further call here.
        root->Blit();
        ASSERT_TRUE(ShowsTheTree()) << "seed " << seed << " after building";
        for (int step = 0; step < 60; ++step) {
            std::vector<CWidget*> all;
            CollectWidgets(root, all);
            std::string what;
            u32 pick = random() % 10;
            // Deletions can empty the tree. Adding is then the only choice, which keeps the null
            // widget from being used.
            if (all.empty())
                pick = 9;
            CWidget* widget = all.empty() ? nullptr : all[random() % all.size()];
            switch (pick) {
            case 0:
            case 1:
                what = ApplyRandomTreeEdit(widget, 0, random);
                break;
            case 2:
            case 3:
            case 4:
                // Picks 2, 3 and 4 become edits 1, 2 and 3, while edit 0 has two picks and so
                // comes up twice as often.
                what = ApplyRandomTreeEdit(widget, int(pick) - 1, random);
                break;
            case 5:
                what = "recolour";
                // A Direct Blit widget keeps alpha 255. For the others the alpha is two random
                // bytes joined by OR, such as 0x40 and 0x81 giving 0xC1, so it leans towards
                // opaque.
                static_cast<CCoWidget*>(widget)->SetColour(
                    CPixel((widget->directBlit ? 0xFF000000u : random() & 0xFF000000u) | random()), 1);
                break;
            case 6:
                what = "opacity";
                // Direct Blit widgets stay at full opacity, or copying their shown pixels would
                // carry along the background blended into them.
                widget->SetOpacity(widget->directBlit ? 255 : random() % 256, 1);
                break;
            case 7:
                what = "delete";
                // The list still holds the deleted pointer, so it is gathered anew at the start of
                // each step.
                widget->GetParent()->DeleteChild(widget, 1);
                break;
            case 8:
                what = "cursor move";
                // Runs from -5 to 144 across and -5 to 104 down, so the cursor is also cut by the
                // edges or leaves the content.
                PointAt(CIntPoint(i32(random() % (kWidth + 10)) - 5, i32(random() % (kHeight + 10)) - 5));
                break;
            default:
                what = "add";
                ASSERT_EQ(root->AddChild(RandomWidget(random, true), 1), eSuccess);
                break;
            }
            ASSERT_TRUE(ShowsTheTree()) << "seed " << seed << ", step " << step << ": " << what;
        }
        Close();
    }
}
