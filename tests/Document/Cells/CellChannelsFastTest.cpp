// The band-wise channel coder against the row-by-row one it replaces: the
// same sizes, the same bytes, the same cells and tiles after reading, over
// random maps of many shapes and coverages.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "CellLayerBlocks.h"
#include "Document/Cells/CPaintCellMap.h"
#include "Document/Cells/CPaintCellNav.h"
#include "Document/Cells/CellChannels.h"
#include "Vorlik/Core/vCMemFile.h"
#include "support/CellFixtures.h"

using namespace cell_fixtures;

namespace {

using Bytes = std::vector<u8>;

struct MapCase {
    i32 w, h;
    // of patches; -1 for a random value in every cell, -2 for every cell
    // one of a few values, so runs of every length start and end anywhere,
    // -3 for random colours over flat other channels (the colour goes raw
    // early while the others stay run-length coded), -4 to -6 for rows of
    // tiles painted unlike each other (FillByTileRows), -7 for a first row
    // of tiles of lone values between equal neighbours over an empty rest
    // (FillLoneValues)
    double coverage;
    u32 seed;
    // Read by the sanitizer build as well. The sample reaches every line and
    // branch of the channel readers that the whole table reaches (as gcov
    // counts them); the whole table is read in the optimised build only
    // (the ...Exhaustive tests).
    bool sample { false };
};

// Transparent colours with RGB (kept alive by thickness) over the top rows
// of the first tile row, so a reader must leave a new tile's rows above the
// first opaque one as zeros.
void PaintTransparentTop(CPaintCellMap& map, u32 seed)
{
    std::mt19937 random(seed);
    CPaintCellNav nav(&map);
    for (i32 y = 0; y < std::min(nav.height, 50); ++y) {
        nav.MoveTo(0, y);
        for (i32 x = 0; x < nav.width; ++x) {
            CPaintCell c { u32(random()) & 0x00FFFFFF, 1, 0, 0, 0 };
            nav.SetCell(&c);
        }
    }
}

// Rows of tiles painted unlike each other, so the one-walk coder keeps some
// bands raw and others run-length coded before one form wins: for -4 each
// row of tiles is in turn empty, random or of a few values (by seed), for
// -5 only the first row of tiles is random and the rest empty, for -6 the
// first is of a few values and the rest random.
void FillByTileRows(CPaintCellMap& map, u32 seed, double coverage)
{
    const u32 few[] = { 0xFF102030, 0x00405060, 0x00000000, 0x80102030 };
    std::mt19937 random(seed);
    CPaintCellNav nav(&map);
    for (i32 y = 0; y < nav.height; ++y) {
        i32 tileRow = y >> CPaintCellMap::kTileShift;
        i32 kind = i32((u32(tileRow) + seed) % 3);
        if (coverage < -5.5)
            kind = tileRow == 0 ? 2 : 1;
        else if (coverage < -4.5)
            kind = tileRow == 0 ? 1 : 0;
        if (kind == 0)
            continue;
        nav.MoveTo(0, y);
        for (i32 x = 0; x < nav.width; ++x) {
            CPaintCell c { u32(random()) | 0x01000000u, u16(random() % 4), u16(random()), u8(random() % 3),
                u8(random() % 2) };
            if (kind == 2)
                c = { few[random() % 4], u16(random() % 2), u16(random() % 2), u8(random() % 2), 1 };
            nav.SetCell(&c);
        }
    }
}

// The first row of tiles in every channel: on row y the value at x is one
// shared value where x + y is even and a value of its own between two of
// them where it is odd, so lone values stand at every position of a word of
// pair bits (and of every lane of it) from one row to the next; the rows of
// tiles below stay empty. No two neighbours are equal in the painted rows,
// so their bands favour the raw form, while the empty rest makes the
// run-length form win for the channel: those bands are coded again from
// their values at the end.
void FillLoneValues(CPaintCellMap& map)
{
    CPaintCellNav nav(&map);
    for (i32 y = 0; y < std::min(nav.height, CPaintCellMap::kTileSide); ++y) {
        nav.MoveTo(0, y);
        for (i32 x = 0; x < nav.width; ++x) {
            CPaintCell c { 0xFF102030u, 1000, 2000, 200, 250, };
            if ((x + y) & 1) {
                u32 own = u32(x * 3 + y);
                c = { 0xFF000000u | (own & 0xFFFFu), u16(1 + own % 997), u16(1 + own % 1999), u8(1 + own % 199),
                    u8(own % 249) };
            }
            nav.SetCell(&c);
        }
    }
}

void Paint(CPaintCellMap& map, const MapCase& c)
{
    if (c.coverage < -6.5) {
        FillLoneValues(map);
        return;
    }
    if (c.coverage < -3.5) {
        FillByTileRows(map, c.seed, c.coverage);
        return;
    }
    if (c.coverage < 0) {
        PaintRandomCells(map, c.seed, c.coverage < -1.5 && c.coverage > -2.5, c.coverage < -2.5);
        return;
    }
    PaintTransparentTop(map, c.seed);
    if (c.coverage > 0)
        PaintPatches(map, c.seed, c.coverage);
}

const MapCase kCases[] = {
    // Lone values between equal neighbours: rows of one word of pair bits
    // and a few over, of two words and a tail, and of several. First, so
    // that a coder that takes them for runs is reported before it writes
    // past what the measurer counted (as it does on the wider cases after).
    { 65, 400, -7, 30 },
    { 130, 384, -7, 31 },
    { 200, 384, -7, 32 },
    { 9, 9, 0.0, 1, true },
    { 9, 9, -1, 2, true },
    { 1, 1, 0.0, 3, true },
    { 8, 300, 0.5, 4, true },
    { 300, 8, 0.5, 5, true },
    { 129, 131, 0.3, 6, true },
    { 300, 260, 0.1, 7 },
    { 300, 260, 1.0, 8 },
    { 257, 385, -1, 9 },
    { 1000, 140, 0.05, 10 },
    { 128, 256, 0.0, 11 },
    { 200, 70, -2, 12 },
    { 65, 20, -2, 13, true },
    { 128, 20, -2, 14, true },
    // Wide enough that a band holds only part of a row of tiles.
    { 1500, 140, 0.2, 15 },
    // Several bands of the all-channel measurer, channels going raw apart.
    { 700, 300, -3, 16 },
    { 700, 300, -1, 17 },
    // Rows of tiles walked four tiles at a time: a last group of one tile,
    // of one column, of a whole tile, and one a column short of a group.
    { 513, 129, 0.2, 18, true },
    { 640, 20, -1, 19, true },
    { 641, 140, -2, 20 },
    { 511, 30, 0.6, 21, true },
    // Rows of tiles of every kind in turn, from each of the three starts;
    // a first random row of tiles over an empty rest; a first of a few
    // values over a random rest; and one too wide for a band to hold a row
    // of tiles.
    { 300, 520, -4, 22 },
    { 300, 520, -4, 23 },
    { 300, 520, -4, 24 },
    { 200, 700, -5, 25 },
    { 200, 700, -6, 27 },
    { 1500, 300, -4, 26 },
    // Rows whose last tile's stretch ends a word of pair bits, or two.
    { 192, 140, -2, 28, true },
    { 384, 150, -4, 29 },
};

std::string Name(const MapCase& c, i32 channel)
{
    return std::to_string(c.w) + "x" + std::to_string(c.h) + " coverage " + std::to_string(c.coverage) +
        " channel " + std::to_string(channel);
}

Bytes Block(const CPaintCellMap& map, i32 channel, bool raw, bool plain)
{
    vCMemFile stream;
    eResult result = plain ? WriteChannelPlain(map, &stream, channel, raw) : WriteChannel(map, &stream, channel, raw);
    EXPECT_EQ(result, eSuccess);
    return StreamBytes(stream);
}

struct ReadOutcome {
    eResult result;
    Bytes cells;
    std::vector<bool> tiles;
};

ReadOutcome ReadInto(const MapCase& c, const Bytes& block, i32 channel, bool prepainted, bool plain)
{
    CPaintCellMap map(c.w, c.h);
    if (prepainted)
        PaintPatches(map, c.seed + 100, 0.3);
    vCMemFile stream;
    FillStream(stream, block);
    ReadOutcome out;
    out.result = plain ? ReadChannelPlain(map, &stream, channel, false) : ReadChannel(map, &stream, channel, false);
    out.cells = DumpCells(map);
    for (i32 i = 0; i < map.TileCount(); ++i)
        out.tiles.push_back(map.PeekTile(i) != nullptr);
    return out;
}

void ExpectSameRead(const MapCase& c, const Bytes& block, i32 channel, const std::string& what)
{
    for (bool prepainted : { false, true }) {
        ReadOutcome plain = ReadInto(c, block, channel, prepainted, true);
        ReadOutcome fast = ReadInto(c, block, channel, prepainted, false);
        EXPECT_EQ(fast.result, plain.result) << what << " prepainted " << prepainted;
        EXPECT_EQ(fast.tiles, plain.tiles) << what << " prepainted " << prepainted;
        EXPECT_TRUE(fast.cells == plain.cells) << what << " prepainted " << prepainted;
    }
}

}

