/*
 * Fills cell maps with repeatable paint and carries cells between maps, byte vectors, memory
 * streams and an external Python coder, so that two codings of the same cells can be compared.
 * Each painter derives its values from the seed, so equal seeds repeat the same paint on maps of
 * equal size. DumpCells makes the ten-byte records that OracleEncode hands to the script through a
 * temporary file; OracleDecode turns a block back into 32-bit values.
 */
#include "support/CellFixtures.h"

#include <cstring>
#include <random>

#include "Document/Cells/CPaintCellNav.h"
#include "Vorlik/Core/vCMemFile.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"
#include "support/WholeFiles.h"

namespace cell_fixtures {

void PaintPatches(CPaintCellMap& map, u32 seed, double coverage)
{
    std::mt19937 random(seed);
    i64 area = i64(map.Width()) * map.Height();
    i64 painted = 0;
    // Overlapping rectangles count each time, so the share of cells really covered can be below
    // `coverage`. A 100 by 100 map at 0.5 stops once the sum reaches 5000; zero coverage paints
    // nothing.
    while (painted < i64(coverage * double(area))) {
        // The max keeps the divisor at least 1 for maps narrower than three cells; a map width of
        // 100 gives 1 to 33.
        i32 w = 1 + i32(random() % u32(std::max(1, map.Width() / 3)));
        i32 h = 1 + i32(random() % u32(std::max(1, map.Height() / 3)));
        i32 x = i32(random() % u32(map.Width()));
        i32 y = i32(random() % u32(map.Height()));
        CIntRect area_(x, y, x + w, y + h);
        CPaintCellNav nav(&map, &area_);
        u32 kind = random() % 4;
        // The set bit keeps the alpha byte above zero; kinds 1 and 2 replace this colour cell by
        // cell.
        CPaintCell flat { u32(random()) | 0x01000000u, u16(random()), u16(random()), u8(random()), u8(random()) };
        for (i32 row = 0; row < nav.height; ++row) {
            nav.MoveTo(0, row);
            for (i32 col = 0; col < nav.width; ++col) {
                CPaintCell c = flat;
                if (kind == 1) {
                    c.colour = u32(random());
                    c.thickness = u16(random() % 3);
                } else if (kind == 2) {
                    c.colour = u32(random()) & 0x00FFFFFF;
                    c.thickness = u16(random() & 1);
                    c.gloss = u8(random() % 2);
                } else if (kind == 3 && (random() % 3) == 0) {
                    c.wetness = u16(random());
                }
                nav.SetCell(&c);
            }
        }
        painted += i64(nav.width) * nav.height;
    }
}

std::vector<u8> DumpCells(const CPaintCellMap& map)
{
    std::vector<u8> out(size_t(map.Width()) * size_t(map.Height()) * 10, 0);
    CPaintCellNav nav(&map);
    size_t p = 0;
    for (i32 y = 0; y < nav.height; ++y) {
        nav.MoveTo(0, y);
        for (i32 x = 0; x < nav.width; ++x, p += 10) {
            const CPaintCell* c = nav.NextCell(true);
            // A missing cell leaves its ten bytes zero while p still advances, so the cell at x, y
            // stays record y * width + x.
            if (c)
                memcpy(&out[p], c, 10);
        }
    }
    return out;
}

std::vector<u8> StreamBytes(vCMemFile& stream)
{
    return std::vector<u8>(stream.block->data, stream.block->data + stream.GetLength());
}

void FillStream(vCMemFile& stream, const std::vector<u8>& bytes)
{
    stream.SeekToStart();
    if (!bytes.empty())
        stream.Write(bytes.data(), i32(bytes.size()));
    // Writing leaves the position behind the bytes, so this second seek lets a reader begin at the
    // first one.
    stream.SeekToStart();
}

std::string SupportScript(const std::string& name)
{
    return std::string(VELMORA_SOURCE_DIR) + "/tests/Document/support/" + name;
}

std::vector<u8> OracleEncode(const std::vector<u8>& cells, i32 width, i32 height, i32 channel)
{
    TempFolder folder;
    std::string in = folder.Path("cells.bin");
    std::string out = folder.Path("block.bin");
    WriteFileBytes(in, cells);
    int status = -1;
    RunPythonScript(SupportScript("channel_oracle.py"),
        { "encode", in, std::to_string(width), std::to_string(height), std::to_string(channel), out }, &status);
    // An empty result stands for a script that failed.
    if (status != 0)
        return {};
    return ReadFileBytes(out);
}

std::vector<u32> OracleDecode(const std::vector<u8>& block)
{
    TempFolder folder;
    std::string in = folder.Path("block.bin");
    std::string out = folder.Path("values.bin");
    WriteFileBytes(in, block);
    int status = -1;
    RunPythonScript(SupportScript("channel_oracle.py"), { "decode", in, out }, &status);
    std::vector<u8> bytes = ReadFileBytes(out);
    std::vector<u32> values(bytes.size() / 4);
    if (status == 0 && !bytes.empty())
        memcpy(values.data(), bytes.data(), values.size() * 4);
    return values;
}

void FillMapPaint(CPaintCellMap& map, u32 seed)
{
    CPaintCellNav nav(&map);
    for (i32 y = 0; y < nav.height; ++y) {
        nav.MoveTo(0, y);
        for (i32 x = 0; x < nav.width; ++x) {
            u32 h = (u32(x) * 73856093u) ^ (u32(y) * 19349663u) ^ (seed * 83492791u);
            h ^= h >> 13;
            h *= 0x5bd1e995u;
            // The alpha is at least 0x10 and the thickness 1 to 900, so no cell is empty whatever
            // the hash.
            CPaintCell c { 0x10000000u | (h & 0xEFFFFFFFu), u16(1 + h % 900), u16(h >> 7), u8(h >> 3), u8(h >> 11) };
            nav.SetCell(&c);
        }
    }
}

void PaintRandomCells(CPaintCellMap& map, u32 seed, bool fewValues, bool colourOnly)
{
    const u32 few[] = { 0xFF102030, 0x00405060, 0x00000000, 0x80102030 };
    std::mt19937 random(seed);
    CPaintCellNav nav(&map);
    for (i32 y = 0; y < nav.height; ++y) {
        nav.MoveTo(0, y);
        for (i32 x = 0; x < nav.width; ++x) {
            u32 colour = u32(random());
            if (random() % 3 == 0)
                colour &= 0x00FFFFFF;
            // Braces evaluate their initialisers left to right, so the draws of a seed reach the
            // same fields with every compiler.
            CPaintCell c { colour, u16(random() % 4), u16(random()), u8(random() % 3), u8(random() % 2) };
            if (fewValues)
                c = { few[random() % 4], u16(random() % 2), u16(random() % 2), u8(random() % 2), 1 };
            // Coming last, this overrides fewValues. Thickness steps from 0 to 3 at row 40 and
            // gloss from 1 to 0 at column 100.
            if (colourOnly)
                c = { colour | 0x01000000u, u16(y < 40 ? 0 : 3), 0, u8(x < 100 ? 1 : 0), 0 };
            nav.SetCell(&c);
        }
    }
}

bool SameCell(const CPaintCell& a, const CPaintCell& b)
{
    return memcmp(&a, &b, sizeof a) == 0;
}

}
