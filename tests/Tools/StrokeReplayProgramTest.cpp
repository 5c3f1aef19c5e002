// The strokereplay program: it replays a recording to the same cells as the
// tests' own player does with the same tool, the same every time, writes
// pictures Pillow reads, and refuses a malformed recording by its line.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Tools/Base/CToolBase.h"
#include "Tools/Base/ToolHooks.h"
#include "Tools/ToolRegistry.h"
#include "support/Oracles.h"
#include "support/ShellCommands.h"
#include "support/StrokePlayer.h"
#include "support/TempFolder.h"
#include "support/WholeFiles.h"
#include "support/document/RecordingBackbone.h"

namespace {
const std::string kProgram = VELMORA_BINARY_DIR "/tools/strokereplay/strokereplay";

std::string Replay(const std::string& file, const std::string& folder, int* status, const std::string& extra = "")
{
    return RunCommand(Quote(kProgram) + " " + Quote(file) + " " + Quote(folder) + extra + " 2>&1", status);
}
}

TEST(StrokeReplayProgram, ReplaysTheCellsTheTestsPlayerPaints)
{
    SKIP_IF_MISSING(MissingPython({ "PIL" }));
    TempFolder temp;
    const std::string file = VELMORA_SOURCE_DIR "/tests/data/strokes/scurve.stroke";
    int status = -1;
    std::string first = Replay(file, temp.Path("a"), &status, " --tool 4900 --cells " + Quote(temp.Path("a.cells")));
    ASSERT_EQ(status, 0) << first;
    std::string second = Replay(file, temp.Path("b"), &status, " --tool 4900");
    ASSERT_EQ(status, 0) << second;
    ASSERT_EQ(first.rfind("cells ", 0), 0u) << first;
    EXPECT_EQ(first, second) << "the same cells every time";

    // The tests' player with the same tool, paper and clock.
    StrokePlayer player;
    ASSERT_TRUE(player.Load("scurve")) << player.error;
    RegisterTools();
    vCToolServices* made = MakeTool(4900);
    ASSERT_NE(made, nullptr);
    auto* tool = static_cast<CToolBase*>(made);
    RecordingBackbone backbone;
    backbone.colour = player.recording.colour;
    SetToolBackbone(&backbone);
    tool->SetSize(player.recording.size);
    tool->SetPressureResponse(player.recording.pressureResponse);
    ManualClock clock;
    auto rig = player.MakeRig();
    ASSERT_EQ(player.Play(*tool, *rig, clock), 0u);
    SetToolBackbone(nullptr);
    delete made;

    // Pillow's reading of the program's colour picture, against the cells.
    const std::string raw = temp.Path("colour.raw");
    std::string size = RunPythonCode("import sys\nfrom PIL import Image\n"
                                     "im = Image.open(sys.argv[1])\n"
                                     "open(sys.argv[2], 'wb').write(im.convert('RGBA').tobytes())\n"
                                     "print(im.size[0], im.size[1])\n",
        { temp.Path("a/colour.png"), raw });
    const i32 w = player.recording.width, h = player.recording.height;
    EXPECT_EQ(size, std::to_string(w) + " " + std::to_string(h) + "\n");
    std::string bytes = ReadFileText(raw);
    ASSERT_EQ(bytes.size(), size_t(w) * size_t(h) * 4);
    i32 differing = 0, painted = 0;
    for (i32 y = 0; y < h; ++y)
        for (i32 x = 0; x < w; ++x) {
            CPixel c = rig->CellAt(x, y).colour;
            const u8* p = reinterpret_cast<const u8*>(bytes.data()) + (size_t(y) * w + x) * 4;
            CPixel read = (u32(p[3]) << 24) | (u32(p[0]) << 16) | (u32(p[1]) << 8) | p[2];
            // PNG keeps no colour under a transparent pixel's zero alpha.
            bool differs = (c >> 24) == 0 ? (read >> 24) != 0 : read != c;
            if (differs && differing < 5)
                ADD_FAILURE() << x << "," << y << " cell " << std::hex << c << " read " << read;
            differing += differs;
            painted += (c >> 24) != 0;
        }
    EXPECT_GT(painted, 1000);
    EXPECT_EQ(differing, 0);

    // The cells written for a script are the player's, byte for byte.
    std::vector<u8> cells = ReadFileBytes(temp.Path("a.cells"));
    ASSERT_EQ(cells.size(), 8 + size_t(w) * size_t(h) * sizeof(CPaintCell));
    u32 sides[2] = {};
    std::memcpy(sides, cells.data(), sizeof sides);
    EXPECT_EQ(sides[0], u32(w));
    EXPECT_EQ(sides[1], u32(h));
    i32 unequal = 0;
    for (i32 y = 0; y < h; ++y)
        for (i32 x = 0; x < w; ++x) {
            CPaintCell want = rig->CellAt(x, y);
            unequal += std::memcmp(cells.data() + 8 + (size_t(y) * w + x) * sizeof want, &want, sizeof want) != 0;
        }
    EXPECT_EQ(unequal, 0);

    // Every picture opens at its size; the sheet holds four with gutters.
    std::string sizes = RunPythonCode("import sys\nfrom PIL import Image\n"
                                      "for p in sys.argv[1:]:\n    print(*Image.open(p).size)\n",
        { temp.Path("a/thickness.png"), temp.Path("a/wetness.png"), temp.Path("a/lit.png"), temp.Path("a/sheet.png") });
    std::string one = std::to_string(w) + " " + std::to_string(h) + "\n";
    EXPECT_EQ(sizes, one + one + one + std::to_string(2 * w + 24) + " " + std::to_string(2 * h + 24) + "\n");
}

