#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <thread>
#include <cstdlib>
#include <string>
#include <vector>

#include "Interface/Controls/CVL2Control.h"
#include "Interface/Panes/Canvas/CVL2TraceControls.h"
#include "Interface/Popups/CVL2PopupManager.h"
#include "Interface/Popups/CVL2PopupMenu.h"
#include "Vorlik/FileIO/vCFRef.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Widgets/Kinds/CImWidget.h"
#include "support/Oracles.h"
#include "support/RealControllerRig.h"
#include "support/TestText.h"

// The tracing controls with the real document controller on the headless
// platform: the canvas holds the tracing image and its placement, the pane
// previews it and sends the canvas its settings.

namespace {

i64 Address(const void* variable) { return i64(reinterpret_cast<intptr_t>(variable)); }

class TraceControls : public RealControllerRig<vPlatformHeadless> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartWithPainting());
        // The canvas picker sizes its thumbnail, and so the preview, so.
        CIntPoint thumbnail(80, 60);
        ASSERT_EQ(Send(0xFF001023, Address(&thumbnail)), 0u);
        pane = static_cast<CVL2TraceControls*>(Root().tracingControls);
        ASSERT_NE(pane, nullptr);
        ASSERT_NE(pane->root, nullptr);
    }
    void TearDown() override
    {
        if (pane && pane->IsVisible())
            pane->Hide(0, 0, 0);
        RealControllerRig<vPlatformHeadless>::TearDown();
    }
    u32 Send(vMessageID id, i64 param, u32 isSet = 1) { return backbone.HandleMessage(id, nullptr, param, isSet); }
    // Hands the canvas a tracing image (it takes the image over).
    void GiveImage(i32 w, i32 h, void (*paint)(CImage&, i32, i32) = nullptr)
    {
        auto* image = new CImage(w, h);
        for (i32 y = 0; y < h; ++y) {
            for (i32 x = 0; x < w; ++x)
                image->PixelRow(y)[x] = 0xFF000000u | u32(x * 255 / std::max(1, w - 1)) << 16 | u32(y & 255) << 8;
        }
        if (paint)
            paint(*image, w, h);
        ASSERT_EQ(Send(0xFF00002C, Address(image)), 0u);
    }
    void SetMode(u32 mode) { ASSERT_EQ(Send(0xFF000031, Address(&mode)), 0u); }
    void SetScale(f32 s) { ASSERT_EQ(Send(0xFF000033, Address(&s)), 0u); }
    void SetOffset(CIntPoint o) { ASSERT_EQ(Send(0xFF000035, Address(&o)), 0u); }
    f32 Scale()
    {
        f32 s = -1.0f;
        Send(0xFF000033, Address(&s), 0);
        return s;
    }
    CIntPoint Offset()
    {
        CIntPoint o(-999, -999);
        Send(0xFF000035, Address(&o), 0);
        return o;
    }
    CImage* TracingImage()
    {
        CImage* image = nullptr;
        Send(0xFF00002F, Address(&image), 0);
        return image;
    }
    void ShowPane() { ASSERT_EQ(pane->Show(0, 1, 0, nullptr), eSuccess); }
    CImWidget* Preview() { return static_cast<CImWidget*>(pane->root->FindByID(CVL2TraceControls::kPreviewImageID)); }
    CVL2Control* Control(u32 id) { return pane->FindControl(id); }

    static CIntPoint Middle(const CWidget* widget)
    {
        CIntRect r = widget->rect;
        if (const CWidget* parent = widget->GetParent())
            parent->LocalToRoot(r);
        return CIntPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    void MoveTo(CIntPoint at)
    {
        Host().InjectMotion(at.x, at.y);
        app->Heartbeat(0);
    }
    // Press at `at`, one step of `path` per turn of a tracking loop, then
    // release where the path ends.
    void Drag(CIntPoint at, const std::vector<CIntPoint>& path)
    {
        MoveTo(at);
        size_t step = 0;
        CIntPoint release = path.empty() ? at : path.back();
        app->onYield = [&] {
            if (during)
                during(step);
            if (step < path.size())
                Host().InjectMotion(path[step].x, path[step].y);
            else if (step == path.size())
                Host().InjectButton(1, false, release.x, release.y);
            ++step;
        };
        Host().InjectButton(1, true, at.x, at.y);
        app->onYield = nullptr;
        vInputRouter::Get().DeliverQueued();
        if (step <= path.size())
            Host().InjectButton(1, false, release.x, release.y);
        during = nullptr;
    }
    // A point over the canvas display, away from the pane.
    CIntPoint OverCanvas()
    {
        CIntRect r = pane->root->rect;
        // Below the canvas picker's strip, which hangs at the top middle.
        return CIntPoint(Root().GetWidth() / 2, std::min(Root().GetHeight() - 20, r.bottom + 150));
    }

    std::function<void(size_t)> during;
    CVL2TraceControls* pane { nullptr };
};

