// A layer saved to a stream that can seek back (each channel measured as
// it is written, the lengths filled in afterwards) against the same layer
// saved to one that cannot (every length measured first): the same record
// byte for byte through memory, a file and an undo page file, and a stream
// that refuses a write or a seek is answered, never taken for a success.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "Document/Cells/CPaintCellNav.h"
#include "Document/Layers/CLayer.h"
#include "Document/Undo/CUndoPageFile.h"
#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/Core/vCProgress.h"
#include "Vorlik/Core/vCString.h"
#include "Vorlik/FileIO/vCFile.h"
#include "Vorlik/Imaging/Images/CImNav8.h"
#include "Vorlik/Imaging/Images/CImage8.h"
#include "support/CellFixtures.h"
#include "support/ResourceFiles.h"
#include "support/TempFolder.h"
#include "support/WholeFiles.h"

using namespace cell_fixtures;
using Bytes = std::vector<u8>;

namespace {

// A memory stream that refuses the write or seek after a given count, or
// every seek (a stream that only goes forward).
class TestStream : public vCMemFile {
public:
    eResult Write(const void* buffer, i32 bytes) override
    {
        if (writes++ >= writesAllowed)
            return eFileIOError;
        return vCMemFile::Write(buffer, bytes);
    }
    eResult Seek(i64 position) override
    {
        if (!seekable || seeks++ >= seeksAllowed)
            return eFileIOError;
        return vCMemFile::Seek(position);
    }
    bool seekable { true };
    i32 writesAllowed { INT32_MAX };
    i32 seeksAllowed { INT32_MAX };
    i32 writes { 0 };
    i32 seeks { 0 };
};

enum class eFill { Empty, Patches, Random, RandomTopRowOfTiles };

struct LayerCase {
    i32 w, h;
    eFill fill;
    u32 seed;
    bool paperImage;
    f32 grainDepth;
    u32 blendMode;
};

const LayerCase kLayers[] = {
    { 9, 9, eFill::Random, 1, false, 0.5f, 0 },
    { 5, 3, eFill::Patches, 2, false, 0.5f, 3 },
    { 150, 90, eFill::Empty, 3, true, -0.3f, 7 },
    { 129, 200, eFill::Patches, 4, false, 0.2f, 25 },
    { 300, 300, eFill::Random, 5, true, 0.5f, 1 },
    // The first band favours raw, the whole map run-length coding.
    { 260, 400, eFill::RandomTopRowOfTiles, 6, false, -1.0f, 2 },
    { 640, 33, eFill::Patches, 7, false, 0.5f, 0 },
};

void PaintRandom(CPaintCellMap& map, u32 seed, i32 rows)
{
    std::mt19937 random(seed);
    CPaintCellNav nav(&map);
    for (i32 y = 0; y < std::min(rows, nav.height); ++y) {
        nav.MoveTo(0, y);
        for (i32 x = 0; x < nav.width; ++x) {
            CPaintCell c { u32(random()) | 0x01000000u, u16(random()), u16(random()), u8(random()), u8(random()) };
            nav.SetCell(&c);
        }
    }
}

void MakeLayer(CLayer& layer, const LayerCase& c)
{
    ASSERT_EQ(layer.ResizeCells(c.w, c.h), eSuccess);
    switch (c.fill) {
    case eFill::Empty:
        break;
    case eFill::Patches:
        PaintPatches(layer.cells, c.seed, 0.4);
        break;
    case eFill::Random:
        PaintRandom(layer.cells, c.seed, c.h);
        break;
    case eFill::RandomTopRowOfTiles:
        PaintRandom(layer.cells, c.seed, CPaintCellMap::kTileSide);
        break;
    }
    if (c.paperImage) {
        CImage8* paper = new CImage8(16, 12);
        CImNav8 nav(paper);
        for (i32 y = 0; y < 12; ++y)
            for (i32 x = 0; x < 16; ++x)
                nav.Row8(y)[x] = u8(x * 13 + y * 7);
        layer.SetPaperImage(paper);
    }
    layer.SetGrainDepth(c.grainDepth);
    layer.SetBlendMode(c.blendMode);
}

std::string Name(const LayerCase& c)
{
    return std::to_string(c.w) + "x" + std::to_string(c.h) + " fill " + std::to_string(i32(c.fill));
}

// The record as the measuring writer makes it, after `lead`.
Bytes SavedForwardOnly(CLayer& layer, const Bytes& lead)
{
    TestStream stream;
    FillStream(stream, lead);
    stream.position = stream.length;
    stream.seekable = false;
    EXPECT_EQ(layer.Save(&stream, nullptr), eSuccess);
    return StreamBytes(stream);
}

const Bytes kLead = { 9, 8, 7 };

}