TEST(StrokeReplayProgram, RefusesAMalformedRecordingByItsLine)
{
    TempFolder temp;
    const std::string bad = temp.Path("bad.stroke");
    const std::string text = "velmora-stroke 1\ntool 4901\nsize 0.5\nstrokes one\n";
    WriteFileBytes(bad, text.data(), text.size());
    int status = -1;
    std::string out = Replay(bad, temp.Path("out"), &status);
    EXPECT_EQ(status, 2);
    EXPECT_NE(out.find("refused at line 4"), std::string::npos) << out;
    EXPECT_FALSE(PathExists(temp.Path("out/colour.png")));
    out = Replay(temp.Path("missing.stroke"), temp.Path("out"), &status);
    EXPECT_EQ(status, 2) << out;
}

// Cells laid before the replay are what the tool works on; a paper image
// given replaces the tests' paper; a ground or a paper that cannot be
// used is refused.
TEST(StrokeReplayProgram, LaysAGroundAndTakesAPaper)
{
    TempFolder temp;
    const std::string file = VELMORA_SOURCE_DIR "/tests/data/strokes/line.stroke";
    int status = -1;
    // Oil laid by one replay is the ground the eraser's replay works on.
    std::string oil = Replay(file, temp.Path("oil"), &status, " --tool 4900 --cells " + Quote(temp.Path("oil.cells")));
    ASSERT_EQ(status, 0) << oil;
    std::string erased = Replay(file, temp.Path("erased"), &status,
        " --tool 4906 --ground " + Quote(temp.Path("oil.cells")) + " --cells " + Quote(temp.Path("erased.cells")));
    ASSERT_EQ(status, 0) << erased;
    std::string bare = Replay(file, temp.Path("bare"), &status, " --tool 4906");
    ASSERT_EQ(status, 0) << bare;
    std::vector<u8> before = ReadFileBytes(temp.Path("oil.cells"));
    std::vector<u8> after = ReadFileBytes(temp.Path("erased.cells"));
    ASSERT_EQ(before.size(), after.size());
    // The eraser took thickness off the oil and left its colours.
    i64 thickBefore = 0, thickAfter = 0;
    i32 recoloured = 0;
    for (size_t i = 8; i + sizeof(CPaintCell) <= before.size(); i += sizeof(CPaintCell)) {
        CPaintCell b, a;
        std::memcpy(&b, before.data() + i, sizeof b);
        std::memcpy(&a, after.data() + i, sizeof a);
        thickBefore += b.thickness;
        thickAfter += a.thickness;
        recoloured += (a.colour & 0xFFFFFF) != (b.colour & 0xFFFFFF) && (a.colour >> 24) != 0;
    }
    EXPECT_GT(thickBefore, 0);
    EXPECT_LT(thickAfter, thickBefore);
    EXPECT_EQ(recoloured, 0);
    EXPECT_NE(erased.substr(0, 22), bare.substr(0, 22)) << "the ground made no difference";

    // A paper of the build's own, read from its file, grains the oil
    // differently from the tests' paper.
    const std::string paper = std::string(VELMORA_BINARY_DIR) + "/resources/paper/grain_rough.png";
    std::string own = Replay(file, temp.Path("own"), &status, " --tool 4900 --paper " + Quote(paper));
    ASSERT_EQ(status, 0) << own;
    EXPECT_NE(own.substr(0, 22), oil.substr(0, 22));

    // Cells of another size, and a file that is no image, are refused.
    const std::string small = temp.Path("small.cells");
    const u32 tiny[2] = { 4, 4 };
    ASSERT_TRUE(WriteFileBytes(small, tiny, sizeof tiny));
    std::string out = Replay(file, temp.Path("x"), &status, " --ground " + Quote(small));
    EXPECT_EQ(status, 2) << out;
    EXPECT_NE(out.find("not cells of the canvas's size"), std::string::npos) << out;
    out = Replay(file, temp.Path("y"), &status, " --paper " + Quote(small));
    EXPECT_EQ(status, 2) << out;
    EXPECT_NE(out.find("not a paper image"), std::string::npos) << out;
    out = Replay(file, temp.Path("z"), &status, " --cells");
    EXPECT_EQ(status, 2) << out;
}
