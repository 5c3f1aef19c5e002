/*
 * Checks how a gradient's colour stops become a table of 4096 colours, and how that table serves
 * lookups, rendering and storage. A new or newly assigned gradient is marked dirty and BuildTable
 * clears the mark; lookups and Render also work on a gradient that was not built first, so they
 * build it themselves. Many tests edit the stops directly, and do so before the first build. Two
 * stored forms are covered: the chunk of Write and Read, which replaces the stops held and puts
 * location before colour, and the resource record, which puts colour first and lays its stops over
 * those already there.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Core/CMemBlock.h"
#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/FileIO/vCFRef.h"
#include "Vorlik/FileIO/vCFile.h"
#include "Vorlik/Imaging/Resources/CGradient.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "support/Oracles.h"
#include "support/PythonOracle.h"

namespace {

// Location comes first here, while the gradient's own points take the colour first, so the two
// can't be copied across as they stand.
struct Stop {
    f32 location;
    CPixel colour;
};

// The mode is passed as a raw number so that it can go to the script unchanged: 1 is eCubic and -1
// is eSmoothstep, as the copy and round-trip tests below confirm.
struct TableCase {
    u32 grey;
    i32 mode;
    std::vector<Stop> stops;
};

// The gradients' tables against the independent script's, entry by entry;
// one run of the script computes every case.
void ExpectTablesMatchReference(const std::vector<TableCase>& cases)
{
    std::string args;
    for (const TableCase& c : cases) {
        // Each case opens with its own "--", so one without stops, such as " -- 0 0", still counts
        // as a case.
        args += " -- " + std::to_string(c.grey) + " " + std::to_string(c.mode);
        for (const Stop& s : c.stops) {
            char text[64];
            // Nine significant digits are enough to carry any f32 through text and back unchanged;
            // with fewer, the script could place a stop slightly elsewhere and differ by one in
            // some entries.
            snprintf(text, sizeof text, " %.9g:%08X", double(s.location), s.colour);
            args += text;
        }
    }
    SKIP_IF_MISSING(MissingPython({ "numpy" }));
    FILE* oracle = OpenPythonOracle("gradient_reference.py", args);
    ASSERT_NE(oracle, nullptr);
    for (size_t n = 0; n < cases.size(); ++n) {
        const TableCase& c = cases[n];
        CGradient g(0xFF000000, 0xFFFFFFFF);
        // Drops the constructor's two stops. The case's stops are then added directly instead of
        // through SetPoint, so they keep their order even when it is not ascending.
        g.points.SetSize(0);
        for (const Stop& s : c.stops)
            g.points.Add({ s.colour, s.location });
        g.SetGreyMode(c.grey);
        g.SetInterpolation(c.mode);
        g.BuildTable();
        // The script's output is one run of hex numbers with nothing checked between cases, so
        // exactly 4096 must be read for each, in the order the arguments were given, or the later
        // cases fall out of step.
        for (int k = 0; k < 4096; ++k) {
            unsigned expected = 0;
            ASSERT_EQ(fscanf(oracle, "%x", &expected), 1) << "case " << n << " entry " << k;
            ASSERT_EQ(g.table[k], CPixel(expected)) << "case " << n << " (grey " << c.grey << ", mode " << c.mode << ") entry " << k;
        }
    }
    EXPECT_EQ(ClosePythonOracle(oracle), 0);
}

}

TEST(Gradient, NewGradientTable)
{
    CGradient g(0xFF000000, 0xFFFFFFFF);
    for (CPixel p : g.table)
        ASSERT_EQ(p, 0u); // nothing is computed before it is asked for
    EXPECT_EQ(g.dirty, 1u);
    g.BuildTable();
    EXPECT_EQ(g.dirty, 0u);
    EXPECT_EQ(g.table[0], 0xFF000000u);
    // Channels are floored, not rounded: 255 × 2048 / 4095 is 127.53 and gives 0x7F. In the same
    // way entry 4094 comes to 254.94 and gives 0xFE.
    EXPECT_EQ(g.table[2048], 0xFF7F7F7Fu);
    EXPECT_EQ(g.table[4094], 0xFFFEFEFEu);
    EXPECT_EQ(g.table[4095], 0xFFFFFFFFu);
    // The array has one entry more than the build fills; it must keep its zero.
    EXPECT_EQ(g.table[4096], 0u);
}

TEST(Gradient, TablesAgreeWithReference)
{
    // The three sets cover stops that reach neither end, stops whose alpha falls to zero and rises
    // again, and stops out of order.
    const std::vector<Stop> quarter = { { 0.25f, 0xFF204080 }, { 0.75f, 0x80F01008 } };
    const std::vector<Stop> falling = { { 0.0f, 0xFFFFFFFF }, { 0.3f, 0x00102030 }, { 0.6f, 0xC0FF0000 }, { 1.0f, 0xFF000000 } };
    const std::vector<Stop> unsorted = { { 0.7f, 0xFF00FF00 }, { 0.2f, 0xFF0000FF } };
    std::vector<TableCase> cases;
    // Three modes, two grey settings and three sets of stops make 18 cases; the one without stops
    // below is the nineteenth.
    for (i32 mode : { 0, -1, 1 }) {
        for (u32 grey : { 0u, 1u }) {
            cases.push_back({ grey, mode, quarter });
            cases.push_back({ grey, mode, falling });
            cases.push_back({ grey, mode, unsorted });
        }
    }
    cases.push_back({ 0, 0, {} });
    ExpectTablesMatchReference(cases);
}

TEST(Gradient, QuarterStopsAndModes)
{
    CGradient g(0xFF000000, 0xFFFFFFFF);
    g.points.SetSize(0);
    g.points.Add({ 0xFFFF0000, 0.25f });
    g.points.Add({ 0xFF0000FF, 0.75f });
    g.BuildTable();
    // The stops begin at 0.25 and end at 0.75, yet the outer entries are not red and blue: the
    // table starts from black and finishes at white.
    EXPECT_EQ(g.table[0], 0xFF000000u);
    EXPECT_EQ(g.table[1024], 0xFFFF0000u); // round(0.25 × 4095) = 1024
    // 0.75 × 4095 is 3071.25, which rounds down, where 1023.75 above rounds up.
    EXPECT_EQ(g.table[3071], 0xFF0000FFu);
    EXPECT_EQ(g.table[4095], 0xFFFFFFFFu);

    // Cubic keeps the ends of linear but not its middle.
    CGradient linear(0xFF000000, 0xFFFFFFFF), cubic(0xFF000000, 0xFFFFFFFF);
    cubic.SetInterpolation(CGradient::eCubic);
    linear.BuildTable();
    cubic.BuildTable();
    EXPECT_EQ(cubic.table[0], linear.table[0]);
    EXPECT_EQ(cubic.table[4095], linear.table[4095]);
    EXPECT_NE(cubic.table[1000], linear.table[1000]);

    // An unknown mode fills nothing but the last entry.
    CGradient odd(0xFF000000, 0xFF112233);
    odd.SetInterpolation(7);
    odd.BuildTable();
    EXPECT_EQ(odd.table[100], 0u);
    EXPECT_EQ(odd.table[4095], 0xFF112233u);

    // Without stops the table is the black-to-white ramp.
    CGradient none(0xFF123456, 0xFF654321);
    // The last stop goes first so that index 0 stays valid. The third call finds no stop left and
    // must leave the count at 0. The odd constructor colours show that the ramp does not come from
    // them.
    none.RemovePoint(1);
    none.RemovePoint(0);
    none.RemovePoint(0);
    EXPECT_EQ(none.points.count, 0);
    none.BuildTable();
    EXPECT_EQ(none.table[2048], 0xFF7F7F7Fu);
}

TEST(Gradient, GreyModeKeepsValueAndAlphaApart)
{
    CGradient g(0x00000000, 0xFFFFFFFF);
    g.SetGreyMode(1);
    g.BuildTable();
    EXPECT_EQ(g.table[0], 0x00000000u); // the first stop, transparent black
    // In grey mode an entry holds alpha in its top byte, zero in the next and a 16-bit value in
    // the low half.
    EXPECT_EQ(g.table[4095], 0xFF00FFFFu);
    CGradient h(0xFF000000, 0x00FFFFFF);
    h.SetGreyMode(1);
    h.points[0].location = 0.0f;
    h.BuildTable();
    // Value rises while alpha falls, neither spilling into the other.
    EXPECT_EQ(h.table[2048] & 0x00FF0000u, 0u);
    EXPECT_EQ(h.table[2048] & 0xFFFF, 32775u); // t16 = 32776: floor(65535 × 32776 / 65536)
    // Alpha falls from 255: 255 × (1 - 2048 / 4095) is 127.47, floored to 127.
    EXPECT_EQ(h.table[2048] >> 24, 127u);
}

TEST(Gradient, SetPointCases)
{
    CGradient g(0xFF000000, 0xFFFFFFFF);
    // SetPoint answers the index at which the stop now stands, or -1 when it places none.
    EXPECT_EQ(g.SetPoint(0xFF808080, 0.5f), 1);
    EXPECT_EQ(g.SetPoint(0xFF404040, 0.5f), 1); // replaces itself
    EXPECT_EQ(g.points.count, 3);
    EXPECT_EQ(g.points[1].colour, 0xFF404040u);
    EXPECT_EQ(g.SetPoint(0xFF111111, 0.0f), 0);
    EXPECT_EQ(g.points[0].colour, 0xFF111111u);
    // No stop lies at 0.25, so this one is inserted between 0.0 and 0.5 and pushes the later stops
    // up by one.
    EXPECT_EQ(g.SetPoint(0xFF222222, 0.25f), 1);
    EXPECT_EQ(g.points.count, 4);

    // A stop beyond 1 replaces the last stop and is kept at 1.0.
    EXPECT_EQ(g.SetPoint(0xFF333333, 1.5f), 3);
    EXPECT_EQ(g.points[3].location, 1.0f);
    // Scaled to table entries this location is far beyond what an i32 holds, so it has to be
    // limited while still a float.
    EXPECT_EQ(g.SetPoint(0xFF444444, 1e30f), 3);
    EXPECT_EQ(g.points[3].location, 1.0f);
    EXPECT_EQ(g.SetPoint(0xFF555555, -3.0f), 0);
    EXPECT_EQ(g.points[0].location, 0.0f);
    // NaN compares false with everything, so range checks alone would not catch it; it must be
    // refused and leave the count as it was.
    EXPECT_EQ(g.SetPoint(0xFF666666, NAN), -1);
    EXPECT_EQ(g.points.count, 4);
    g.BuildTable();
    EXPECT_EQ(g.table[4095], 0xFF444444u);

    // Past the last stop when that lies below 1.0: nothing placed.
    CGradient short_(0xFF000000, 0xFFFFFFFF);
    short_.points[1].location = 0.5f;
    EXPECT_EQ(short_.SetPoint(0xFF123456, 0.75f), -1);
    EXPECT_EQ(short_.points.count, 2);
    // Without stops nothing is placed either.
    CGradient empty(0xFF000000, 0xFFFFFFFF);
    empty.points.SetSize(0);
    EXPECT_EQ(empty.SetPoint(0xFF000000, 0.0f), -1);
    EXPECT_EQ(empty.SetPoint(0xFF000000, 1.0f), -1);
    EXPECT_EQ(empty.SetPoint(0xFF000000, 0.5f), -1);

    // AddPoint takes the current colour (and alpha) there.
    CGradient a(0xFF000000, 0xFFFFFFFF);
    // The argument counts table entries in 1/256 steps: 0.5 × 4095 × 256 = 524160, which is entry
    // 2047 and a fraction of 128. AddPoint must find the same colour.
    CPixel before = a.GetColourFixed(u32(RoundFloatToInt(0.5f * 4095.0f * 256.0f)));
    EXPECT_EQ(before, 0xFF7E7E7Eu); // halfway between entries 2047 (0x7E) and 2048 (0x7F), floored
    EXPECT_EQ(a.AddPoint(0.5f), 1);
    EXPECT_EQ(a.points[1].colour, before);
    // The casts pick the overload. A u8 sets the alpha and takes the colour from the gradient,
    // while a CPixel sets the colour and takes the alpha, so the zero alpha of 0x00AABBCC below is
    // ignored.
    EXPECT_EQ(a.AddPoint(u8(0x40), 0.25f), 1);
    EXPECT_EQ(a.points[1].colour >> 24, 0x40u);
    EXPECT_EQ(a.AddPoint(CPixel(0x00AABBCC), 0.75f), 3);
    EXPECT_EQ(a.points[3].colour & 0x00FFFFFFu, 0x00AABBCCu);
    EXPECT_EQ(a.points[3].colour >> 24, 0xFFu);
}

TEST(Gradient, LookupsStayInsideTheTable)
{
    CGradient g(0xFF000000, 0xFFFFFFFF);
    EXPECT_EQ(g.GetColour(0, 7), 0xFF000000u);
    EXPECT_EQ(g.GetColour(0, 100000), 0xFF000000u);
    // Up to 2047: entry pos × 4096 / range; above: the fixed-point lookup.
    EXPECT_EQ(g.GetColour(3, 7), g.table[3 * 4096 / 7]);
    // 1048320 is 4095 × 256, the fixed-point position of the last entry. Here the position comes
    // to 523648, halfway between entries 2045 and 2046.
    EXPECT_EQ(g.GetColour(1023, 2048), g.GetColourFixed(u32(1023ll * 1048320 / 2048)));
    // The end of the range, and beyond, answer the last colour, never the
    // spare entry.
    EXPECT_EQ(g.GetColour(7, 7), 0xFFFFFFFFu);
    EXPECT_EQ(g.GetColour(99, 7), 0xFFFFFFFFu);
    EXPECT_EQ(g.GetColour(-5, 7), 0xFF000000u);
    // A range of zero has to be answered before the division by it.
    EXPECT_EQ(g.GetColour(5, 0), 0xFF000000u);
    EXPECT_EQ(g.GetColourFixed(0xFFF00), 0xFFFFFFFFu);
    EXPECT_EQ(g.GetColourFixed(0xFFFFFFFF), 0xFFFFFFFFu);
    // Between two entries every channel moves by the floor of its share,
    // rising or falling.
    CGradient rising(0xFF000000, 0xFFFFFFFF), falling(0xFFFFFFFF, 0xFF000000);
    // Puts the two stops on neighbouring entries, 0 and 1, so that a position from 0 to 256
    // crosses the full step of 255. This is set before the first lookup, which builds the table.
    rising.points[1].location = 1.0f / 4095.0f;
    falling.points[1].location = 1.0f / 4095.0f;
    EXPECT_EQ(rising.GetColourFixed(128), 0xFF7F7F7Fu);  // floor(127.5)
    EXPECT_EQ(falling.GetColourFixed(128), 0xFF7F7F7Fu); // 255 + floor(-127.5)
    EXPECT_EQ(rising.GetColourFixed(129), 0xFF808080u);  // floor(128.49)
    // Truncating toward zero would give 255 - 128 = 0x7F here; the floor of a negative share goes
    // one lower.
    EXPECT_EQ(falling.GetColourFixed(129), 0xFF7E7E7Eu); // 255 + floor(-128.49)
}

TEST(Gradient, RenderFillsLinesAndChecks)
{
    CImage image(10, 3);
    CGradient g(0xFF000000, 0xFFFFFFFF);
    ASSERT_EQ(g.Render(&image, 0, 0), eSuccess);
    // Reads the image's own pixels, so the same navigator also shows the results of the later
    // renders.
    CImNav nav(&image);
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 3; ++y)
            EXPECT_EQ(nav.Row32(y)[x], g.table[x * 4096 / 10]) << x;
    // Vertical: one colour per row.
    ASSERT_EQ(g.Render(&image, 1, 0), eSuccess);
    // The range is now the height: row 2 of 3 takes entry 2730 over its whole width.
    EXPECT_EQ(nav.Row32(2)[0], g.table[2 * 4096 / 3]);
    EXPECT_EQ(nav.Row32(2)[9], g.table[2 * 4096 / 3]);

    // Transparent everywhere over the checker: only the checkerboard.
    CGradient clear(0x00FF0000, 0x000000FF);
    CImage checks(12, 12);
    ASSERT_EQ(clear.Render(&checks, 0, 1), eSuccess);
    CImNav c(&checks);
    // The squares are 4 pixels wide and the pattern repeats every 8, so 12 pixels cover white,
    // grey and white again in both directions.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            ASSERT_EQ(c.Row32(y)[x], ((x & 4) == (y & 4)) ? 0xFFFFFFFFu : 0xFFCCCCCCu) << x << "," << y;
    // Half alpha over white: k + floor((q - k + 1) a / 256).
    CGradient half(0x80000000, 0x80000000);
    ASSERT_EQ(half.Render(&checks, 0, 1), eSuccess);
    // Worked out: -254 × 128 is -32512, shifted right by 8 gives -127, and 255 - 127 = 128. The
    // pixel at 0,0 lies on a white square, hence 255 as the ground.
    u32 ch = 255 + ((0 - 255 + 1) * 128 >> 8);
    EXPECT_EQ(c.Row32(0)[0], 0xFF000000u | ch * 0x010101u);

    // Grey mode renders the high byte of the value, opaque.
    CGradient grey(0x00000000, 0x00FFFFFF);
    grey.SetGreyMode(1);
    ASSERT_EQ(grey.Render(&image, 0, 0), eSuccess);
    // Both stops have alpha 0, so this 0xFF can't come from the table.
    EXPECT_EQ(nav.Row32(0)[9] >> 24, 0xFFu);
    EXPECT_EQ(nav.Row32(0)[9] & 0xFF, (grey.table[9 * 4096 / 10] >> 8) & 0xFF);

    // An image without pixels is refused with an error, not treated as nothing to draw.
    CImage none;
    EXPECT_EQ(g.Render(&none, 0, 0), eOutOfMemory);
}

TEST(Gradient, CopyKeepsModesAndStops)
{
    CGradient a(0xFF000000, 0xFFFFFFFF);
    a.SetPoint(0xFF336699, 0.4f);
    a.SetGreyMode(1);
    a.SetInterpolation(CGradient::eCubic);
    CGradient b(0xFFFFFFFF, 0xFF000000);
    // Building first clears b's dirty mark, so the 1 expected below comes from the assignment.
    // Without it b would go on answering from its old white-to-black table.
    b.BuildTable();
    b = a;
    EXPECT_EQ(b.dirty, 1u);
    EXPECT_EQ(b.points.count, 3);
    EXPECT_EQ(b.points[1].colour, 0xFF336699u);
    EXPECT_EQ(b.greyMode, 1u);
    EXPECT_EQ(b.interpolation, 1);
}

TEST(Gradient, ChunkRoundTripAndRefusals)
{
    CGradient a(0xFF000000, 0xFFFFFFFF);
    a.SetPoint(0x80102030, 0.3f);
    a.SetGreyMode(1);
    a.SetInterpolation(CGradient::eSmoothstep);
    vCMemFile file;
    ASSERT_EQ(a.Write(&file), eSuccess);
    // Five 4-byte words, namely tag, version, a bool, a long and the count, then 8 bytes for each
    // of the three stops.
    EXPECT_EQ(file.GetLength(), 20 + 3 * 8);
    file.Seek(0);
    CGradient b(0xFF111111, 0xFF222222);
    ASSERT_EQ(b.Read(&file), eSuccess);
    ASSERT_EQ(b.points.count, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(b.points[i].colour, a.points[i].colour);
        EXPECT_EQ(b.points[i].location, a.points[i].location);
    }
    EXPECT_EQ(b.greyMode, 1u);
    EXPECT_EQ(b.interpolation, -1);

    // The count is written as given and not taken from the stops, so a chunk can promise more than
    // it holds. The stream comes back rewound, and the caller deletes it.
    auto chunk = [](u32 tag, u32 version, i32 count, std::vector<std::pair<f32, u32>> stops) {
        vCMemFile* f = new vCMemFile();
        f->WriteULong(tag);
        f->WriteULong(version);
        f->WriteBool(0);
        f->WriteLong(0);
        f->WriteLong(count);
        for (auto& s : stops) {
            f->WriteFloat(s.first);
            f->WriteULong(s.second);
        }
        f->Seek(0);
        return f;
    };
    struct Case {
        const char* what;
        u32 tag, version;
        i32 count;
        std::vector<std::pair<f32, u32>> stops;
        eResult result;
        // 2 means the constructor's stops survived the refusal. The two eInvalidFile cases end
        // with 1, the chunk's own count, so there the old stops are already gone. The largest
        // count, times 8 bytes a stop, does not fit in 32 bits.
        i32 stopsAfter;
    } cases[] = {
        { "wrong tag", 0x12345678, 1, 0, {}, eBadParameter, 2 },
        { "wrong version", CGradient::kResourceType, 2, 0, {}, eBadParameter, 2 },
        { "no stops", CGradient::kResourceType, 1, 0, {}, eSuccess, 0 },
        { "negative count", CGradient::kResourceType, 1, -5, {}, eSuccess, 0 },
        { "count beyond the data", CGradient::kResourceType, 1, 0x7FFFFFFF, { { 0.5f, 1 } }, eFileIOError, 2 },
        { "cut short", CGradient::kResourceType, 1, 2, { { 0.5f, 1 } }, eFileIOError, 2 },
        { "not a number", CGradient::kResourceType, 1, 1, { { NAN, 1 } }, eInvalidFile, 1 },
        { "infinite", CGradient::kResourceType, 1, 1, { { INFINITY, 1 } }, eInvalidFile, 1 },
    };
    for (const Case& c : cases) {
        vCMemFile* f = chunk(c.tag, c.version, c.count, c.stops);
        CGradient g(0xFF000000, 0xFFFFFFFF);
        EXPECT_EQ(g.Read(f), c.result) << c.what;
        EXPECT_EQ(g.points.count, c.stopsAfter) << c.what;
        delete f;
    }

    // Locations out of range are pulled to the ends, so the table build
    // never leaves the table.
    vCMemFile* f = chunk(CGradient::kResourceType, 1, 3, { { -2.0f, 0xFF0000FF }, { 0.5f, 0xFF00FF00 }, { 1.5f, 0xFFFF0000 } });
    CGradient g(0xFF000000, 0xFFFFFFFF);
    ASSERT_EQ(g.Read(f), eSuccess);
    EXPECT_EQ(g.points[0].location, 0.0f);
    EXPECT_EQ(g.points[2].location, 1.0f);
    g.BuildTable();
    EXPECT_EQ(g.table[4095], 0xFFFF0000u);
    EXPECT_EQ(g.table[4096], 0u);
    delete f;
}

namespace {

// Lowest byte first: 0x12345678 goes out as 78 56 34 12.
void Put32(std::vector<u8>& out, u32 v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(u8(v >> (8 * i)));
}

void PutFloat(std::vector<u8>& out, f32 v)
{
    // Copies the bits unchanged, so NaN and infinity reach the record exactly.
    u32 bits;
    memcpy(&bits, &v, 4);
    Put32(out, bits);
}

// One resource record as the file holds it: type, size, id, the name as
// UTF-16LE with LF CR, then the payload.
void PutRecord(std::vector<u8>& out, u32 type, u32 id, const char* name, const std::vector<u8>& payload)
{
    // Built apart because the size goes before it. The size covers id, name, line end and payload
    // but not the type and size words: "Other" with 4 bytes of payload gives 4 + 10 + 4 + 4 = 22.
    std::vector<u8> body;
    Put32(body, id);
    for (const char* c = name; *c; ++c) {
        // A zero high byte makes correct UTF-16 for plain ASCII names, which is all this helper is
        // given.
        body.push_back(u8(*c));
        body.push_back(0);
    }
    for (u8 b : { 0x0A, 0x00, 0x0D, 0x00 })
        body.push_back(b);
    body.insert(body.end(), payload.begin(), payload.end());
    Put32(out, type);
    Put32(out, u32(body.size()));
    out.insert(out.end(), body.begin(), body.end());
}

// The count normally matches the stops; passing a larger one makes a record that ends before its
// promised stops do.
std::vector<u8> GradientBody(const std::vector<std::pair<u32, f32>>& stops, i32 count = -1)
{
    std::vector<u8> body;
    Put32(body, u32(count >= 0 ? count : i32(stops.size())));
    for (auto& s : stops) {
        Put32(body, s.first);
        PutFloat(body, s.second);
    }
    return body;
}

}

TEST(Gradient, LoadsRecordsFromAResourceFile)
{
    std::vector<u8> bytes;
    PutRecord(bytes, MakeOSType('t', 'e', 'x', 't'), 5, "Other", { 'h', 0, 0, 0 });
    PutRecord(bytes, CGradient::kResourceType, 7, "Sunset",
        GradientBody({ { 0xFF102030, 0.0f }, { 0xFF808080, 0.5f }, { 0xFFF0E0D0, 1.0f } }));
    PutRecord(bytes, CGradient::kResourceType, 8, "Broken", GradientBody({ { 0xFF102030, 0.5f } }, 3));
    // An array and not a pointer to a literal, because mkstemp writes the real name over the X's.
    char path[] = "/tmp/velmora-grad-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    close(fd);
    vCString text;
    text.SetFromUtf8(path);
    vCFRef ref(text);
    vCFile file;
    ASSERT_EQ(file.Open(&ref, 1), eSuccess);

    CGradient* byId = CGradient::CreateFromRes(7, &file);
    ASSERT_NE(byId, nullptr);
    // Three and not five: the stops at 0.0 and 1.0 replace the constructor's two, and only the one
    // at 0.5 is added.
    EXPECT_EQ(byId->points.count, 3);
    EXPECT_EQ(byId->points[0].colour, 0xFF102030u);
    EXPECT_EQ(byId->points[1].location, 0.5f);
    EXPECT_EQ(byId->points[2].colour, 0xFFF0E0D0u);
    EXPECT_EQ(byId->resourceID, 7u);
    delete byId;

    vCString name;
    name.SetFromUtf8("Sunset");
    CGradient byName(0xFF000000, 0xFFFFFFFF);
    EXPECT_EQ(byName.GetFromRes(name, &file), eSuccess);
    EXPECT_EQ(byName.points.count, 3);
    EXPECT_EQ(byName.resourceID, 7u);

    // A text record of id 5 is not a gradient; no record 9 at all.
    CGradient missing(0xFF000000, 0xFFFFFFFF);
    // The type has to match as well as the id, or the text record would be read as stops.
    EXPECT_EQ(missing.GetFromRes(5, &file), eResNotFound);
    EXPECT_EQ(missing.GetFromRes(9, &file), eResNotFound);
    EXPECT_EQ(CGradient::CreateFromRes(9, &file), nullptr);
    // Count 3 with one stop: the next record's bytes are read as stops
    // until the file ends, then the read fails.
    EXPECT_EQ(CGradient::CreateFromRes(8, &file), nullptr);
    unlink(path);
}

TEST(Gradient, RecordBodyErrors)
{
    struct Case {
        const char* what;
        std::vector<u8> body;
        eResult result;
        // The stops are counted after reading over the constructor's two, so 2 means none was
        // added, and a body with count 0 succeeds without emptying the gradient.
        i32 stops;
    } cases[] = {
        { "no count", { 1, 0 }, eFileIOError, 2 },
        { "count 0", GradientBody({}), eSuccess, 2 },
        { "negative count", GradientBody({}, -4), eSuccess, 2 },
        { "colour cut", GradientBody({}, 1), eFileIOError, 2 },
        { "position not a number", GradientBody({ { 0xFF000000, NAN } }), eResReadError, 2 },
        { "position infinite", GradientBody({ { 0xFF000000, INFINITY } }), eResReadError, 2 },
        { "inserted", GradientBody({ { 0xFF445566, 0.25f } }), eSuccess, 3 },
        { "past 1 replaces the last stop", GradientBody({ { 0xFF445566, 1.5f } }), eSuccess, 2 },
    };
    for (const Case& c : cases) {
        // Sized to the body exactly, so a read past its end fails. It is declared before the
        // stream that reads from it and therefore outlives it.
        CMemBlock block(i32(c.body.size()));
        if (!c.body.empty())
            memcpy(block.data, c.body.data(), c.body.size());
        vCMemFile stream(&block);
        CGradient g(0xFF000000, 0xFFFFFFFF);
        EXPECT_EQ(g.ReadData(&stream), c.result) << c.what;
        EXPECT_EQ(g.points.count, c.stops) << c.what;
        // Holds after failures too. Both comparisons are false for NaN, so a NaN stop that slipped
        // in would also show here.
        for (const CGradientPoint& p : g.points) {
            EXPECT_GE(p.location, 0.0f) << c.what;
            EXPECT_LE(p.location, 1.0f) << c.what;
        }
    }
    // SetPoint refusing (a location past a last stop below 1.0) is 23.
    std::vector<u8> body = GradientBody({ { 0xFF445566, 0.9f } });
    CMemBlock block(i32(body.size()));
    memcpy(block.data, body.data(), body.size());
    vCMemFile stream(&block);
    CGradient g(0xFF000000, 0xFFFFFFFF);
    g.points[1].location = 0.5f;
    EXPECT_EQ(g.ReadData(&stream), eResReadError);
}
