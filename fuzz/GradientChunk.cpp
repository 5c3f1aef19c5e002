// Feeds arbitrary bytes to the 'grad' chunk reader, then builds the table,
// looks colours up across and beyond the range, and renders the gradient.

#include <initializer_list>

#include "ChunkReaderHarness.h"
#include "Vorlik/Imaging/Resources/CGradient.h"
#include "Vorlik/Imaging/Images/CImage.h"

using fuzzing::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzing::WithInputStream(data, size, [](vCMemFile& stream) {
        CGradient gradient(0xFF000000, 0xFFFFFFFF);
        if (gradient.Read(&stream) != eSuccess)
            return;
        for (const CGradientPoint& p : gradient.points)
            Check(p.location >= 0.0f && p.location <= 1.0f);
        gradient.BuildTable();
        Check(gradient.table[CGradient::kTableEntries] == 0);
        const i32 ranges[] = { 1, 7, 2047, 2048, 100000 };
        for (i32 range : ranges)
            for (i32 pos : { -1, 0, range / 2, range - 1, range, range + 5 })
                (void)gradient.GetColour(pos, range);
        (void)gradient.GetColourFixed(0xFFFFFFFF);
        gradient.AddPoint(0.5f);
        gradient.SetPoint(0xFF00FF00, 0.25f);
        CImage image(9, 4);
        Check(gradient.Render(&image, 0, 1) == eSuccess);
        Check(gradient.Render(&image, 1, 0) == eSuccess);
    });
}
