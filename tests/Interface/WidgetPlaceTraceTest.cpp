/*
 * Checks how CWidgetPlaceTrace answers requests left as files: a path with ".ask" added asks, and
 * AnswerAsk writes the file at that path and removes the request. The fixture names the path in
 * VELMORA_WIDGET_PLACES, inside a temporary folder. The tests build a root, leave a request or
 * none, call AnswerAsk and compare the files byte for byte.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "Interface/CWidgetPlaceTrace.h"
#include "Vorlik/Imaging/Pixels/CPixel.h"
#include "Vorlik/Widgets/CBackdrop.h"
#include "Vorlik/Widgets/CWidget.h"

namespace {

CWidget* Child(CWidget& parent, u32 id, i32 x, i32 y, i32 w, i32 h, bool shown)
{
    CWidget* child = new CWidget;
    child->resourceID = id;
    child->SetSize(w, h, 0);
    child->SetPosition(x, y, 0);
    child->visible = shown ? 1 : 0;
    // EXPECT, not ASSERT: an ASSERT returns without a value, which a function returning a pointer
    // cannot do.
    EXPECT_EQ(parent.AddChild(child, 0), eSuccess);
    return child;
}

// A file that cannot be opened reads as an empty string, so a missing answer fails the comparison
// instead of throwing.
std::string Read(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class WidgetPlaceTrace : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process ID keeps test processes that run at the same time out of each other's
        // folder.
        folder = std::filesystem::temp_directory_path() / ("velmora-places-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        path = (folder / "places").string();
        setenv("VELMORA_WIDGET_PLACES", path.c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("VELMORA_WIDGET_PLACES");
        std::filesystem::remove_all(folder);
    }
    // The temporary stream closes at the end of the statement, so the request is on disk before
    // the next AnswerAsk.
    void Ask(const std::string& name) { std::ofstream(name + ".ask").put('\n'); }
    void Ask() { Ask(path); }

    std::filesystem::path folder;
    std::string path;
};

}

// Nested offsets add up to root pixels; a hidden widget hides its subtree.
TEST_F(WidgetPlaceTrace, AnAskIsAnsweredOnceWithTheShownWidgetsInRootPixels)
{
    CBackdrop root;
    root.resourceID = 1;
    root.SetSize(400, 300, 0);
    root.visible = 1;
    CWidget* pane = Child(root, 7, 100, 50, 200, 100, true);
    Child(*pane, 8, 10, 20, 30, 40, true);
    CWidget* hidden = Child(root, 9, 0, 0, 50, 50, false);
    Child(*hidden, 10, 1, 1, 5, 5, true);

    CWidgetPlaceTrace::AnswerAsk(&root);
    EXPECT_FALSE(std::filesystem::exists(path)) << "written without an ask";

    Ask();
    CWidgetPlaceTrace::AnswerAsk(&root);
    EXPECT_FALSE(std::filesystem::exists(path + ".ask"));
    // A line holds depth, resourceID, left, top, right and bottom. Widget 8 sits at (10, 20) in a
    // pane at (100, 50), so it starts at 110 70, and its size of 30 by 40 ends it at 140 110.
    EXPECT_EQ(Read(path), "0 1 0 0 400 300\n1 7 100 50 300 150\n2 8 110 70 140 110\n");

    // No new ask: the file stays as it was though the pane moved.
    pane->SetPosition(0, 0, 0);
    CWidgetPlaceTrace::AnswerAsk(&root);
    EXPECT_EQ(Read(path), "0 1 0 0 400 300\n1 7 100 50 300 150\n2 8 110 70 140 110\n");
    Ask();
    CWidgetPlaceTrace::AnswerAsk(&root);
    EXPECT_EQ(Read(path), "0 1 0 0 400 300\n1 7 0 0 200 100\n2 8 10 20 40 60\n");
}

TEST_F(WidgetPlaceTrace, WithoutTheVariableAnAskIsLeftAlone)
{
    unsetenv("VELMORA_WIDGET_PLACES");
    CBackdrop root;
    root.SetSize(10, 10, 0);
    root.visible = 1;
    Ask();
    CWidgetPlaceTrace::AnswerAsk(&root);
    EXPECT_TRUE(std::filesystem::exists(path + ".ask"));
    EXPECT_FALSE(std::filesystem::exists(path));
}

// The picture is the offscreen image as drawn, red, green and blue in rows
// from the top, whatever was asked before; the places are not written.
TEST_F(WidgetPlaceTrace, APictureAskIsAnsweredWithTheOffscreenImage)
{
    CBackdrop root;
    ASSERT_EQ(root.SetSize(3, 2, 0), eSuccess);
    ASSERT_EQ(root.offscreen.width, 3);
    for (i32 y = 0; y < 2; ++y) {
        // Values differ by channel, column and row, so a swap of any of them shows: x = 2, y = 1
        // gives 21, 102, 201, the bytes 15 66 C9.
        for (i32 x = 0; x < 3; ++x)
            root.offscreen.PixelRow(y)[x] = MakePixel(255, u32(10 * x + y), u32(100 + x), u32(200 + y));
    }
    Ask(path + ".ppm");
    CWidgetPlaceTrace::AnswerAsk(&root);
    EXPECT_FALSE(std::filesystem::exists(path + ".ppm.ask"));
    EXPECT_FALSE(std::filesystem::exists(path));
    const char rows[] = "\x00\x64\xC8" "\x0A\x65\xC8" "\x14\x66\xC8" "\x01\x64\xC9" "\x0B\x65\xC9" "\x15\x66\xC9";
    // The length is given, 3 × 2 pixels of 3 bytes, because the first byte is zero and would end a
    // C string at once.
    EXPECT_EQ(Read(path + ".ppm"), "P6\n3 2\n255\n" + std::string(rows, 18));
}