TEST(CellChannelsFast, MeasureAndWriteMatchThePlainCoder)
{
    for (const MapCase& c : kCases) {
        CPaintCellMap map(c.w, c.h);
        Paint(map, c);
        for (i32 ch = 0; ch < kCellChannelCount; ++ch) {
            u32 plainRLE = 7, fastRLE = 9;
            i64 plainSize = MeasureChannelPlain(map, ch, &plainRLE);
            i64 fastSize = MeasureChannel(map, ch, &fastRLE);
            EXPECT_EQ(fastSize, plainSize) << Name(c, ch);
            EXPECT_EQ(fastRLE, plainRLE) << Name(c, ch);
            for (bool raw : { true, false }) {
                Bytes plain = Block(map, ch, raw, true);
                Bytes fast = Block(map, ch, raw, false);
                EXPECT_TRUE(fast == plain) << Name(c, ch) << " raw " << raw;
                if (raw == !plainRLE) {
                    EXPECT_EQ(i64(fast.size()), plainSize) << Name(c, ch);
                }
            }
        }
    }
}

TEST(CellChannelsFast, MeasuringEveryChannelAtOnceMatchesThePlainMeasurer)
{
    for (const MapCase& c : kCases) {
        CPaintCellMap map(c.w, c.h);
        Paint(map, c);
        i64 sizes[kCellChannelCount];
        u32 coded[kCellChannelCount];
        MeasureChannels(map, sizes, coded);
        for (i32 ch = 0; ch < kCellChannelCount; ++ch) {
            u32 plainRLE = 7;
            EXPECT_EQ(sizes[ch], MeasureChannelPlain(map, ch, &plainRLE)) << Name(c, ch);
            EXPECT_EQ(coded[ch], plainRLE) << Name(c, ch);
        }
    }
}

