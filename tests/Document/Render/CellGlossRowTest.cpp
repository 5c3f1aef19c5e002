// The gloss/level row a layer's cells move, every path against the 64-bit
// arithmetic written out here, over the edges of every range the lanes
// split their products for.
#include <gtest/gtest.h>

#include <vector>

#include "Document/Render/CellGlossRow.h"
#include "Document/Render/ShadeTermsRow.h"

namespace {

struct GlossOracle {
    std::vector<i32> gloss;
    std::vector<CPixel> colours;
};

GlossOracle Expected(const i32* weights, const i32* parts, i32 paperGL, u32 op, const std::vector<CPaintCell>& cells,
    std::vector<i32> gloss, std::vector<CPixel> colours, i32 kind)
{
    for (size_t i = 0; i < cells.size(); ++i) {
        const CPaintCell& c = cells[i];
        u32 alpha = c.colour >> 24;
        i64 cellGL = (i64(c.gloss) << 16) | c.valueLevel;
        i64 d = cellGL - paperGL;
        i64 aim = (i64(weights[alpha]) * d) / 256 - ((i64(weights[alpha]) * d) % 256 < 0 ? 1 : 0) + paperGL;
        i64 t = aim - gloss[i];
        i64 step = (i64(parts[alpha]) * t) / 256 - ((i64(parts[alpha]) * t) % 256 < 0 ? 1 : 0);
        gloss[i] = i32((gloss[i] + step) & 0x00FF00FF);
        if (kind == kCellColoursRaw)
            colours[i] = c.colour;
        else if (kind == kCellColoursScaled && (alpha * op) / 256 != 0)
            colours[i] = (c.colour & 0xFFFFFF) | (((alpha * op) / 256) << 24);
    }
    return { gloss, colours };
}

}

TEST(CellGlossRowTest, EveryPathMovesThePairsAsSixtyFourBitArithmeticDoes)
{
    const u8 bytes[] = { 0, 1, 127, 128, 254, 255 };
    const i32 partValues[] = { 0, 1, 2, 127, 255, 256, 257, 300, 510, 511 };
    const i32 entries[] = { 0, 0x00FF00FF, 0x00FF0000, 0x000000FF, 0x00010001, 0x00800080 };
    // Every alpha with every gloss and level edge; 1539 cells leave a tail.
    std::vector<CPaintCell> cells;
    for (u32 alpha = 0; alpha < 256; ++alpha)
        for (u32 k = 0; k < 6; ++k)
            cells.push_back({ (alpha << 24) | (alpha * 0x010203u & 0xFFFFFF), u16(alpha * 7), 0, bytes[k],
                bytes[(k + alpha) % 6] });
    cells.resize(cells.size() + 3, CPaintCell { 0x80123456, 0, 0, 255, 0 });
    std::vector<i32> startGloss(cells.size());
    for (size_t i = 0; i < cells.size(); ++i)
        startGloss[i] = entries[(i / 5) % 6];
    std::vector<CPixel> startColours(cells.size(), 0x11223344);
    i32 weights[256], parts[256];
    for (i32 a2 = 0; a2 <= 256; ++a2) {
        for (i32 alpha = 0; alpha < 256; ++alpha) {
            weights[alpha] = alpha % 7 == 0 ? 256 - a2 : a2;
            parts[alpha] = partValues[(alpha + a2) % 10];
        }
        for (i32 paperGL : { 0, 0x00FF00FF, 0x00FF0000, 0x000000FF, 0x00400071 }) {
            u32 op = u32(a2 % 4 == 0 ? 256 : a2 % 4 == 1 ? 0 : a2);
            i32 kind = a2 % 3;
            CCellGlossLayer layer { weights, parts, paperGL, op, false };
            layer.lanesFit = CellGlossLanesFit(layer);
            ASSERT_TRUE(layer.lanesFit);
            GlossOracle want = Expected(weights, parts, paperGL, op, cells, startGloss, startColours, kind);
            for (i32 path = kShadePathScalar; path <= BestShadePath(); ++path) {
                std::vector<i32> gloss = startGloss;
                std::vector<CPixel> colours = startColours;
                CellGlossRow(layer, cells.data(), i32(cells.size()), gloss.data(), colours.data(), kind, path);
                ASSERT_EQ(gloss, want.gloss) << "a' " << a2 << " paper " << paperGL << " path " << path;
                ASSERT_EQ(colours, want.colours) << "a' " << a2 << " kind " << kind << " path " << path;
            }
        }
    }
}

// Weights outside the lanes' ranges are still worked out exactly, by the
// 64-bit form.
TEST(CellGlossRowTest, WeightsOutsideTheLanesRangesStayExact)
{
    i32 weights[256], parts[256];
    for (i32 i = 0; i < 256; ++i) {
        weights[i] = 256;
        parts[i] = 511;
    }
    parts[200] = 70000;
    CCellGlossLayer layer { weights, parts, 0x00FF00FF, 256, false };
    layer.lanesFit = CellGlossLanesFit(layer);
    EXPECT_FALSE(layer.lanesFit);
    std::vector<CPaintCell> cells(16, CPaintCell { 0xC8000000, 0, 0, 0, 0 });
    std::vector<i32> gloss(16, 0x00FF00FF);
    std::vector<CPixel> colours(16, 0);
    GlossOracle want = Expected(weights, parts, 0x00FF00FF, 256, cells, gloss, colours, kCellColoursNone);
    CellGlossRow(layer, cells.data(), 16, gloss.data(), colours.data(), kCellColoursNone, BestShadePath());
    EXPECT_EQ(gloss, want.gloss);
}

