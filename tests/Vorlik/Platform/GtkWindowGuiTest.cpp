#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "Vorlik/Platform/Backends/vPlatformGtk.h"
#include "Vorlik/Platform/Backends/vWindowGtk.h"
#include "Vorlik/Platform/vHeartbeatTimer.h"
#include "Vorlik/Platform/vInputRouter.h"
#include "Vorlik/Platform/vWindowPlacement.h"
#include "support/GuiDriving.h"
#include "support/RecordingSink.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"
#include "support/WholeFiles.h"

// The request counter, to see that asking whether the pointer is inside
// sends the X server nothing. Xlib names a type Status, as the shell
// helpers name a call.
#include <gdk/gdkx.h>
#undef Status

namespace {

// A shown window at a known place on the virtual screen.
class ShownWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(vPlatformGtk::InitToolkit()) << "no display";
        vInputRouter::Get().Reset();
    }
    void TearDown() override
    {
        // Keys a failed test left held would repeat into the next one.
        RunTool({ "xdotool", "keyup", "b", "alt", "super", "ctrl", "shift", "mouseup", "1" });
        window.Destroy();
        PumpFor(50);
        vInputRouter::Get().Reset();
    }

    void Show(const CIntRect& content)
    {
        ASSERT_TRUE(window.Create(content.Width(), content.Height(), true));
        window.SetSink(&sink);
        window.SetContentRect(content);
        window.SetVisible(true);
        ASSERT_TRUE(PumpUntil([&] {
            return gtk_widget_get_mapped(window.GetContentWidget())
                && window.GetContentOrigin() == CIntPoint(content.left, content.top)
                && window.GetContentWidth() == content.Width() && window.GetContentHeight() == content.Height();
        })) << "the window never reached its place";
        xid = XidOf(GTK_WIDGET(window.GetGtkWindow()));
    }

    vWindowGtk window;
    RecordingSink sink;
    std::string xid;
};

std::vector<u32> OpaqueImage(i32 width, i32 height, u32 seed)
{
    std::mt19937 random(seed);
    std::vector<u32> pixels(size_t(width) * size_t(height));
    // Blocks of colour with noise, so a shifted copy cannot pass for the
    // original.
    for (i32 y = 0; y < height; ++y) {
        for (i32 x = 0; x < width; ++x)
            pixels[size_t(y) * size_t(width) + size_t(x)] = 0xFF000000 | (random() & 0xFFFFFF);
    }
    return pixels;
}

std::string Bytes(const std::vector<u32>& pixels)
{
    return std::string(reinterpret_cast<const char*>(pixels.data()), pixels.size() * 4);
}

// How many pixels of the screenshot differ from the expected straight BGRA
// image;
// -1 when the sizes differ or the comparison could not run.
int DifferingPixels(const std::string& screenshot, const std::string& expectedRaw, i32 width, i32 height)
{
    int status = -1;
    std::string out = RunPythonCode(R"(
import sys
from PIL import Image
shot = Image.open(sys.argv[1]).convert('RGB')
w, h = int(sys.argv[3]), int(sys.argv[4])
if shot.size != (w, h):
    print(-1)
    sys.exit(0)
# The window has no alpha: what shows is the premultiplied colour.
want = Image.frombytes('RGBA', (w, h), open(sys.argv[2], 'rb').read(), 'raw', 'BGRA').convert('RGBa')
a, b = shot.tobytes(), want.tobytes()
print(sum(1 for i in range(w * h) if a[3 * i:3 * i + 3] != b[4 * i:4 * i + 3]))
)",
        { screenshot, expectedRaw, std::to_string(width), std::to_string(height) }, &status);
    return status == 0 ? std::atoi(out.c_str()) : -1;
}

}