namespace {

void ExpectReadsMatchThePlainReader(bool wholeTable)
{
    for (const MapCase& c : kCases) {
        if (!wholeTable && !c.sample)
            continue;
        CPaintCellMap map(c.w, c.h);
        Paint(map, c);
        for (i32 ch = 0; ch < kCellChannelCount; ++ch) {
            for (bool raw : { true, false }) {
                Bytes block = Block(map, ch, raw, true);
                std::string what = Name(c, ch) + (raw ? " raw" : " coded");
                ExpectSameRead(c, block, ch, what);
                // Bodies cut inside a chunk, inside a row and after the header.
                for (size_t cut : { size_t(16), block.size() / 3, block.size() / 2 + 1, block.size() - 1 }) {
                    if (cut < 16 || cut >= block.size())
                        continue;
                    ExpectSameRead(c, Bytes(block.begin(), block.begin() + i64(cut)), ch,
                        what + " cut at " + std::to_string(cut));
                }
            }
        }
    }
}

}

TEST(CellChannelsFast, ReadMatchesThePlainReaderWholeAndCut)
{
    ExpectReadsMatchThePlainReader(false);
}

TEST(CellChannelsFastExhaustive, ReadMatchesThePlainReaderWholeAndCut)
{
    ExpectReadsMatchThePlainReader(true);
}

