// The streaming channel writer (each band measured as it is written, its
// form guessed from the first band) against measuring and then writing:
// the same block byte for byte, the same size and form, nothing left past
// the block's end when the guess loses, through memory, a file and a
// stream that cannot seek back.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "Document/Cells/CPaintCellMap.h"
#include "Document/Cells/CPaintCellNav.h"
#include "Document/Cells/CellChannels.h"
#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/FileIO/vCFile.h"
#include "support/CellFixtures.h"
#include "support/ResourceFiles.h"
#include "support/TempFolder.h"
#include "support/WholeFiles.h"

using namespace cell_fixtures;

namespace {

using Bytes = std::vector<u8>;

// A memory stream that counts the bytes handed to it, and can refuse to
// seek (as a stream that only goes forward would).
class CountingStream : public vCMemFile {
public:
    eResult Write(const void* buffer, i32 bytes) override
    {
        written += bytes;
        return vCMemFile::Write(buffer, bytes);
    }
    eResult Seek(i64 position) override { return seekable ? vCMemFile::Seek(position) : eFileIOError; }
    i64 written { 0 };
    bool seekable { true };
};

enum class eFill {
    Empty,
    Patches,
    Random,
    // The first row of tiles random, the rest empty: the first band
    // favours raw, the map run-length coding.
    RandomThenEmpty,
    // The first row of tiles random but for four equal cells at each row's
    // start (a colour row saves four bytes coded), the rest random: the
    // first band favours run-length coding, the map raw.
    NearlyRandomThenRandom,
    // Rows of tiles empty, random and of a few values in turn.
    TileRowsInTurn,
};

struct StreamedMap {
    i32 w, h;
    eFill fill;
    u32 seed;
};

const StreamedMap kStreamedMaps[] = {
    { 9, 9, eFill::Empty, 1 },
    { 9, 9, eFill::Random, 2 },
    { 8, 40, eFill::Random, 3 },
    { 40, 8, eFill::Patches, 4 },
    { 63, 127, eFill::Random, 5 },
    { 64, 128, eFill::Patches, 6 },
    { 65, 129, eFill::Random, 7 },
    { 127, 257, eFill::TileRowsInTurn, 8 },
    { 128, 300, eFill::NearlyRandomThenRandom, 9 },
    { 129, 255, eFill::Patches, 10 },
    { 192, 140, eFill::Random, 11 },
    { 193, 131, eFill::Empty, 12 },
    { 300, 520, eFill::RandomThenEmpty, 13 },
    { 301, 300, eFill::NearlyRandomThenRandom, 14 },
    { 511, 385, eFill::TileRowsInTurn, 15 },
    { 700, 300, eFill::Patches, 16 },
    // Wide enough that a band holds only part of a row of tiles.
    { 5000, 70, eFill::Random, 17 },
    { 4500, 140, eFill::RandomThenEmpty, 18 },
};

std::string StreamedMapName(const StreamedMap& c, i32 channel)
{
    return std::to_string(c.w) + "x" + std::to_string(c.h) + " fill " + std::to_string(i32(c.fill)) + " channel " +
        std::to_string(channel);
}

void PaintRows(CPaintCellMap& map, u32 seed, const std::function<i32(i32 y)>& kindOfRow)
{
    const u32 few[] = { 0xFF102030, 0x00405060, 0x00000000, 0x80102030 };
    std::mt19937 random(seed);
    CPaintCellNav nav(&map);
    for (i32 y = 0; y < nav.height; ++y) {
        i32 kind = kindOfRow(y);
        if (kind == 0)
            continue;
        nav.MoveTo(0, y);
        for (i32 x = 0; x < nav.width; ++x) {
            CPaintCell c { u32(random()) | 0x01000000u, u16(random()), u16(random()), u8(random()), u8(random()) };
            if (kind == 2)
                c = { few[random() % 4], u16(random() % 2), u16(random() % 2), u8(random() % 2), 1 };
            if (kind == 3 && x < 4)
                c = { 0xFF445566, 9, 9, 9, 9 };
            nav.SetCell(&c);
        }
    }
}

void PaintStreamedMap(CPaintCellMap& map, const StreamedMap& c)
{
    auto tileRow = [](i32 y) { return y >> CPaintCellMap::kTileShift; };
    switch (c.fill) {
    case eFill::Empty:
        break;
    case eFill::Patches:
        PaintPatches(map, c.seed, 0.3);
        break;
    case eFill::Random:
        PaintRows(map, c.seed, [](i32) { return 1; });
        break;
    case eFill::RandomThenEmpty:
        PaintRows(map, c.seed, [&](i32 y) { return tileRow(y) == 0 ? 1 : 0; });
        break;
    case eFill::NearlyRandomThenRandom:
        PaintRows(map, c.seed, [&](i32 y) { return tileRow(y) == 0 ? 3 : 1; });
        break;
    case eFill::TileRowsInTurn:
        PaintRows(map, c.seed, [&](i32 y) { return i32((u32(tileRow(y)) + c.seed) % 3); });
        break;
    }
}

// What the layer writer wrote before: the measure, then the block.
struct Reference {
    Bytes block;
    i64 size;
    u32 useRLE;
};

Reference MeasureThenWrite(const CPaintCellMap& map, i32 channel)
{
    Reference r {};
    r.size = MeasureChannel(map, channel, &r.useRLE);
    vCMemFile stream;
    EXPECT_EQ(WriteChannel(map, &stream, channel, !r.useRLE), eSuccess);
    r.block = StreamBytes(stream);
    return r;
}

const Bytes kLead = { 1, 2, 3, 4, 5 };

}

