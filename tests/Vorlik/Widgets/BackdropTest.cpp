#include <gtest/gtest.h>
#include <cairo.h>

#include <cstdlib>
#include <vector>

#include "support/FakeAppServices.h"
#include "support/FakeSystemHost.h"
#include "Vorlik/Core/CBackdropLocker.h"
#include "Vorlik/Widgets/CBackdrop.h"
#include "Vorlik/Widgets/CCoWidget.h"

// The root widget without a window: its blit rules on the offscreen image,
// modal routing, focus messages, software cursors and the keep-alpha pass.

namespace {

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

std::vector<u32> Pixels(const CImage& image)
{
    std::vector<u32> out;
    for (i32 y = 0; y < image.height; ++y) {
        for (i32 x = 0; x < image.width; ++x)
            out.push_back(u32(image.PixelRow(y)[x]));
    }
    return out;
}

// The tree drawn afresh, back to front, with the cursor in front.
std::vector<u32> FullRender(CBackdrop& root)
{
    CImage image(root.GetWidth(), root.GetHeight());
    CIntRect all(0, 0, root.GetWidth(), root.GetHeight());
    EXPECT_EQ(root.RenderTree(all, &image, 255), eSuccess);
    if (root.GetCursorWidget())
        root.GetCursorWidget()->RenderTree(all, &image, 255);
    return Pixels(image);
}

struct Seen {
    CWidget* widget;
    vMessageID message;
    vCCmdTarget* sender;
    CIntPoint point;
};
std::vector<Seen> gSeen;

eResult Press(void* take, CWidget* widget, vHandled* handled, CIntPoint* local)
{
    gSeen.push_back({ widget, 0, nullptr, *local });
    if (take)
        *handled = 1;
    return eSuccess;
}

eResult Message(void*, CWidget* widget, vMessageID id, vCCmdTarget* sender, i64 param)
{
    CIntPoint at;
    if (id >= 0xF0000005 && id <= 0xF0000007)
        at = *reinterpret_cast<const CIntPoint*>(intptr_t(param));
    gSeen.push_back({ widget, id, sender, at });
    return eSuccess;
}

eResult Beat(void*, CWidget* widget)
{
    gSeen.push_back({ widget, 1, nullptr, CIntPoint() });
    return eSuccess;
}

// What the broken widget's drawing answers.
eResult gBrokenAnswer = eOutOfMemory;

eResult Broken(void*, CWidget*, const CIntRect&, CImage*, u32)
{
    return gBrokenAnswer;
}

class Backdrop : public ::testing::Test {
protected:
    void SetUp() override
    {
        gSeen.clear();
        ASSERT_EQ(root.SetSize(80, 60, 0), eSuccess);
    }
    FakeAppServices app;
    FakeSystemHost host;
    CBackdrop root;
};

}

// Nothing is drawn before EnableBlit; the first blit then draws all that
// gathered, and counts once. Frozen blits keep the region and the count.
TEST_F(Backdrop, BlitWaitsForReadyAndThaw)
{
    AddTile(&root, 10, 10, 30, 20, 0xFFC03020);
    root.InvalidateRect(CIntRect(0, 0, 80, 60), 1);
    EXPECT_EQ(root.GetRenderCount(), 0u);
    EXPECT_EQ(root.GetPixel(CIntPoint(15, 15)), CPixel(0)) << "nothing rendered before EnableBlit";
    root.EnableBlit();
    EXPECT_EQ(root.IsBlitEnabled(), 1u);
    root.Blit();
    EXPECT_EQ(root.GetRenderCount(), 1u);
    EXPECT_EQ(Pixels(root.offscreen), FullRender(root));
    EXPECT_TRUE(root.dirty.IsEmpty());

    root.SetBlitFrozen(1);
    CCoWidget* late = AddTile(&root, 50, 30, 20, 20, 0xFF20C040);
    late->Invalidate(1);
    root.Blit();
    root.Blit();
    EXPECT_EQ(root.GetRenderCount(), 1u);
    EXPECT_FALSE(root.dirty.IsEmpty());
    EXPECT_NE(root.GetPixel(CIntPoint(55, 35)), CPixel(0xFF20C040));
    root.SetBlitFrozen(0);
    root.Blit();
    EXPECT_EQ(root.GetRenderCount(), 2u);
    EXPECT_TRUE(root.dirty.IsEmpty());
    EXPECT_EQ(Pixels(root.offscreen), FullRender(root));

    // An area outside the root adds nothing but a blit with redraw counts.
    root.InvalidateRect(CIntRect(200, 200, 210, 210), 1);
    EXPECT_EQ(root.GetRenderCount(), 3u);
    EXPECT_EQ(root.GetPixel(CIntPoint(80, 0)), CPixel(0));
    EXPECT_EQ(root.GetPixel(CIntPoint(0, 60)), CPixel(0));
    EXPECT_EQ(root.GetPixel(CIntPoint(-1, 5)), CPixel(0));
}