namespace {

// The cells a channel block decodes to against the cells it was written
// from (want, as DumpCells gives them): a transparent colour reads back as
// the transparent colour its run began with.
void ExpectDecodesTo(const Bytes& want, i32 width, i32 height, const Bytes& block, i32 channel,
    const std::string& what)
{
    constexpr size_t kOffsets[kCellChannelCount] = { 0, 4, 6, 8, 9 };
    CPaintCellMap read(width, height);
    vCMemFile stream;
    FillStream(stream, block);
    ASSERT_EQ(ReadChannelPlain(read, &stream, channel, false), eSuccess) << what;
    const Bytes got = DumpCells(read);
    const size_t offset = kOffsets[channel];
    const size_t width = size_t(CellChannelWidth(channel));
    i64 wrong = 0;
    i64 first = -1;
    for (size_t cell = 0; cell < want.size() / 10; ++cell) {
        u32 a = 0, b = 0;
        memcpy(&a, &want[cell * 10 + offset], width);
        memcpy(&b, &got[cell * 10 + offset], width);
        bool same = a == b || (channel == eCellColour && (a >> 24) == 0 && (b >> 24) == 0);
        if (!same && wrong++ == 0)
            first = i64(cell);
    }
    EXPECT_EQ(wrong, 0) << what << ": first at x " << first % width << ", y " << first / width;
}

}

TEST(CellChannelsFast, OneWalkCoderWritesWhatMeasureAndWriteWould)
{
    const Bytes lead = { 1, 2, 3, 4, 5 };
    for (const MapCase& c : kCases) {
        CPaintCellMap map(c.w, c.h);
        Paint(map, c);
        const Bytes cells = DumpCells(map);
        for (i32 ch = 0; ch < kCellChannelCount; ++ch) {
            u32 plainRLE = 7;
            i64 plainSize = MeasureChannelPlain(map, ch, &plainRLE);
            Bytes want = lead;
            Bytes plain = Block(map, ch, !plainRLE, true);
            want.insert(want.end(), plain.begin(), plain.end());
            // Appended after bytes already in the stream.
            vCMemFile stream;
            FillStream(stream, lead);
            stream.SeekToEnd();
            u32 rle = 9;
            ASSERT_EQ(CodeChannel(map, ch, stream, &rle), eSuccess) << Name(c, ch);
            EXPECT_EQ(rle, plainRLE) << Name(c, ch);
            EXPECT_EQ(stream.GetLength(), i64(lead.size()) + plainSize) << Name(c, ch);
            EXPECT_EQ(stream.GetPosition(), stream.GetLength()) << Name(c, ch);
            EXPECT_TRUE(StreamBytes(stream) == want) << Name(c, ch);
            Bytes written = StreamBytes(stream);
            Bytes block(written.begin() + i64(lead.size()), written.end());
            ExpectDecodesTo(cells, c.w, c.h, block, ch, Name(c, ch));
            if (c.coverage < -6.5) {
                EXPECT_EQ(rle, 1u) << Name(c, ch) << ": the raw bands are coded again at the end";
            }
        }
    }
}

