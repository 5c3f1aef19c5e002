#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>

#include <jpeglib.h>

#include "Vorlik/Core/MemHooks.h"
#include "Vorlik/Imaging/Codecs/JpegStreamGlue.h"
#include "support/CodecTestSupport.h"
#include "support/BoundedChild.h"
#include "support/CountingHooks.h"
#include "support/Oracles.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"

using namespace codec_test;

namespace {

// djpeg's decoding of a file as RGBA pixels (grey files spread to RGB).
bool DjpegRgba(const std::string& path, Pixels* out)
{
    int status = 0;
    std::string pnm = RunCommand("djpeg -pnm " + Quote(path) + " 2>/dev/null", &status);
    int w = 0, h = 0, maxValue = 0, consumed = 0;
    if (status != 0 || pnm.size() < 2 ||
        sscanf(pnm.c_str() + 2, " %d %d %d%n", &w, &h, &maxValue, &consumed) != 3 || maxValue != 255)
        return false;
    size_t channels = pnm[1] == '5' ? 1 : 3;
    size_t at = size_t(2 + consumed + 1);
    if (pnm.size() - at != size_t(w) * size_t(h) * channels)
        return false;
    out->width = w;
    out->height = h;
    out->channels = 4;
    out->bytes.clear();
    for (size_t i = at; i < pnm.size(); i += channels) {
        for (size_t c = 0; c < 3; ++c)
            out->bytes.push_back(u8(pnm[i + (channels == 3 ? c : 0)]));
        out->bytes.push_back(255);
    }
    return true;
}

// Allocation hooks that keep the most memory held at once, and what is
// still held.
struct HeldWatch {
    static HeldWatch* active;
    MemAllocFunc alloc = MemHookAlloc;
    MemReallocFunc realloc = MemHookRealloc;
    MemFreeFunc free = MemHookFree;
    std::map<void*, size_t> held;
    size_t inUse { 0 };
    size_t peak { 0 };
    int requests { 0 };

    HeldWatch()
    {
        active = this;
        MemHookAlloc = [](size_t bytes) {
            void* block = active->alloc(bytes);
            active->Note(block, bytes);
            return block;
        };
        MemHookRealloc = [](void* block, size_t bytes) {
            active->Forget(block);
            void* moved = active->realloc(block, bytes);
            active->Note(moved, bytes);
            return moved;
        };
        MemHookFree = [](void* block) {
            active->Forget(block);
            active->free(block);
        };
    }
    ~HeldWatch()
    {
        MemHookAlloc = alloc;
        MemHookRealloc = realloc;
        MemHookFree = free;
        active = nullptr;
    }
    void Note(void* block, size_t bytes)
    {
        ++requests;
        if (!block)
            return;
        held[block] = bytes;
        inUse += bytes;
        peak = std::max(peak, inUse);
    }
    void Forget(void* block)
    {
        auto it = held.find(block);
        if (it != held.end()) {
            inUse -= it->second;
            held.erase(it);
        }
    }
};
HeldWatch* HeldWatch::active = nullptr;

struct VectorSink {
    std::vector<u8> pixels;
    u32 width { 0 };
    u32 height { 0 };
    static u32 Size(void* context, u32 w, u32 h)
    {
        VectorSink* sink = static_cast<VectorSink*>(context);
        sink->width = w;
        sink->height = h;
        sink->pixels.assign(size_t(w) * h * 4, 0);
        return 0;
    }
    static u8* Row(void* context, u32 y)
    {
        VectorSink* sink = static_cast<VectorSink*>(context);
        return sink->pixels.data() + size_t(y) * sink->width * 4;
    }
};

struct ByteReader {
    const std::vector<u8>* bytes;
    size_t at;
    static i64 Read(void* stream, u8* buffer, i64 n)
    {
        ByteReader* r = static_cast<ByteReader*>(stream);
        i64 count = std::min<i64>(n, i64(r->bytes->size() - r->at));
        memcpy(buffer, r->bytes->data() + r->at, size_t(count));
        r->at += size_t(count);
        return count;
    }
};

// cjpeg's files of one test picture, in the layouts whose buffers differ.
struct Layout {
    const char* name;
    const char* options;
    u32 components;
    bool multipleScans;
};

const Layout kLayouts[] = {
    { "baseline 4:2:0", "-sample 2x2", 3, false },
    { "baseline 4:4:4", "-sample 1x1", 3, false },
    { "4:1:1 with restarts", "-sample 4x1 -restart 1", 3, false },
    { "progressive", "-progressive", 3, true },
    { "arithmetic", "-arithmetic", 3, false },
    { "grey", "-grayscale", 1, false },
    { "grey progressive", "-grayscale -progressive", 1, true },
};

std::string MakeLayout(const TempFolder& folder, const Layout& layout, i32 w, i32 h)
{
    std::string size = std::to_string(w) + "x" + std::to_string(h);
    std::string ppm = folder.Path(size + ".ppm");
    int status = 0;
    if (!PathExists(ppm))
        RunCommand("convert -seed 5 -size " + size + " plasma: " + Quote(ppm) + " 2>/dev/null", &status);
    if (status != 0)
        return "";
    std::string jpeg = folder.Path("picture.jpg");
    RunCommand(std::string("cjpeg ") + layout.options + " " + Quote(ppm) + " > " + Quote(jpeg) + " 2>/dev/null",
        &status);
    return status == 0 ? jpeg : "";
}

} // namespace