// The bounding box of the preview's visible pixels.
CIntRect Inked(CImage* image)
{
    CIntRect box(image->width, image->height, 0, 0);
    for (i32 y = 0; y < image->height; ++y) {
        for (i32 x = 0; x < image->width; ++x) {
            if ((image->PixelRow(y)[x] >> 24) > 128) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x + 1);
                box.bottom = std::max(box.bottom, y + 1);
            }
        }
    }
    return box;
}

}

// Without an image the preview is hidden, the drags are off and a click on
// the preview well asks for one; with an image the same click does nothing.
TEST_F(TraceControls, WithoutAnImageThePreviewAsksForOne)
{
    SetMode(3);
    ASSERT_NO_FATAL_FAILURE(ShowPane());
    EXPECT_FALSE(Preview()->IsVisible());
    EXPECT_EQ(Control(CVL2TraceControls::kMoveButtonID)->IsEnabled(), 0u);
    EXPECT_EQ(Control(CVL2TraceControls::kScaleButtonID)->IsEnabled(), 0u);
    CWidget* well = pane->root->FindByID(CVL2TraceControls::kPreviewFrameID);
    vPlatformHeadless::DialogAnswer cancel;
    cancel.cancel = true;
    platform.QueueDialogAnswer(cancel);
    Drag(Middle(well), {});
    EXPECT_EQ(platform.GetDialogs().size(), 1u) << "the click opened the file dialog";

    ASSERT_NO_FATAL_FAILURE(GiveImage(40, 30));
    EXPECT_TRUE(Preview()->IsVisible()) << "the change reached the pane through the root";
    EXPECT_EQ(Control(CVL2TraceControls::kMoveButtonID)->IsEnabled(), 1u);
    Drag(Middle(well), {});
    EXPECT_EQ(platform.GetDialogs().size(), 1u) << "no dialog with an image";
}

// A damaged file is refused with the load alert, which names it, and the
// image shown stays.
TEST_F(TraceControls, DamagedImagesKeepTheOldOne)
{
    ASSERT_NO_FATAL_FAILURE(GiveImage(40, 30));
    CImage* before = TracingImage();
    ASSERT_NO_FATAL_FAILURE(ShowPane());
    REQUIRE_CORPORA();
    const std::string folder = CorporaPath("pngsuite/png/");
    for (const char* name : { "xs1n0g01.png", "xs2n0g01.png", "xcrn0g04.png", "xd0n2c08.png", "xhdn0g08.png" }) {
        SCOPED_TRACE(name);
        app->errors.clear();
        vPlatformHeadless::DialogAnswer answer;
        answer.path = folder + name;
        platform.QueueDialogAnswer(answer);
        EXPECT_EQ(pane->ChooseImage(), eSuccess);
        ASSERT_EQ(app->errors.size(), 1u);
        EXPECT_EQ(app->errors[0].detail, "\u201C" + std::string(name) + "\u201D\nThe image could not be loaded.");
        EXPECT_EQ(TracingImage(), before);
    }
    app->errors.clear();
    vPlatformHeadless::DialogAnswer good;
    good.path = folder + "basn2c08.png";
    platform.QueueDialogAnswer(good);
    EXPECT_EQ(pane->ChooseImage(), eSuccess);
    EXPECT_TRUE(app->errors.empty());
    ASSERT_NE(TracingImage(), nullptr);
    EXPECT_EQ(TracingImage()->width, 32);
}

