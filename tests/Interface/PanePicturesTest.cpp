/*
 * Checks the pictures in the build's resources/panes folder by having Python decode them and print
 * plain numbers, which the C++ side parses and compares. The first test drives a script from one
 * table of expected sizes and tiling, then uses the sums it reports to tell look-alike pictures
 * apart. The second runs an inline snippet over the menu bar's pieces. The tests share no state,
 * and each one first checks that Python can import PIL.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>

#include "support/Oracles.h"
#include "support/ShellCommands.h"

// The pane pictures as the build drew them, read back by Pillow: RGBA
// without a background chunk, of the sizes the slicing expects, with
// rounded (clear) corners over a drawn middle, and a middle third that
// repeats, so stretching them leaves no seam: along x for the buttons,
// both ways for the frame.
TEST(PanePictures, AreClearCorneredPicturesWhoseMiddlesTile)
{
    // PIL is the name Pillow is imported under.
    SKIP_IF_MISSING(MissingPython({ "PIL" }));
    struct Expected {
        int width, height;
        // Which ways the middle third must repeat. False means the answer is not checked, so a
        // picture that happens to tile still passes.
        bool columns, rows;
        // A piece of a larger picture, whose top-left pixel is drawn.
        bool drawnCorner = false;
    };
    // Each row gives width, height, columns, rows and, where needed, drawnCorner. The
    // slidertrack.png row, for instance, asks for 36 by 10 pixels with a middle that repeats along
    // x only.
    const std::map<std::string, Expected> pictures = {
        { "freebutton.png", { 36, 24, true, false } },
        { "freebutton_lit.png", { 36, 24, true, false } },
        { "freeround.png", { 24, 24, false, false } },
        { "freeround_lit.png", { 24, 24, false, false } },
        { "paneframe.png", { 48, 48, true, true } },
        { "checkbox_empty.png", { 16, 16, false, false } },
        { "checkbox_ticked.png", { 16, 16, false, false } },
        { "textfield.png", { 36, 24, true, false } },
        { "slidertrack.png", { 36, 10, true, false } },
        { "sliderthumb.png", { 20, 8, false, false } },
        { "sliderthumb_lit.png", { 20, 8, false, false } },
        { "busy_spinner.png", { 40, 40, false, false } },
        { "progress_frame.png", { 48, 18, true, false } },
        { "progress_bar.png", { 48, 12, true, false } },
        { "about_palette.png", { 220, 180, false, false } },
        { "about_drop.png", { 64, 64, false, false } },
        { "about_splash.png", { 28, 14, false, false } },
        { "updateclose.png", { 100, 24, true, false } },
        { "updatenotice.png", { 20, 18, false, false } },
        { "colour_disc.png", { 150, 150, false, false } },
        { "colour_slider.png", { 16, 118, false, true } },
        { "colour_marker.png", { 11, 11, false, false } },
        { "colour_slider_marker.png", { 16, 6, true, false } },
        { "floating_palette.png", { 200, 120, false, false } },
        { "cleanbrush_base.png", { 36, 64, false, false } },
        { "cleanbrush_tint.png", { 36, 64, false, false } },
        { "swatch_top.png", { 40, 40, false, false } },
        { "swatch_bottom.png", { 40, 20, false, false } },
        { "tool_oil.png", { 28, 28, false, false } },
        { "tool_pencil.png", { 28, 28, false, false } },
        { "tool_knife.png", { 28, 28, false, false } },
        { "tool_tube.png", { 28, 28, false, false } },
        { "tool_chalk.png", { 28, 28, false, false } },
        { "tool_glitter.png", { 28, 28, false, false } },
        { "tool_airbrush.png", { 28, 28, false, false } },
        { "tool_roller.png", { 28, 28, false, false } },
        { "tool_sampler.png", { 28, 28, false, false } },
        { "tool_pen.png", { 28, 28, false, false } },
        { "tool_crayon.png", { 28, 28, false, false } },
        { "tool_eraser.png", { 28, 28, false, false } },
        { "tool_preview.png", { 84, 104, true, true } },
        { "size_up.png", { 24, 18, false, false } },
        { "size_down.png", { 24, 18, false, false } },
        { "toolcontrols_top.png", { 40, 20, false, false, true } },
        { "toolcontrols_bottom.png", { 40, 20, false, false, true } },
        { "canvaspicker_frame.png", { 60, 95, true, false, true } },
        { "canvaspicker_handle.png", { 30, 8, true, false } },
        { "canvaspicker_strip.png", { 30, 12, true, false, true } },
    };
    // The folder goes first and the picture names follow. The names come from the table, so a new
    // row is checked without further changes here.
    std::vector<std::string> arguments { std::string(VELMORA_BINARY_DIR) + "/resources/panes" };
    for (const auto& [name, expected] : pictures)
        arguments.push_back(name);
    // Starts as a failure, so a status that is never filled in cannot pass for success.
    int status = -1;
    std::string report = RunPythonScript(VELMORA_SOURCE_DIR "/tests/Interface/support/pane_pictures.py", arguments,
        &status);
    ASSERT_EQ(status, 0) << report;
    std::istringstream lines(report);
    std::map<std::string, long> sums;
    std::string name, mode;
    int width, height, background, columns, rows, corner, centre;
    long sum;
    // Ten fields make up one picture's record. The loop stops at the end of the report or at the
    // first field that does not parse, so a garbled record ends it quietly and shows up only in
    // the count after the loop.
    while (lines >> name >> width >> height >> mode >> background >> columns >> rows >> corner >> centre >> sum) {
        SCOPED_TRACE(name);
        // Must stop the test here, because at() below throws for a name that is not in the table.
        ASSERT_EQ(pictures.count(name), 1u);
        const Expected& e = pictures.at(name);
        EXPECT_EQ(width, e.width);
        EXPECT_EQ(height, e.height);
        EXPECT_EQ(mode, "RGBA");
        EXPECT_EQ(background, 0);
        if (e.columns) {
            EXPECT_EQ(columns, 1) << "the middle third tiles along x";
        }
        if (e.rows) {
            EXPECT_EQ(rows, 1) << "the middle third tiles along y";
        }
        if (!e.drawnCorner) {
            EXPECT_EQ(corner, 0) << "a rounded, clear corner";
        }
        // A lower bound rather than an exact value, the same one the menu bar's glyphs must reach
        // with their highest alpha in the next test.
        EXPECT_GE(centre, 230) << "a drawn middle";
        sums[name] = sum;
    }
    // Every name stored was found in the table, so equal counts mean that no picture went
    // unreported. This has to come before the lookups below, since operator[] adds a missing name
    // with sum 0 and would change the count.
    EXPECT_EQ(sums.size(), pictures.size()) << report;
    // Each pair must differ, so one picture saved under both names is caught by its equal sums.
    EXPECT_NE(sums["freebutton.png"], sums["freebutton_lit.png"]);
    EXPECT_NE(sums["freeround.png"], sums["freeround_lit.png"]);
    EXPECT_NE(sums["checkbox_empty.png"], sums["checkbox_ticked.png"]);
    EXPECT_NE(sums["sliderthumb.png"], sums["sliderthumb_lit.png"]);
    EXPECT_NE(sums["progress_frame.png"], sums["progress_bar.png"]);
    EXPECT_NE(sums["size_up.png"], sums["size_down.png"]);
    // Each tool's icon is its own.
    std::set<long> icons;
    // The set drops repeats: two tools with the same sum would leave 11 entries. The
    // tool_preview.png picture is no tool's icon and stays out.
    for (const char* tool : { "oil", "pencil", "knife", "tube", "chalk", "glitter", "airbrush", "roller", "sampler",
             "pen", "crayon", "eraser" })
        icons.insert(sums[std::string("tool_") + tool + ".png"]);
    EXPECT_EQ(icons.size(), 12u);
}

// The menu bar's pieces, read back by Pillow: as high as the bar (35), the
// left end at most 24 wide (its tiled half must end before x = 12), and
// the halves the bar stretches all alike column by column; the glyphs 16
// square and drawn.
TEST(PanePictures, MenuBarPiecesTileByTheirInnerHalves)
{
    SKIP_IF_MISSING(MissingPython({ "PIL" }));
    // Ends in a slash because the snippet appends file names directly.
    const std::string folder = std::string(VELMORA_BINARY_DIR) + "/resources/panes/";
    // The snippet prints seven numbers: four sizes, two tiling answers and a glyph count. Its
    // alike() compares each column from x0 up to but not including x1 with column x0, so a left
    // end 24 wide has columns 12 to 23 compared. Converting to RGBA first makes p[3] the alpha
    // whatever mode the file was saved in.
    std::string report = RunPythonCode(R"(
import sys
from PIL import Image
folder = sys.argv[1]
def alike(image, x0, x1):
    w, h = image.size
    first = [image.getpixel((x0, y)) for y in range(h)]
    return int(all([image.getpixel((x, y)) for y in range(h)] == first for x in range(x0, x1)))
left = Image.open(folder + "menubar_left.png").convert("RGBA")
right = Image.open(folder + "menubar_right.png").convert("RGBA")
piece = Image.open(folder + "menubar_handle.png").convert("RGBA")
print(left.size[0], left.size[1], right.size[1], piece.size[1])
print(alike(left, left.size[0] // 2, left.size[0]), alike(right, 0, right.size[0] // 2))
drawn = 0
for name in ["quit", "window", "minimise", "zoomout", "zoomin", "undo", "redo"]:
    glyph = Image.open(folder + "menubar_" + name + ".png").convert("RGBA")
    if glyph.size == (16, 16) and max(p[3] for p in glyph.getdata()) >= 230:
        drawn += 1
print(drawn)
)",
        { folder });
    std::istringstream words(report);
    int leftWidth = 0, leftHeight = 0, rightHeight = 0, pieceHeight = 0, leftTiles = 0, rightTiles = 0, glyphs = 0;
    words >> leftWidth >> leftHeight >> rightHeight >> pieceHeight >> leftTiles >> rightTiles >> glyphs;
    // No exit status is asked for in this test, so a snippet that stopped early, say on a picture
    // it could not open, is noticed by the numbers it did not print.
    ASSERT_FALSE(words.fail()) << report;
    // Narrower left ends pass too. The right end's width is not printed, so nothing here limits
    // it.
    EXPECT_LE(leftWidth, 24);
    EXPECT_EQ(leftHeight, 35);
    EXPECT_EQ(rightHeight, 35);
    EXPECT_EQ(pieceHeight, 35);
    EXPECT_EQ(leftTiles, 1);
    EXPECT_EQ(rightTiles, 1);
    // A glyph counts only if it has the right size and at least one pixel of alpha 230 or more. A
    // lower number says how many failed, not which.
    EXPECT_EQ(glyphs, 7);
}
