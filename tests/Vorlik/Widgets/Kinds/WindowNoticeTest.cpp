#include <gtest/gtest.h>

#include <glib.h>

#include <vector>

#include "Vorlik/Platform/Backends/vPlatformHeadless.h"
#include "Vorlik/Platform/Backends/vWindowHeadless.h"
#include "Vorlik/Platform/vInputRouter.h"
#include "Vorlik/Text/vCFont.h"
#include "Vorlik/Widgets/Kinds/CWindowNotice.h"
#include "support/TextWidgetFixture.h"

namespace {

constexpr u32 kKeyReturn = 0xff0d;
constexpr u32 kKeyEscape = 0xff1b;
constexpr i32 kHostWidth = 640;
constexpr i32 kHostHeight = 480;

struct RecordingSink : vInputSink {
    void OnInput(const vInputEvent& event) override { events.push_back(event); }
    std::vector<vInputEvent> events;
};

enum class eDismiss { kReturn, kEscape, kClick };

// What the painter does while the alert is up, one step per pass of its
// loop: a key that does not dismiss it, a look at the window, then the
// dismissing input.
struct Painter {
    vWindowHeadless* window { nullptr };
    CWindowNotice* notice { nullptr };
    eDismiss dismiss { eDismiss::kReturn };
    // The painter also makes the window this size, and lets the focus go.
    CIntPoint resizeTo;
    int step { 0 };
    bool upAfterOtherKey { false };
    CIntRect rect;
    std::vector<u32> shown;

    static gboolean Act(gpointer self) { return static_cast<Painter*>(self)->Next(); }