// The preview's zoom follows the scale: half the painting's scale at 0, the
// painting's at 0.5, four times at 1 (a 40 × 30 image on a painting four
// times the preview's width).
TEST_F(TraceControls, PlacedPreviewFollowsTheScalesZoom)
{
    ASSERT_NO_FATAL_FAILURE(GiveImage(40, 30));
    SetMode(3);
    ASSERT_NO_FATAL_FAILURE(ShowPane());
    struct Case {
        f32 s;
        f64 k;
    };
    for (const Case& c : { Case { 0.0f, 0.5 }, Case { 0.5f, 1.0 }, Case { 1.0f, 4.0 } }) {
        SCOPED_TRACE(c.s);
        SetScale(c.s);
        CImage* shown = Preview()->GetImage();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->width, 80);
        CIntRect box = Inked(shown);
        EXPECT_NEAR(box.right - box.left, 40 * c.k / 4.0, 1.0);
        EXPECT_NEAR(box.bottom - box.top, 30 * c.k / 4.0, 1.0);
        EXPECT_NEAR((box.left + box.right) / 2.0, 40.0, 1.0) << "centred";
    }
}

// Only the placed and tiled modes take drags: the buttons, the move button
// lit at first, and the display-mode menu with the mode ticked and the reset
// greyed outside those modes.
TEST_F(TraceControls, ModesEnableTheDragsAndTheReset)
{
    ASSERT_NO_FATAL_FAILURE(GiveImage(40, 30));
    ASSERT_NO_FATAL_FAILURE(ShowPane());
    CVL2PopupManager* manager = Root().popupManager;
    ASSERT_NE(manager, nullptr);
    for (u32 mode = 0; mode < 5; ++mode) {
        SCOPED_TRACE(mode);
        SetMode(mode);
        const u32 drags = mode >= 3 ? 1u : 0u;
        EXPECT_EQ(Control(CVL2TraceControls::kMoveButtonID)->IsEnabled(), drags);
        EXPECT_EQ(Control(CVL2TraceControls::kScaleButtonID)->IsEnabled(), drags);
        ASSERT_EQ(pane->OpenModeMenu(), eSuccess);
        ASSERT_TRUE(manager->IsOpen());
        CVL2PopupMenu* menu = manager->menus[0];
        EXPECT_EQ(menu->menuID, CVL2TraceControls::kModeMenuID);
        for (CVL2Control* item : menu->items) {
            const u32 id = u32(item->widget->GetUserData(CVL2PopupMenu::kCommandWord));
            if (id >= 3000000156u && id <= 3000000160u) {
                EXPECT_EQ(item->widget->FindByID(CVL2PopupMenu::kTickID)->IsVisible(), id == 3000000156u + mode ? 1u : 0u)
                    << id;
            }
            if (id == 3000000161u) {
                EXPECT_EQ(item->widget->IsActive(), drags);
            }
        }
        manager->CloseAll(nullptr, CVL2PopupManager::kNoCommand);
    }
    EXPECT_EQ(pane->dragMode, CVL2TraceControls::kMoveDrag) << "the first placed preview picks the move";

    // The menu's choices reach the canvas; the reset puts the image back.
    SetScale(0.8f);
    SetOffset(CIntPoint(7, -3));
    CVL2PopupMenu modes;
    modes.menuID = CVL2TraceControls::kModeMenuID;
    EXPECT_EQ(pane->OnMenuChoice(&modes, 3000000157u), 0u);
    u32 mode = 9;
    Send(0xFF000031, Address(&mode), 0);
    EXPECT_EQ(mode, 1u);
    EXPECT_EQ(pane->OnMenuChoice(&modes, 3000000161u), 0u);
    EXPECT_EQ(Scale(), 0.5f);
    EXPECT_EQ(Offset(), CIntPoint(0, 0));
    CVL2PopupMenu other;
    other.menuID = 6500;
    EXPECT_EQ(pane->OnMenuChoice(&other, 3000000160u), 0u);
    Send(0xFF000031, Address(&mode), 0);
    EXPECT_EQ(mode, 1u) << "another menu's choice is not heard";
}