TEST_F(ShownWindow, PlaceSizeAndTitleAreWhatTheXServerSees)
{
    Show(CIntRect(128, 128, 128 + 400, 128 + 300));
    ASSERT_TRUE(window.SetTitle("Velmora \xC3\xBC ready"));
    PumpFor(50);
    std::string info;
    ASSERT_TRUE(RunTool({ "xwininfo", "-id", xid }, &info));
    EXPECT_EQ(XwininfoField(info, "Absolute upper-left X"), 128);
    EXPECT_EQ(XwininfoField(info, "Absolute upper-left Y"), 128);
    EXPECT_EQ(XwininfoField(info, "Width"), 400);
    EXPECT_EQ(XwininfoField(info, "Height"), 300);
    std::string name;
    ASSERT_TRUE(RunTool({ "xprop", "-id", xid, "_NET_WM_NAME" }, &name));
    EXPECT_NE(name.find("\"Velmora \xC3\xBC ready\""), std::string::npos) << name;
    EXPECT_EQ(window.GetTitle(), "Velmora \xC3\xBC ready");

    std::string root;
    ASSERT_TRUE(RunTool({ "xwininfo", "-root" }, &root));
    CIntRect screen = window.GetScreenRect();
    EXPECT_EQ(screen.left, 0);
    EXPECT_EQ(screen.top, 0);
    EXPECT_EQ(screen.Width(), XwininfoField(root, "Width"));
    EXPECT_EQ(screen.Height(), XwininfoField(root, "Height"));
    CIntRect work = window.GetWorkArea();
    EXPECT_FALSE(work.IsEmpty());
    EXPECT_GE(work.left, screen.left);
    EXPECT_LE(work.bottom, screen.bottom);

    // Moved and resized: the server follows.
    window.SetContentRect(CIntRect(200, 150, 200 + 320, 150 + 240));
    ASSERT_TRUE(PumpUntil([&] { return window.GetContentWidth() == 320 && window.GetContentOrigin() == CIntPoint(200, 150); }));
    ASSERT_TRUE(RunTool({ "xwininfo", "-id", xid }, &info));
    EXPECT_EQ(XwininfoField(info, "Absolute upper-left X"), 200);
    EXPECT_EQ(XwininfoField(info, "Width"), 320);
    EXPECT_EQ(XwininfoField(info, "Height"), 240);
    auto resizes = sink.OfKind(eInputKind::kResize);
    ASSERT_FALSE(resizes.empty());
    EXPECT_EQ(resizes.back().width, 320);
    EXPECT_EQ(resizes.back().height, 240);
}

// The monitor the GTK backend picks among two side by side, the second
// primary, the pointer on the first. A window made but not shown yet, even
// realised at the screen's origin as asking the manager about its frame
// leaves it, opens on the primary; a shown one is on the monitor it stands
// on. (The test display has one monitor: the two are given.)
TEST_F(ShownWindow, TheMonitorOfAWindowNotShownYetIsThePrimaryNotWhereItWasMade)
{
    const vScreenMonitors monitors { { CIntRect(0, 0, 640, 1024), CIntRect(640, 0, 1280, 1024) }, 1 };
    vWindowGtk::NotePointerOnScreen(CIntPoint(100, 100));
    struct {
        const char* what;
        bool shown;
        i32 monitor;
    } const cases[] = {
        { "made and realised, not shown", false, 1 },
        { "shown on the first", true, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CIntRect content(40, 40, 440, 340);
        if (c.shown) {
            Show(content);
        } else {
            ASSERT_TRUE(window.Create(content.Width(), content.Height(), true));
            gtk_widget_realize(GTK_WIDGET(window.GetGtkWindow()));
            ASSERT_NE(gtk_widget_get_window(GTK_WIDGET(window.GetGtkWindow())), nullptr);
        }
        EXPECT_EQ(window.MonitorAmong(monitors), c.monitor);
        window.Destroy();
        PumpFor(50);
    }
}

// A window the user cannot resize, placed before it is shown as a first
// placing does, then given a smaller content (the window-size button on a
// small screen): the X server sees the new size, and the size hints allow
// only it, not the size the window opened at.
TEST_F(ShownWindow, AWindowTheUserCannotResizeShrinksWhenPlacedSmaller)
{
    ASSERT_TRUE(window.Create(600, 400, false));
    window.SetSink(&sink);
    window.SetContentRect(CIntRect(40, 30, 40 + 600, 30 + 400));
    window.SetVisible(true);
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(window.GetContentWidget()); }, 20000));
    xid = XidOf(GTK_WIDGET(window.GetGtkWindow()));

    const CIntRect smaller(100, 80, 100 + 540, 80 + 360);
    window.SetContentRect(smaller);
    std::string hints;
    bool shrunk = PumpUntil([&] {
        return window.GetContentWidth() == smaller.Width() && window.GetContentHeight() == smaller.Height();
    }, 20000);
    ASSERT_TRUE(RunTool({ "xprop", "-id", xid, "WM_NORMAL_HINTS" }, &hints));
    ASSERT_TRUE(shrunk) << "the content stayed " << window.GetContentWidth() << " x " << window.GetContentHeight()
                        << "; " << hints;
    std::string info;
    ASSERT_TRUE(RunTool({ "xwininfo", "-id", xid }, &info));
    EXPECT_EQ(XwininfoField(info, "Width"), smaller.Width());
    EXPECT_EQ(XwininfoField(info, "Height"), smaller.Height());
    EXPECT_NE(hints.find("minimum size: 540 by 360"), std::string::npos) << hints;
    EXPECT_NE(hints.find("maximum size: 540 by 360"), std::string::npos) << hints;
}