// A render that fails otherwise than for memory is shown, and the pass
// still clears its region and copies and counts, so the widget is not
// tried again at every pass. One short of memory says nothing and keeps
// what it did not show dirty, the areas its copies moved too, and counts:
// the next pass, with memory again, shows it all.
TEST_F(Backdrop, FailedRenderClearsAndCounts)
{
    root.EnableBlit();
    root.Blit();
    CCoWidget* broken = AddTile(&root, 5, 5, 10, 10, 0xFF000000);
    broken->SetRenderProc(Broken, nullptr);
    for (eResult answer : { eResReadError, eOutOfMemory }) {
        SCOPED_TRACE(answer);
        gBrokenAnswer = answer;
        host.alerts.clear();
        ASSERT_EQ(root.AddScrollRect(CIntRect(0, 0, 10, 10), CIntPoint(3, 0)), eSuccess);
        u32 before = root.GetRenderCount();
        broken->Invalidate(1);
        EXPECT_EQ(root.GetRenderCount(), before + 1);
        EXPECT_EQ(root.scrollCopies.count, 0);
        if (answer != eOutOfMemory) {
            EXPECT_TRUE(root.dirty.IsEmpty());
            EXPECT_FALSE(host.alerts.empty());
            continue;
        }
        EXPECT_TRUE(host.alerts.empty());
        // The widget's area, where the copy took pixels from and where it
        // put them.
        for (CIntPoint kept : { CIntPoint(14, 14), CIntPoint(1, 1), CIntPoint(12, 9) }) {
            bool dirty = false;
            for (const CIntRect& r : root.dirty.rects)
                dirty = dirty || (kept.x >= r.left && kept.x < r.right && kept.y >= r.top && kept.y < r.bottom);
            EXPECT_TRUE(dirty) << kept.x << ", " << kept.y;
        }
        gBrokenAnswer = eSuccess;
        root.Blit();
        EXPECT_TRUE(root.dirty.IsEmpty());
        EXPECT_EQ(Pixels(root.offscreen), FullRender(root));
        EXPECT_TRUE(host.alerts.empty());
    }
    gBrokenAnswer = eOutOfMemory;
}