TEST(LayerStreamedSave, SameRecordAsMeasuringFirst)
{
    for (const LayerCase& c : kLayers) {
        CLayer layer;
        MakeLayer(layer, c);
        Bytes want = SavedForwardOnly(layer, kLead);
        vCMemFile stream;
        FillStream(stream, kLead);
        stream.SeekToEnd();
        vCProgress progress(22, vCString("saving"), 0);
        ASSERT_EQ(layer.Save(&stream, &progress), eSuccess) << Name(c);
        EXPECT_EQ(progress.done, 11) << Name(c);
        EXPECT_EQ(stream.GetPosition(), stream.GetLength()) << Name(c);
        EXPECT_TRUE(StreamBytes(stream) == want) << Name(c);
        // And it reads back whole.
        CLayer back;
        ASSERT_EQ(back.ResizeCells(c.w, c.h), eSuccess);
        vCMemFile in;
        FillStream(in, Bytes(want.begin() + i64(kLead.size()), want.end()));
        ASSERT_EQ(back.Load(&in, INT64_MAX, nullptr), eSuccess) << Name(c);
        EXPECT_EQ(back.GetBlendMode(), c.blendMode) << Name(c);
        EXPECT_EQ(back.GetGrainDepth(), c.grainDepth) << Name(c);
    }
}

TEST(LayerStreamedSave, SameRecordThroughAFileAndAnUndoPageFile)
{
    TempFolder folder;
    for (const LayerCase& c : { kLayers[2], kLayers[4], kLayers[5] }) {
        CLayer layer;
        MakeLayer(layer, c);
        Bytes want = SavedForwardOnly(layer, kLead);
        std::string path = folder.Path("layer.bin");
        ASSERT_TRUE(WriteFileBytes(path, kLead));
        {
            vCFile file;
            ASSERT_EQ(resource_files::OpenFile(file, path, 0), eSuccess);
            ASSERT_EQ(file.SeekToEnd(), eSuccess);
            ASSERT_EQ(layer.Save(&file, nullptr), eSuccess) << Name(c);
            ASSERT_EQ(file.Close(), eSuccess);
        }
        Bytes got;
        ASSERT_TRUE(ReadFileBytes(path, &got));
        EXPECT_TRUE(got == want) << Name(c) << " file";

        CUndoPageFile page;
        vCString name;
        ASSERT_EQ(page.Create(vCString(folder.Path("").c_str()), name), eSuccess);
        ASSERT_EQ(page.Write(kLead.data(), i32(kLead.size())), eSuccess);
        ASSERT_EQ(layer.Save(&page, nullptr), eSuccess) << Name(c);
        EXPECT_EQ(page.GetPosition(), page.GetLength()) << Name(c);
        Bytes pageBytes(size_t(page.GetLength()));
        ASSERT_EQ(page.Seek(0), eSuccess);
        ASSERT_EQ(page.Read(pageBytes.data(), i32(pageBytes.size())), eSuccess);
        EXPECT_TRUE(pageBytes == want) << Name(c) << " undo page file";
    }
}

// Every write and every seek of a save refused in turn: each answers a
// failure, streamed or measured first.
TEST(LayerStreamedSave, RefusedWritesAndSeeksAreAnswered)
{
    for (const LayerCase& c : { kLayers[2], kLayers[5] }) {
        CLayer layer;
        MakeLayer(layer, c);
        for (bool seekable : { true, false }) {
            TestStream counting;
            counting.seekable = seekable;
            ASSERT_EQ(layer.Save(&counting, nullptr), eSuccess) << Name(c);
            for (i32 allowed = 0; allowed < counting.writes; ++allowed) {
                TestStream stream;
                stream.seekable = seekable;
                stream.writesAllowed = allowed;
                EXPECT_NE(layer.Save(&stream, nullptr), eSuccess)
                    << Name(c) << " seekable " << seekable << " write " << allowed;
            }
            if (!seekable)
                continue;
            // The first seek only asks whether the stream can go back.
            for (i32 allowed = 1; allowed < counting.seeks; ++allowed) {
                TestStream stream;
                stream.seeksAllowed = allowed;
                EXPECT_NE(layer.Save(&stream, nullptr), eSuccess) << Name(c) << " seek " << allowed;
            }
        }
    }
}
