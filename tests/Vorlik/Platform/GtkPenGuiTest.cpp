/*
 * Sends made-up pen, eraser and mouse events to a real GTK window and checks what comes out of its
 * input path. The fixture opens the window at a fixed place with a recording sink. A test sends
 * events to the content widget, then looks at the events the sink kept and at the pointer state in
 * the shared vInputRouter. Filtered turns that state into a stroke point through the tablet code.
 * Router, pen layout and eraser proximity outlive a single test, so the fixture resets them.
 */
#include <gtest/gtest.h>

#include "Vorlik/Platform/Backends/vPlatformGtk.h"
#include "Vorlik/Platform/Backends/vWindowGtk.h"
#include "Vorlik/Platform/vInputRouter.h"
#include "Vorlik/TabletIO/CTabletState.h"
#include "Vorlik/TabletIO/PressureCurve.h"
#include "support/GuiDriving.h"
#include "support/RecordingSink.h"
#include "support/SyntheticPen.h"

namespace {

class PenWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT here skips the test body but not TearDown, which then runs on a window
        // that may not have been created.
        ASSERT_TRUE(vPlatformGtk::InitToolkit()) << "no display";
        vInputRouter::Get().Reset();
        ASSERT_TRUE(window.Create(300, 200, false));
        window.SetSink(&sink);
        window.SetContentRect(CIntRect(300, 200, 600, 400));
        window.SetVisible(true);
        // The X server maps and places the window some time after the calls above return, and the
        // mouse test counts on the origin: local (10, 20) must become screen (310, 220).
        ASSERT_TRUE(PumpUntil([&] {
            return gtk_widget_get_mapped(window.GetContentWidget()) && window.GetContentOrigin() == CIntPoint(300, 200);
        }));
        area = window.GetContentWidget();
    }
    void TearDown() override
    {
        // The tests that call UsePenLayout do not switch back themselves, and the mouse test needs
        // GDK's own layout.
        UseGdkLayout();
        window.Destroy();
        vInputRouter::Get().Reset();
        // The eraser test ends with the eraser in use, which must not carry over into the next
        // test.
        SetEraserInProximity(0);
    }

    // The stored sample the way the window stores it, read back through
    // the pressure curve.
    CStrokePoint Filtered(u32* answer = nullptr)
    {
        const vPointerSample& p = vInputRouter::Get().State().GetPointer();
        // A new state for each call keeps earlier samples out of the result. hasPen then picks the
        // kind: a pen sample takes window coordinates, pressure and tilt, a mouse sample only the
        // screen position.
        CTabletState state;
        StoreTabletSample(&state, p.hasPen ? MakePenSample(p.localX, p.localY, p.pressure, p.tiltX, p.tiltY)
                                           : MakeMouseSample(p.screenX, p.screenY));
        CStrokePoint out;
        u32 result = GetPointerFilteredSample(&state, out);
        if (answer)
            *answer = result;
        return out;
    }

    vWindowGtk window;
    RecordingSink sink;
    // Borrowed from the window: null until SetUp has seen the window in place, and not to be used
    // once TearDown has destroyed it.
    GtkWidget* area { nullptr };
};

}