// Eighty percent of the screen, centred, as the window's F8 asks; then full
// screen and back.
TEST_F(ShownWindow, RelativeSizeAndFullScreenAsTheServerSeesThem)
{
    Show(CIntRect(10, 10, 410, 310));
    vContentSizing sizing;
    ASSERT_TRUE(SizeContentRelative(PlacementScreenOf(window), 0.8f, 0.8f, sizing));
    window.SetContentRect(sizing.rect);
    ASSERT_TRUE(PumpUntil([&] { return window.GetContentWidth() == sizing.rect.Width(); }));
    PumpFor(50);
    std::string root;
    ASSERT_TRUE(RunTool({ "xwininfo", "-root" }, &root));
    int screenW = XwininfoField(root, "Width");
    int screenH = XwininfoField(root, "Height");
    std::string info;
    ASSERT_TRUE(RunTool({ "xwininfo", "-id", xid }, &info));
    int w = int(f32(screenW) * 0.8f);
    int h = int(f32(screenH) * 0.8f);
    EXPECT_EQ(XwininfoField(info, "Width"), w);
    EXPECT_EQ(XwininfoField(info, "Height"), h);
    EXPECT_EQ(XwininfoField(info, "Absolute upper-left X"), (screenW - w) / 2);
    EXPECT_EQ(XwininfoField(info, "Absolute upper-left Y"), (screenH - h) / 2);

    window.SetFullScreen(true);
    ASSERT_TRUE(PumpUntil([&] { return window.GetContentWidth() == screenW && window.GetContentHeight() == screenH; }));
    PumpFor(50);
    ASSERT_TRUE(RunTool({ "xwininfo", "-id", xid }, &info));
    EXPECT_EQ(XwininfoField(info, "Width"), screenW);
    EXPECT_EQ(XwininfoField(info, "Height"), screenH);
    EXPECT_EQ(XwininfoField(info, "Absolute upper-left X"), 0);
    EXPECT_TRUE(window.IsFullScreen());
    window.SetFullScreen(false);
    ASSERT_TRUE(PumpUntil([&] { return window.GetContentWidth() == w; }));
    PumpFor(50);
    ASSERT_TRUE(RunTool({ "xwininfo", "-id", xid }, &info));
    EXPECT_EQ(XwininfoField(info, "Width"), w);
    EXPECT_EQ(XwininfoField(info, "Absolute upper-left X"), (screenW - w) / 2);
    EXPECT_FALSE(window.IsFullScreen());
}