// A layer's five blocks one after another, read side by side a row of
// tiles at a time against one by one in order: the same answer, and on
// success the same cells and tiles, for whole, cut and damaged streams.
namespace {

ReadOutcome ReadLayer(const MapCase& c, const LayerBlocks& blocks, bool prepainted, bool sideBySide)
{
    CPaintCellMap map(c.w, c.h);
    if (prepainted)
        PaintPatches(map, c.seed + 100, 0.3);
    vCMemFile stream;
    FillStream(stream, blocks.bytes);
    ReadOutcome out { eSuccess, {}, {} };
    if (sideBySide) {
        out.result = ReadChannels(map, &stream, blocks.starts, kCellChannelCount);
    } else {
        for (i32 ch = 0; ch < kCellChannelCount && out.result == eSuccess; ++ch) {
            out.result = stream.Seek(blocks.starts[ch]);
            if (out.result == eSuccess)
                out.result = ReadChannel(map, &stream, ch, false);
        }
    }
    out.cells = DumpCells(map);
    for (i32 i = 0; i < map.TileCount(); ++i)
        out.tiles.push_back(map.PeekTile(i) != nullptr);
    return out;
}

void ExpectSameLayerRead(const MapCase& c, const LayerBlocks& blocks, const std::string& what)
{
    for (bool prepainted : { false, true }) {
        ReadOutcome one = ReadLayer(c, blocks, prepainted, false);
        ReadOutcome side = ReadLayer(c, blocks, prepainted, true);
        EXPECT_EQ(side.result, one.result) << what << " prepainted " << prepainted;
        if (one.result == eSuccess) {
            EXPECT_EQ(side.tiles, one.tiles) << what << " prepainted " << prepainted;
            EXPECT_TRUE(side.cells == one.cells) << what << " prepainted " << prepainted;
        }
    }
}

void ExpectSideBySideReadsMatchBlockByBlock(bool wholeTable)
{
    for (const MapCase& c : kCases) {
        if (!wholeTable && !c.sample)
            continue;
        CPaintCellMap map(c.w, c.h);
        Paint(map, c);
        // All raw, all coded, and mixed both ways.
        for (u32 rawMask : { 0x1Fu, 0x00u, 0x15u, 0x0Au }) {
            LayerBlocks blocks = WriteLayerBlocks(map, rawMask);
            std::string what = Name(c, -1) + " raw mask " + std::to_string(rawMask);
            ExpectSameLayerRead(c, blocks, what);
            if (rawMask == 0x1F || rawMask == 0)
                continue;
            // Cut inside the first, a middle and the last block.
            i64 size = i64(blocks.bytes.size());
            for (i64 cut : { blocks.starts[0] + 20, blocks.starts[2] + 3, (blocks.starts[2] + blocks.starts[3]) / 2,
                     blocks.starts[4] + 17, size - 1 }) {
                if (cut <= 0 || cut >= size)
                    continue;
                LayerBlocks shorter = blocks;
                shorter.bytes.resize(size_t(cut));
                ExpectSameLayerRead(c, shorter, what + " cut at " + std::to_string(cut));
            }
            // A wrong channel number in the fourth header, then a run word
            // past its row in the second body as well: the earlier fault wins.
            LayerBlocks damaged = blocks;
            damaged.bytes[size_t(blocks.starts[3] + 8)] ^= 0x01;
            ExpectSameLayerRead(c, damaged, what + " wrong channel");
            if (!((rawMask >> 1) & 1)) {
                u32 huge = 0x7FFFFFFF;
                memcpy(&damaged.bytes[size_t(blocks.starts[1] + kChannelHeaderBytes)], &huge, 4);
                ExpectSameLayerRead(c, damaged, what + " long run");
            }
        }
    }
}

}

TEST(CellChannelsFast, SideBySideLayerReadMatchesReadingBlockByBlock)
{
    ExpectSideBySideReadsMatchBlockByBlock(false);
}

TEST(CellChannelsFastExhaustive, SideBySideLayerReadMatchesReadingBlockByBlock)
{
    ExpectSideBySideReadsMatchBlockByBlock(true);
}
