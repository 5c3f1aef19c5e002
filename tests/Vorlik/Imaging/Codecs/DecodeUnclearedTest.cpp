#include <gtest/gtest.h>

#include <cstring>

#include "Vorlik/Core/MemHooks.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/CImage8.h"
#include "support/CodecTestSupport.h"

using namespace codec_test;

namespace {

// Fills every new block with one byte, standing in for whatever memory a
// fresh allocation happens to hold.
struct FillingHooks {
    static u8 fill;
    MemAllocFunc alloc = MemHookAlloc;
    static MemAllocFunc previous;

    explicit FillingHooks(u8 value)
    {
        fill = value;
        previous = alloc;
        MemHookAlloc = [](size_t bytes) {
            void* block = previous(bytes);
            if (block)
                memset(block, fill, bytes);
            return block;
        };
    }
    ~FillingHooks() { MemHookAlloc = alloc; }
};
u8 FillingHooks::fill = 0;
MemAllocFunc FillingHooks::previous = nullptr;

struct Outcome {
    eResult result;
    i32 width, height;
    std::vector<u8> pixels;
    bool operator==(const Outcome&) const = default;
};

template<typename Image>
Outcome Capture(eResult result, const Image& image)
{
    Outcome o { result, image.width, image.height, {} };
    if (image.pixels)
        o.pixels.assign(image.pixels, image.pixels + size_t(image.width) * image.height * (image.bitsPerPixel / 8));
    return o;
}

// One decode into a fresh image whose memory holds `fill`, and one into an
// image of the same size that already holds other pixels.
template<typename Image>
std::pair<Outcome, Outcome> DecodeBoth(const std::vector<u8>& bytes, u8 fill,
    eResult (*decode)(const std::vector<u8>&, Image*))
{
    FillingHooks hooks(fill);
    Image fresh;
    Outcome first = Capture(decode(bytes, &fresh), fresh);
    Image reused;
    if (first.width > 0 && first.height > 0) {
        reused.Create(first.width, first.height);
        memset(reused.pixels, fill ^ 0x5A, size_t(first.width) * first.height * (reused.bitsPerPixel / 8));
    }
    Outcome second = Capture(decode(bytes, &reused), reused);
    return { first, second };
}

std::vector<std::string> CorpusFiles()
{
    std::vector<std::string> files;
    struct Folder {
        const char* path;
        const char* suffix;
    };
    for (Folder f : { Folder { "pngsuite/png", ".png" }, Folder { "jpeg/libjpeg-turbo", ".jpg" },
             Folder { "jpeg/jpeg-decoder", ".jpg" }, Folder { "psd", ".psd" }, Folder { "psd/colormodes", ".psd" },
             Folder { "bmpsuite/g", ".bmp" }, Folder { "bmpsuite/q", ".bmp" } }) {
        std::string folder = CorporaPath(f.path);
        for (const std::string& name : ListFiles(folder, f.suffix))
            files.push_back(folder + "/" + name);
    }
    return files;
}

} // namespace

// Decoders write into images that are not cleared first. Whatever the fresh
// memory held, and whatever a reused image held, every file (whole, or cut
// short so the decoder fails or completes it part way) decodes to the same
// pixels and code as into zeroed memory, the reference the clearing gave.
TEST(DecodeUncleared, PixelsDoNotDependOnWhatTheMemoryHeld)
{
    REQUIRE_CORPORA();
    std::vector<std::string> files = CorpusFiles();
    ASSERT_GT(files.size(), 100u);
    i32 decoded = 0;
    for (const std::string& path : files) {
        std::vector<u8> whole;
        ASSERT_TRUE(ReadFileBytes(path, &whole));
        for (size_t keep : { whole.size(), whole.size() * 9 / 10, whole.size() / 2 }) {
            SCOPED_TRACE(path + " cut to " + std::to_string(keep));
            std::vector<u8> bytes(whole.begin(), whole.begin() + i64(keep));
            auto zeroed = DecodeBoth<CImage>(bytes, 0x00, DecodeBytes);
            // A fresh image in zeroed memory is the reference.
            EXPECT_TRUE(zeroed.second == zeroed.first);
            auto filled = DecodeBoth<CImage>(bytes, 0xA5, DecodeBytes);
            EXPECT_TRUE(filled.first == zeroed.first);
            EXPECT_TRUE(filled.second == zeroed.first);
            auto grey = DecodeBoth<CImage8>(bytes, 0x00, DecodeBytes8);
            auto greyFilled = DecodeBoth<CImage8>(bytes, 0xC3, DecodeBytes8);
            EXPECT_TRUE(greyFilled.first == grey.first);
            EXPECT_TRUE(greyFilled.second == grey.first);
            decoded += zeroed.first.result == eSuccess;
        }
    }
    EXPECT_GT(decoded, 100);
}

// Every other way of sizing an image still gives cleared pixels, large
// buffers (offered for huge pages) included.
TEST(DecodeUncleared, OtherSizingStillClears)
{
    FillingHooks hooks(0xEE);
    for (auto [w, h] : { std::pair { 7, 3 }, std::pair { 2000, 1500 } }) {
        CImage image(w, h);
        ASSERT_TRUE(image.pixels);
        const u8* p = image.pixels;
        EXPECT_EQ(std::count(p, p + size_t(w) * h * 4, 0), i64(w) * h * 4);
        memset(image.pixels, 1, size_t(w) * h * 4);
        ASSERT_EQ(image.SetSize(w, h), eSuccess);
        EXPECT_EQ(std::count(p, p + size_t(w) * h * 4, 0), i64(w) * h * 4);
        CImage8 grey;
        ASSERT_EQ(grey.SetSize(w, h), eSuccess);
        EXPECT_EQ(std::count(grey.pixels, grey.pixels + size_t(w) * h, 0), i64(w) * h);
    }
}