// Runs of every length up to three groups of sixteen, each a new run: the
// lanes' masked last group leaves the pairs and colours past the run alone.
TEST(CellGlossRowTest, ShortRunsOfEveryPathStopAtTheirLastCell)
{
    i32 weights[256], parts[256];
    for (i32 alpha = 0; alpha < 256; ++alpha) {
        i32 a = (alpha * 200) >> 8;
        weights[alpha] = (a * 257 + (a >> 1)) >> 8;
        parts[alpha] = ((90 * weights[alpha] * 200) >> 16) + 166;
    }
    CCellGlossLayer layer { weights, parts, 0x00640020, 200, false };
    layer.lanesFit = CellGlossLanesFit(layer);
    ASSERT_TRUE(layer.lanesFit);
    std::vector<CPaintCell> cells;
    u32 state = 7;
    for (i32 i = 0; i < 60; ++i) {
        state = state * 1664525u + 1013904223u;
        u32 alpha = i % 5 == 0 ? 0 : i % 5 == 1 ? 255 : state >> 24;
        cells.push_back({ (alpha << 24) | (state & 0xFFFFFF), u16(state >> 7), u16(state >> 3), u8(state >> 11),
            u8(state >> 19) });
    }
    for (i32 count = 1; count <= 48; ++count)
        for (i32 kind : { kCellColoursNone, kCellColoursRaw, kCellColoursScaled }) {
            std::vector<i32> startGloss(60, 0x00330044);
            std::vector<CPixel> startColours(60, 0x11223344);
            std::vector<CPaintCell> run(cells.begin(), cells.begin() + count);
            GlossOracle want = Expected(weights, parts, 0x00640020, 200, run,
                std::vector<i32>(startGloss.begin(), startGloss.begin() + count),
                std::vector<CPixel>(startColours.begin(), startColours.begin() + count), kind);
            want.gloss.resize(60, 0x00330044);
            want.colours.resize(60, 0x11223344);
            // The tables as the lanes make them for each run, and as words
            // made once.
            u16 weightWords[256], partWords[256];
            CellGlossWords(layer, weightWords, partWords);
            CCellGlossLayer withWords = layer;
            withWords.weightWords = weightWords;
            withWords.partWords = partWords;
            // And worked out from op and pa, these tables being the
            // renderer's own form.
            CCellGlossLayer worked = layer;
            ASSERT_TRUE(CellGlossForm(layer, &worked.pa));
            ASSERT_EQ(worked.pa, 166);
            worked.standardForm = true;
            for (const CCellGlossLayer* form : { &layer, &withWords, &worked })
                for (i32 path = kShadePathScalar; path <= BestShadePath(); ++path) {
                    std::vector<i32> gloss = startGloss;
                    std::vector<CPixel> colours = startColours;
                    CellGlossRow(*form, cells.data(), count, gloss.data(), colours.data(), kind, path);
                    ASSERT_EQ(gloss, want.gloss) << "count " << count << " kind " << kind << " path " << path;
                    ASSERT_EQ(colours, want.colours) << "count " << count << " kind " << kind << " path " << path;
                }
        }
}

// The standard form is recognised for every opacity and paper opacity, and
// only where every entry of both tables follows it.
TEST(CellGlossRowTest, TheStandardFormIsRecognisedOnlyWhereEveryEntryFollowsIt)
{
    for (u32 op : { 0u, 1u, 100u, 255u, 256u })
        for (i32 pa : { 0, 1, 128, 255 }) {
            i32 weights[256], parts[256];
            for (u32 alpha = 0; alpha < 256; ++alpha) {
                i32 a = i32((alpha * op) >> 8);
                weights[alpha] = (a * 257 + (a >> 1)) >> 8;
                parts[alpha] = i32(((i64(256 - pa) * weights[alpha] * op) >> 16) + pa);
            }
            CCellGlossLayer layer { weights, parts, 0, op, true };
            i32 found = -1;
            ASSERT_TRUE(CellGlossForm(layer, &found)) << op << " " << pa;
            EXPECT_EQ(found, pa);
            // Past the first entry, which names pa itself, any change is
            // refused.
            for (i32 at : { 1, 77, 255 }) {
                parts[at] += 1;
                EXPECT_FALSE(CellGlossForm(layer, &found)) << op << " " << pa << " part " << at;
                parts[at] -= 1;
                weights[at] ^= 1;
                EXPECT_FALSE(CellGlossForm(layer, &found)) << op << " " << pa << " weight " << at;
                weights[at] ^= 1;
            }
        }
}

// The renderer asks only the paper's pair of a layer whose tables are the
// standard form; the whole scan must agree for every op and pa it takes
// that shortcut for, with the pair in range and just out of it.
TEST(CellGlossRowTest, StandardTablesFitTheLanesExactlyWhenThePaperPairDoes)
{
    const i32 pairs[] = { 0, 0x00FF00FF, 0x00800040, 0x01000000, 0x00000100, -1, 0x7FFF00FF };
    i32 weights[256], parts[256];
    for (i32 op = 0; op <= 256; ++op) {
        for (i32 pa = 0; pa <= 255; ++pa) {
            for (u32 alpha = 0; alpha < 256; ++alpha) {
                i32 a = i32((alpha * u32(op)) >> 8);
                i32 a2 = (a * 257 + (a >> 1)) >> 8;
                weights[alpha] = a2;
                parts[alpha] = i32(((i64(256 - pa) * a2 * op) >> 16) + pa);
            }
            for (i32 pair : pairs) {
                CCellGlossLayer layer { weights, parts, pair, u32(op), false };
                ASSERT_EQ(CellGlossLanesFit(layer), CellGlossPairFits(pair)) << op << " " << pa << " " << pair;
            }
        }
    }
}