// The cursor is drawn in front of everything; GetPixel answers its pixel.
// Selecting another puts the system arrow away; selecting none brings it
// back, and a listed cursor survives being replaced.
TEST_F(Backdrop, CursorIsDrawnInFront)
{
    AddTile(&root, 0, 0, 80, 60, 0xFF102030)->SetOpaqueBlit(1);
    auto* arrow = new CCoWidget;
    arrow->colour = CPixel(0xFFF0E0D0);
    arrow->SetSize(6, 4, 0);
    arrow->SetVisible(1, 0);
    ASSERT_EQ(root.AddCursor(arrow, CIntPoint(1, 1)), eSuccess);
    EXPECT_EQ(root.SetCursorByIndex(root.cursorList.count), eBadParameter);
    EXPECT_EQ(root.SetCursorByIndex(-1), eBadParameter);
    ASSERT_EQ(root.SetCursorByIndex(0), eSuccess);
    EXPECT_EQ(app.systemCursorVisible, 0u);
    arrow->SetPosition(20, 30, 0);
    root.EnableBlit();
    root.Blit();
    EXPECT_EQ(root.GetPixel(CIntPoint(22, 31)), CPixel(0xFFF0E0D0));
    EXPECT_EQ(root.GetPixel(CIntPoint(19, 31)), CPixel(0xFF102030));
    EXPECT_EQ(Pixels(root.offscreen), FullRender(root));

    root.HideCursor();
    EXPECT_EQ(root.IsCursorVisible(), 0u);
    EXPECT_EQ(root.GetPixel(CIntPoint(22, 31)), CPixel(0xFF102030));
    root.SetCursorWidget(nullptr, CIntPoint());
    EXPECT_EQ(app.systemCursorVisible, 1u);
    EXPECT_EQ(arrow->IsVisible(), 1u) << "a hidden cursor is shown again for its next use";
    ASSERT_EQ(root.SetCursorByIndex(0), eSuccess);
    EXPECT_EQ(root.GetCursorWidget(), arrow);
}

// With a modal widget, a press outside it reaches no widget of the tree and
// tells the modal widget, in its parent's coordinates, with the root as the
// sender; a press it takes sends nothing more, nor does a release.
TEST_F(Backdrop, ModalWidgetTakesTheInput)
{
    CCoWidget* outside = AddTile(&root, 0, 0, 80, 60, 0xFF000000);
    outside->SetLButtonDownProc(Press, nullptr);
    outside->SetRButtonDownProc(Press, nullptr);
    CCoWidget* holder = AddTile(&root, 20, 10, 50, 40, 0xFF000000);
    CCoWidget* pane = AddTile(holder, 5, 5, 30, 20, 0xFF000000);
    pane->SetLButtonDownProc(Press, reinterpret_cast<void*>(1));
    pane->SetMessageProc(Message, nullptr);
    ASSERT_EQ(root.PushModalWidget(pane), eSuccess);

    vHandled handled = 0;
    EXPECT_EQ(root.RouteLButtonDown(&handled, CIntPoint(2, 3)), eSuccess);
    ASSERT_EQ(gSeen.size(), 1u);
    EXPECT_EQ(gSeen[0].widget, pane);
    EXPECT_EQ(gSeen[0].message, 0xF0000005u);
    EXPECT_EQ(gSeen[0].sender, &root);
    EXPECT_EQ(gSeen[0].point, CIntPoint(2 - 20, 3 - 10)) << "in the holder's coordinates";

    gSeen.clear();
    handled = 0;
    root.RouteRButtonDown(&handled, CIntPoint(3, 4));
    ASSERT_EQ(gSeen.size(), 1u);
    EXPECT_EQ(gSeen[0].message, 0xF0000007u);

    gSeen.clear();
    handled = 0;
    root.RouteLButtonDown(&handled, CIntPoint(30, 20));
    ASSERT_EQ(gSeen.size(), 1u) << "a press the modal widget takes announces nothing";
    EXPECT_EQ(gSeen[0].widget, pane);
    EXPECT_EQ(gSeen[0].message, 0u);
    EXPECT_EQ(gSeen[0].point, CIntPoint(5, 5));

    gSeen.clear();
    handled = 0;
    root.RouteLButtonUp(&handled, CIntPoint(2, 3));
    EXPECT_TRUE(gSeen.empty());

    root.PopModalWidget();
    root.PopModalWidget();
    handled = 0;
    root.RouteLButtonDown(&handled, CIntPoint(2, 3));
    ASSERT_EQ(gSeen.size(), 1u);
    EXPECT_EQ(gSeen[0].widget, outside);
}

