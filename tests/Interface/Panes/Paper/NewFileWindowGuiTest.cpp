// The new painting pane and the grain picker in a real window under the X
// server, with the real document controller: sizes typed with the keyboard
// make a painting of that size, the grain button opens the picker at the
// button and the grain clicked there becomes the paper's. What the window
// shows is the root's picture at every step.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "Document/Presets/CCanvasInfo.h"
#include "Interface/Controls/CVL2TextEdit.h"
#include "Interface/InterfaceMessages.h"
#include "Interface/Panes/Colour/CVL2FloatingColour.h"
#include "Interface/Panes/Paper/CNewFile.h"
#include "Interface/Panes/Paper/CVL2GrainPicker.h"
#include "Tools/Base/ToolHooks.h"
#include "Vorlik/Widgets/CCoWidget.h"
#include "Vorlik/Widgets/Text/CTxEdWidget.h"
#include "Vorlik/Widgets/Text/CTxWidget.h"
#include "support/MappedFileChooser.h"
#include "support/Oracles.h"
#include "support/PaneWindowRig.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/TestText.h"

// Last: X11 defines names (None, Bool) that the headers above use.
#include <gdk/gdkx.h>

namespace {

// Runs inside the dialog's own loop: once GTK's save dialog is up, a user
// types the preset's name over the suggested one and presses Return,
// through the X server.
gboolean TypePresetName(gpointer data)
{
    auto* typed = static_cast<bool*>(data);
    GtkWidget* dialog = MappedFileChooser();
    if (!dialog)
        return G_SOURCE_CONTINUE;
    const std::string xid = std::to_string(gdk_x11_window_get_xid(gtk_widget_get_window(dialog)));
    const std::string command = "sh -c 'sleep 0.5; xdotool windowfocus --sync " + xid
        + " key ctrl+a type --delay 80 Oil.vlmp; sleep 0.5; xdotool key Return'";
    *typed = g_spawn_command_line_async(command.c_str(), nullptr);
    return G_SOURCE_REMOVE;
}

class NewFileWindow : public PaneWindowRig {
protected:
    void SetUp() override
    {
        data.Set(folder.Path("data"));
        ASSERT_NO_FATAL_FAILURE(PaneWindowRig::SetUp());
        // As the program's application does, for the paper previews.
        SetToolBackbone(&backbone);
        pane = Root().newPainting;
        ASSERT_NE(pane, nullptr);
        MoveTo(outside());
        Pump(200);
    }
    void TearDown() override
    {
        SetToolBackbone(nullptr);
        PaneWindowRig::TearDown();
    }
    CIntPoint outside() { return CIntPoint(Root().GetWidth() + 100, Root().GetHeight() + 100); }
    void Keys(const std::string& keys)
    {
        RunCommand("xdotool windowfocus --sync " + windowID + " " + keys + " >/dev/null 2>&1");
    }
    CProjectInfo* Painting()
    {
        CProjectInfo* current = nullptr;
        backbone.HandleMessage(kProjectInfoMessage, nullptr, i64(reinterpret_cast<intptr_t>(&current)), 0);
        return current;
    }

    // The screen's pixel that `import ... txt:-` wrote into the file:
    // 0xFFRRGGBB, or 0 when it cannot be read.
    static u32 ScreenPixelFile(const std::string& path)
    {
        std::ifstream in(path);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        size_t pixel = text.find("0,0:");
        size_t hash = pixel == std::string::npos ? pixel : text.find('#', pixel);
        if (hash == std::string::npos || hash + 7 > text.size())
            return 0;
        const std::string digits = text.substr(hash + 1, 6);
        if (digits.find_first_not_of("0123456789ABCDEFabcdef") != std::string::npos)
            return 0;
        return 0xFF000000u | u32(std::stoul(digits, nullptr, 16));
    }

    TempFolder folder;
    ScopedEnvironmentVariable data { "XDG_DATA_HOME" };
    CNewFile* pane { nullptr };
};

}

TEST_F(NewFileWindow, TypedSizesMakeAPaintingOfThatSize)
{
    SKIP_IF_MISSING(MissingTool("xdotool") + MissingTool("import") + MissingPython({ "PIL" }));
    ASSERT_EQ(pane->Show(1, 1, 0), eSuccess);
    Pump(300);
    EXPECT_EQ(ScreenMatchesRoot(), 0);

    // The width field has the focus, its text selected.
    ASSERT_TRUE(pane->widthField->GetTextWidget()->HasFocus());
    Keys("type --delay 60 640");
    Keys("key Tab");
    Keys("type --delay 60 480");
    ASSERT_TRUE(PumpUntil([&] { return Utf8Of(pane->heightField->GetTextWidget()->GetText()) == "480"; }, 30000));
    EXPECT_EQ(Utf8Of(pane->widthField->GetTextWidget()->GetText()), "640");
    Pump(300);
    EXPECT_EQ(ScreenMatchesRoot(), 0);
    Keys("key Return");
    Pump(300);
    EXPECT_TRUE(pane->IsVisible()) << "the first Return leaves the field";
    Keys("key Return");
    ASSERT_TRUE(PumpUntil([&] { return !pane->IsVisible(); }, 30000));
    CProjectInfo* painting = Painting();
    ASSERT_NE(painting, nullptr);
    EXPECT_EQ(painting->width, 640);
    EXPECT_EQ(painting->height, 480);
    Pump(300);
    EXPECT_EQ(ScreenMatchesRoot(), 0);
}