// Every byte the library takes for a file comes through the hooks, is
// given back, and stays within the budget of the file's declared size; the
// pixels are still djpeg's.
TEST(JpegMemoryBudget, LibraryMemoryComesThroughTheHooksWithinTheBudget)
{
    SKIP_IF_MISSING((!HaveTool("cjpeg") || !HaveTool("djpeg")) ? std::string("cjpeg and djpeg (libjpeg-turbo-progs) are not installed") : std::string());
    TempFolder folder;
    for (const Layout& layout : kLayouts) {
        for (auto [w, h] : { std::pair { 1, 1 }, std::pair { 333, 97 }, std::pair { 2501, 40 } }) {
            SCOPED_TRACE(std::string(layout.name) + " " + std::to_string(w) + "x" + std::to_string(h));
            std::string path = MakeLayout(folder, layout, w, h);
            ASSERT_FALSE(path.empty());
            std::vector<u8> bytes;
            ASSERT_TRUE(ReadFileBytes(path, &bytes));
            VectorSink out;
            ByteReader reader { &bytes, 0 };
            CodecStreamCallbacks io { nullptr, ByteReader::Read, &reader };
            CodecPixelSink sink { &out, VectorSink::Size, VectorSink::Row, 4 };
            u32 result;
            size_t peak, left;
            int requests;
            {
                HeldWatch watch;
                result = JpegDecodeStream(&io, &sink);
                peak = watch.peak;
                left = watch.inUse;
                requests = watch.requests;
            }
            ASSERT_EQ(result, 0u);
            EXPECT_GT(requests, 0) << "the library's memory does not come through the hooks";
            EXPECT_EQ(left, 0u);
            EXPECT_LE(peak, JpegReadMemoryBudget(u64(w), u64(h), layout.components, layout.multipleScans));
            Pixels expected;
            ASSERT_TRUE(DjpegRgba(path, &expected));
            Pixels decoded;
            decoded.width = i32(out.width);
            decoded.height = i32(out.height);
            decoded.bytes = out.pixels;
            // The sink holds blue, green, red, alpha.
            for (size_t i = 0; i < decoded.bytes.size(); i += 4)
                std::swap(decoded.bytes[i], decoded.bytes[i + 2]);
            EXPECT_EQ(MaxDifference(decoded, expected), 0);
        }
    }
}