// A widget pushed with PushModalWidget stops the heartbeat of everything
// else; one pushed to keep heartbeats lets the whole tree tick.
TEST_F(Backdrop, ModalHeartbeats)
{
    CCoWidget* other = AddTile(&root, 0, 0, 10, 10, 0xFF000000);
    CCoWidget* pane = AddTile(&root, 20, 20, 10, 10, 0xFF000000);
    other->SetHeartbeatProc(Beat, nullptr);
    pane->SetHeartbeatProc(Beat, nullptr);
    ASSERT_EQ(root.PushModalWidget(pane), eSuccess);
    root.DoHeartbeat();
    ASSERT_EQ(gSeen.size(), 1u);
    EXPECT_EQ(gSeen[0].widget, pane);
    root.PopModalWidget();

    gSeen.clear();
    ASSERT_EQ(root.PushModalWidgetKeepHeartbeat(pane), eSuccess);
    root.DoHeartbeat();
    EXPECT_EQ(gSeen.size(), 2u);
}

// Focus lost goes before focus gained, each with the widget in the 64-bit
// parameter; the same widget again sends nothing.
TEST_F(Backdrop, FocusMessagesInOrder)
{
    CCoWidget* a = AddTile(&root, 0, 0, 10, 10, 0xFF000000);
    CCoWidget* b = AddTile(&root, 20, 0, 10, 10, 0xFF000000);
    root.SetFocus(a, a, 1);
    app.broadcasts.clear();
    root.SetFocus(b, b, 1);
    ASSERT_EQ(app.broadcasts.size(), 2u);
    EXPECT_EQ(app.broadcasts[0].messageID, 0xF0000001u);
    EXPECT_EQ(app.broadcasts[0].param, i64(reinterpret_cast<intptr_t>(a)));
    EXPECT_EQ(app.broadcasts[1].messageID, 0xF0000000u);
    EXPECT_EQ(app.broadcasts[1].param, i64(reinterpret_cast<intptr_t>(b)));
    root.SetFocus(b, b, 1);
    EXPECT_EQ(app.broadcasts.size(), 2u);
}

// Deleting a subtree drops the focus, rollover, cursor and modal entries
// that point into it.
TEST_F(Backdrop, DeletedSubtreeLeavesNoReference)
{
    CCoWidget* pane = AddTile(&root, 10, 10, 40, 30, 0xFF000000);
    CCoWidget* inner = AddTile(pane, 2, 2, 10, 10, 0xFF000000);
    root.SetFocus(inner, inner, 0);
    ASSERT_EQ(root.PushModalWidget(inner), eSuccess);
    ASSERT_EQ(root.PushModalWidget(pane), eSuccess);
    root.SetWidgetRollover(1);
    app.mousePosition = CIntPoint(14, 14);
    root.UpdateRollover();
    EXPECT_EQ(root.GetRolloverWidget(), inner) << "found under the modal pane";
    ASSERT_EQ(root.DeleteChild(pane, 0), eSuccess);
    EXPECT_EQ(root.focused, nullptr);
    EXPECT_EQ(root.GetRolloverWidget(), nullptr);
    EXPECT_EQ(root.modalStack.count, 0);
    root.UpdateRollover();
    EXPECT_EQ(root.GetRolloverWidget(), &root);
}

