/*
 * Takes gradient sources through the compiler and checks the outcome from three sides. The
 * fixture's Compile fills a set and collects the messages; the set's bytes are then written to a
 * file that the program's CGradient reads, or compared whole with the bytes from the layout
 * script, or, for a bad source, the messages and the number of kept records are looked at. In the
 * reader test the file must be written and opened before a gradient is loaded, and BuildTable must
 * run before its table is looked at.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Vorlik/Core/vCString.h"
#include "Vorlik/FileIO/vCFRef.h"
#include "Vorlik/FileIO/vCFile.h"
#include "Vorlik/Imaging/Resources/CGradient.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"
#include "support/TestText.h"
#include "support/WholeFiles.h"
#include "vrc/Compiler.h"
#include "vrc/ResourceSet.h"

// Gradient records, read back by the program's own gradient reader and
// compared with a record laid out by a separate Python script.

namespace {

using Bytes = std::vector<uint8_t>;

// The gradient record of the published layout: the record frame (type, size,
// id, name in UTF-16 ended by LF CR), then the count and each stop's colour
// and position, all little-endian.
const char* kLayoutScript = R"PY(
import struct, sys
name = 'Dusk'.encode('utf-16-le') + '\n\r'.encode('utf-16-le')
stops = [(0xFF1E0A3C, 0.0), (0x80FF8000, 0.1), (0x00FFFFFF, 1.0)]
payload = struct.pack('<i', len(stops)) + b''.join(struct.pack('<If', c, p) for c, p in stops)
body = struct.pack('<I', 4242) + name + payload
open(sys.argv[1], 'wb').write(b'darg' + struct.pack('<I', len(body)) + body)
)PY";

class GradientRecords : public ::testing::Test {
protected:
    // Parsing comes first and the checks of the whole set second, both reporting to the same
    // diagnostics, which end with this call; so their text is added to `messages`, and the set is
    // left to the caller. True means no error from either step.
    bool Compile(const std::string& source, vrc::ResourceSet& set, std::string& messages)
    {
        vrc::Diagnostics diagnostics;
        std::vector<std::string> dependencies;
        vrc::CompileSourceText("test.vrs", source, m_temp.Path(), set, diagnostics, dependencies);
        set.Check(diagnostics);
        for (const std::string& message : diagnostics.Messages())
            messages += message + "\n";
        return !diagnostics.HasErrors();
    }

    TempFolder m_temp;
};

}

TEST_F(GradientRecords, TheProgramsReaderLoadsEveryStopByIdAndByName)
{
    vrc::ResourceSet set;
    std::string messages;
    ASSERT_TRUE(Compile("version 2\n"
                        "grad 900 Traffic {\n"
                        "    stop 0xFFFF0000 0\n"
                        "    stop 0xFF00FF00 0.5   # the middle entry\n"
                        "    stop 0xFF0000FF 1.0\n"
                        "}\n"
                        "grad 901 \"Inner stops\" {\n"
                        "    stop 0xFF112233 0.1\n"
                        "    stop 0x80445566 7.5e-1\n"
                        "}\n",
        set, messages))
        << messages;
    std::string path = m_temp.Path("test.vrf");
    WriteFileBytes(path, set.ResourceFileBytes());
    vCFRef ref(Utf8String(path));
    vCFile file;
    // The later loads all read through this open file, so a failure ends the test here.
    ASSERT_EQ(file.Open(&ref, 1), eSuccess);

    std::unique_ptr<CGradient> traffic(CGradient::CreateFromRes(900, &file));
    ASSERT_NE(traffic, nullptr);
    // Stops at 0 and 1 take the places of the ends, so there are three points and not five. The
    // count is asserted because the lines below index the points.
    ASSERT_EQ(traffic->points.count, 3);
    EXPECT_EQ(traffic->points[0].colour, 0xFFFF0000u);
    EXPECT_EQ(traffic->points[0].location, 0.0f);
    EXPECT_EQ(traffic->points[1].colour, 0xFF00FF00u);
    EXPECT_EQ(traffic->points[1].location, 0.5f);
    EXPECT_EQ(traffic->points[2].colour, 0xFF0000FFu);
    EXPECT_EQ(traffic->points[2].location, 1.0f);
    traffic->BuildTable();
    // The middle stop sits at round(0.5 × 4095) = 2048; halfway to it, entry
    // 1024 has t = 128 of 256: red 255 + floor(-255 × 128 / 256) = 127, green
    // floor(255 × 128 / 256) = 127.
    EXPECT_EQ(traffic->table[0], 0xFFFF0000u);
    EXPECT_EQ(traffic->table[1024], 0xFF7F7F00u);
    EXPECT_EQ(traffic->table[2048], 0xFF00FF00u);
    EXPECT_EQ(traffic->table[4095], 0xFF0000FFu);

    // Stops inside the ends go between the reader's own black and white.
    CGradient inner(0xFF000000, 0xFFFFFFFF);
    ASSERT_EQ(inner.GetFromRes(Utf8String("Inner stops"), &file), eSuccess);
    // Loading by name into an existing gradient takes the id from the record: 901 was never passed
    // in.
    EXPECT_EQ(inner.resourceID, 901u);
    ASSERT_EQ(inner.points.count, 4);
    EXPECT_EQ(inner.points[0].colour, 0xFF000000u);
    EXPECT_EQ(inner.points[1].colour, 0xFF112233u);
    EXPECT_EQ(inner.points[1].location, 0.1f);
    EXPECT_EQ(inner.points[2].colour, 0x80445566u);
    EXPECT_EQ(inner.points[2].location, 0.75f);
    EXPECT_EQ(inner.points[3].colour, 0xFFFFFFFFu);
    inner.BuildTable();
    // round(0.1 × 4095) = 410 and round(0.75 × 4095) = 3071.
    EXPECT_EQ(inner.table[410], 0xFF112233u);
    EXPECT_EQ(inner.table[3071], 0x80445566u);
}

TEST_F(GradientRecords, RecordBytesMatchAnIndependentLayout)
{
    std::string expectedPath = m_temp.Path("expected.bin");
    // The script gives 52 bytes: type and size 8, id 4, the name with its line end 12, the count 4
    // and three stops of 8.
    ASSERT_TRUE(PythonSucceeds(kLayoutScript, { expectedPath })) << "the layout script failed";

    vrc::ResourceSet set;
    std::string messages;
    // The signs and the lower-case digits must leave no trace in the bytes: -0 is stored as plain
    // 0.0, whose four bytes are zero, where a negative zero would end in 0x80. No version is
    // declared, so the record stands first in the file.
    ASSERT_TRUE(Compile("grad 4242 Dusk {\n"
                        "    stop 0xFF1E0A3C -0\n"
                        "    stop 0x80FF8000 +0.1\n"
                        "    stop 0x00ffffff 1\n"
                        "}\n",
        set, messages))
        << messages;
    EXPECT_EQ(set.ResourceFileBytes(), ReadFileBytes(expectedPath));
}

TEST_F(GradientRecords, RefusesWhatTheReaderWouldRefuseOrChange)
{
    // Answers how many records were kept.
    auto expectRefused = [this](const std::string& source, const char* message) {
        // A new set for each source lets the cases below use id 7 over and over.
        vrc::ResourceSet set;
        std::string messages;
        // EXPECT and not ASSERT: a fatal check returns without a value, which a lambda that
        // answers a count cannot do.
        EXPECT_FALSE(Compile(source, set, messages)) << source;
        EXPECT_NE(messages.find(message), std::string::npos) << "source:\n" << source << "messages:\n" << messages;
        return set.records.size();
    };
    // The stops of one gradient, which is then left out altogether.
    struct Case {
        // The lines between the braces, empty for a gradient without stops.
        const char* stops;
        const char* message;
    } cases[] = {
        { "", "test.vrs:1:1: error: a gradient needs at least one \"stop\" line" },
        { "  stop 0xFF000000 1.5\n", "test.vrs:2:19: error: a position is a decimal number from 0 to 1" },
        { "  stop 0xFF000000 -0.25\n", "test.vrs:2:19: error: a position is a decimal number from 0 to 1" },
        { "  stop 0xFF000000 1e999\n", "test.vrs:2:19: error: a position is a decimal number from 0 to 1" },
        { "  stop 0xFF000000 nan\n", "test.vrs:2:19: error: a position is a decimal number from 0 to 1" },
        { "  stop 0xFF000000 inf\n", "test.vrs:2:19: error: a position is a decimal number from 0 to 1" },
        { "  stop 0xFF000000 \"0.5\"\n", "test.vrs:2:19: error: a position is a decimal number from 0 to 1" },
        { "  stop 0xFF000000 0x1\n", "test.vrs:2:19: error: a position is a decimal number from 0 to 1" },
        { "  stop 0xFF000000 0.5.5\n", "test.vrs:2:19: error: a position is a decimal number from 0 to 1" },
        // Rounded to 32 bits these would land on an end and replace its stop.
        { "  stop 0xFF000000 1e-60\n", "test.vrs:2:19: error: position 1e-60 is stored as 0 in 32 bits" },
        { "  stop 0xFF000000 0.999999999\n", "test.vrs:2:19: error: position 0.999999999 is stored as 1 in 32 bits" },
        { "  stop 0xFF0000 0.5\n", "test.vrs:2:8: error: a colour is written 0xAARRGGBB" },
        { "  stop 4278190080 0.5\n", "test.vrs:2:8: error: a colour is written 0xAARRGGBB" },
        { "  stop 0x1FF000000 0.5\n", "test.vrs:2:8: error: a colour is written 0xAARRGGBB" },
        { "  stop 0xFF00000G 0.5\n", "test.vrs:2:8: error: a colour is written 0xAARRGGBB" },
        { "  stop red 0.5\n", "test.vrs:2:8: error: a colour is written 0xAARRGGBB" },
        // An equal position replaces the earlier stop in the reader.
        { "  stop 0xFF000000 0.5\n  stop 0xFFFFFFFF 0.25\n",
            "test.vrs:3:19: error: stops go in rising order of position: 0.25 is not past the stop at test.vrs:2:19" },
        { "  stop 0xFF000000 0.5\n  stop 0xFFFFFFFF 0.50\n", "test.vrs:3:19: error: stops go in rising order" },
        { "  stop 0xFF000000 0.1\n  stop 0xFFFFFFFF 0.1000000001\n", "test.vrs:3:19: error: stops go in rising order" },
        { "  point 0xFF000000 0.5\n", "test.vrs:2:3: error: a gradient holds only \"stop\" lines, not \"point\"" },
        { "  stop 0xFF000000\n", "test.vrs:2:3: error: expected: stop 0xAARRGGBB <position>" },
        { "  stop 0xFF000000 0.5 {\n  }\n", "test.vrs:2:3: error: \"stop\" takes no block" },
    };
    for (const Case& c : cases) {
        std::string source = std::string("grad 7 G {\n") + c.stops + "}\n";
        // One bad line drops the gradient, so a source with a good stop before the bad one still
        // keeps nothing.
        EXPECT_EQ(expectRefused(source, c.message), 0u) << source;
    }

    struct Whole {
        const char* source;
        const char* message;
    } wholes[] = {
        { "grad 7 G\n", "test.vrs:1:1: error: \"grad\" needs a block" },
        { "grad G {\n  stop 0xFF000000 0\n}\n", "test.vrs:1:1: error: expected: grad <id> <name> {" },
        { "grad 7 \"\" {\n  stop 0xFF000000 0\n}\n", "test.vrs:1:1: error: 'grad' 7 needs a name" },
        { "grad 7 G {\n  stop 0xFF000000 0\n}\ngrad 7 H {\n  stop 0xFF000000 0\n}\n",
            "test.vrs:4:1: error: 'grad' 7 is already defined at test.vrs:1:1" },
        { "text 1 G \"x\"\ngrad 7 G {\n  stop 0xFF000000 0\n}\n",
            "test.vrs:2:1: error: record name \"G\" is already used at test.vrs:1:1" },
    };
    // These need sources of their own because the error lies in the opening line or between two
    // records. The count is not compared, as a source like the one with text 1 G holds a good
    // record before the refused one.
    for (const Whole& c : wholes)
        expectRefused(c.source, c.message);
}