TEST_F(PenWindow, TiltAndPressureReachTheSample)
{
    UsePenLayout(eDeviceKind::kPen);
    // Tilts unlike on the two axes and of both signs, so that an axis read
    // for the other or a lost sign shows.
    SendPointerEvent(area, GDK_MOTION_NOTIFY, 12.5, 30.25, { 12.5, 30.25, 0.3, 0.6, -0.25 });
    ASSERT_EQ(sink.OfKind(eInputKind::kMotion).size(), 1u);
    EXPECT_DOUBLE_EQ(vInputRouter::Get().State().GetPointer().tiltX, 0.6 * 32767.0);
    EXPECT_DOUBLE_EQ(vInputRouter::Get().State().GetPointer().tiltY, -0.25 * 32767.0);
    // Neither 0, expected for a pen, nor 1, expected for a mouse.
    u32 answer = 9;
    CStrokePoint p = Filtered(&answer);
    EXPECT_EQ(answer, 0u);
    EXPECT_EQ(p.penFlag, 1u);
    EXPECT_NEAR(p.pressure, 0.3f, 1e-6);
    // 1 - |t| and 1.25 - atan2(ty, tx) / 2pi of the tilt in halves of a
    // right angle, t = (0.6, -0.25) × 32767 / 65535.
    EXPECT_NEAR(p.tilt, 0.675005f, 1e-5);
    EXPECT_NEAR(p.tiltDirection, 1.312833f, 1e-5);
    // Pen positions are in the window.
    EXPECT_EQ(p.position, CFloatPoint(12.5f, 30.25f));
    SendPointerEvent(area, GDK_MOTION_NOTIFY, 14, 31, { 14, 31, 0.4, -0.2, 0.7 });
    ASSERT_EQ(sink.OfKind(eInputKind::kMotion).size(), 2u);
    EXPECT_DOUBLE_EQ(vInputRouter::Get().State().GetPointer().tiltX, -0.2 * 32767.0);
    EXPECT_DOUBLE_EQ(vInputRouter::Get().State().GetPointer().tiltY, 0.7 * 32767.0);
    p = Filtered();
    // Here t is about (-0.1, 0.35): its length 0.364 leaves 0.636, and atan2 gives 1.8491, which
    // is 0.2943 of a turn and leaves 0.9557 of 1.25.
    EXPECT_NEAR(p.tilt, 0.636000f, 1e-5);
    EXPECT_NEAR(p.tiltDirection, 0.955707f, 1e-5);

    SendPointerEvent(area, GDK_BUTTON_PRESS, 40, 50, { 40, 50, 0.8, 0.0, 0.0 }, 1);
    ASSERT_EQ(sink.OfKind(eInputKind::kButtonDown).size(), 1u);
    EXPECT_EQ(sink.OfKind(eInputKind::kButtonDown)[0].button, kButtonLeft);
    p = Filtered();
    EXPECT_NEAR(p.pressure, 0.8f, 1e-6);
    // An upright pen has t = (0, 0), so nothing is taken from 1, and atan2(0, 0) is 0, which
    // leaves the bare 1.25.
    EXPECT_NEAR(p.tilt, 1.0f, 1e-6);
    EXPECT_NEAR(p.tiltDirection, 1.25f, 1e-6);
    SendPointerEvent(area, GDK_BUTTON_RELEASE, 40, 50, { 40, 50, 0.0, 0.0, 0.0 }, 1);
    EXPECT_EQ(vInputRouter::Get().State().GetButtonState(), 0u);
}

TEST_F(PenWindow, TheVirtualMouseGivesMouseSamples)
{
    // GDK's own layout of the virtual server's pointer has no pressure.
    SendPointerEvent(area, GDK_MOTION_NOTIFY, 10, 20, { 10, 20 });
    u32 answer = 9;
    CStrokePoint p = Filtered(&answer);
    EXPECT_EQ(answer, 1u);
    EXPECT_EQ(p.penFlag, 0u);
    EXPECT_FLOAT_EQ(p.pressure, 0.5f);
    // Mouse positions are on the screen.
    EXPECT_EQ(p.position, CFloatPoint(310.0f, 220.0f));
}

TEST_F(PenWindow, EraserProximityThenPenClearsIt)
{
    UsePenLayout(eDeviceKind::kEraser);
    SendProximityEvent(area, true);
    UsePenLayout(eDeviceKind::kPen);
    SendProximityEvent(area, true);
    auto near = sink.OfKind(eInputKind::kProximity);
    ASSERT_EQ(near.size(), 2u);
    EXPECT_TRUE(near[0].eraserNear);
    EXPECT_FALSE(near[1].eraserNear);

    // An eraser stroke says so in its samples.
    UsePenLayout(eDeviceKind::kEraser);
    // The last proximity event was the pen's, so the flag cannot be left over from the eraser's
    // approach.
    SendPointerEvent(area, GDK_MOTION_NOTIFY, 5, 5, { 5, 5, 0.5, 0.0, 0.0 });
    EXPECT_TRUE(vInputRouter::Get().State().GetPointer().eraser);
}

// The close box asks; the window stays until the program closes it.
TEST_F(PenWindow, CloseRequestIsDeliveredAndTheWindowStays)
{
    GdkEvent* event = gdk_event_new(GDK_DELETE);
    // gdk_event_free drops a reference to the event's window, so the event must hold one of its
    // own.
    event->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(window.GetGtkWindow()))));
    gtk_main_do_event(event);
    gdk_event_free(event);
    // GTK destroys a window when no handler stops its delete event; pumping gives a delayed close
    // time to show.
    PumpFor(50);
    EXPECT_EQ(sink.OfKind(eInputKind::kClose).size(), 1u);
    EXPECT_TRUE(window.IsCreated());
    EXPECT_TRUE(gtk_widget_get_mapped(window.GetContentWidget()));
}

TEST_F(PenWindow, MainWindowCarriesTheHiddenCursor)
{
    vPlatformGtk platform;
    platform.SetMainWindowHost(&window);
    platform.SetSystemCursorVisible(false);
    GdkCursor* cursor = gdk_window_get_cursor(gtk_widget_get_window(GTK_WIDGET(window.GetGtkWindow())));
    // GDK gives null for a window that has no cursor of its own, so this shows that the top-level
    // window itself carries one.
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(gdk_cursor_get_cursor_type(cursor), GDK_BLANK_CURSOR);
    platform.SetMainWindowHost(nullptr);
}