// With keep-alpha the root renders under the alpha-keeping blends and then
// premultiplies what it rendered: the result is cairo's OVER of the same
// layers on its premultiplied surface, within rounding.
TEST_F(Backdrop, KeepAlphaMatchesCairo)
{
    root.backImage = new CImage(8, 8);
    for (i32 y = 0; y < 8; ++y) {
        for (i32 x = 0; x < 8; ++x)
            root.backImage->PixelRow(y)[x] = CPixel(u32(40 + x * 25) << 24 | 0x3070B0);
    }
    AddTile(&root, 4, 4, 40, 30, 0x80E04010);
    root.SetKeepAlpha(1);
    root.EnableBlit();
    root.Blit();

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 80, 60);
    cairo_t* cr = cairo_create(surface);
    for (i32 y = 0; y < 60; ++y) {
        for (i32 x = 0; x < 80; ++x) {
            double a = (40 + (x % 8) * 25) / 255.0;
            cairo_set_source_rgba(cr, 0x30 / 255.0, 0x70 / 255.0, 0xB0 / 255.0, a);
            cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
            cairo_rectangle(cr, x, y, 1, 1);
            cairo_fill(cr);
        }
    }
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_source_rgba(cr, 0xE0 / 255.0, 0x40 / 255.0, 0x10 / 255.0, 0x80 / 255.0);
    cairo_rectangle(cr, 4, 4, 40, 30);
    cairo_fill(cr);
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    int worst = 0;
    for (i32 y = 0; y < 60; ++y) {
        for (i32 x = 0; x < 80; ++x) {
            u32 expected = *reinterpret_cast<const u32*>(data + y * stride + x * 4);
            u32 got = u32(root.GetPixel(CIntPoint(x, y)));
            for (int shift = 0; shift < 32; shift += 8)
                worst = std::max(worst, std::abs(int((expected >> shift) & 0xFF) - int((got >> shift) & 0xFF)));
        }
    }
    EXPECT_LE(worst, 2);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);

    // Off (the default), the same root keeps straight alpha.
    root.SetKeepAlpha(0);
    root.Invalidate(1);
    EXPECT_EQ(u32(root.GetPixel(CIntPoint(60, 50))) >> 24, u32(40 + 4 * 25));
    EXPECT_EQ(u32(root.GetPixel(CIntPoint(60, 50))) & 0xFFFFFF, 0x3070B0u);
}

// The root is the inspector's host: without rollover it only alerts; with
// it, command and shift flash the widget under the pointer, which is gone
// again, and the window drawn as before, once the button is up.
TEST_F(Backdrop, InspectorFlashesTheRolloverWidget)
{
    CCoWidget* tile = AddTile(&root, 10, 10, 30, 20, 0xFF3060C0);
    root.EnableBlit();
    root.Blit();
    const std::vector<u32> before = Pixels(root.offscreen);
    app.commandDown = 1;
    app.shiftDown = 1;
    app.mousePosition = CIntPoint(15, 15);
    EXPECT_EQ(root.CreateDebugInfoWidget(), eHandled);
    ASSERT_EQ(host.alerts.size(), 1u) << "rollover is off";
    EXPECT_NE(host.alerts[0].informativeText.find("WidgetRollover"), std::string::npos);

    root.SetWidgetRollover(1);
    root.UpdateRollover();
    ASSERT_EQ(root.GetRolloverWidget(), tile);
    EXPECT_EQ(root.CreateDebugInfoWidget(), eHandled);
    EXPECT_EQ(host.alerts.size(), 1u);
    EXPECT_EQ(root.GetChildCount(), 1) << "the flash is taken away at the release";
    EXPECT_EQ(root.modalStack.count, 0) << "no panel without option";
    EXPECT_EQ(Pixels(root.offscreen), before);
}

// A locker freezes the root for a batch of changes and puts the saved flag
// back, after which one blit draws the whole batch.
TEST_F(Backdrop, LockerFreezesABatch)
{
    root.EnableBlit();
    root.Blit();
    u32 count = root.GetRenderCount();
    {
        CBackdropLocker locker(&root);
        EXPECT_EQ(root.IsBlitFrozen(), 1u);
        AddTile(&root, 5, 5, 20, 20, 0xFF00A0A0)->Invalidate(1);
        AddTile(&root, 30, 30, 20, 20, 0xFFA000A0)->Invalidate(1);
        EXPECT_EQ(root.GetRenderCount(), count);
    }
    EXPECT_EQ(root.IsBlitFrozen(), 0u);
    root.Blit();
    EXPECT_EQ(root.GetRenderCount(), count + 1);
    EXPECT_EQ(Pixels(root.offscreen), FullRender(root));
}