// Whichever of its requests the hooks refuse, a read answers that memory
// ran out (5, not the 1 of a damaged file) and leaves nothing allocated
// (AddressSanitizer reports any leak), or succeeds once enough requests are
// served.
TEST(JpegMemoryBudget, EveryRefusedRequestEndsTheReadCleanly)
{
    SKIP_IF_MISSING((!HaveTool("cjpeg")) ? std::string("cjpeg (libjpeg-turbo-progs) is not installed") : std::string());
    TempFolder folder;
    for (const Layout& layout : { kLayouts[0], kLayouts[3] }) {
        SCOPED_TRACE(layout.name);
        std::string path = MakeLayout(folder, layout, 61, 37);
        ASSERT_FALSE(path.empty());
        std::vector<u8> bytes;
        ASSERT_TRUE(ReadFileBytes(path, &bytes));
        auto decode = [&bytes](int served, int* requests) {
            VectorSink out;
            ByteReader reader { &bytes, 0 };
            CodecStreamCallbacks io { nullptr, ByteReader::Read, &reader };
            CodecPixelSink sink { &out, VectorSink::Size, VectorSink::Row, 4 };
            CountingHooks hooks;
            hooks.failAfter = served;
            u32 result = JpegDecodeStream(&io, &sink);
            *requests = hooks.allocations + hooks.reallocations;
            return result;
        };
        int needed = 0;
        ASSERT_EQ(decode(-1, &needed), 0u);
        ASSERT_GT(needed, 2);
        for (int served = 0; served <= needed; ++served) {
            int requests = 0;
            u32 result = decode(served, &requests);
            if (served < needed)
                EXPECT_EQ(result, 5u) << served;
            else
                EXPECT_EQ(result, 0u);
        }
    }
}

// Another user of the library in the same process, whose record's client
// data holds anything, is served through the hooks but counted against no
// decoder's budget, even while a decoder's sink runs it.
TEST(JpegMemoryBudget, OtherUsersOfTheLibraryAreNotTakenForTheDecoder)
{
    SKIP_IF_MISSING((!HaveTool("cjpeg")) ? std::string("cjpeg (libjpeg-turbo-progs) is not installed") : std::string());
    TempFolder folder;
    std::string path = MakeLayout(folder, kLayouts[3], 45, 31);
    ASSERT_FALSE(path.empty());
    static std::vector<u8> bytes;
    ASSERT_TRUE(ReadFileBytes(path, &bytes));
    auto plainDecode = []() {
        jpeg_decompress_struct cinfo;
        jpeg_error_mgr err;
        cinfo.err = jpeg_std_error(&err);
        cinfo.client_data = reinterpret_cast<void*>(uintptr_t(0xDEADBEEF));
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
        jpeg_read_header(&cinfo, TRUE);
        jpeg_start_decompress(&cinfo);
        std::vector<u8> row(size_t(cinfo.output_width) * size_t(cinfo.output_components));
        u64 sum = 0;
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW rows[1] = { row.data() };
            jpeg_read_scanlines(&cinfo, rows, 1);
            for (u8 v : row)
                sum += v;
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        return sum;
    };
    u64 alone = plainDecode();
    EXPECT_GT(alone, 0u);

    // The same plain decode from inside a decoder's sizing call.
    struct Nested {
        std::vector<u8> pixels;
        u32 width { 0 };
        u64 (*inner)();
        u64 innerSum { 0 };
        static u32 Size(void* context, u32 w, u32 h)
        {
            Nested* n = static_cast<Nested*>(context);
            n->innerSum = n->inner();
            n->width = w;
            n->pixels.assign(size_t(w) * h * 4, 0);
            return 0;
        }
        static u8* Row(void* context, u32 y)
        {
            Nested* n = static_cast<Nested*>(context);
            return n->pixels.data() + size_t(y) * n->width * 4;
        }
    };
    Nested nested;
    nested.inner = plainDecode;
    ByteReader reader { &bytes, 0 };
    CodecStreamCallbacks io { nullptr, ByteReader::Read, &reader };
    CodecPixelSink sink { &nested, Nested::Size, Nested::Row, 4 };
    HeldWatch watch;
    ASSERT_EQ(JpegDecodeStream(&io, &sink), 0u);
    EXPECT_EQ(nested.innerSum, alone);
    EXPECT_EQ(watch.inUse, 0u);
}

