/*
 * Puts up an alert in a live X window and judges it by screenshots instead of the toolkit's own
 * state. The fixture presents a computed pixel pattern, a GLib timeout acts from inside the main
 * loop while RunStandardAlert waits, and a Python script recomputes the pattern to find any pixel
 * that changed. The timeout leaves its findings in a WhileUp on the test's stack, which the test
 * reads once the alert has returned. The platform is given raw pointers to the fixture's window
 * and notice, so they are withdrawn before the window is destroyed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Vorlik/Platform/Backends/vWindowGtk.h"
#include "Vorlik/Widgets/Kinds/CWindowNotice.h"
#include "support/GuiDriving.h"
#include "support/RealWindowTest.h"
#include "support/RecordingSink.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"

// The alert that GTK has no room to build, read in the program's own
// window under the X server: the screenshot while it is up shows the framed
// pane with its text over the content, Return pressed with xdotool takes it
// away, and the next screenshot shows the content as it was.

namespace {

constexpr i32 kShownWidth = 640;
constexpr i32 kShownHeight = 480;
constexpr const char* kNoticeBoldFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// The script in kCheckShot computes the same pattern, so the two formulas must change together. At
// (300, 250) red is 300 % 251 = 49 and green is 250 % 241 = 9, giving 0xFF310960.
u32 BackgroundPixel(i32 x, i32 y) { return 0xFF000000u | u32(x % 251) << 16 | u32(y % 241) << 8 | 0x60; }

// Pillow reads the screenshot: every pixel outside `pane` (all of them
// without one) is the background; inside it the frame's colour is at the
// corners and the text's ink covers hundreds of pixels.
constexpr const char* kCheckShot = R"(
import sys
from PIL import Image
shot = Image.open(sys.argv[1]).convert('RGB')
w, h = int(sys.argv[2]), int(sys.argv[3])
pane = [int(v) for v in sys.argv[4:8]]
assert shot.size[0] == w and shot.size[1] >= h, shot.size
# Where there is no window manager GTK draws a title bar of its own above
# the content.
shot = shot.crop((0, shot.size[1] - h, w, shot.size[1]))
px = shot.load()
inside = lambda x, y: pane[0] <= x < pane[2] and pane[1] <= y < pane[3]
wrong = [(x, y) for y in range(h) for x in range(w)
         if not inside(x, y) and px[x, y] != (x % 251, y % 241, 0x60)]
assert not wrong, 'background changed at %s' % (wrong[:5],)
if pane[2] > pane[0]:
    frame = (0x3C, 0x3A, 0x36)
    corners = [px[pane[0], pane[1]], px[pane[2] - 1, pane[3] - 1]]
    assert all(c == frame for c in corners), corners
    ink = sum(1 for y in range(pane[1] + 4, pane[3] - 4) for x in range(pane[0] + 4, pane[2] - 4)
              if px[x, y][1] < 0x80)
    assert ink > 400, 'only %d inked pixels' % ink
)";

class ShownNotice : public RealWindowTest {
protected:
    void SetUp() override
    {
        // A fatal assertion in a helper only leaves that helper; the wrapper makes SetUp return as
        // well.
        ASSERT_NO_FATAL_FAILURE(InstallApp(m_app, "DejaVu"));
        ASSERT_EQ(vCFont::CreateFromFile(vCString(kNoticeBoldFile), vCString("DejaVu Bold"), 2), eSuccess);
        m_background.resize(size_t(kShownWidth) * kShownHeight);
        for (i32 y = 0; y < kShownHeight; ++y)
            for (i32 x = 0; x < kShownWidth; ++x)
                m_background[size_t(y) * kShownWidth + x] = BackgroundPixel(x, y);
        ASSERT_NO_FATAL_FAILURE(ShowWindow(m_window, m_sink, CIntRect(100, 100, 100 + kShownWidth, 100 + kShownHeight), [&] {
            m_window.Present(m_background.data(), kShownWidth, kShownWidth, kShownHeight, CIntRect(0, 0, kShownWidth, kShownHeight));
            PumpFor(200);
        }));
        m_platform.SetMainWindowHost(&m_window);
        m_notice.SetFont(vCString("DejaVu"));
        m_notice.SetHint(vCString("Press Return or click to close this message."));
        ASSERT_TRUE(m_notice.Prepare());
        m_platform.SetWindowNotice(&m_notice);
        m_platform.SetAlertWithoutRoom(true);
        // Input that arrived while the window was being shown is dropped, so the test's key check
        // covers only what comes from the alert onward.
        m_sink.events.clear();
    }

    void TearDown() override
    {
        m_platform.SetWindowNotice(nullptr);
        m_platform.SetMainWindowHost(nullptr);
        m_window.Destroy();
        PumpFor(50);
        m_app.pools[kFontPool].RemoveAll();
        DoneFontLibrary();
        vPlatform::Install(nullptr);
        SetAppServices(m_previous);
        vInputRouter::Get().Reset();
    }

    // Passes when the script exits with 0; a failed Python assert exits otherwise and leaves its
    // message in why. An empty pane makes the script compare the whole content. Starting status at
    // -1 keeps a run that reports nothing from passing.
    bool ShotIsRight(const std::string& shot, const CIntRect& pane, std::string& why) const
    {
        int status = -1;
        why = RunPythonCode(kCheckShot,
            { shot, std::to_string(kShownWidth), std::to_string(kShownHeight), std::to_string(pane.left),
                std::to_string(pane.top), std::to_string(pane.right), std::to_string(pane.bottom) },
            &status);
        return status == 0;
    }

    FontPoolApp m_app;
    vWindowGtk m_window;
    RecordingSink m_sink;
    CWindowNotice m_notice;
    std::vector<u32> m_background;
    TempFolder m_folder;
};

// While the alert waits: the pane's place, the screenshot, then Return.
struct WhileUp {
    const ShownNotice* test { nullptr };
    const CWindowNotice* notice { nullptr };
    std::string xid;
    std::string shot;
    bool up { false };
    bool shotTaken { false };
    CIntRect pane;

    // Runs once, from the loop that the alert is waiting in. The state, the rectangle and the
    // screenshot must all be taken before Return is sent, because that key ends the alert and
    // takes the pane away.
    static gboolean Act(gpointer self)
    {
        auto* seen = static_cast<WhileUp*>(self);
        seen->up = seen->notice->IsUp();
        seen->pane = seen->notice->GetPaneRect();
        seen->shotTaken = RunTool({ "import", "-window", seen->xid, seen->shot });
        RunTool({ "xdotool", "key", "--clearmodifiers", "Return" });
        return G_SOURCE_REMOVE;
    }
};

}

TEST_F(ShownNotice, AnAlertGtkCannotBuildIsReadInTheWindowAndReturnTakesItAway)
{
    WhileUp seen;
    seen.notice = &m_notice;
    seen.xid = m_xid;
    seen.shot = m_folder.Path("up.png");
    const guint source = g_timeout_add(500, WhileUp::Act, &seen);
    m_platform.RunStandardAlert("Error.", "There is not enough memory to show the file chooser.");
    // If the alert returned before the 500 ms were over, the source is still pending and holds a
    // pointer to seen, a local, so it has to go. Either flag being set proves that Act ran, and
    // then G_SOURCE_REMOVE has already removed the source.
    if (!seen.shotTaken && !seen.up)
        g_source_remove(source);
    ASSERT_TRUE(seen.up) << "the alert did not wait in the window";
    ASSERT_TRUE(seen.shotTaken);
    std::string why;
    EXPECT_TRUE(ShotIsRight(seen.shot, seen.pane, why)) << why;
    EXPECT_TRUE(m_sink.OfKind(eInputKind::kKeyDown).empty()) << "Return reached the painting";

    // Gives the window time to put the covered content back on screen before the second
    // screenshot.
    PumpFor(200);
    const std::string after = m_folder.Path("after.png");
    ASSERT_TRUE(RunTool({ "import", "-window", m_xid, after }));
    EXPECT_TRUE(ShotIsRight(after, CIntRect(), why)) << why;
}