    gboolean Next()
    {
        // The next step waits until the alert's loop has taken what the
        // last one did: a pass of the loop may run this source many times.
        if (vInputRouter::Get().HasQueued())
            return G_SOURCE_CONTINUE;
        ++step;
        if (step == 1) {
            window->InjectKey('x', true);
            window->InjectKey('x', false);
            if (resizeTo.x > 0) {
                window->InjectResize(resizeTo.x, resizeTo.y);
                window->InjectFocusOut();
            }
            return G_SOURCE_CONTINUE;
        }
        upAfterOtherKey = notice->IsUp();
        rect = notice->GetPaneRect();
        shown = window->GetPixels();
        const CIntPoint middle((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
        switch (dismiss) {
        case eDismiss::kReturn:
            window->InjectKey(kKeyReturn, true);
            break;
        case eDismiss::kEscape:
            window->InjectKey(kKeyEscape, true);
            break;
        case eDismiss::kClick:
            window->InjectButton(1, true, middle.x, middle.y);
            window->InjectButton(1, false, middle.x, middle.y);
            break;
        }
        return G_SOURCE_REMOVE;
    }
};

class WindowNotice : public TextWidgetFixture {
protected:
    static constexpr const char* kBoldFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

    void SetUp() override
    {
        TextWidgetFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The alert's first line is set bold: its face is pooled too.
        ASSERT_EQ(vCFont::CreateFromFile(vCString(kBoldFile), vCString("DejaVu Bold"), 2), eSuccess);
        vPlatform::Install(&m_platform);
        m_window.reset(static_cast<vWindowHeadless*>(m_platform.NewWindowHost().release()));
        ASSERT_TRUE(m_window->Create(kHostWidth, kHostHeight, true));
        m_window->SetVisible(true);
        m_window->SetSink(&m_sink);
        m_platform.SetMainWindowHost(m_window.get());
        m_background.resize(size_t(kHostWidth) * kHostHeight);
        for (i32 y = 0; y < kHostHeight; ++y)
            for (i32 x = 0; x < kHostWidth; ++x)
                m_background[size_t(y) * kHostWidth + x] = 0xFF000000u | u32(x % 251) << 16 | u32(y % 241) << 8 | 0x60;
        m_window->Present(m_background.data(), kHostWidth, kHostWidth, kHostHeight, CIntRect(0, 0, kHostWidth, kHostHeight));
        m_notice.SetFont(vCString("DejaVu"));
        m_notice.SetHint(vCString("Press Return or click to close this message."));
        ASSERT_TRUE(m_notice.Prepare());
        m_platform.SetWindowNotice(&m_notice);
        m_platform.SetAlertWithoutRoom(true);
    }

    void TearDown() override
    {
        m_platform.SetWindowNotice(nullptr);
        m_platform.SetMainWindowHost(nullptr);
        m_window.reset();
        vInputRouter::Get().Reset();
        vPlatform::Install(nullptr);
        TextWidgetFixture::TearDown();
    }

    // Runs the alert with the painter acting inside it; the source is gone
    // whether or not the alert waited for it.
    void RunAlert(Painter& painter, const char* mainText, const char* detail)
    {
        painter.window = m_window.get();
        painter.notice = &m_notice;
        const guint source = g_idle_add(Painter::Act, &painter);
        m_platform.RunStandardAlert(mainText, detail);
        if (painter.step < 2)
            g_source_remove(source);
    }

    // Pixels of the pane dark enough to be the text's ink.
    static int InkIn(const std::vector<u32>& pixels, const CIntRect& rect)
    {
        int ink = 0;
        for (i32 y = rect.top + 4; y < rect.bottom - 4; ++y)
            for (i32 x = rect.left + 4; x < rect.right - 4; ++x)
                ink += ((pixels[size_t(y) * kHostWidth + x] >> 8) & 0xFF) < 0x80 ? 1 : 0;
        return ink;
    }

    vPlatformHeadless m_platform;
    std::unique_ptr<vWindowHeadless> m_window;
    RecordingSink m_sink;
    CWindowNotice m_notice;
    std::vector<u32> m_background;
};

}

// Where the alert's dialog cannot be built the painter reads it in the
// window: a framed pane with the text, over the middle of the content,
// that only Return, Escape or a click takes away. None of that input
// reaches the painting, and what the pane covered comes back exactly.
TEST_F(WindowNotice, AnAlertWithoutRoomIsReadInTheWindowUntilDismissed)
{
    for (eDismiss dismiss : { eDismiss::kReturn, eDismiss::kEscape, eDismiss::kClick }) {
        SCOPED_TRACE(int(dismiss));
        m_sink.events.clear();
        Painter painter;
        painter.dismiss = dismiss;
        RunAlert(painter, "Error.", "There is not enough memory to save the painting.");
        ASSERT_GE(painter.step, 2) << "the alert did not wait in the window";
        EXPECT_TRUE(painter.upAfterOtherKey);
        EXPECT_FALSE(m_notice.IsUp());
        const CIntRect& pane = painter.rect;
        EXPECT_EQ(pane.Width(), CWindowNotice::kWidth);
        EXPECT_EQ(pane.left, (kHostWidth - pane.Width()) / 2);
        EXPECT_EQ(pane.top, (kHostHeight - pane.Height()) / 2);
        EXPECT_EQ(painter.shown[size_t(pane.top) * kHostWidth + pane.left], CWindowNotice::kFrame);
        EXPECT_EQ(painter.shown[size_t(pane.bottom - 1) * kHostWidth + pane.right - 1], CWindowNotice::kFrame);
        // Three texts of some 90 letters leave hundreds of inked pixels.
        EXPECT_GT(InkIn(painter.shown, pane), 400);
        EXPECT_TRUE(m_sink.events.empty()) << "the painting took the alert's input";
        EXPECT_EQ(m_window->GetPixels(), m_background);
        ASSERT_EQ(m_platform.GetAlerts().size(), 1u);
        EXPECT_EQ(m_platform.GetAlerts()[0].informativeText, "There is not enough memory to save the painting.");
        m_platform.ClearAlerts();
    }
    // The painting has its input back.
    m_window->InjectKey('x', true);
    EXPECT_EQ(m_sink.events.size(), 1u);
}

// The text drawn is the alert's own: another text inks another pane, and
// a longer detail makes it taller.
TEST_F(WindowNotice, ThePaneShowsTheAlertsOwnText)
{
    Painter shortOne;
    RunAlert(shortOne, "Error.", "Short.");
    Painter longOne;
    RunAlert(longOne, "Error.",
        "The painting could not be saved because the program has run out of memory; close other programs, then "
        "save it again under another name in a folder with room.");
    ASSERT_GE(shortOne.step, 2);
    ASSERT_GE(longOne.step, 2);
    EXPECT_GT(longOne.rect.Height(), shortOne.rect.Height());
    EXPECT_GT(InkIn(longOne.shown, longOne.rect), InkIn(shortOne.shown, shortOne.rect) + 500);
}

// The window changed size and lost the focus while the pane was up: the
// pane stood in the middle of the new content, and the painting hears of
// both once the pane is gone, to draw itself at its new size.
TEST_F(WindowNotice, WhatTheWindowWentThroughReachesThePaintingAfterward)
{
    Painter painter;
    painter.resizeTo = CIntPoint(800, 600);
    RunAlert(painter, "Error.", "There is not enough memory to save the painting.");
    ASSERT_GE(painter.step, 2);
    EXPECT_TRUE(painter.upAfterOtherKey);
    EXPECT_EQ(painter.rect.left, (800 - CWindowNotice::kWidth) / 2);
    EXPECT_EQ(painter.rect.top, (600 - painter.rect.Height()) / 2);
    EXPECT_EQ(painter.shown[size_t(painter.rect.top) * 800 + painter.rect.left], CWindowNotice::kFrame);
    ASSERT_EQ(m_sink.events.size(), 2u);
    EXPECT_EQ(m_sink.events[0].kind, eInputKind::kResize);
    EXPECT_EQ(m_sink.events[0].width, 800);
    EXPECT_EQ(m_sink.events[0].height, 600);
    EXPECT_EQ(m_sink.events[1].kind, eInputKind::kFocusOut);
}