// Escape cancels from a size field as from anywhere in the pane: one press
// while the width field has the keys and a typed width in it closes the
// pane, the painting as it was, and the window shows the painting again.
TEST_F(NewFileWindow, EscapeInASizeFieldCancelsAtOnce)
{
    SKIP_IF_MISSING(MissingTool("xdotool") + MissingTool("import") + MissingPython({ "PIL" }));
    CProjectInfo* before = Painting();
    ASSERT_NE(before, nullptr);
    const i32 width = before->width, height = before->height;
    const std::string painting = SettledShot("painting");
    ASSERT_EQ(pane->Show(1, 1, 0), eSuccess);
    Pump(300);
    ASSERT_TRUE(pane->widthField->GetTextWidget()->HasFocus());
    Keys("type --delay 60 640");
    ASSERT_TRUE(PumpUntil([&] { return Utf8Of(pane->widthField->GetTextWidget()->GetText()) == "640"; }, 30000));
    EXPECT_GT(ShotsDiffer(painting, Shot("pane")), 1000) << "the pane shows";
    Keys("key Escape");
    ASSERT_TRUE(PumpUntil([&] { return !pane->IsVisible(); }, 30000)) << "the pane stayed after one Escape";
    EXPECT_EQ(Root().modalPaneCount, 0);
    CProjectInfo* after = Painting();
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->width, width);
    EXPECT_EQ(after->height, height);
    MoveTo(outside());
    Pump(800);
    EXPECT_EQ(ScreenMatchesRoot(), 0);
    EXPECT_LT(ShotsDiffer(painting, SettledShot("cancelled")), 1000) << "the window shows the painting again";
}

TEST_F(NewFileWindow, TheGrainButtonOpensThePickerWhoseChoiceIsThePapers)
{
    SKIP_IF_MISSING(MissingTool("xdotool") + MissingTool("import") + MissingPython({ "PIL" }));
    ASSERT_EQ(pane->Show(1, 1, 0), eSuccess);
    Pump(300);
    CVL2GrainPicker* picker = Root().grainPicker;
    ASSERT_NE(picker, nullptr);
    std::string before = Shot("before");
    ClickAt(Middle(pane->root->FindByID(CNewFile::kGrainButtonID)));
    ASSERT_TRUE(PumpUntil([&] { return picker->IsVisible(); }, 30000));
    Pump(600);
    EXPECT_EQ(ScreenMatchesRoot(), 0);
    EXPECT_GT(ShotsDiffer(before, Shot("picker")), 1000) << "the picker shows";
    // Opened at the button, near the pane's right side, it ran off the
    // window: its last grain and its close button were cut off.
    EXPECT_TRUE(InsideRoot(picker->root)) << "the picker stands at " << InRoot(picker->root).left << ", "
                                          << InRoot(picker->root).top << " to " << InRoot(picker->root).right
                                          << ", " << InRoot(picker->root).bottom;

    CWidget* weave = picker->root->FindByID(100962)->FindByID(CVL2GrainPicker::kButtonID);
    ClickAt(Middle(weave));
    ASSERT_TRUE(PumpUntil([&] { return Utf8Of(pane->paper->paperName) == "PP_CanvasWeave"; }, 30000));
    ASSERT_TRUE(PumpUntil([&] { return !picker->IsVisible(); }, 30000));
    MoveTo(outside());
    Pump(800);
    EXPECT_EQ(ScreenMatchesRoot(), 0);
    EXPECT_TRUE(pane->IsVisible());
    Keys("key Escape");
    ASSERT_TRUE(PumpUntil([&] { return !pane->IsVisible(); }, 30000));
}