// A drag on the canvas moves the image by whole painting pixels or scales
// it by 0.001 a pixel within 0.001..1, only in the placed and tiled modes;
// the pointer over the canvas says which drag it is.
TEST_F(TraceControls, CanvasDragsMoveAndScale)
{
    ASSERT_NO_FATAL_FAILURE(GiveImage(40, 30));
    SetMode(4);
    ASSERT_NO_FATAL_FAILURE(ShowPane());
    const CIntPoint start = OverCanvas();
    MoveTo(start);
    ASSERT_EQ(Root().GetWidgetAt(start), Root().canvasWidget);

    auto pointer = [&](vCCmdTarget* sender) {
        i32 id = -1;
        Root().HandleMessage(kPointerIDQueryMessage, sender, Address(&id), 0);
        return id;
    };
    EXPECT_EQ(pointer(pane->root), CVL2TraceControls::kMovePointer);
    EXPECT_EQ(pointer(&Root()), -1) << "only the pane's own root is answered";

    // Moves: the offset follows the pointer in painting pixels.
    auto inPainting = [&](CIntPoint at) {
        CFloatPoint p(f32(at.x), f32(at.y));
        Send(0xFF00103A, Address(&p), 0);
        return CIntPoint(i32(std::lround(p.x)), i32(std::lround(p.y)));
    };
    const CIntPoint end(start.x + 37, start.y - 12);
    const CIntPoint expected = inPainting(end) - inPainting(start);
    Drag(start, { CIntPoint(start.x + 5, start.y), end });
    EXPECT_EQ(Offset(), expected);

    // Scales: 0.001 a pixel of horizontal travel, held to the range.
    pane->dragMode = CVL2TraceControls::kScaleDrag;
    pane->UpdateDragButtons(-1);
    EXPECT_EQ(pointer(pane->root), CVL2TraceControls::kZoomPointer);
    SetScale(0.5f);
    std::vector<f32> seen;
    during = [&](size_t step) {
        if (step > 0)
            seen.push_back(Scale());
    };
    Drag(start, { CIntPoint(start.x + 100, start.y), CIntPoint(start.x + 500, start.y), CIntPoint(start.x + 600, start.y),
                    CIntPoint(start.x - 499, start.y), CIntPoint(start.x - 600, start.y) });
    ASSERT_GE(seen.size(), 5u);
    EXPECT_NEAR(seen[0], 0.6f, 1e-5f);
    EXPECT_NEAR(seen[1], 1.0f, 1e-5f);
    EXPECT_EQ(seen[2], 1.0f);
    EXPECT_NEAR(seen[3], 0.001f, 1e-5f) << "999 pixels run the scale from the top to the bottom";
    EXPECT_EQ(seen[4], 0.001f);

    // In the fitted mode a press on the canvas drags nothing and the
    // pointer is the canvas's own.
    SetMode(1);
    SetScale(0.5f);
    SetOffset(CIntPoint(3, 4));
    EXPECT_EQ(pointer(pane->root), -1);
    Drag(start, { CIntPoint(start.x + 200, start.y + 30) });
    EXPECT_EQ(Scale(), 0.5f);
    EXPECT_EQ(Offset(), CIntPoint(3, 4));
}

// Escape closes the pane and brings the docked panes back.
TEST_F(TraceControls, EscapeClosesAndTheDockedPanesReturn)
{
    ASSERT_NO_FATAL_FAILURE(ShowPane());
    u32 held = 0;
    Root().HandleMessage(kDockedPanesShownMessage, nullptr, Address(&held), 0);
    EXPECT_EQ(held, 1u) << "the docked panes are put away while the pane is up";
    CVL2TraceControls::OnRootKey(pane, pane->root, nullptr, 27);
    // The hide plays its transition on the real clock: a loaded machine
    // may take long over it.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (pane->root->IsVisible() && std::chrono::steady_clock::now() < until) {
        app->Heartbeat(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(pane->root->IsVisible());
    Root().HandleMessage(kDockedPanesShownMessage, nullptr, Address(&held), 0);
    EXPECT_EQ(held, 0u);
}
