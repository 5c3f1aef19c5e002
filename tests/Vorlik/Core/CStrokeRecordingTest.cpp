// The stroke recording reader: a well-formed file reads whole with every
// field, and each broken rule refuses the file at its first faulty line.
#include <gtest/gtest.h>

#include <string>

#include "Vorlik/Core/CStrokeRecording.h"

namespace {
const std::string kHeader = "velmora-stroke 1\ntool 4901\nsize 0.5\nresponse 0.5\ncolour FF336699\nzoom 1\n"
                            "canvas 64 64\ngrain 0 65536\n";
}

TEST(CStrokeRecording, ReadsHeaderAndEvents)
{
    const std::string text = "# recorded\r\nvelmora-stroke 1\r\nstrokes 1\ntool 4904\nsize 2.5\nresponse 0.25\n"
                             "colour 80FF0010\nzoom 4\ncanvas 300 200\ngrain -512 32768\n\n"
                             "hover 0 1.5 2.5\ndown 16 3 4 0.5 0.9 0.25 1\nmove 32 5 6 -1000 1 0 0\n"
                             "up 48 7 8 0.1 1 0.5 1\n";
    CStrokeRecording r;
    ASSERT_EQ(r.Read(text.data(), i64(text.size())), eSuccess) << r.errorLine;
    EXPECT_EQ(r.toolID, 4904);
    EXPECT_FLOAT_EQ(r.size, 2.5f);
    EXPECT_FLOAT_EQ(r.pressureResponse, 0.25f);
    EXPECT_EQ(r.colour, 0x80FF0010u);
    EXPECT_FLOAT_EQ(r.zoom, 4.0f);
    EXPECT_EQ(r.width, 300);
    EXPECT_EQ(r.height, 200);
    EXPECT_EQ(r.grainDepth, -512);
    EXPECT_EQ(r.grainStep, 32768);
    EXPECT_EQ(r.strokeCount, 1);
    ASSERT_EQ(r.events.count, 4);
    EXPECT_EQ(r.events[0].kind, u32(kStrokeHover));
    EXPECT_FLOAT_EQ(r.events[0].point.tilt, 1.0f);
    EXPECT_EQ(r.events[1].timeMs, 16u);
    EXPECT_FLOAT_EQ(r.events[1].point.tilt, 0.9f);
    EXPECT_FLOAT_EQ(r.events[1].point.tiltDirection, 0.25f);
    EXPECT_EQ(r.events[2].point.penFlag, 0u);
    EXPECT_FLOAT_EQ(r.events[2].point.pressure, -1000.0f);
    EXPECT_EQ(r.events[3].kind, u32(kStrokeUp));
    EXPECT_FLOAT_EQ(r.events[3].point.position.y, 8.0f);
}

TEST(CStrokeRecording, MalformedFilesAreRefusedAtTheirLine)
{
    const struct {
        std::string text;
        i32 line;
    } cases[] = {
        { "tool 4901\n", 1 },
        { "# a comment\n\nvelmora-stroke 2\n", 3 },
        { kHeader + "strokes 1\ndown 10 5 5 0.5 1 0 1\nup 20 6 5 0.5 1 0 1\n", 0 },
        { kHeader + "strokes 1\nmove 10 5 5 0.5 1 0 1\n", 10 },
        { kHeader + "strokes 1\ndown 10 5 5 0.5 1 0 1\nup 5 6 5 0.5 1 0 1\n", 11 },
        { kHeader + "strokes 1\ndown 10 5 nan 0.5 1 0 1\n", 10 },
        { kHeader + "strokes 1\ndown 10 5 5 0.5 1 0 2\n", 10 },
        { kHeader + "strokes 1\ndown 10 5 5 0.5 1 0 1 7\n", 10 },
        { kHeader + "strokes 1\ndown 10 5 5 0.5 1 0 1\nhover 12 5 5\n", 11 },
        { kHeader + "strokes 2\ndown 10 5 5 0.5 1 0 1\nup 20 6 5 0.5 1 0 1\n", 11 },
        { kHeader + "strokes 1\ndown 10 5 5 0.5 1 0 1\n", 10 },
        { kHeader + "tool 4902\n", 9 },
        { "velmora-stroke 1\ncanvas 0 64\n", 2 },
        { "velmora-stroke 1\nzoom -1\n", 2 },
        { "velmora-stroke 1\ngrain 600 65536\n", 2 },
        { "velmora-stroke 1\ncolour 1FF336699\n", 2 },
        { "velmora-stroke 1\n" + std::string(300, 'x') + "\n", 2 },
        { "velmora-stroke 1\ntool 4901", 2 },
        { kHeader + "strokes 0\nhover 1 1e39 5\n", 10 },
    };
    for (const auto& c : cases) {
        CStrokeRecording recording;
        eResult read = recording.Read(c.text.data(), i64(c.text.size()));
        if (c.line == 0) {
            EXPECT_EQ(read, eSuccess) << c.text << recording.errorLine;
            EXPECT_EQ(recording.events.count, 2);
            continue;
        }
        EXPECT_EQ(read, eInvalidFile) << c.text;
        EXPECT_EQ(recording.errorLine, c.line) << c.text;
        EXPECT_EQ(recording.events.count, 0);
    }
}