TEST_F(ShownWindow, ScreenshotShowsThePresentedImageAndItsScrollCopy)
{
    const i32 w = 320;
    const i32 h = 200;
    Show(CIntRect(100, 100, 100 + w, 100 + h));
    std::vector<u32> image = OpaqueImage(w, h, 5);
    // A translucent band, as a soft shadow leaves in the root's image.
    for (i32 y = 20; y < 60; ++y) {
        for (i32 x = 0; x < w; ++x)
            image[size_t(y) * w + size_t(x)] = (image[size_t(y) * w + size_t(x)] & 0x00FFFFFF) | (u32(x & 0xFF) << 24);
    }
    window.Present(image.data(), w, w, h, CIntRect(0, 0, w, h));
    PumpFor(200);
    TempFolder folder;
    std::string expected = folder.Path("expected.raw");
    std::string shot = folder.Path("shot.png");
    ASSERT_TRUE(WriteFileText(expected, Bytes(image)));
    ASSERT_TRUE(RunTool({ "import", "-window", xid, shot }));
    EXPECT_EQ(DifferingPixels(shot, expected, w, h), 0);

    // Scroll the top 150 rows down by 50, as a view scrolled up would, and
    // compare with the same copy done by NumPy.
    window.CopyWithin(CIntRect(0, 0, w, 150), CIntPoint(0, 50));
    PumpFor(200);
    std::string scrolled = folder.Path("scrolled.raw");
    ASSERT_TRUE(PythonSucceeds(R"(
import sys
import numpy as np
a = np.frombuffer(open(sys.argv[1], 'rb').read(), dtype=np.uint32).reshape(200, 320).copy()
a[50:200, :] = a[0:150, :].copy()
open(sys.argv[2], 'wb').write(a.tobytes())
)", { expected, scrolled }));
    ASSERT_TRUE(RunTool({ "import", "-window", xid, shot }));
    EXPECT_EQ(DifferingPixels(shot, scrolled, w, h), 0);
}

TEST_F(ShownWindow, PointerButtonsWheelAndWarpThroughTheXServer)
{
    Show(CIntRect(200, 150, 500, 350));
    ASSERT_TRUE(RunTool({ "xdotool", "mousemove", "--sync", "250", "180" }));
    ASSERT_TRUE(PumpUntil([&] { return !sink.OfKind(eInputKind::kMotion).empty(); }));
    EXPECT_TRUE(window.IsPointerInside());
    vPlatformGtk platform;
    EXPECT_EQ(platform.GetPointerOnScreen(), CIntPoint(250, 180));
    ASSERT_TRUE(RunTool({ "xdotool", "click", "1" }));
    ASSERT_TRUE(PumpUntil([&] { return !sink.OfKind(eInputKind::kButtonUp).empty(); }));
    vInputEvent down = sink.OfKind(eInputKind::kButtonDown).at(0);
    EXPECT_EQ(down.button, kButtonLeft);
    EXPECT_EQ(down.pointer.localX, 50.0);
    EXPECT_EQ(down.pointer.localY, 30.0);
    EXPECT_EQ(down.pointer.screenX, 250.0);
    EXPECT_EQ(down.pointer.screenY, 180.0);
    EXPECT_FALSE(down.pointer.hasPen);

    // Super held: the primary button is the right button while it is down.
    sink.events.clear();
    ASSERT_TRUE(RunTool({ "xdotool", "keydown", "super", "mousedown", "1" }));
    ASSERT_TRUE(PumpUntil([&] { return !sink.OfKind(eInputKind::kButtonDown).empty(); }));
    EXPECT_EQ(sink.OfKind(eInputKind::kButtonDown).at(0).button, kButtonRight);
    EXPECT_EQ(vInputRouter::Get().State().IsRButtonDown(), 1u);
    EXPECT_EQ(vInputRouter::Get().State().IsLButtonDown(), 0u);
    ASSERT_TRUE(RunTool({ "xdotool", "mouseup", "1", "keyup", "super" }));
    ASSERT_TRUE(PumpUntil([&] { return !sink.OfKind(eInputKind::kButtonUp).empty(); }));
    EXPECT_EQ(vInputRouter::Get().State().GetButtonState(), 0u);

    // Ctrl+Shift+Alt click whose keys are let go before the button: the
    // X server's release reports none of them, yet the release carries the
    // press's.
    sink.events.clear();
    const u32 all = kModCommand | kModShift | kModOption;
    ASSERT_TRUE(RunTool({ "xdotool", "keydown", "ctrl", "keydown", "shift", "keydown", "alt", "mousedown", "1",
        "keyup", "alt", "keyup", "shift", "keyup", "ctrl", "mouseup", "1" }));
    ASSERT_TRUE(PumpUntil([&] { return !sink.OfKind(eInputKind::kButtonUp).empty(); }));
    EXPECT_EQ(sink.OfKind(eInputKind::kButtonDown).at(0).modifiers & all, all);
    vInputEvent up = sink.OfKind(eInputKind::kButtonUp).at(0);
    EXPECT_EQ(up.modifiers & all, all);
    EXPECT_EQ(up.button, kButtonLeft);
    EXPECT_EQ(vInputRouter::Get().State().GetModifiers() & all, all);
    EXPECT_EQ(vInputRouter::Get().State().GetButtonState(), 0u);

    sink.events.clear();
    ASSERT_TRUE(RunTool({ "xdotool", "click", "4", "click", "5" }));
    ASSERT_TRUE(PumpUntil([&] { return sink.OfKind(eInputKind::kWheel).size() == 2; }));
    EXPECT_GT(sink.OfKind(eInputKind::kWheel)[0].wheelY, 0);
    EXPECT_LT(sink.OfKind(eInputKind::kWheel)[1].wheelY, 0);

    window.WarpPointer(CIntPoint(333, 222));
    PumpFor(50);
    std::string where;
    ASSERT_TRUE(RunTool({ "xdotool", "getmouselocation", "--shell" }, &where));
    EXPECT_NE(where.find("X=333\n"), std::string::npos) << where;
    EXPECT_NE(where.find("Y=222\n"), std::string::npos) << where;
    window.WarpPointer(CIntPoint(700, 600));
    PumpFor(50);
    EXPECT_FALSE(window.IsPointerInside());
}

// Whether the pointer is in the content area, where it is on the screen and
// where the area is are read from the area's own events, without a request
// to the X server (the heartbeat asks at every beat), and agree with what
// the server says: at the area's edges, beside each side, and outside while
// the button is held.
TEST_F(ShownWindow, PointerInsideAgreesWithTheServerWithoutAskingIt)
{
    Show(CIntRect(200, 150, 500, 350));
    vPlatformGtk platform;
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    auto serverSaysInside = [&] {
        GdkWindow* area = gtk_widget_get_window(window.GetContentWidget());
        GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
        gint x = -1;
        gint y = -1;
        gdk_window_get_device_position(area, pointer, &x, &y, nullptr);
        return x >= 0 && y >= 0 && x < 300 && y < 200;
    };
    struct Place {
        const char* x;
        const char* y;
        bool inside;
    };
    const Place places[] = { { "250", "180", true }, { "200", "150", true }, { "499", "349", true },
        { "500", "200", false }, { "199", "200", false }, { "300", "149", false }, { "300", "350", false },
        { "350", "250", true }, { "20", "20", false } };
    for (const Place& place : places) {
        SCOPED_TRACE(std::string(place.x) + "," + place.y);
        ASSERT_TRUE(RunTool({ "xdotool", "mousemove", "--sync", place.x, place.y }));
        PumpUntil([&] { return window.IsPointerInside() == place.inside; }, 1000);
        PumpFor(30);
        unsigned long before = NextRequest(display);
        bool inside = window.IsPointerInside();
        CIntPoint seen = platform.GetPointerOnScreen();
        CIntPoint origin = window.GetContentOrigin();
        EXPECT_EQ(NextRequest(display), before);
        EXPECT_EQ(inside, place.inside);
        EXPECT_EQ(inside, serverSaysInside());
        EXPECT_EQ(origin, CIntPoint(200, 150));
        // Over the window the pointer is where its events put it; away from
        // it, where it was last seen.
        if (place.inside) {
            EXPECT_EQ(seen, CIntPoint(std::stoi(place.x), std::stoi(place.y)));
        }
    }
    // Pressed inside and dragged out: the area still hears of the pointer.
    ASSERT_TRUE(RunTool({ "xdotool", "mousemove", "--sync", "300", "250", "mousedown", "1" }));
    ASSERT_TRUE(PumpUntil([&] { return !sink.OfKind(eInputKind::kButtonDown).empty(); }));
    ASSERT_TRUE(RunTool({ "xdotool", "mousemove", "--sync", "600", "250" }));
    EXPECT_TRUE(PumpUntil([&] { return !window.IsPointerInside(); }, 1000));
    EXPECT_FALSE(serverSaysInside());
    ASSERT_TRUE(RunTool({ "xdotool", "mousemove", "--sync", "310", "260" }));
    EXPECT_TRUE(PumpUntil([&] { return window.IsPointerInside(); }, 1000));
    ASSERT_TRUE(RunTool({ "xdotool", "mouseup", "1" }));
    ASSERT_TRUE(PumpUntil([&] { return !sink.OfKind(eInputKind::kButtonUp).empty(); }));
    EXPECT_TRUE(serverSaysInside());
    // The pointer is left away from where the next window goes, as the
    // other tests leave it.
    RunTool({ "xdotool", "mousemove", "--sync", "700", "600" });
    PumpFor(30);
}

TEST_F(ShownWindow, KeysArriveAsKeyCodesAndFocusLossReleasesThem)
{
    Show(CIntRect(200, 150, 500, 350));
    ASSERT_TRUE(RunTool({ "xdotool", "windowfocus", "--sync", xid }));
    PumpFor(50);
    ASSERT_TRUE(RunTool({ "xdotool", "key", "ctrl+q", "F8", "shift" }));
    // A layout that has é on a key, so the X server sends it as typed.
    ASSERT_TRUE(RunTool({ "setxkbmap", "-layout", "us", "-variant", "intl" }));
    PumpFor(100);
    bool typed = RunTool({ "xdotool", "key", "eacute" });
    PumpFor(100);
    RunTool({ "setxkbmap", "-layout", "us" });
    ASSERT_TRUE(typed);
    ASSERT_TRUE(RunTool({ "xdotool", "key", "super+w", "Escape" }));
    ASSERT_TRUE(PumpUntil([&] { return sink.OfKind(eInputKind::kKeyUp).size() >= 5; }));
    std::vector<i32> codes;
    for (const vInputEvent& event : sink.OfKind(eInputKind::kKeyDown))
        codes.push_back(event.keyCode);
    EXPECT_EQ(codes, (std::vector<i32> { 17, -241, -114, 23, 27 }));

    ASSERT_TRUE(RunTool({ "xdotool", "keydown", "b", "keydown", "alt" }));
    ASSERT_TRUE(PumpUntil([&] { return vInputRouter::Get().State().IsKeyDown(131) != 0; }));
    EXPECT_EQ(vInputRouter::Get().State().IsKeyDown('B'), 1u);
    EXPECT_EQ(vInputRouter::Get().State().IsKeyDown(131), 0x800u);
    // Another window takes the focus while the keys are still held.
    GtkWidget* other = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_move(GTK_WINDOW(other), 600, 600);
    gtk_widget_show(other);
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(other); }));
    gdk_window_focus(gtk_widget_get_window(other), GDK_CURRENT_TIME);
    ASSERT_TRUE(PumpUntil([&] { return !sink.OfKind(eInputKind::kFocusOut).empty(); }));
    EXPECT_EQ(vInputRouter::Get().State().IsKeyDown('b'), 0u);
    EXPECT_EQ(vInputRouter::Get().State().IsKeyDown(131), 0u);
    RunTool({ "xdotool", "keyup", "b", "keyup", "alt" });
    gtk_widget_destroy(other);
}

