// The settings block, the size and pressure settings, the tool messages and
// the tool maker, checked against blocks packed and read by Python's struct.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "Document/Canvas/ToolFactory.h"
#include "Tools/Kinds/CSampleTool.h"
#include "Tools/Kinds/CViewTool.h"
#include "Tools/ToolRegistry.h"
#include "Vorlik/Core/vCMemFile.h"
#include "support/Oracles.h"
#include "support/ProbeTool.h"
#include "support/ToolFixtures.h"

using namespace tool_fixtures;

namespace {
// id, common length, then the six common fields.
std::vector<u8> CommonBlock(const std::string& id, const std::string& length, const std::string& size,
    const std::string& response, const std::string& tail = "")
{
    // The eight values take 32 bytes: id, length and 24 bytes of fields, so 24 is the length to
    // pass without a tail. The reload flag goes in as 5, so a tool that holds 1 after loading has
    // normalised it.
    std::vector<u8> head = PythonPack("<iIifIifI", { id, length, "7", size, "1", "123456", response, "5" });
    std::vector<u8> rest = tail.empty() ? std::vector<u8> {} : PythonPack("<" + tail, {});
    head.insert(head.end(), rest.begin(), rest.end());
    return head;
}

std::vector<u8> Concat(std::vector<u8> a, const std::vector<u8>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
}

TEST(ToolSettings, SizeIsKeptInRangeBySetterAndByLoader)
{
    ProbeTool tool;
    const struct {
        f32 value;
        f32 set;
    } sets[] = { { 0.0f, 0.01f }, { 12.0f, 10.0f }, { -3.0f, 0.01f }, { 0.5f, 0.5f } };
    // The setter's limits are 0.01 and 10, so 12 becomes 10 and -3 becomes 0.01. The last row
    // leaves 0.5 in the tool, which the NaN check after the loop relies on.
    for (const auto& c : sets) {
        tool.SetSize(c.value);
        EXPECT_FLOAT_EQ(tool.GetSize(), c.set) << c.value;
    }
    int before = tool.rebuilds;
    tool.dirty = 0;
    tool.SetSize(std::nanf(""));
    EXPECT_FLOAT_EQ(tool.GetSize(), 0.5f);
    EXPECT_EQ(tool.rebuilds, before);
    tool.SetSize(3.0f);
    EXPECT_EQ(tool.dirty, 1u);
    EXPECT_EQ(tool.rebuilds, before + 1);

    // The setter checks above run without Python; the blocks below are packed by it.
    SKIP_IF_MISSING(MissingPython());
    // The loader's range starts at 0, not at the setter's 0.01, so -1 loads as 0. NaN is passed
    // over and the 3.0 set before the load stays, while infinity is clamped to 10 like 25.
    const struct {
        const char* size;
        f32 loaded;
    } loads[] = { { "-1.0", 0.0f }, { "25.0", 10.0f }, { "2.5", 2.5f }, { "float('nan')", 3.0f },
        { "float('inf')", 10.0f } };
    for (const auto& c : loads) {
        ProbeTool t;
        t.SetSize(3.0f);
        // SetSize has just marked the tool dirty and rebuilt the tip, so both are noted afresh to
        // measure the load alone.
        t.dirty = 0;
        int rebuilds = t.rebuilds;
        vCMemFile stream;
        FillStream(stream, Concat(CommonBlock("4901", "24", c.size, "0.25"), PythonPack("<I", { "0" })));
        EXPECT_EQ(t.LoadSettings(&stream), eSuccess) << c.size;
        EXPECT_FLOAT_EQ(t.GetSize(), c.loaded) << c.size;
        // Loading neither rebuilds the tip nor marks the load dirty.
        EXPECT_EQ(t.rebuilds, rebuilds);
        EXPECT_EQ(t.dirty, 0u);
    }
}

TEST(ToolSettings, SavedBlockReadsBackThroughPythonStruct)
{
    SKIP_IF_MISSING(MissingPython());
    CSampleTool tool;
    tool.SetSize(2.75f);
    tool.SetMirrored(1);
    tool.SetStrokeCount(41);
    tool.SetPaintedLengthWord(0xFFFFFFF0u);
    tool.SetPressureResponse(0.125f);
    tool.SetReloadOnColour(false);
    // A new sampler has active layer only at 0 and option B at 1. Both are set to the opposite, so
    // a switch lost on the way shows up.
    tool.SetProperty(kPropertyActiveLayerOnly, 1.0f);
    tool.SetProperty(kPropertySampleOptionB, 0.0f);
    vCMemFile stream;
    stream.SeekToStart();
    ASSERT_EQ(tool.SaveSettings(&stream), eSuccess);
    std::vector<u8> bytes = StreamBytes(stream);
    // Eleven 4-byte fields make 44 bytes. Python's struct.unpack refuses a buffer of another size
    // and PythonUnpack then returns an empty list, so the count check also catches a wrong block
    // length.
    std::vector<std::string> f = PythonUnpack("<iIifIIfIIII", bytes);
    ASSERT_EQ(f.size(), 11u) << bytes.size();
    // These are compared as repr text, so the floats must be exact in 32 bits, as 2.75 and 0.125
    // are; 0.1 would print as 0.10000000149011612. The 8 is the own part's length, two 4-byte
    // switches.
    const char* expected[] = { "4909", "24", "41", "2.75", "1", "4294967280", "0.125", "0", "8", "1", "0" };
    for (size_t i = 0; i < f.size(); ++i)
        EXPECT_EQ(f[i], expected[i]) << "field " << i;

    CSampleTool back;
    vCMemFile input;
    FillStream(input, bytes);
    ASSERT_EQ(back.LoadSettings(&input), eSuccess);
    EXPECT_EQ(input.GetPosition(), i64(bytes.size()));
    EXPECT_FLOAT_EQ(back.GetSize(), 2.75f);
    EXPECT_EQ(back.GetMirrored(), 1u);
    EXPECT_EQ(back.GetStrokeCount(), 41);
    EXPECT_EQ(back.GetPaintedLengthWord(), 0xFFFFFFF0u);
    EXPECT_FLOAT_EQ(back.GetPressureResponse(), 0.125f);
    EXPECT_FALSE(back.GetReloadOnColour());
    EXPECT_EQ(back.GetProperty(kPropertyActiveLayerOnly), 1.0f);
    EXPECT_EQ(back.GetProperty(kPropertySampleOptionB), 0.0f);
}

TEST(ToolSettings, CommonLengthDecidesWhatIsRead)
{
    SKIP_IF_MISSING(MissingPython());
    // A short block from an older writer: only the stroke count, then the
    // response is still clamped and the reload flag normalised.
    {
        ProbeTool tool;
        // Written straight to the fields to have out-of-range values in place before the load. The
        // block carries neither, so the clamp to 1 and the flag's change to 1 must act on what the
        // tool already held.
        tool.pressureResponse = 3.0f;
        tool.reloadOnColour = 9;
        tool.SetSize(4.0f);
        // A common length of 4 covers the stroke count alone, so the 0 after it is the own part's
        // length and not a size.
        std::vector<u8> block = Concat(PythonPack("<iIi", { "4901", "4", "77" }), PythonPack("<I", { "0" }));
        vCMemFile stream;
        FillStream(stream, block);
        ASSERT_EQ(tool.LoadSettings(&stream), eSuccess);
        EXPECT_EQ(tool.GetStrokeCount(), 77);
        EXPECT_FLOAT_EQ(tool.GetSize(), 4.0f);
        EXPECT_FLOAT_EQ(tool.GetPressureResponse(), 1.0f);
        EXPECT_EQ(tool.reloadOnColour, 1u);
        EXPECT_EQ(stream.GetPosition(), i64(block.size()));
    }
    // A longer block: the six known fields, 16 bytes skipped, then the own
    // part, which the base does not read.
    {
        ProbeTool tool;
        // 40 is the 24 known bytes plus 16 pad bytes. The response of -0.5 loads as 0, the bottom
        // of its range.
        std::vector<u8> block = Concat(CommonBlock("4901", "40", "1.5", "-0.5", "16x"),
            PythonPack("<I4B", { "4", "1", "2", "3", "4" }));
        vCMemFile stream;
        FillStream(stream, block);
        ASSERT_EQ(tool.LoadSettings(&stream), eSuccess);
        EXPECT_FLOAT_EQ(tool.GetSize(), 1.5f);
        EXPECT_EQ(tool.GetMirrored(), 1u);
        EXPECT_EQ(tool.GetPaintedLengthWord(), 123456u);
        EXPECT_FLOAT_EQ(tool.GetPressureResponse(), 0.0f);
        EXPECT_EQ(tool.reloadOnColour, 1u);
        // 32 + 16 + 4 + 4 = 56: the four own bytes are passed over even though the base does not
        // read them.
        EXPECT_EQ(stream.GetPosition(), i64(block.size()));
    }
}

TEST(ToolSettings, ForeignOrDamagedBlocksChangeNothingTheyShouldNot)
{
    SKIP_IF_MISSING(MissingPython());
    // Another tool's block: 16 after the id alone.
    {
        // The tool's id differs from the block's 4901, so the load stops after the 4-byte id. The
        // size expected below, 0.5, is the one the tool was created with.
        ProbeTool tool(kToolOil);
        tool.SetStrokeCount(3);
        vCMemFile stream;
        FillStream(stream, Concat(CommonBlock("4901", "24", "9.0", "0.5"), PythonPack("<I", { "0" })));
        EXPECT_EQ(tool.LoadSettings(&stream), eFileIOError);
        EXPECT_EQ(stream.GetPosition(), 4);
        EXPECT_EQ(tool.GetStrokeCount(), 3);
        EXPECT_FLOAT_EQ(tool.GetSize(), 0.5f);
    }
    // Lengths that reach past the stream, or are negative, are refused.
    const char* lengths[][2] = { { "1000", "0" }, { "-8", "0" }, { "24", "4000" }, { "24", "-1" } };
    for (const auto& l : lengths) {
        CSampleTool tool;
        // With a common length of 24 the block is 44 bytes and 8 of them follow the own length
        // word, so 4000 reaches past the end. The block holds 1 for active layer only and a new
        // sampler holds 0, so the last check shows whether the switch was stored.
        std::vector<u8> block = Concat(CommonBlock("4909", l[0], "1.0", "0.5"), PythonPack("<iII", { l[1], "1", "1" }));
        vCMemFile stream;
        FillStream(stream, block);
        EXPECT_NE(tool.LoadSettings(&stream), eSuccess) << l[0] << " " << l[1];
        EXPECT_EQ(tool.GetProperty(kPropertyActiveLayerOnly), 0.0f);
    }
}

TEST(ToolSettings, OwnPartIsReadWithinItsLength)
{
    SKIP_IF_MISSING(MissingPython());
    // N = 0: the sampler's own reader is not called; the stream stops
    // right after the length word although more bytes follow.
    {
        CSampleTool tool;
        // 36 is the 32 bytes up to the reload flag plus the own length word. Option B keeps its
        // initial 1; the unread 0 at the end would have cleared it.
        std::vector<u8> block = Concat(CommonBlock("4909", "24", "1.0", "0.5"), PythonPack("<III", { "0", "1", "0" }));
        vCMemFile stream;
        FillStream(stream, block);
        ASSERT_EQ(tool.LoadSettings(&stream), eSuccess);
        EXPECT_EQ(stream.GetPosition(), 36);
        EXPECT_EQ(tool.GetProperty(kPropertySampleOptionB), 1.0f);
    }
    // N = 4 holds one switch: the reader cannot take the next block's bytes
    // as its second, and the stream ends after the four.
    {
        CSampleTool tool;
        // The length covers the first switch only. A 0 follows it in the stream, so option B would
        // drop to 0 if the reader ran over its part.
        std::vector<u8> block = Concat(CommonBlock("4909", "24", "1.0", "0.5"), PythonPack("<IIII", { "4", "1", "0", "0" }));
        vCMemFile stream;
        FillStream(stream, block);
        EXPECT_NE(tool.LoadSettings(&stream), eSuccess);
        EXPECT_EQ(tool.GetProperty(kPropertySampleOptionB), 1.0f);
    }
    // Option B 0 and option A 1 are both restored.
    {
        CSampleTool tool;
        std::vector<u8> block = Concat(CommonBlock("4909", "24", "1.0", "0.5"), PythonPack("<III", { "8", "1", "0" }));
        vCMemFile stream;
        FillStream(stream, block);
        ASSERT_EQ(tool.LoadSettings(&stream), eSuccess);
        EXPECT_EQ(tool.GetProperty(kPropertySampleOptionB), 0.0f);
        EXPECT_EQ(tool.GetProperty(kPropertyActiveLayerOnly), 1.0f);
    }
}

TEST(ToolSettings, MessagesReadAndSetThroughTheirData)
{
    ProbeTool tool;
    f32 value = 99.0f;
    // For messages that work both ways the last argument is the direction: 1 sets from the data, 0
    // reads into it. The minimum size is answered even with 1, so the 99 becomes the probe's 2.
    EXPECT_EQ(tool.HandleMessage(kMinSizeMessage, nullptr, i64(&value), 1), 0u);
    EXPECT_FLOAT_EQ(value, 2.0f);
    tool.HandleMessage(kMaxSizeMessage, nullptr, i64(&value), 0);
    EXPECT_FLOAT_EQ(value, 20.0f);
    value = 7.5f;
    tool.HandleMessage(kToolSizeMessage, nullptr, i64(&value), 1);
    value = 0.0f;
    tool.HandleMessage(kToolSizeMessage, nullptr, i64(&value), 0);
    EXPECT_FLOAT_EQ(value, 7.5f);
    tool.dirty = 0;
    tool.HandleMessage(kColourChangedMessage, nullptr, 0, 0);
    EXPECT_EQ(tool.dirty, 1u);
    tool.SetPressureResponse(0.9f);
    tool.HandleMessage(kResetToolMessage, nullptr, 0, 0);
    EXPECT_FLOAT_EQ(tool.GetPressureResponse(), 0.5f);
    tool.SetPressureResponse(std::nanf(""));
    EXPECT_FLOAT_EQ(tool.GetPressureResponse(), 0.5f);

    CSampleTool sampler;
    vCArray<CToolProperty*> list;
    sampler.HandleMessage(kPropertyListMessage, nullptr, i64(&list), 0);
    ASSERT_EQ(list.count, 3);
    const u32 ids[] = { 3000000183u, 3000000184u, 3000000180u };
    const u32 kinds[] = { 2, 2, 3 };
    for (i32 i = 0; i < 3; ++i) {
        EXPECT_EQ(list[i]->id, ids[i]);
        EXPECT_EQ(list[i]->kind, kinds[i]);
        // The list's entries belong to whoever asked for them, so the test frees each one after
        // checking it.
        delete list[i];
    }
    CToolPropertyValue pv { kPropertyActiveLayerOnly, 1.0f };
    sampler.HandleMessage(kPropertyValueMessage, nullptr, i64(&pv), 1);
    pv.value = -1.0f;
    sampler.HandleMessage(kPropertyValueMessage, nullptr, i64(&pv), 0);
    EXPECT_EQ(pv.value, 1.0f);
    sampler.HandleMessage(kResetToolMessage, nullptr, 0, 0);
    EXPECT_EQ(sampler.GetProperty(kPropertyActiveLayerOnly), 0.0f);
    EXPECT_EQ(sampler.GetProperty(kPropertySampleOptionB), 1.0f);
}

TEST(ToolSettings, MakerKnowsTheNonPaintingToolsOnly)
{
    RegisterTools();
    for (i32 id : { 4909, 4910, 4911, 4912 }) {
        std::unique_ptr<vCToolServices> tool(CreateTool(id));
        ASSERT_NE(tool, nullptr) << id;
        EXPECT_EQ(tool->GetToolID(), u32(id));
        CToolBase* base = static_cast<CToolBase*>(tool.get());
        EXPECT_EQ(base->dirty, 1u);
        // The view tools and the sampler size every dab at 1.
        EXPECT_FLOAT_EQ(base->GetDabSize(0.3f), 1.0f);
        EXPECT_EQ(base->GetProperty(3000000166u), 0.0f);
    }
    for (i32 id : { 4899, 4916, -1, 0 })
        EXPECT_EQ(CreateTool(id), nullptr) << id;
    // The maker is shared state and stays unset after this test. Code that runs later in the same
    // process has to register the tools again before CreateTool can return one.
    SetToolMaker(nullptr);
    EXPECT_EQ(CreateTool(4909), nullptr);
}
