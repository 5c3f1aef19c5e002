/*
 * Drives an edit field in a real window from outside the process and checks what the field, the
 * desktop clipboard and the screen then hold. A key from xdotool reaches TreeSink, which stores
 * its modifiers in EditFieldApp, routes the code through the widget tree and presents a new
 * render. The field asks the app for modifiers and clipboard access, so the app object is the
 * state the sink and field share. Keys arrive asynchronously, so each test pumps events after a
 * tool call before it relies on the result.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Vorlik/Core/MemHooks.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Platform/Backends/vWindowGtk.h"
#include "Vorlik/Platform/vInputRouter.h"
#include "Vorlik/Widgets/Text/CTxEdWidget.h"
#include "Vorlik/Widgets/Text/CTxWidget.h"
#include "Vorlik/Widgets/Text/TextClipboard.h"
#include "support/GuiDriving.h"
#include "support/Oracles.h"
#include "support/RealWindowTest.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"
#include "support/WholeFiles.h"

// An edit field in a real window: xdotool types into it as a user would,
// and xclip reads and fills the desktop's clipboard.

namespace {


// The application as the field sees it: modifiers from the window's last
// key, the platform's clipboard, and its broadcasts recorded.
class EditFieldApp final : public FontPoolApp {
public:
    u32 IsShiftDown() const override { return (modifiers & kModShift) != 0; }
    u32 IsCommandDown() const override { return (modifiers & kModCommand) != 0; }
    eResult CopyTextToClipboard(const vCString& text) override { return CopyTextToPlatformClipboard(text); }
    eResult GetTextFromClipboard(vCString& text) override { return GetTextFromPlatformClipboard(text); }
    // Only the message id is kept; the sender and the argument are dropped.
    u32 SendMessage(u32 messageID, vCCmdTarget*, i64) override
    {
        messages.push_back(messageID);
        return 0;
    }

    // Written by TreeSink for each routed key press and left standing until the next one.
    u32 modifiers { 0 };
    std::vector<u32> messages;
};

// Routes the window's keys into the tree and shows the tree again.
class TreeSink final : public vInputSink {
public:
    TreeSink(EditFieldApp& app, CWidget& root, vWindowGtk& window)
        : m_app(app)
        , m_root(root)
        , m_window(window)
    {
    }

    void OnInput(const vInputEvent& event) override
    {
        if (event.kind != eInputKind::kKeyDown || event.keyCode == 0)
            return;
        // Must precede the routing, because the field asks the app about Shift and Command while
        // it handles the key.
        m_app.modifiers = event.modifiers;
        vHandled handled = 0;
        m_root.RouteKeyDown(&handled, event.keyCode);
        Show();
    }

    void Show()
    {
        std::vector<u32> pixels = Render();
        m_window.Present(pixels.data(), m_root.GetWidth(), m_root.GetWidth(), m_root.GetHeight(),
            CIntRect(0, 0, m_root.GetWidth(), m_root.GetHeight()));
    }

    // A fresh render of the whole tree, opaque.
    std::vector<u32> Render()
    {
        const i32 w = m_root.GetWidth();
        const i32 h = m_root.GetHeight();
        CImage image(w, h);
        image.Clear();
        m_root.RenderTree(CIntRect(0, 0, w, h), &image, 255);
        std::vector<u32> pixels(size_t(w) * size_t(h));
        for (i32 y = 0; y < h; ++y) {
            // Image rows lie rowPixels apart, while the output rows are packed at w: with w = 260,
            // pixel (5, 2) goes to index 525. Alpha is forced to 255 so that pixels can be
            // compared with a screenshot that carries none.
            for (i32 x = 0; x < w; ++x)
                pixels[size_t(y * w + x)] = 0xFF000000u | reinterpret_cast<const u32*>(image.pixels)[y * image.rowPixels + x];
        }
        return pixels;
    }

private:
    EditFieldApp& m_app;
    CWidget& m_root;
    vWindowGtk& m_window;
};

class EditFieldWindow : public RealWindowTest {
protected:
    void SetUp() override
    {
        SKIP_IF_MISSING(std::filesystem::exists(kDejaVuFile) ? "" : "fonts-dejavu-core");
        SKIP_IF_MISSING(MissingTool("xdotool"));
        SKIP_IF_MISSING(MissingTool("xclip"));
        ASSERT_NO_FATAL_FAILURE(InstallApp(m_app, "DejaVu"));

        m_root.SetVisible(1, 0);
        ASSERT_EQ(m_root.SetSize(260, 64, 0), eSuccess);
        // A white label on the dark root below the field.
        CTxWidget* label = new CTxWidget;
        label->SetVisible(1, 0);
        ASSERT_EQ(m_root.AddChild(label, 0), eSuccess);
        ASSERT_EQ(label->SetPosition(10, 38, 0), eSuccess);
        label->SetColour(0xFFFFFFFF, 0);
        ASSERT_EQ(label->SetFontName(vCString("DejaVu"), 0, 0), eSuccess);
        ASSERT_EQ(label->SetPixelSize(16, 0, 0), eSuccess);
        ASSERT_EQ(label->SetText(vCString("Name:"), 1, 0), eSuccess);
        m_field = new CTxEdWidget;
        m_field->SetVisible(1, 0);
        ASSERT_EQ(m_root.AddChild(m_field, 0), eSuccess);
        ASSERT_EQ(m_field->SetPosition(10, 6, 0), eSuccess);
        ASSERT_EQ(m_field->SetSize(240, 28, 0), eSuccess);
        m_field->EnableEvents(0xFFFFFFFF, 1);
        ASSERT_EQ(m_field->SetFontName(vCString("DejaVu"), 0, 0), eSuccess);
        ASSERT_EQ(m_field->SetPixelSize(16, 0, 0), eSuccess);
        m_field->TakeFocus(0);

        // The rectangle spans 260 by 64, the root's own size, so a screenshot of the window
        // matches a render pixel for pixel.
        ShowWindow(m_window, m_sink, CIntRect(100, 100, 360, 164), [&] { m_sink.Show(); });
    }

    void TearDown() override
    {
        // The X server keeps held keys after xdotool exits, so a chord broken off midway would
        // otherwise leak into the next test.
        RunTool({ "xdotool", "keyup", "ctrl", "shift" });
        TakeDown(m_window, m_root, m_app);
    }

    std::string FieldText() const
    {
        // The caller owns the buffer and must release it with MemHookFree; a null result reads as
        // empty text.
        char* utf8 = m_field->GetText().NewUtf8();
        std::string out = utf8 ? utf8 : "";
        MemHookFree(utf8);
        return out;
    }

    bool FieldShows(const std::string& text)
    {
        return PumpUntil([&] { return FieldText() == text; }, 5000);
    }

    EditFieldApp m_app;
    CWidget m_root;
    CTxEdWidget* m_field { nullptr };
    vWindowGtk m_window;
    // Declared after the three objects it refers to, so it is destroyed before them.
    TreeSink m_sink { m_app, m_root, m_window };
};

}

TEST_F(EditFieldWindow, TypedAndPastedTextIsCopiedToTheDesktopClipboard)
{
    ASSERT_TRUE(RunTool({ "xdotool", "type", "--delay", "30", "Velmora 12 " }));
    ASSERT_TRUE(FieldShows("Velmora 12 ")) << FieldText();
    // Characters beyond the keyboard's layout come in through the clipboard.
    const std::string wide = "\xC3\xA9\xE2\x82\xAC\xE6\x97\xA5\xE6\x9C\xAC";
    // An X selection is served by a living process: xclip stays to answer one request, then exits
    // because of -loops 1.
    BackgroundTool writer({ "xclip", "-i", "-selection", "clipboard", "-loops", "1" }, wide);
    // Gives xclip time to claim the clipboard before the paste asks for it.
    PumpFor(300);
    ASSERT_TRUE(RunTool({ "xdotool", "key", "End", "ctrl+v" }));
    const std::string all = "Velmora 12 " + wide;
    ASSERT_TRUE(FieldShows(all)) << FieldText();
    writer.Wait(2000);
    ASSERT_TRUE(RunTool({ "xdotool", "key", "ctrl+a", "ctrl+c" }));
    PumpFor(200);
    // This process now owns the clipboard, so a reader run in the foreground would wait for a test
    // that is itself waiting for the reader.
    BackgroundTool reader({ "xclip", "-o", "-selection", "clipboard" });
    ASSERT_TRUE(reader.Wait(5000));
    EXPECT_EQ(reader.Status(), 0);
    EXPECT_EQ(reader.Output(), all);
}

TEST_F(EditFieldWindow, TextSetWithXclipPastesWithControlV)
{
    ASSERT_TRUE(RunTool({ "xdotool", "type", "--delay", "30", "old" }));
    ASSERT_TRUE(FieldShows("old"));
    const std::string pasted = "pasted \xE6\x97\xA5\xE6\x9C\xAC";
    BackgroundTool again({ "xclip", "-i", "-selection", "clipboard", "-loops", "1" }, pasted);
    PumpFor(200);
    // Selecting everything first makes the paste replace "old" instead of joining it.
    ASSERT_TRUE(RunTool({ "xdotool", "key", "ctrl+a", "ctrl+v" }));
    EXPECT_TRUE(FieldShows(pasted)) << FieldText();
    again.Wait(2000);
}

// The window shows the tree as it renders offscreen, a label, the field's
// caret and its selection included, as ImageMagick's screenshot of the
// window reads it.
TEST_F(EditFieldWindow, WindowShowsTheFieldAsRenderedOffscreen)
{
    SKIP_IF_MISSING(MissingTool("import"));
    ASSERT_TRUE(RunTool({ "xdotool", "type", "--delay", "30", "Velmora" }));
    ASSERT_TRUE(FieldShows("Velmora"));
    // The order matters: Left takes the caret from 7 to 6 with no selection, then shift+Home
    // extends from there to 0, giving the anchor 6 and caret 0 checked at the end.
    for (const char* keys : { "Left", "shift+Home" }) {
        ASSERT_TRUE(RunTool({ "xdotool", "key", keys }));
        PumpFor(200);
        TempFolder folder;
        const std::string path = folder.Path("shot.rgb");
        ASSERT_TRUE(RunTool({ "import", "-window", m_xid, "-depth", "8", "rgb:" + path }));
        const std::string shot = ReadFileText(path);
        std::vector<u32> ours = m_sink.Render();
        // Raw RGB has no header, so 260 by 64 pixels give exactly 49920 bytes.
        ASSERT_EQ(shot.size(), ours.size() * 3) << keys;
        i32 differing = 0;
        for (size_t i = 0; i < ours.size(); ++i) {
            // The u8 casts stop a signed char from spreading its sign bit: 0xE6 would otherwise
            // widen to 0xFFFFFFE6 and spoil the other channels.
            u32 seen = 0xFF000000u | u32(u8(shot[3 * i])) << 16 | u32(u8(shot[3 * i + 1])) << 8 | u8(shot[3 * i + 2]);
            differing += seen != ours[i];
        }
        EXPECT_EQ(differing, 0) << keys;
    }
    EXPECT_EQ(m_field->anchor, 6);
    EXPECT_EQ(m_field->caret, 0);
}

TEST_F(EditFieldWindow, ReturnIsSentToTheApplication)
{
    ASSERT_TRUE(RunTool({ "xdotool", "type", "--delay", "30", "name" }));
    ASSERT_TRUE(FieldShows("name"));
    ASSERT_TRUE(RunTool({ "xdotool", "key", "Return" }));
    // Asserted, since the next line indexes the first message; that index also requires that
    // typing "name" broadcast nothing earlier.
    ASSERT_TRUE(PumpUntil([&] { return !m_app.messages.empty(); }));
    EXPECT_EQ(m_app.messages[0], CTxEdWidget::kReturnMessage);
}
