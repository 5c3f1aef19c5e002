#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "Vorlik/Core/CMemBlock.h"
#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/Imaging/Codecs/ImageFile.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "support/CodecTestSupport.h"
#include "support/CountingHooks.h"

using namespace codec_test;

// Every image type, read and written, with the allocation hooks refusing
// every request from one on, for each request the coder makes in turn (the
// library's own structures and buffers, the image, a memory stream that
// must grow): the answer is 5, or 0 where the coder managed without that
// memory, never a file fault, so that an alert says memory rather than
// sending the painter to look at a sound file or disk.
TEST(CodecMemory, EveryTypeAnswersFiveWhereverMemoryRunsOut)
{
    // Noise, so that every encoded file outgrows the stream's first block.
    CImage image(96, 64);
    u32 seed = 7;
    for (i32 y = 0; y < image.height; ++y)
        for (i32 x = 0; x < image.width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            image.PixelRow(y)[x] = seed | 0x80000000u;
        }
    for (i32 type : { kBMP, kJPEG, kPNG, kPSD }) {
        eResult encoded = eGenericFailure;
        const std::vector<u8> bytes = EncodeImage(&image, type, &encoded);
        ASSERT_EQ(encoded, eSuccess) << type;
        CMemBlock file(i32(bytes.size()), false);
        ASSERT_NE(file.data, nullptr);
        std::copy(bytes.begin(), bytes.end(), file.data);
        struct Run {
            const char* name;
            std::function<eResult(vCMemFile&)> run;
        };
        const Run runs[] = {
            { "written", [&](vCMemFile& stream) { return SaveImageToStream(&stream, &image, type); } },
            { "read",
                [&](vCMemFile&) {
                    CImage read;
                    return LoadImageFromBlock(&file, &read);
                } },
        };
        for (const Run& r : runs) {
            SCOPED_TRACE(std::to_string(type) + " " + r.name);
            int requests = 0;
            {
                vCMemFile stream;
                const i64 first = stream.block->count;
                CountingHooks hooks;
                ASSERT_EQ(r.run(stream), eSuccess);
                requests = hooks.allocations + hooks.reallocations;
                EXPECT_TRUE(r.name == std::string("read") || stream.GetDataSize() > first);
            }
            int refused = 0;
            for (int n = 0; n < requests; ++n) {
                vCMemFile stream;
                eResult result;
                {
                    CountingHooks hooks;
                    hooks.failAfter = n;
                    result = r.run(stream);
                }
                EXPECT_TRUE(result == eSuccess || result == eOutOfMemory)
                    << "memory refused from request " << n << " of " << requests << " answered " << result;
                refused += result == eOutOfMemory;
            }
            EXPECT_GT(refused, 0);
        }
    }
}