TEST_F(ShownWindow, MenuAcceleratorsAreNotDeliveredAsKeys)
{
    Show(CIntRect(200, 150, 500, 350));
    GtkAccelGroup* accelerators = gtk_accel_group_new();
    int activated = 0;
    GClosure* closure = g_cclosure_new(G_CALLBACK(+[](GtkAccelGroup*, GObject*, guint, GdkModifierType, gpointer count) {
        ++*static_cast<int*>(count);
        return TRUE;
    }),
        &activated, nullptr);
    gtk_accel_group_connect(accelerators, GDK_KEY_m, GDK_CONTROL_MASK, GtkAccelFlags(0), closure);
    gtk_window_add_accel_group(window.GetGtkWindow(), accelerators);
    ASSERT_TRUE(RunTool({ "xdotool", "windowfocus", "--sync", xid }));
    PumpFor(50);
    ASSERT_TRUE(RunTool({ "xdotool", "key", "ctrl+m", "ctrl+q" }));
    ASSERT_TRUE(PumpUntil([&] { return !sink.OfKind(eInputKind::kKeyDown).empty(); }));
    PumpFor(100);
    EXPECT_EQ(activated, 1);
    auto downs = sink.OfKind(eInputKind::kKeyDown);
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0].keyCode, 17);
    gtk_window_remove_accel_group(window.GetGtkWindow(), accelerators);
    g_object_unref(accelerators);
}