TEST(CellChannelsStream, WritesWhatMeasureAndWriteWould)
{
    for (const StreamedMap& c : kStreamedMaps) {
        CPaintCellMap map(c.w, c.h);
        PaintStreamedMap(map, c);
        for (i32 ch = 0; ch < kCellChannelCount; ++ch) {
            Reference want = MeasureThenWrite(map, ch);
            ASSERT_EQ(i64(want.block.size()), want.size) << StreamedMapName(c, ch);
            for (bool seekable : { true, false }) {
                // After bytes already in the stream.
                CountingStream stream;
                stream.seekable = seekable;
                FillStream(stream, kLead);
                stream.position = stream.length;
                i64 size = -1;
                u32 rle = 9;
                std::string what = StreamedMapName(c, ch) + (seekable ? "" : " forward only");
                ASSERT_EQ(StreamChannel(map, &stream, ch, &size, &rle), eSuccess) << what;
                EXPECT_EQ(size, want.size) << what;
                EXPECT_EQ(rle, want.useRLE) << what;
                EXPECT_EQ(stream.GetPosition(), i64(kLead.size()) + size) << what;
                // Nothing a lost guess wrote is left past the block.
                EXPECT_EQ(stream.GetLength(), i64(kLead.size()) + size) << what;
                Bytes got = StreamBytes(stream);
                EXPECT_TRUE(Bytes(got.begin(), got.begin() + i64(kLead.size())) == kLead) << what;
                EXPECT_TRUE(Bytes(got.begin() + i64(kLead.size()), got.end()) == want.block) << what;
            }
            // A plain memory stream at its end is coded in place (its body
            // on a 16-byte boundary after 16 bytes, where the raw values
            // are streamed past the caches, or off it); inside its bytes
            // it is streamed over them. Either way the bytes before stay,
            // and a block shorter than what followed leaves the rest as a
            // write would.
            const Bytes sixteen(16, 7);
            struct Place {
                const Bytes* lead;
                i64 at;
            };
            for (Place p : { Place { &kLead, i64(kLead.size()) }, Place { &sixteen, 16 }, Place { &kLead, 2 } }) {
                const Bytes& lead = *p.lead;
                vCMemFile stream;
                FillStream(stream, lead);
                stream.position = p.at;
                i64 size = -1;
                u32 rle = 9;
                std::string what = StreamedMapName(c, ch) + " plain memory at " + std::to_string(p.at);
                ASSERT_EQ(StreamChannel(map, &stream, ch, &size, &rle), eSuccess) << what;
                EXPECT_EQ(size, want.size) << what;
                EXPECT_EQ(rle, want.useRLE) << what;
                EXPECT_EQ(stream.GetPosition(), p.at + size) << what;
                EXPECT_EQ(stream.GetLength(), std::max(p.at + size, i64(lead.size()))) << what;
                Bytes expected(lead.begin(), lead.begin() + p.at);
                expected.insert(expected.end(), want.block.begin(), want.block.end());
                EXPECT_TRUE(StreamBytes(stream) == expected) << what;
            }
        }
    }
}