// A recording in window pixels needs only its stroke count besides the
// format line; its tilt fields are the host's two axes, and a pen sample
// may say it came from the eraser end.
TEST(CStrokeRecording, ReadsWindowRecordingsWithTheEraserEnd)
{
    const std::string text = "velmora-stroke 1\nstrokes 2\nspace window\n"
                             "down 0 100.5 200 0.25 0.4 -0.3 1\nmove 8 120 201 0.5 0.4 -0.3 1 eraser\n"
                             "up 16 120 201 0.5 0.4 -0.3 1\nhover 20 130 210\n"
                             "down 30 10 20 -1 0 0 0\nup 40 11 22 -1 0 0 0\n";
    CStrokeRecording r;
    ASSERT_EQ(r.Read(text.data(), i64(text.size())), eSuccess) << r.errorLine;
    EXPECT_EQ(r.space, u32(kStrokeSpaceWindow));
    EXPECT_EQ(r.strokeCount, 2);
    ASSERT_EQ(r.events.count, 6);
    EXPECT_FLOAT_EQ(r.events[0].point.position.x, 100.5f);
    EXPECT_FLOAT_EQ(r.events[0].tiltX, 0.4f);
    EXPECT_FLOAT_EQ(r.events[0].tiltY, -0.3f);
    const u32 erasers[] = { 0, 1, 0, 0, 0, 0 };
    for (i32 i = 0; i < 6; ++i)
        EXPECT_EQ(r.events[i].eraser, erasers[i]) << i;
    EXPECT_EQ(r.events[4].point.penFlag, 0u);
    EXPECT_FLOAT_EQ(r.events[4].point.pressure, -1.0f);

    // Without a space line the recording is in cells, and its tilt fields
    // are the pen's tilt and direction; a second read forgets the window.
    const std::string cells = kHeader + "strokes 1\ndown 0 1 2 0.5 0.75 0.125 1 eraser\nup 5 1 2 0.5 0.75 0.125 1\n";
    ASSERT_EQ(r.Read(cells.data(), i64(cells.size())), eSuccess) << r.errorLine;
    EXPECT_EQ(r.space, u32(kStrokeSpaceCells));
    EXPECT_FLOAT_EQ(r.events[0].point.tilt, 0.75f);
    EXPECT_FLOAT_EQ(r.events[0].point.tiltDirection, 0.125f);
    EXPECT_EQ(r.events[0].eraser, 1u);
    EXPECT_EQ(r.events[1].eraser, 0u);
}

TEST(CStrokeRecording, BrokenWindowRecordingsAreRefusedAtTheirLine)
{
    const std::string w = "velmora-stroke 1\nspace window\nstrokes 1\n";
    const struct {
        std::string text;
        i32 line;
    } cases[] = {
        // The eraser end belongs to a pen, is spelt one way and comes last.
        { w + "down 0 1 2 -1 0 0 0 eraser\n", 4 },
        { w + "down 0 1 2 0.5 0 0 1 rubber\n", 4 },
        { w + "down 0 1 2 0.5 0 0 1 eraser 1\n", 4 },
        { w + "down 0 1 2 0.5 0 0 1\nup 3 1 2 0.5 0 0 1 eraser eraser\n", 5 },
        { "velmora-stroke 1\nspace paper\n", 2 },
        { w + "space cells\n", 4 },
        // A window recording still counts its strokes before the first event.
        { "velmora-stroke 1\nspace window\ndown 0 1 2 0.5 0 0 1\n", 3 },
        // Without the space line the cell header is owed in full.
        { "velmora-stroke 1\nstrokes 1\ndown 0 1 2 0.5 0 0 1\n", 3 },
        // Once the events start, the header is closed.
        { w + "down 0 1 2 0.5 0 0 1\nup 3 1 2 0.5 0 0 1\nzoom 2\n", 6 },
        { w + "down 0 1 2 0.5 0 0 1\nup 3 1 2 0.5 0 0 1\n# end\n\n", 0 },
    };
    for (const auto& c : cases) {
        CStrokeRecording recording;
        eResult read = recording.Read(c.text.data(), i64(c.text.size()));
        if (c.line == 0) {
            EXPECT_EQ(read, eSuccess) << c.text << recording.errorLine;
            EXPECT_EQ(recording.events.count, 2);
            continue;
        }
        EXPECT_EQ(read, eInvalidFile) << c.text;
        EXPECT_EQ(recording.errorLine, c.line) << c.text;
        EXPECT_EQ(recording.events.count, 0);
    }
}