// A window closed while a menu of its bar is open (a quit asked while the
// user browses the menus) closes the menu first: closed while the window
// was taken apart, the menu gave GTK the bar's box for its window, a
// critical message that ends a program run with fatal criticals.
TEST_F(ShownWindow, AWindowClosedWithItsMenuOpenEndsCleanly)
{
    Show(CIntRect(200, 150, 500, 350));
    GtkWidget* title = gtk_menu_item_new_with_label("File");
    GtkWidget* menu = gtk_menu_new();
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), gtk_menu_item_new_with_label("Quit"));
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(title), menu);
    gtk_menu_shell_append(GTK_MENU_SHELL(window.GetMenuBar()), title);
    gtk_widget_show_all(title);
    window.ShowMenuBar();
    ASSERT_TRUE(RunTool({ "xdotool", "windowfocus", "--sync", xid }));
    PumpFor(50);
    ASSERT_TRUE(RunTool({ "xdotool", "key", "F10" }));
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(menu); })) << "F10 opened no menu";
    window.Destroy();
    PumpFor(50);
    EXPECT_FALSE(window.GetGtkWindow());
}

// A tracking loop that pumps until the button is up: the release ends it,
// and what came while it ran reaches the window only after it.
TEST_F(ShownWindow, PumpingLoopEndsOnReleaseAndItsInputFollows)
{
    vPlatformGtk platform;
    Show(CIntRect(200, 150, 500, 350));
    ASSERT_TRUE(RunTool({ "xdotool", "mousemove", "--sync", "250", "180" }));
    PumpFor(50);
    struct Tracker : RecordingSink {
        vPlatformGtk* platform = nullptr;
        bool loopRan = false;
        size_t eventsWhenLoopEnded = 0;
        void OnInput(const vInputEvent& event) override
        {
            RecordingSink::OnInput(event);
            if (event.kind != eInputKind::kButtonDown || loopRan)
                return;
            loopRan = true;
            gint64 until = g_get_monotonic_time() + 5000000;
            while (vInputRouter::Get().State().IsLButtonDown() && g_get_monotonic_time() < until) {
                platform->RunEventLoopOnce();
                g_usleep(2000);
            }
            eventsWhenLoopEnded = events.size();
        }
    } tracker;
    tracker.platform = &platform;
    window.SetSink(&tracker);
    int ticks = 0;
    platform.StartHeartbeat([](void* count) { ++*static_cast<int*>(count); }, &ticks);
    BackgroundTool user({ "xdotool", "mousedown", "1", "sleep", "0.3", "mousemove", "260", "190", "sleep", "0.1",
        "mouseup", "1" });
    ASSERT_TRUE(user.Started());
    ASSERT_TRUE(PumpUntil([&] { return !tracker.OfKind(eInputKind::kButtonUp).empty(); }, 5000));
    platform.StopHeartbeat();
    EXPECT_TRUE(tracker.loopRan);
    EXPECT_EQ(tracker.eventsWhenLoopEnded, 1u);
    ASSERT_GE(tracker.events.size(), 3u);
    EXPECT_EQ(tracker.events.front().kind, eInputKind::kButtonDown);
    EXPECT_EQ(tracker.events.back().kind, eInputKind::kButtonUp);
    EXPECT_EQ(tracker.OfKind(eInputKind::kMotion).back().pointer.localX, 60.0);
    EXPECT_GT(ticks, 0);
    window.SetSink(&sink);
}