// The cases meant to make the guess lose do make it lose (the block is
// written twice), and a map of one form all over is written once.
TEST(CellChannelsStream, GuessesThatLoseAreWrittenAgainAndOthersOnce)
{
    struct Expect {
        StreamedMap map;
        bool rewritten;
        u32 useRLE;
    };
    const Expect cases[] = {
        { { 300, 520, eFill::RandomThenEmpty, 13 }, true, 1 },
        { { 301, 300, eFill::NearlyRandomThenRandom, 14 }, true, 0 },
        { { 700, 300, eFill::Random, 19 }, false, 0 },
        { { 700, 300, eFill::Empty, 20 }, false, 1 },
    };
    for (const Expect& e : cases) {
        CPaintCellMap map(e.map.w, e.map.h);
        PaintStreamedMap(map, e.map);
        CountingStream stream;
        i64 size = 0;
        u32 rle = 9;
        ASSERT_EQ(StreamChannel(map, &stream, eCellColour, &size, &rle), eSuccess) << StreamedMapName(e.map, 0);
        EXPECT_EQ(rle, e.useRLE) << StreamedMapName(e.map, 0);
        if (e.rewritten)
            EXPECT_GT(stream.written, size) << StreamedMapName(e.map, 0);
        else
            EXPECT_EQ(stream.written, size) << StreamedMapName(e.map, 0);
        EXPECT_TRUE(StreamBytes(stream) == MeasureThenWrite(map, eCellColour).block) << StreamedMapName(e.map, 0);
    }
}

TEST(CellChannelsStream, WritesTheSameBlocksToAFile)
{
    TempFolder folder;
    for (const StreamedMap& c : { kStreamedMaps[12], kStreamedMaps[13], kStreamedMaps[15] }) {
        CPaintCellMap map(c.w, c.h);
        PaintStreamedMap(map, c);
        std::string path = folder.Path("blocks.bin");
        Bytes want = kLead;
        {
            ASSERT_TRUE(WriteFileBytes(path, kLead));
            vCFile file;
            ASSERT_EQ(resource_files::OpenFile(file, path, 0), eSuccess);
            ASSERT_EQ(file.SeekToEnd(), eSuccess);
            for (i32 ch = 0; ch < kCellChannelCount; ++ch) {
                i64 size = 0;
                u32 rle = 0;
                ASSERT_EQ(StreamChannel(map, &file, ch, &size, &rle), eSuccess) << StreamedMapName(c, ch);
                Bytes block = MeasureThenWrite(map, ch).block;
                want.insert(want.end(), block.begin(), block.end());
            }
            ASSERT_EQ(file.Close(), eSuccess);
        }
        Bytes got;
        ASSERT_TRUE(ReadFileBytes(path, &got));
        EXPECT_TRUE(got == want) << StreamedMapName(c, 0);
    }
}

// A stream that refuses a write answers the refusal, at whichever write
// it comes: the first band's, a guess's, or the block written again.
TEST(CellChannelsStream, RefusedWritesAreAnswered)
{
    class Refusing : public vCMemFile {
    public:
        eResult Write(const void* buffer, i32 bytes) override
        {
            if (writes++ >= allowed)
                return eFileIOError;
            return vCMemFile::Write(buffer, bytes);
        }
        i32 allowed { 0 };
        i32 writes { 0 };
    };
    for (const StreamedMap& c : { kStreamedMaps[12], kStreamedMaps[13], kStreamedMaps[8] }) {
        CPaintCellMap map(c.w, c.h);
        PaintStreamedMap(map, c);
        Refusing counting;
        counting.allowed = INT32_MAX;
        i64 size = 0;
        u32 rle = 0;
        ASSERT_EQ(StreamChannel(map, &counting, eCellColour, &size, &rle), eSuccess);
        for (i32 allowed = 0; allowed < counting.writes; ++allowed) {
            Refusing stream;
            stream.allowed = allowed;
            EXPECT_EQ(StreamChannel(map, &stream, eCellColour, &size, &rle), eFileIOError)
                << StreamedMapName(c, 0) << " refused at write " << allowed;
        }
    }
}
