#pragma once

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "../Vorlik/Widgets/WindowShots.h"
#include "Vorlik/Platform/Backends/vPlatformGtk.h"
#include "support/RealControllerRig.h"
#include "support/TempFolder.h"
#include "support/TestPanes.h"

// The panes in a real window under the X server: the program's interface
// with the real document controller, started from the pane tests' bundle
// (the product's resources and the test panes), its heartbeat running on
// GLib's timer. Panes are shown by the test; the pointer is driven with
// xdotool at root points, and what the window shows is compared with the
// root's offscreen image (DifferingPixels) or with pictures Pillow draws.
//
// A press runs the program's tracking loop, which holds the main thread
// until the button comes up, so xdotool runs its whole gesture in the
// background while the test pumps the loop.
//
// The rig beats the heartbeat itself, every 10 ms as the program's timer
// does, and lets GTK paint between the beats. Under the sanitizers a beat
// that draws a transition frame takes longer than the period; the timer's
// source is then always ready and, being of higher priority than GTK's
// painting, would keep the window from ever showing the frames.
class PaneWindowRig : public RealControllerRig<vPlatformGtk> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(vPlatformGtk::InitToolkit()) << "no display";
        ASSERT_NO_FATAL_FAILURE(
            StartWithPainting(VELMORA_PANE_BUNDLE "/Velmora 2.app/Contents/", VELMORA_PANE_BUNDLE "/"));
        app->Enable();
        ASSERT_TRUE(PumpUntil([&] {
            windowID = Trimmed(RunCommand("xdotool search --onlyvisible --name '^Velmora$' 2>/dev/null | head -n 1"));
            return !windowID.empty();
        }, 5000));
        Pump(300);
    }
    void TearDown() override
    {
        // A gesture still running in the background must not reach the
        // next test's window.
        RunCommand("xdotool mouseup 1 >/dev/null 2>&1");
        QuitApp();
        Pump(50);
        ReleaseGlobals();
    }

    // Runs the loop and the heartbeat until done answers true; false when
    // ms went by first.
    bool PumpUntil(const std::function<bool()>& done, int ms)
    {
        using Clock = std::chrono::steady_clock;
        auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (!done()) {
            auto now = Clock::now();
            if (now > end)
                return false;
            if (app && now >= nextBeat) {
                // As the platform's heartbeat: queued input first.
                vInputRouter::Get().DeliverQueued();
                CAppMac::HeartbeatTimerProc(app);
                nextBeat = std::max(nextBeat + std::chrono::milliseconds(10), Clock::now());
            }
            // Everything pending, painting included, before the next beat.
            bool busy = false;
            for (int i = 0; i < 100 && g_main_context_iteration(nullptr, FALSE); ++i)
                busy = true;
            if (!busy)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    void Pump(int ms)
    {
        PumpUntil([] { return false; }, ms);
    }
    static std::string Trimmed(std::string text)
    {
        while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
            text.pop_back();
        return text;
    }

    // Test panes the root owns.
    CTestDockedPane* AddDocked(CFloatPoint closed, CFloatPoint opened)
    {
        auto* pane = new CTestDockedPane(closed, opened);
        EXPECT_EQ(Root().AddPane(pane, { nullptr, nullptr, 1, kNotListening }), eSuccess);
        return pane;
    }
    CTestModalPane* AddModal()
    {
        auto* pane = new CTestModalPane;
        EXPECT_EQ(Root().AddPane(pane, { nullptr, nullptr, 0, kNotListening }), eSuccess);
        return pane;
    }

    // A root point on the screen, as "x y" for xdotool.
    std::string ScreenWords(CIntPoint rootPoint)
    {
        Root().RootToScreen(rootPoint);
        return std::to_string(rootPoint.x) + " " + std::to_string(rootPoint.y);
    }
    // A widget's rectangle in root coordinates, and its middle.
    static CIntRect InRoot(const CWidget* widget)
    {
        CIntRect r = widget->rect;
        if (const CWidget* parent = widget->GetParent())
            parent->LocalToRoot(r);
        return r;
    }
    // Whether the whole widget lies inside the root, where the window
    // shows it.
    bool InsideRoot(const CWidget* widget)
    {
        const CIntRect r = InRoot(widget);
        return (r & CIntRect(0, 0, Root().GetWidth(), Root().GetHeight())) == r;
    }
    static CIntPoint Middle(const CWidget* widget)
    {
        CIntRect r = InRoot(widget);
        return CIntPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    void MoveTo(CIntPoint rootPoint) { RunCommand("xdotool mousemove " + ScreenWords(rootPoint) + " >/dev/null 2>&1"); }
    // xdotool's commands, run in the background: a press blocks the main
    // thread until its release arrives. Answers at once.
    void Gesture(const std::string& commands) { RunCommand("(xdotool " + commands + ") >/dev/null 2>&1 &"); }
    // xdotool's commands, waited for: they leave a mark when they are done.
    void GestureDone(const std::string& commands, const std::string& name)
    {
        std::string done = shots.Path(name + ".done");
        RunCommand("(xdotool " + commands + "; touch " + Quote(done) + ") >/dev/null 2>&1 &");
        ASSERT_TRUE(PumpUntil([&] { return access(done.c_str(), F_OK) == 0; }, 30000)) << name;
    }
    // A whole click at a root point, the button held for held seconds.
    void ClickAt(CIntPoint rootPoint, const char* held = "0.15")
    {
        Gesture("mousemove " + ScreenWords(rootPoint) + " sleep 0.1 mousedown 1 sleep " + held + " mouseup 1");
    }

    // The window's screenshot, as a PNG file of the test's folder, once the
    // X server has done all the drawing the window sent it: on a busy machine
    // the server may still hold a frame's requests when import asks. Only
    // the root's part is kept, the lowest rows below the menu bar.
    std::string Shot(const std::string& name)
    {
        gdk_display_sync(gdk_display_get_default());
        std::string path = shots.Path(name + ".png");
        int status = -1;
        RunCommand("import -window " + windowID + " " + Quote(path) + " 2>&1", &status);
        EXPECT_EQ(status, 0) << "import failed";
        std::string size = std::to_string(Root().GetWidth()) + "x" + std::to_string(Root().GetHeight());
        RunCommand("convert " + Quote(path) + " -gravity South -crop " + size + "+0+0 +repage " + Quote(path) + " 2>&1",
            &status);
        EXPECT_EQ(status, 0) << "the shot could not be cropped";
        return path;
    }
    // The window's screenshot once its drawing has settled: the loop runs
    // between screenshots until two in a row agree. What a test compares
    // with a settled picture is shot this way, not after a fixed pause a
    // busy machine may overrun; a window that never settles fails.
    std::string SettledShot(const std::string& name, int ms = 30000)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        std::string shot = Shot(name);
        for (int i = 1;; ++i) {
            Pump(100);
            std::string next = Shot(name + "." + std::to_string(i));
            if (ShotsDiffer(shot, next) == 0)
                return next;
            if (std::chrono::steady_clock::now() > end) {
                ADD_FAILURE() << name << ": the window's drawing never settled";
                return next;
            }
            shot = std::move(next);
        }
    }
    // How many pixels two screenshots differ in, outside the root rectangle
    // ignored; -1 when they cannot be compared.
    static int ShotsDiffer(const std::string& a, const std::string& b, CIntRect ignored = CIntRect(0, 0, 0, 0))
    {
        std::string answer = RunPythonCode(R"(
import sys
from PIL import Image, ImageChops, ImageDraw
a = Image.open(sys.argv[1]).convert("RGB")
b = Image.open(sys.argv[2]).convert("RGB")
if a.size != b.size:
    print(-1)
else:
    d = ImageChops.difference(a, b)
    box = [int(v) for v in sys.argv[3:7]]
    if box[2] > box[0] and box[3] > box[1]:
        ImageDraw.Draw(d).rectangle([box[0], box[1], box[2] - 1, box[3] - 1], fill=(0, 0, 0))
    print(sum(1 for p in d.getdata() if p != (0, 0, 0)))
)",
            { a, b, std::to_string(ignored.left), std::to_string(ignored.top), std::to_string(ignored.right),
                std::to_string(ignored.bottom) });
        return answer.empty() ? -1 : std::stoi(answer);
    }
    // How many pixels of a root rectangle differ between two screenshots;
    // -1 when they cannot be compared.
    static int RegionsDiffer(const std::string& a, const std::string& b, CIntRect r)
    {
        return AnswerOf(R"(
import sys
from PIL import Image, ImageChops
box = tuple(int(v) for v in sys.argv[3:7])
a = Image.open(sys.argv[1]).convert("RGB")
b = Image.open(sys.argv[2]).convert("RGB")
if a.size != b.size:
    print(-1)
else:
    d = ImageChops.difference(a.crop(box), b.crop(box))
    print(sum(1 for p in d.getdata() if p != (0, 0, 0)))
)",
            { a, b }, r);
    }
    // How many pixels of a screenshot's root rectangle are black or nearly
    // (red, green and blue each below `below`): what a picture made for a
    // widget but never drawn into shows.
    static int DarkPixels(const std::string& shot, CIntRect r, int below = 12)
    {
        return AnswerOf(R"(
import sys
from PIL import Image
box = tuple(int(v) for v in sys.argv[2:6])
below = int(sys.argv[6])
picture = Image.open(sys.argv[1]).convert("RGB").crop(box)
print(sum(1 for p in picture.getdata() if max(p) < below))
)",
            { shot }, r, { std::to_string(below) });
    }
    // The contrast ratio of a text against what lies behind it, read in a
    // screenshot's root rectangle round the text, in hundredths: (lighter +
    // 0.05) / (darker + 0.05) of the relative luminances, as the web's
    // accessibility guidelines reckon it from sRGB. What lies behind is the
    // rectangle's median luminance, the text its pixels farthest from it on
    // one side (the 2nd or the 98th percentile): the cores of the strokes,
    // not their smoothed edges. -1 when the shot cannot be read.
    static int TextContrast(const std::string& shot, CIntRect r)
    {
        return AnswerOf(R"(
import sys
from PIL import Image
box = tuple(int(v) for v in sys.argv[2:6])
picture = Image.open(sys.argv[1]).convert("RGB").crop(box)
def linear(c):
    c = c / 255.0
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
lum = sorted(0.2126 * linear(p[0]) + 0.7152 * linear(p[1]) + 0.0722 * linear(p[2]) for p in picture.getdata())
n = len(lum)
back = lum[n // 2]
low, high = lum[n * 2 // 100], lum[min(n - 1, n * 98 // 100)]
text = low if back - low > high - back else high
print(int(100 * (max(text, back) + 0.05) / (min(text, back) + 0.05)))
)",
            { shot }, r);
    }
    // A Python oracle's one-number answer about files and a root rectangle.
    static int AnswerOf(const char* code, std::vector<std::string> arguments, CIntRect r,
        const std::vector<std::string>& more = {})
    {
        for (i32 v : { r.left, r.top, r.right, r.bottom })
            arguments.push_back(std::to_string(v));
        arguments.insert(arguments.end(), more.begin(), more.end());
        std::string answer = RunPythonCode(code, arguments);
        return answer.empty() ? -1 : std::stoi(answer);
    }
    // How many pixels the window shows otherwise than the root's image, in
    // the root's region when one is given.
    int ScreenMatchesRoot(CIntRect region = CIntRect())
    {
        gdk_display_sync(gdk_display_get_default());
        return DifferingPixels(windowID, Root().offscreen, region);
    }

    std::string windowID;
    TempFolder shots;
    std::chrono::steady_clock::time_point nextBeat {};
};