TEST_F(ShownWindow, ClipboardTextGoesBothWaysWithXclip)
{
    vPlatformGtk platform;
    Show(CIntRect(10, 10, 110, 110));
    ASSERT_TRUE(HaveTool("xclip")) << "xclip is missing";
    ASSERT_TRUE(platform.GetClipboard().SetText("Gr\xC3\xBC\xC3\x9F" "e, Velmora"));
    BackgroundTool reader({ "xclip", "-o", "-selection", "clipboard" });
    ASSERT_TRUE(reader.Wait(5000));
    EXPECT_EQ(reader.Status(), 0);
    EXPECT_EQ(reader.Output(), "Gr\xC3\xBC\xC3\x9F" "e, Velmora");

    BackgroundTool writer({ "xclip", "-i", "-selection", "clipboard", "-loops", "1" }, "from xclip \xC3\xA9");
    ASSERT_TRUE(PumpUntil([&] {
        std::string text;
        return platform.GetClipboard().GetText(text) && text == "from xclip \xC3\xA9";
    }, 5000));
    writer.Wait(2000);
}

namespace {

// What the present observer was told, with what the window's surface held
// and how often it had been drawn at that moment.
struct PresentSeen {
    const vWindowGtk* window;
    CIntRect rect;
    u32 cornerPixel;
    u32 drawCount;
};

void NotePresent(void* context, const vWindowGtk& window, const CIntRect& rect)
{
    cairo_surface_t* surface = window.GetSurface();
    const u8* row = cairo_image_surface_get_data(surface) + i64(rect.top) * cairo_image_surface_get_stride(surface);
    static_cast<std::vector<PresentSeen>*>(context)->push_back(
        { &window, rect, reinterpret_cast<const u32*>(row)[rect.left], window.GetDrawCount() });
}

}

// The present observer hears of each rectangle as the window keeps it
// (clipped to the window and the image), once its pixels are in the shown
// surface and before GTK has drawn them; of nothing that lies outside; and
// of nothing once it is taken out.
TEST_F(ShownWindow, PresentObserverHearsOfEachRectangleOnceItsPixelsAreIn)
{
    const i32 w = 200;
    const i32 h = 150;
    Show(CIntRect(120, 120, 120 + w, 120 + h));
    PumpFor(100);
    std::vector<u32> image = OpaqueImage(w, h, 9);
    std::vector<PresentSeen> seen;
    vWindowGtk::SetPresentObserver(NotePresent, &seen);
    struct Case {
        CIntRect asked;
        i32 imageWidth;
        CIntRect told;
    };
    const Case cases[] = {
        { CIntRect(10, 20, 60, 70), w, CIntRect(10, 20, 60, 70) },
        { CIntRect(-30, -5, 40, 30), w, CIntRect(0, 0, 40, 30) },
        { CIntRect(150, 100, 400, 300), w, CIntRect(150, 100, 200, 150) },
        { CIntRect(0, 0, w, h), 120, CIntRect(0, 0, 120, h) },
        { CIntRect(300, 10, 350, 40), w, CIntRect() },
        { CIntRect(50, 50, 50, 90), w, CIntRect() },
    };
    for (const Case& c : cases) {
        seen.clear();
        u32 draws = window.GetDrawCount();
        window.Present(image.data(), w, c.imageWidth, h, c.asked);
        if (c.told.IsEmpty()) {
            EXPECT_TRUE(seen.empty()) << c.asked.left << "," << c.asked.top;
            continue;
        }
        ASSERT_EQ(seen.size(), 1u) << c.asked.left << "," << c.asked.top;
        EXPECT_EQ(seen[0].window, &window);
        EXPECT_EQ(seen[0].rect, c.told);
        EXPECT_EQ(seen[0].drawCount, draws);
        // Opaque pixels are stored as they are.
        EXPECT_EQ(seen[0].cornerPixel, image[size_t(c.told.top) * w + size_t(c.told.left)]);
        PumpFor(30);
    }
    vWindowGtk::SetPresentObserver(nullptr, nullptr);
    seen.clear();
    window.Present(image.data(), w, w, h, CIntRect(0, 0, w, h));
    EXPECT_TRUE(seen.empty());
}

namespace {

// A beat that takes longer than its period: it shows the colour it is
// given, then stays busy until its next deadline has passed, so the beat
// is due again the moment it returns.
struct OverrunningBeat {
    vWindowGtk* window;
    i32 width;
    i32 height;
    u32 colour;
    int beats { 0 };
    u32 shown { 0 };
    u32 drawsWhenShown { 0 };

