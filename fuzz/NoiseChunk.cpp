// Feeds arbitrary bytes to the 'nois' chunk reader, then renders what was
// read into a small image in its own blend mode, and writes it back and
// reads that again, which must succeed and give the same chunk.

#include "ChunkReaderHarness.h"
#include "Vorlik/Imaging/Images/CImNav16.h"
#include "Vorlik/Imaging/Images/CImage16.h"
#include "Vorlik/Imaging/Noise/CNoise.h"

using fuzzing::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzing::WithInputStream(data, size, [](vCMemFile& stream) {
        CNoise noise;
        if (noise.Read(&stream) != eSuccess)
            return;
        // Small images of awkward shapes: one-pixel sides reach the refract
        // mode's edges.
        const i32 sizes[3][2] = { { 7, 5 }, { 1, 4 }, { 3, 1 } };
        for (const auto& s : sizes) {
            CImage16 image(s[0], s[1]);
            CImNav16 nav(&image);
            Check(noise.Render(&nav, 1.5f, 40.0f, 30.0f, 2.0f, 3.0f, 0) == eSuccess);
            Check(noise.Render(&nav, 1.0f, 40.0f, 30.0f, 0.0f, 0.0f, 1) == eSuccess);
        }
        vCMemFile first;
        Check(noise.Write(&first) == eSuccess);
        first.Seek(0);
        CNoise again;
        Check(again.Read(&first) == eSuccess);
        vCMemFile second;
        Check(again.Write(&second) == eSuccess);
        Check(second.GetLength() == first.GetLength());
        Check(memcmp(second.block->data, first.block->data, size_t(first.GetLength())) == 0);
    });
}