// One press on the paper colour button, dragged onto the palette that opens
// under it and released: the paper takes the pixel the screen showed at the
// release, the button's swatch shows it, and the window shows the root's
// picture before, with the palette pinned, and after.
TEST_F(NewFileWindow, OnePressOnTheColourButtonPicksThePaperColour)
{
    SKIP_IF_MISSING(MissingTool("xdotool") + MissingTool("import") + MissingPython({ "PIL" }));
    ASSERT_EQ(pane->Show(1, 1, 0), eSuccess);
    Pump(300);
    CWidget* button = pane->root->FindByID(CNewFile::kColourButtonID);
    ASSERT_NE(button, nullptr);
    const CIntPoint at = Middle(button);
    const u32 before = pane->paper->paperColour;
    // A first click makes the palette and pins it, so its place is known;
    // Escape gives the paper its colour back.
    ClickAt(at);
    ASSERT_TRUE(PumpUntil([&] { return Root().floatingColour && Root().floatingColour->IsVisible(); }, 30000));
    CVL2FloatingColour& palette = *Root().floatingColour;
    ASSERT_TRUE(PumpUntil([&] { return Root().GetModalTop() == palette.root; }, 30000));
    MoveTo(outside());
    Pump(500);
    EXPECT_EQ(palette.pinned, 1u);
    EXPECT_EQ(ScreenMatchesRoot(), 0) << "the pinned palette over the pane shows as drawn";
    Keys("key Escape");
    ASSERT_TRUE(PumpUntil([&] { return !palette.IsVisible(); }, 30000));
    EXPECT_EQ(pane->paper->paperColour, before);
    ASSERT_TRUE(pane->IsVisible());
    Pump(500);

    CWidget* colours = palette.root->FindByID(CVL2FloatingColour::kFirstPaletteID);
    CIntRect r = InRoot(colours);
    const CIntPoint pick(r.left + r.Width() * 2 / 3, r.top + r.Height() / 3);
    CIntPoint screen = pick;
    Root().RootToScreen(screen);
    const std::string pixelFile = shots.Path("pixel.txt");
    // The pixel is read off the screen while the button is still held: the
    // release closes the palette.
    RunCommand("(xdotool mousemove " + ScreenWords(at) + " sleep 0.2 mousedown 1 sleep 0.2 mousemove_relative 0 20"
        + " sleep 0.2 mousemove " + ScreenWords(pick + CIntPoint(5, 5)) + " sleep 1.5 mousemove " + ScreenWords(pick)
        + " sleep 1.0; import -window root -crop 1x1+" + std::to_string(screen.x) + "+" + std::to_string(screen.y)
        + " -depth 8 txt:- > " + Quote(pixelFile) + " 2>/dev/null; xdotool mouseup 1) >/dev/null 2>&1 &");
    ASSERT_TRUE(PumpUntil([&] { return pane->paper->paperColour != before && !palette.IsVisible(); }, 60000));
    const u32 onScreen = ScreenPixelFile(pixelFile);
    ASSERT_NE(onScreen, 0u) << "the screen's pixel could not be read";
    EXPECT_EQ(pane->paper->paperColour, onScreen);
    auto* swatch = static_cast<CCoWidget*>(button->GetChild(0));
    ASSERT_EQ(swatch->GetWidgetType(), kCoWidgetType);
    EXPECT_EQ(u32(swatch->GetColour()), onScreen);
    EXPECT_TRUE(pane->IsVisible());
    MoveTo(outside());
    Pump(800);
    EXPECT_EQ(ScreenMatchesRoot(), 0) << "the pane shows the new paper colour as drawn";
    Keys("key Escape");
    ASSERT_TRUE(PumpUntil([&] { return !pane->IsVisible(); }, 30000));
}

// Save Preset opens GTK's save dialog in the preset folder; the name typed
// there is the preset's, which the first cell then shows.
TEST_F(NewFileWindow, APresetSavedThroughTheDialogShowsInTheFirstCell)
{
    SKIP_IF_MISSING(MissingTool("xdotool") + MissingTool("import") + MissingPython({ "PIL" }));
    ASSERT_EQ(pane->Show(1, 1, 0), eSuccess);
    Pump(300);
    ASSERT_EQ(pane->presetList.presets.count, 0);
    bool typed = false;
    const guint driver = g_timeout_add(100, TypePresetName, &typed);
    ClickAt(Middle(pane->root->FindByID(CNewFile::kSavePresetID)));
    const bool saved = PumpUntil([&] { return pane->presetList.presets.count == 1; }, 60000);
    if (!typed)
        g_source_remove(driver);
    ASSERT_TRUE(typed) << "no save dialog came up";
    ASSERT_TRUE(saved) << "no preset was saved";
    const std::string file = folder.Path("data") + "/velmora/presets/Oil.vlmp";
    EXPECT_TRUE(std::filesystem::exists(file)) << file;
    EXPECT_EQ(Utf8Of(pane->presetList.presets[0]->presetName), "Oil");
    auto* name = static_cast<CTxWidget*>(pane->thumbnails[0]->FindByID(CNewFile::kCellNameID));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(Utf8Of(name->GetText()), "Oil");
    EXPECT_TRUE(pane->IsVisible());
    MoveTo(outside());
    Pump(800);
    EXPECT_EQ(ScreenMatchesRoot(), 0) << "the cell shows the preset as drawn";
    Keys("key Escape");
    ASSERT_TRUE(PumpUntil([&] { return !pane->IsVisible(); }, 30000));
}
