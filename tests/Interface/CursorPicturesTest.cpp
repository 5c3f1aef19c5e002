#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "support/ShellCommands.h"

// The software cursors as the build drew them, read back by Pillow: the
// size and form the resource compiler and the cursor list expect, a shape
// that shows (opaque pixels) on a clear ground, and for the two crosses a
// hot spot in the middle, black on the plain cross and clear in the open
// one's centre.
TEST(CursorPictures, AreClearPicturesWithTheirShapesAtTheHotSpot)
{
    std::string folder = std::string(VELMORA_BINARY_DIR) + "/resources/cursors";
    int status = -1;
    std::string report = RunPythonScript(VELMORA_SOURCE_DIR "/tests/Interface/support/cursor_pictures.py",
        { folder, "12", "12" }, &status);
    ASSERT_EQ(status, 0) << report;
    std::istringstream lines(report);
    int seen = 0;
    int id, width, height, background, opaque, clear, alpha, grey;
    std::string mode;
    while (lines >> id >> width >> height >> mode >> background >> opaque >> clear >> alpha >> grey) {
        SCOPED_TRACE(id);
        ++seen;
        EXPECT_EQ(width, 24);
        EXPECT_EQ(height, 24);
        EXPECT_EQ(mode, "RGBA");
        EXPECT_EQ(background, 0);
        EXPECT_GE(opaque, 20) << "a shape that shows";
        EXPECT_GE(clear, 24 * 24 / 3) << "on a clear ground";
        if (id == 34) {
            EXPECT_EQ(alpha, 255);
            EXPECT_LT(grey, 64) << "the cross's black middle";
        }
        if (id == 41) {
            EXPECT_EQ(alpha, 0) << "the open cross leaves its middle clear";
        }
    }
    EXPECT_EQ(seen, 12) << report;
}