namespace {

// The fixture script's file: a progressive JPEG of `real` pixels whose
// frame header claims `claimed`.
std::vector<u8> DamagedJpeg(const TempFolder& folder, const char* claimed, const char* real)
{
    std::string path = folder.Path("damaged.jpg");
    std::string script = std::string(VELMORA_SOURCE_DIR) + "/tests/support/damaged_jpeg.py";
    std::string size = claimed;
    std::string picture = real;
    int status = -1;
    RunPythonScript(script,
        { path, size.substr(0, size.find('x')), size.substr(size.find('x') + 1), picture.substr(0, picture.find('x')),
            picture.substr(picture.find('x') + 1) },
        &status);
    std::vector<u8> bytes;
    if (status != 0 || !ReadFileBytes(path, &bytes))
        bytes.clear();
    return bytes;
}

struct SizeOnlySink {
    u32 sized { 0 };
    std::vector<u8> row;
    static u32 Size(void* context, u32 w, u32)
    {
        SizeOnlySink* sink = static_cast<SizeOnlySink*>(context);
        ++sink->sized;
        sink->row.assign(size_t(w) * 4, 0);
        return 0;
    }
    static u8* Row(void* context, u32) { return static_cast<SizeOnlySink*>(context)->row.data(); }
};

u32 DecodeKeepingOneRow(const std::vector<u8>& bytes, SizeOnlySink& out)
{
    ByteReader reader { &bytes, 0 };
    CodecStreamCallbacks io { nullptr, ByteReader::Read, &reader };
    CodecPixelSink sink { &out, SizeOnlySink::Size, SizeOnlySink::Row, 4 };
    return JpegDecodeStream(&io, &sink);
}

} // namespace

// A progressive file keeps every coefficient of the image until its last
// scan: a kilobyte whose header claims 11585 × 11585, inside the pixel
// budget by itself, would take 400 MB of coefficients beside the 537 MB
// image, and many seconds. Counted in the budget, it is refused before
// either is taken; a true picture whose image and coefficients together
// fit is still read. In a child with 256 MB to spare, the refusal takes
// well under two seconds of processor time.
TEST(JpegMemoryBudget, AProgressiveFileCountsItsCoefficientsInThePixelBudget)
{
    SKIP_IF_MISSING(MissingPython({ "PIL" }));
    TempFolder folder;
    std::vector<u8> claiming = DamagedJpeg(folder, "11585x11585", "45x33");
    ASSERT_FALSE(claiming.empty());
    EXPECT_LT(claiming.size(), 4096u);
    SizeOnlySink refused;
    EXPECT_EQ(DecodeKeepingOneRow(claiming, refused), 1u);
    EXPECT_EQ(refused.sized, 0u) << "the image was made before the file was refused";

    // In a budget of 2^20 pixels, 800 × 800 fits by its pixels alone, but
    // its 15000 blocks of coefficients (4:2:0) count 480000 pixels more;
    // 700 × 700 fits with its own.
    SetImageFileMaxPixels(u64(1) << 20);
    for (auto [claimed, answer] : { std::pair { "800x800", 1u }, std::pair { "700x700", 0u } }) {
        SizeOnlySink sink;
        EXPECT_EQ(DecodeKeepingOneRow(DamagedJpeg(folder, claimed, "45x33"), sink), answer) << claimed;
        EXPECT_EQ(sink.sized, 1 - answer) << claimed;
    }
    SetImageFileMaxPixels(kImageFileDefaultMaxPixels);

    BoundedOutcome child = RunBounded([&claiming] {
        SizeOnlySink sink;
        return DecodeKeepingOneRow(claiming, sink) == 1 && sink.sized == 0 ? 0 : 1;
    }, u64(256) << 20);
    ASSERT_TRUE(child.ran);
    EXPECT_EQ(child.status, 0) << "not refused within 256 MB";
    EXPECT_LT(child.cpuSeconds, 2.0);
}
