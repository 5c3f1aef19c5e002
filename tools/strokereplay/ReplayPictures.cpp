/*
 * Turns a paint cell map into a hash, grey or colour pictures and a raw cell file, and reads such
 * a file back onto a map. Hash, pictures and cell file share one walk over the cells, so they see
 * the same order and the same zeros where no cell exists. The pictures can then be joined on one
 * sheet and written as PNG files.
 */
#include "ReplayPictures.h"

#include <algorithm>
#include <fstream>
#include <vector>

#include "Document/Cells/CPaintCellMap.h"
#include "Document/Cells/CPaintCellNav.h"
#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/Imaging/Codecs/vCPngIO.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"

namespace {

// Calls visit once per cell, left to right and top to bottom. MoveTo is needed only at the start
// of a row, as NextCell steps along it; a null cell is handed on as a zeroed one.
template<typename Visit>
void ForEachCell(const CPaintCellMap& map, Visit visit)
{
    CPaintCellNav nav(&map);
    for (i32 y = 0; y < map.Height(); ++y) {
        nav.MoveTo(0, y);
        for (i32 x = 0; x < map.Width(); ++x) {
            const CPaintCell* cell = nav.NextCell(true);
            visit(x, y, cell ? *cell : CPaintCell {});
        }
    }
}

// The level must be 0 to 255, since a larger one would spill into the neighbouring channel.
// Grey(128) is 0xFF808080.
CPixel Grey(u32 level)
{
    return 0xFF000000u | (level << 16) | (level << 8) | level;
}

// Sizes out to the map, one pixel per cell, and fills it with what pixel makes of each cell. A
// null out and a failed allocation give the same answer.
template<typename Pixel>
eResult Picture(const CPaintCellMap& map, CImage* out, Pixel pixel)
{
    if (!out || out->SetSize(map.Width(), map.Height()) != eSuccess || !out->pixels)
        return eOutOfMemory;
    ForEachCell(map, [&](i32 x, i32 y, const CPaintCell& cell) { out->PixelRow(y)[x] = pixel(cell); });
    return eSuccess;
}

}

u64 HashCells(const CPaintCellMap& map)
{
    u64 hash = 0xCBF29CE484222325ull;
    ForEachCell(map, [&](i32, i32, const CPaintCell& cell) {
        const u8* bytes = reinterpret_cast<const u8*>(&cell);
        // The bytes are taken as they lie in memory, so the order of the cell's fields is part of
        // the hash.
        for (size_t i = 0; i < sizeof cell; ++i)
            hash = (hash ^ bytes[i]) * 0x100000001B3ull;
    });
    return hash;
}

eResult ColourPicture(const CPaintCellMap& map, CImage* out)
{
    return Picture(map, out, [](const CPaintCell& cell) { return cell.colour; });
}

eResult ThicknessPicture(const CPaintCellMap& map, CImage* out)
{
    // Thickness 400 gives level 100, and 1020 or more gives 255. The cap is applied before Grey so
    // that the level stays within a byte.
    return Picture(map, out, [](const CPaintCell& cell) { return Grey(std::min(255u, u32(cell.thickness) / 4)); });
}

eResult WetnessPicture(const CPaintCellMap& map, CImage* out)
{
    return Picture(map, out, [](const CPaintCell& cell) { return Grey(u32(cell.wetness) >> 8); });
}

eResult ContactSheet(const CImage* pictures[4], CImage* out)
{
    // The gap also runs round the edge, hence three gaps each way: pictures of 100 by 50 make a
    // sheet of 224 by 124.
    constexpr i32 kGap = 8;
    i32 w = 0, h = 0;
    for (i32 i = 0; i < 4; ++i) {
        w = std::max(w, pictures[i]->width);
        h = std::max(h, pictures[i]->height);
    }
    if (out->SetSize(2 * w + 3 * kGap, 2 * h + 3 * kGap) != eSuccess || !out->pixels)
        return eOutOfMemory;
    for (i32 y = 0; y < out->height; ++y)
        std::fill(out->PixelRow(y), out->PixelRow(y) + out->width, Grey(128));
    // Order on the sheet: colour, lit on top; thickness, wetness below.
    const i32 place[4][2] = { { 0, 0 }, { 0, 1 }, { 1, 0 }, { 1, 1 } };
    for (i32 i = 0; i < 4; ++i) {
        const CImage* p = pictures[i];
        // The slots are as large as the largest picture; a smaller one sits at the top left of its
        // slot with grey around it. With w at 100, the right column starts at 8 + 108 = 116.
        i32 left = kGap + place[i][1] * (w + kGap), top = kGap + place[i][0] * (h + kGap);
        for (i32 y = 0; y < p->height; ++y) {
            const CPixel* from = p->PixelRow(y);
            CPixel* into = out->PixelRow(top + y) + left;
            for (i32 x = 0; x < p->width; ++x) {
                // Starts from white for each pixel, so that transparent colour shows as it would
                // on white paper.
                CPixel c = Grey(255);
                BlendPixelOverOpaque(&c, &from[x]);
                into[x] = c;
            }
        }
    }
    return eSuccess;
}

eResult WritePng(CImage* image, const std::string& path)
{
    vCMemFile memory;
    vCPngIO png;
    eResult result = png.WriteImage(&memory, image);
    if (result != eSuccess)
        return result;
    std::vector<char> bytes(size_t(memory.GetDataSize()));
    // Encoding leaves the position behind the data, so it must go back to the start before the
    // read.
    memory.SeekToStart();
    i32 got = 0;
    if (!bytes.empty() && memory.Read(bytes.data(), i32(bytes.size()), &got) != eSuccess)
        return eFileIOError;
    std::ofstream file(path, std::ios::binary);
    file.write(bytes.data(), std::streamsize(bytes.size()));
    // A file that did not open fails here as well, so one test covers opening and writing.
    return file.good() ? eSuccess : eFileIOError;
}

eResult WriteCells(const CPaintCellMap& map, const std::string& path)
{
    std::ofstream file(path, std::ios::binary);
    const u32 size[2] = { u32(map.Width()), u32(map.Height()) };
    file.write(reinterpret_cast<const char*>(size), sizeof size);
    ForEachCell(map, [&](i32, i32, const CPaintCell& cell) {
        file.write(reinterpret_cast<const char*>(&cell), sizeof cell);
    });
    return file.good() ? eSuccess : eFileIOError;
}

eResult ReadCells(CPaintCellMap* map, const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    u32 size[2] = {};
    if (!file.read(reinterpret_cast<char*>(size), sizeof size))
        return eFileIOError;
    // The size is compared before the row is allocated, so a file of another size never decides
    // how much memory is taken.
    if (size[0] != u32(map->Width()) || size[1] != u32(map->Height()))
        return eInvalidFile;
    CPaintCellNav nav(map);
    std::vector<CPaintCell> row(size[0]);
    for (i32 y = 0; y < map->Height(); ++y) {
        // A whole row is read before the map is touched. A file that ends early therefore leaves
        // the earlier rows laid and answers eInvalidFile.
        if (!file.read(reinterpret_cast<char*>(row.data()), std::streamsize(row.size() * sizeof(CPaintCell))))
            return eInvalidFile;
        nav.MoveTo(0, y);
        for (const CPaintCell& cell : row)
            nav.SetCell(&cell);
    }
    return eSuccess;
}