    static void Tick(void* context)
    {
        auto* beat = static_cast<OverrunningBeat*>(context);
        gint64 start = g_get_monotonic_time();
        ++beat->beats;
        if (beat->shown != beat->colour) {
            std::vector<u32> pixels(size_t(beat->width) * size_t(beat->height), beat->colour);
            beat->window->Present(pixels.data(), beat->width, beat->width, beat->height,
                CIntRect(0, 0, beat->width, beat->height));
            beat->shown = beat->colour;
            beat->drawsWhenShown = beat->window->GetDrawCount();
        }
        while (g_get_monotonic_time() < start + 15000) {
        }
    }
};

}

// GTK lays out and draws from the same main loop as the heartbeat: while
// every beat overruns its period the window must still be drawn, each
// colour a beat presents showing on the screen while the beats go on.
TEST_F(ShownWindow, RepaintsWhileEveryBeatOverrunsItsPeriod)
{
    const i32 w = 160;
    const i32 h = 120;
    Show(CIntRect(140, 140, 140 + w, 140 + h));
    PumpFor(100);
    OverrunningBeat beat { &window, w, h, 0xFF204080 };
    vHeartbeatTimer heartbeat;
    heartbeat.Start(10000, &OverrunningBeat::Tick, &beat);
    TempFolder folder;
    for (u32 colour : { 0xFF204080u, 0xFFC03010u, 0xFF10A050u }) {
        beat.colour = colour;
        ASSERT_TRUE(PumpUntil([&] { return beat.shown == colour; }, 10000));
        ASSERT_TRUE(PumpUntil([&] { return window.GetDrawCount() > beat.drawsWhenShown; }, 10000))
            << "the window was not drawn in " << beat.beats << " beats";
        std::string expected = folder.Path("expected.raw");
        std::string shot = folder.Path("shot.png");
        ASSERT_TRUE(WriteFileText(expected, Bytes(std::vector<u32>(size_t(w) * h, colour))));
        // The screenshot is taken while the beats go on.
        int beatsBefore = beat.beats;
        BackgroundTool import({ "import", "-window", xid, shot });
        ASSERT_TRUE(import.Wait(20000));
        EXPECT_GT(beat.beats, beatsBefore);
        EXPECT_EQ(DifferingPixels(shot, expected, w, h), 0) << std::hex << colour;
    }
    heartbeat.Stop();
}

// A present is drawn into the window by the program itself as soon as the
// loop is idle for a moment, outside GTK's frames: two presents a moment
// apart each reach the screen within a pass or two of the loop, and with
// the menu bar shown they land below it, where the content is, not at the
// top-level window's origin. (The wait for GTK's frame this saves is shown
// by bench/stroke_present_bench.py: an idle frame clock often draws at
// once, so a test cannot tell it apart.)
TEST_F(ShownWindow, PresentsAreDrawnAtOnceBelowTheMenuBar)
{
    const i32 w = 240;
    const i32 h = 160;
    Show(CIntRect(160, 160, 160 + w, 160 + h));
    GtkWidget* item = gtk_menu_item_new_with_label("File");
    gtk_widget_show(item);
    gtk_menu_shell_append(GTK_MENU_SHELL(window.GetMenuBar()), item);
    window.ShowMenuBar();
    GtkWidget* area = window.GetContentWidget();
    gint barX = 0;
    gint bar = 0;
    ASSERT_TRUE(PumpUntil([&] {
        gtk_widget_translate_coordinates(area, GTK_WIDGET(window.GetGtkWindow()), 0, 0, &barX, &bar);
        return bar > 0 && gtk_widget_get_allocated_height(area) == h;
    })) << "the menu bar never came above the content: the content at " << barX << "," << bar << ", "
        << gtk_widget_get_allocated_width(area) << " x " << gtk_widget_get_allocated_height(area);
    PumpFor(200);
    TempFolder folder;
    std::vector<u32> image;
    for (u32 colour : { 0xFF3060C0u, 0xFFC06030u }) {
        image.assign(size_t(w) * size_t(h), colour);
        u32 draws = window.GetDrawCount();
        window.Present(image.data(), w, w, h, CIntRect(0, 0, w, h));
        for (int pass = 0; pass < 2 && window.GetDrawCount() == draws; ++pass)
            g_main_context_iteration(nullptr, FALSE);
        EXPECT_GT(window.GetDrawCount(), draws) << std::hex << colour << " was not drawn within two passes of the loop";
    }
    std::string expected = folder.Path("expected.raw");
    std::string shot = folder.Path("shot.png");
    ASSERT_TRUE(WriteFileText(expected, Bytes(image)));
    ASSERT_TRUE(RunTool({ "import", "-window", xid, "-crop",
        std::to_string(w) + "x" + std::to_string(h) + "+" + std::to_string(barX) + "+" + std::to_string(bar), "+repage",
        shot }));
    EXPECT_EQ(DifferingPixels(shot, expected, w, h), 0);
}
