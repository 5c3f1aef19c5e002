/*
 * Checks the byte layout of cell channel blocks and what the reader makes of good, damaged and cut
 * ones. Blocks are made by measuring a channel and then writing it in the form the measure chose,
 * and are compared with bytes built by hand or by a separate coder from the fixtures. The reading
 * tests send blocks from memory or a file into a second map and compare dumps of 10 bytes a cell.
 * Coding may change the RGB of a transparent colour, so comparisons after a round trip leave it
 * out where alpha is zero.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "Document/Cells/CPaintCellMap.h"
#include "Document/Cells/CPaintCellNav.h"
#include "Document/Cells/CellChannels.h"
#include "Document/Cells/CellTransfer.h"
#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/FileIO/vCFile.h"
#include "support/CellFixtures.h"
#include "support/CountingHooks.h"
#include "support/ResourceFiles.h"
#include "support/TempFolder.h"
#include "support/WholeFiles.h"

using namespace cell_fixtures;

namespace {

using Bytes = std::vector<u8>;

// The measure has to come first: its answer picks the form, and WriteChannel takes the opposite
// flag, true for raw. The measured size is handed back separately from the bytes, so a test can
// hold one against the other.
Bytes Written(const CPaintCellMap& map, i32 channel, u32* useRLE = nullptr, i64* measured = nullptr)
{
    u32 rle = 0;
    i64 size = MeasureChannel(map, channel, &rle);
    vCMemFile stream;
    EXPECT_EQ(WriteChannel(map, &stream, channel, !rle), eSuccess);
    if (useRLE)
        *useRLE = rle;
    if (measured)
        *measured = size;
    return StreamBytes(stream);
}

// Low byte first whatever the host's order: 0x80000002 becomes 02 00 00 80.
void Put32(Bytes& b, u32 v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(u8(v >> (8 * i)));
}

// Four words, 16 bytes, open a block: width, height, channel, then 1 for run-length coded rows or
// 0 for raw values.
Bytes Header(i32 w, i32 h, i32 channel, u32 coded)
{
    Bytes b;
    Put32(b, u32(w));
    Put32(b, u32(h));
    Put32(b, u32(channel));
    Put32(b, coded);
    return b;
}

// Paints from column 0 rightwards, relying on SetCell to step to the next cell. The other channels
// are set to zero, and a second call for the same row replaces the first.
void SetRow(CPaintCellMap& map, i32 row, const std::vector<u32>& colours)
{
    CPaintCellNav nav(&map);
    nav.MoveTo(0, row);
    for (u32 c : colours) {
        CPaintCell cell { c, 0, 0, 0, 0 };
        nav.SetCell(&cell);
    }
}

// With resize false the block's size has to match the map's; with it true the map may take the
// size from the header.
eResult ReadBlock(CPaintCellMap& map, const Bytes& block, i32 channel, bool resize)
{
    vCMemFile stream;
    FillStream(stream, block);
    return ReadChannel(map, &stream, channel, resize);
}

}

// The 88 bytes are the 16-byte header and nine rows of 8 bytes, a count of 9 and the colour 0.
// Runs stop at the row's end, so equal rows are not joined.
TEST(CellChannels, EmptyColourChannelIsNineRepeatRuns)
{
    CPaintCellMap map(9, 9);
    u32 rle = 0;
    i64 measured = 0;
    Bytes block = Written(map, eCellColour, &rle, &measured);
    EXPECT_EQ(rle, 1u);
    EXPECT_EQ(block.size(), 88u);
    EXPECT_EQ(measured, 88);
    Bytes want = Header(9, 9, 0, 1);
    for (int row = 0; row < 9; ++row) {
        Put32(want, 9);
        Put32(want, 0);
    }
    EXPECT_EQ(block, want);
    // Measuring and writing a map with no paint must not create tiles in it.
    EXPECT_EQ(map.CountTiles(), 0);
}

// A side of 8 cells or fewer gives the raw form even for an empty map, where runs would be
// shorter; the 9x9 map above is coded.
TEST(CellChannels, NarrowOrShortMapsAreRaw)
{
    for (auto [w, h] : { std::pair { 8, 40 }, std::pair { 40, 8 }, std::pair { 1, 1 } }) {
        CPaintCellMap map(w, h);
        for (i32 ch = 0; ch < kCellChannelCount; ++ch) {
            u32 rle = 7;
            i64 measured = 0;
            Bytes block = Written(map, ch, &rle, &measured);
            EXPECT_EQ(rle, 0u);
            ASSERT_EQ(i64(block.size()), 16 + i64(w) * h * CellChannelWidth(ch));
            EXPECT_EQ(measured, i64(block.size()));
            Bytes header(block.begin(), block.begin() + 16);
            EXPECT_EQ(header, Header(w, h, ch, 0));
            // Every size the writer stores is read back.
            CPaintCellMap back(w, h);
            EXPECT_EQ(ReadBlock(back, block, ch, false), eSuccess) << w << "x" << h;
        }
    }
}

TEST(CellChannels, RunSplittingRule)
{
    const u32 a = 0xFF112233, b = 0xFF445566, c = 0xFF778899;
    // Both sides are over 8 and the rows hold long runs, so the coded form is chosen.
    CPaintCellMap map(12, 9);
    // a b b b c…: a literal of two, then a repeat of two b, then the c run.
    SetRow(map, 0, { a, b, b, b, c, c, c, c, c, c, c, c });
    // Transparent cells with different RGB are one run of the first colour.
    SetRow(map, 1, { c, c, c, c, c, c, c, c, c, c, c, c });
    SetRow(map, 1, { 0x00010203, 0x00FFFFFF, 0x00000000, 0x00ABCDEF, 0x00010203, 0x00999999, 0x00000001,
                        0x00808080, 0x00111111, 0x00222222, 0x00333333, 0x00444444 });
    // A repeat run, then two cells differing from it and from each other.
    SetRow(map, 2, { c, c, c, c, c, c, c, c, c, c, a, b });
    // A repeat run whose last cell differs: a literal of one.
    SetRow(map, 3, { c, c, c, c, c, c, c, c, c, c, c, a });
    Bytes block = Written(map, eCellColour);
    ASSERT_GE(block.size(), 16u);
    Bytes rows(block.begin() + 16, block.end());
    Bytes want;
    // The top bit marks a literal, whose low bits count the values that follow; without it one
    // value follows and is repeated. In row 0 the literal takes a and the first b, leaving a
    // repeat of two, and 2 + 2 + 8 fills the 12 cells.
    Put32(want, 0x80000002); Put32(want, a); Put32(want, b);
    Put32(want, 2); Put32(want, b);
    Put32(want, 8); Put32(want, c);
    Put32(want, 12); Put32(want, 0x00010203);
    Put32(want, 10); Put32(want, c);
    Put32(want, 0x80000002); Put32(want, a); Put32(want, b);
    Put32(want, 11); Put32(want, c);
    Put32(want, 0x80000001); Put32(want, a);
    // Only the four painted rows are compared; the five empty ones follow them in the block.
    ASSERT_GE(rows.size(), want.size());
    EXPECT_EQ(Bytes(rows.begin(), rows.begin() + i64(want.size())), want);
}

TEST(CellChannels, BlocksMatchTheIndependentCoder)
{
    struct Case {
        i32 w, h;
        u32 seed;
        double coverage;
    } cases[] = { { 9, 9, 1, 0.5 }, { 130, 70, 2, 0.1 }, { 300, 129, 3, 0.6 }, { 64, 300, 4, 1.0 },
        { 257, 20, 5, 0.0 }, { 31, 33, 6, 3.0 } };
    for (const Case& c : cases) {
        CPaintCellMap map(c.w, c.h);
        PaintPatches(map, c.seed, c.coverage);
        Bytes cells = DumpCells(map);
        for (i32 ch = 0; ch < kCellChannelCount; ++ch) {
            i64 measured = 0;
            Bytes block = Written(map, ch, nullptr, &measured);
            EXPECT_EQ(measured, i64(block.size())) << c.w << "x" << c.h << " channel " << ch;
            Bytes oracle = OracleEncode(cells, c.w, c.h, ch);
            // An empty answer means the coder itself did not run, so it is told apart from a block
            // that differs.
            ASSERT_FALSE(oracle.empty()) << "the oracle script failed";
            EXPECT_EQ(block, oracle) << c.w << "x" << c.h << " channel " << ch;
        }
    }
}

TEST(CellChannels, ReadBackGivesTheSameCells)
{
    CPaintCellMap map(211, 140);
    PaintPatches(map, 11, 0.5);
    Bytes cells = DumpCells(map);
    // Gathers the channels one block at a time, so it can be compared with the source only after
    // the loop.
    CPaintCellMap back(211, 140);
    for (i32 ch = 0; ch < kCellChannelCount; ++ch) {
        Bytes block = Written(map, ch);
        // The independent decoder sees the values the map holds.
        std::vector<u32> values = OracleDecode(block);
        ASSERT_EQ(values.size(), size_t(211 * 140));
        for (size_t i = 0; i < values.size(); ++i) {
            CPaintCell cell;
            memcpy(&cell, &cells[i * 10], 10);
            u32 want = CPaintCellNav::ReadChannel(&cell, ch);
            // For a transparent colour only the alpha has to survive, since a run may carry
            // another cell's RGB.
            if (ch == eCellColour && (want >> 24) == 0)
                ASSERT_EQ(values[i] >> 24, 0u) << i;
            else
                ASSERT_EQ(values[i], want) << "channel " << ch << " cell " << i;
        }
        ASSERT_EQ(ReadBlock(back, block, ch, false), eSuccess);
    }
    // Transparent colours may lose their RGB; nothing else may change.
    Bytes got = DumpCells(back);
    for (size_t i = 0; i < got.size(); i += 10) {
        CPaintCell x, y;
        memcpy(&x, &cells[i], 10);
        memcpy(&y, &got[i], 10);
        if ((x.colour >> 24) == 0) {
            x.colour = 0;
            // Alpha is kept here, so a transparent cell that came back opaque still differs from
            // the zeroed source.
            y.colour &= 0xFF000000u;
        }
        ASSERT_TRUE(SameCell(x, y)) << "cell " << i / 10;
    }
}

TEST(CellChannels, ReadsThroughAFile)
{
    CPaintCellMap map(500, 300);
    PaintPatches(map, 21, 0.4);
    TempFolder folder;
    std::string path = folder.Path("channels.bin");
    Bytes all;
    for (i32 ch = 0; ch < kCellChannelCount; ++ch) {
        Bytes block = Written(map, ch);
        all.insert(all.end(), block.begin(), block.end());
    }
    ASSERT_TRUE(WriteFileBytes(path, all));
    vCFile file;
    ASSERT_EQ(resource_files::OpenFile(file, path, 1), eSuccess);
    CPaintCellMap back;
    // Only the first block may size the default-made map; the later ones have to agree with it.
    // Each read must stop exactly at its block's end, or the next header would be read from the
    // wrong place.
    for (i32 ch = 0; ch < kCellChannelCount; ++ch)
        ASSERT_EQ(ReadChannel(back, &file, ch, ch == 0), eSuccess) << ch;
    EXPECT_EQ(file.GetPosition(), i64(all.size()));
    map.Compact();
    back.Compact();
    Bytes a = DumpCells(map), b = DumpCells(back);
    for (size_t i = 0; i < a.size(); i += 10) {
        // Byte 3 of a cell is its alpha. Where the source is transparent the whole colour is left
        // out of the comparison.
        if (a[i + 3] == 0) {
            memset(&a[i], 0, 4);
            memset(&b[i], 0, 4);
        }
    }
    EXPECT_EQ(a, b);
}

TEST(CellChannels, BadBlocksAnswerSixteenAndLeaveTheMap)
{
    CPaintCellMap source(20, 12);
    PaintPatches(source, 5, 0.7);
    Bytes good = Written(source, eCellThickness);

    // Each case gets a newly painted map, and the dumps before and after must be equal, so a
    // refusal may not leave a partly stored row behind.
    auto expectRefused = [&](const Bytes& block, i32 channel, bool resize, const char* what) {
        CPaintCellMap map(20, 12);
        PaintPatches(map, 9, 0.5);
        Bytes before = DumpCells(map);
        EXPECT_EQ(ReadBlock(map, block, channel, resize), eFileIOError) << what;
        EXPECT_EQ(DumpCells(map), before) << what;
    };

    expectRefused(good, eCellWetness, false, "wrong channel");
    Bytes otherSize = good;
    // The low byte of the width, turning 20 into 21.
    otherSize[0] = 21;
    expectRefused(otherSize, eCellThickness, false, "other width");
    Bytes zero = good;
    // The low byte of the height; 12 fits in it, so the height becomes 0. Resizing is allowed
    // here, so a mismatch with the map is not what refuses it.
    zero[4] = 0;
    expectRefused(zero, eCellThickness, true, "zero height");

    // Runs that reach past the row: a repeat count of 0x7FFFFFFF, and a
    // literal of 21 cells in a 20-wide row.
    Bytes huge = Header(20, 12, eCellGloss, 1);
    Put32(huge, 0x7FFFFFFF);
    huge.push_back(5);
    expectRefused(huge, eCellGloss, false, "repeat 0x7FFFFFFF");
    Bytes longLiteral = Header(20, 12, eCellGloss, 1);
    Put32(longLiteral, 0x80000015);
    for (int i = 0; i < 21; ++i)
        longLiteral.push_back(u8(i + 1));
    expectRefused(longLiteral, eCellGloss, false, "literal past the row");

    // A row that never ends within the read buffer (20 × 48 bytes): runs of
    // no cells.
    Bytes endless = Header(20, 12, eCellGloss, 1);
    // Each run takes 5 bytes and covers no cells, so 2000 bytes go by without finishing the first
    // row, more than the 960 the buffer holds.
    for (int i = 0; i < 400; ++i) {
        Put32(endless, 0);
        endless.push_back(9);
    }
    expectRefused(endless, eCellGloss, false, "row longer than the buffer");
}

TEST(CellChannels, HugeSizesAreRefusedBeforeAllocating)
{
    // 0x10000 times 0x10000 is 2^32, which wraps to 0 in 32 bits, so a size check done in 32 bits
    // would let it through.
    Bytes block = Header(0x10000, 0x10000, eCellGloss, 1);
    Put32(block, 0x10000);
    block.push_back(1);
    CPaintCellMap map(10, 10);
    vCMemFile stream;
    FillStream(stream, block);
    // Made after the map and the filled stream, so that their own allocations are not counted.
    CountingHooks hooks;
    EXPECT_EQ(ReadChannel(map, &stream, eCellGloss, true), eFileIOError);
    EXPECT_EQ(hooks.allocations + hooks.reallocations, 0);
    EXPECT_EQ(map.Width(), 10);
}

TEST(CellChannels, CutBodyKeepsTheRowsDecoded)
{
    CPaintCellMap source(40, 30);
    PaintPatches(source, 8, 1.0);
    Bytes block = Written(source, eCellColour);
    // Cut inside the body: a short fill ends the read without an error.
    Bytes cut(block.begin(), block.begin() + i64(block.size() / 2));
    CPaintCellMap map(40, 30);
    EXPECT_EQ(ReadBlock(map, cut, eCellColour, false), eSuccess);
    // The rows read match the source's rows.
    Bytes a = DumpCells(source), b = DumpCells(map);
    // Only the first row is compared, as how many rows fit in half the block depends on how the
    // patches coded.
    size_t firstRowBytes = 40 * 10;
    for (size_t i = 0; i < firstRowBytes; i += 10) {
        if (a[i + 3] != 0) {
            EXPECT_EQ(memcmp(&a[i], &b[i], 4), 0) << i / 10;
        }
    }
}
