#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <zlib.h>

#include "Vorlik/Core/CMemBlock.h"
#include "Vorlik/Core/MemHooks.h"
#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/Imaging/Codecs/PngStreamGlue.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "support/CodecTestSupport.h"

using namespace codec_test;

namespace {

// A PNG chunk: length, type, data and the CRC zlib computes over type and
// data (or a wrong one).
void AppendChunk(std::vector<u8>& png, const char* type, const std::vector<u8>& data, bool goodCrc = true,
    u32 length = ~0u)
{
    AppendBE32(png, length == ~0u ? u32(data.size()) : length);
    std::vector<u8> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    AppendBE32(png, goodCrc ? u32(crc32(0, body.data(), uInt(body.size()))) : 0x12345678u);
}

// A 3 × 2 grey PNG with `extra` chunks between its header and its data.
std::vector<u8> GreyPng(const std::vector<std::vector<u8>>& extra)
{
    std::vector<u8> png = { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A };
    std::vector<u8> header;
    AppendBE32(header, 3);
    AppendBE32(header, 2);
    header.insert(header.end(), { 8, 0, 0, 0, 0 });
    AppendChunk(png, "IHDR", header);
    for (const std::vector<u8>& chunk : extra)
        png.insert(png.end(), chunk.begin(), chunk.end());
    const u8 raw[8] = { 0, 10, 20, 30, 0, 40, 50, 60 };
    std::vector<u8> packed(compressBound(sizeof(raw)));
    uLongf packedSize = packed.size();
    compress(packed.data(), &packedSize, raw, sizeof(raw));
    packed.resize(packedSize);
    AppendChunk(png, "IDAT", packed);
    AppendChunk(png, "IEND", {});
    return png;
}

std::vector<u8> Chunk(const char* type, const std::vector<u8>& data, bool goodCrc = true, u32 length = ~0u)
{
    std::vector<u8> chunk;
    AppendChunk(chunk, type, data, goodCrc, length);
    return chunk;
}

// The six kinds of chunk the library would read into memory whole.
const char* const kKeptKinds[] = { "tEXt", "zTXt", "iTXt", "sCAL", "pCAL", "sPLT" };

struct ForgedFile {
    std::string what;
    std::vector<u8> bytes;
};

// Each kind with a length near 2^30 and 0x7FFFFFFE, its CRC right over the
// bytes present and wrong.
std::vector<ForgedFile> ForgedFiles()
{
    std::vector<ForgedFile> files;
    std::vector<u8> data = { 'k', 'e', 'y', 0, 'v', 'a', 'l', 'u', 'e', 0, 0, 0, 0, 0, 0, 0 };
    for (const char* kind : kKeptKinds) {
        for (u32 length : { (1u << 30) - 5, 1u << 30, 0x7FFFFFFEu }) {
            for (bool goodCrc : { true, false }) {
                std::string what = std::string(kind) + " " + std::to_string(length) + (goodCrc ? " crc" : " bad crc");
                files.push_back({ what, GreyPng({ Chunk(kind, data, goodCrc, length) }) });
            }
        }
    }
    return files;
}

// Allocation hooks that remember the largest request and the most memory
// held at once. The bookkeeping lives outside the hooks.
struct BudgetWatch {
    static BudgetWatch* active;
    MemAllocFunc alloc;
    MemReallocFunc realloc;
    MemFreeFunc free;
    std::map<void*, size_t> held;
    size_t largest { 0 };
    size_t inUse { 0 };
    size_t peak { 0 };
    int requests { 0 };

    BudgetWatch()
        : alloc(MemHookAlloc)
        , realloc(MemHookRealloc)
        , free(MemHookFree)
    {
        active = this;
        MemHookAlloc = Alloc;
        MemHookRealloc = Realloc;
        MemHookFree = Free;
    }
    ~BudgetWatch()
    {
        MemHookAlloc = alloc;
        MemHookRealloc = realloc;
        MemHookFree = free;
        active = nullptr;
    }
    void Note(void* block, size_t bytes)
    {
        ++requests;
        largest = std::max(largest, bytes);
        if (!block)
            return;
        held[block] = bytes;
        inUse += bytes;
        peak = std::max(peak, inUse);
    }
    void Forget(void* block)
    {
        auto it = held.find(block);
        if (it == held.end())
            return;
        inUse -= it->second;
        held.erase(it);
    }
    static void* Alloc(size_t bytes)
    {
        void* block = active->alloc(bytes);
        active->Note(block, bytes);
        return block;
    }
    static void* Realloc(void* block, size_t bytes)
    {
        active->Forget(block);
        void* moved = active->realloc(block, bytes);
        active->Note(moved, bytes);
        return moved;
    }
    static void Free(void* block)
    {
        active->Forget(block);
        active->free(block);
    }
};
BudgetWatch* BudgetWatch::active = nullptr;

// Decodes through the glue into a vector, so that every hooked allocation
// during the call is the library's.
struct PixelVectorSink {
    std::vector<u8> pixels;
    u32 width { 0 };

    static u32 Size(void* context, u32 w, u32 h)
    {
        PixelVectorSink* sink = static_cast<PixelVectorSink*>(context);
        sink->width = w;
        sink->pixels.assign(size_t(w) * h * 4, 0);
        return 0;
    }
    static u8* Row(void* context, u32 y)
    {
        PixelVectorSink* sink = static_cast<PixelVectorSink*>(context);
        return sink->pixels.data() + size_t(y) * sink->width * 4;
    }
};

struct VectorByteReader {
    const std::vector<u8>* bytes;
    size_t at;
    static i64 Read(void* stream, u8* buffer, i64 n)
    {
        VectorByteReader* r = static_cast<VectorByteReader*>(stream);
        i64 left = i64(r->bytes->size() - r->at);
        i64 count = n < left ? n : left;
        memcpy(buffer, r->bytes->data() + r->at, size_t(count));
        r->at += size_t(count);
        return count;
    }
};

u32 DecodeThroughGlue(const std::vector<u8>& bytes, PixelVectorSink* out)
{
    VectorByteReader reader { &bytes, 0 };
    CodecStreamCallbacks io { nullptr, VectorByteReader::Read, &reader };
    CodecPixelSink sink { out, PixelVectorSink::Size, PixelVectorSink::Row, 4 };
    return PngDecodeStream(&io, &sink, 1.0f);
}

i64 StatusField(const char* name)
{
    FILE* f = fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    char line[256];
    i64 kilobytes = -1;
    size_t n = strlen(name);
    while (fgets(line, sizeof(line), f)) {
        if (strncmp(line, name, n) == 0 && line[n] == ':')
            kilobytes = atoll(line + n + 1);
    }
    fclose(f);
    return kilobytes;
}

} // namespace

// Chunks whose length says a gigabyte are refused as damaged files, and
// the library never asks for more than the cap nor holds more than the
// budget of a 3-pixel-wide image while doing so.
TEST(PngChunkBudget, ForgedChunkLengthsAreRefusedWithinTheBudget)
{
    for (const ForgedFile& file : ForgedFiles()) {
        SCOPED_TRACE(file.what);
        PixelVectorSink sink;
        u32 result;
        size_t largest, peak;
        {
            BudgetWatch watch;
            result = DecodeThroughGlue(file.bytes, &sink);
            largest = watch.largest;
            peak = watch.peak;
            EXPECT_GT(watch.requests, 0) << "the library's memory does not come through the hooks";
            EXPECT_EQ(watch.inUse, 0u) << "memory left held after the read";
        }
        EXPECT_EQ(result, u32(eFileIOError));
        EXPECT_LE(largest, kPngMaxRequest + 16);
        EXPECT_LE(peak, PngReadMemoryBudget(kImageFileMaxSide));
        // Through the front end, as a user's file reaches it.
        CImage image;
        EXPECT_EQ(DecodeBytes(file.bytes, &image), eFileIOError);
    }
}

// The chunks now skipped unread still let a file decode as other readers
// see it, and the budget of a wide image is enough for its rows.
TEST(PngChunkBudget, SkippedChunksChangeNothingInTheImage)
{
    std::vector<u8> text = { 'T', 'i', 't', 'l', 'e', 0, 'h', 'i' };
    std::vector<u8> png = GreyPng({ Chunk("tEXt", text), Chunk("tIME", { 7, 0xE6, 1, 2, 3, 4, 5 }),
        Chunk("pHYs", { 0, 0, 0x0B, 0x13, 0, 0, 0x0B, 0x13, 1 }), Chunk("sBIT", { 8 }) });
    TempFolder folder;
    std::string path = folder.Path("chunks.png");
    ASSERT_TRUE(WriteFileBytes(path, png));
    CImage image;
    ASSERT_EQ(DecodeBytes(png, &image), eSuccess);
    ExpectOtherReadersSee(path, FromImage(image));

    // 30000 × 2 RGBA at 16 bits, the widest rows the library works in,
    // written by Python's zlib and struct: the budget of that width must be
    // enough to decode it.
    std::string wide = folder.Path("wide.png");
    const char* writer = R"(
import struct, sys, zlib
w, h = 30000, 2
def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
rows = b"".join(b"\0" + b"".join(struct.pack(">4H", x * 2, 65535 - x * 2, (x * 7 + y * 999) & 65535, 30000 + x)
                                  for x in range(w)) for y in range(h))
with open(sys.argv[1], "wb") as f:
    f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 16, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
)";
    ASSERT_TRUE(PythonSucceeds(writer, { wide }));
    std::vector<u8> wideBytes;
    ASSERT_TRUE(ReadFileBytes(wide, &wideBytes));
    PixelVectorSink sink;
    size_t peak;
    {
        BudgetWatch watch;
        ASSERT_EQ(DecodeThroughGlue(wideBytes, &sink), 0u);
        peak = watch.peak;
    }
    EXPECT_LE(peak, PngReadMemoryBudget(30000));
    CImage decoded;
    ASSERT_EQ(DecodeBytes(wideBytes, &decoded), eSuccess);
    // ImageMagick's policy refuses rows this wide; Pillow reads them.
    Pixels pillow;
    ASSERT_TRUE(ReferencePixels("rgba", wide, &pillow));
    EXPECT_LE(MaxDifference(FromImage(decoded), pillow), 1);
}

// A child process with half a gigabyte of memory refuses every forged file.
// Under AddressSanitizer, whose shadow memory rules out an address space
// limit, the child's peak resident memory is measured instead.
TEST(PngChunkBudget, ChildWithHalfAGigabyteRefusesThemAll)
{
    std::vector<ForgedFile> files = ForgedFiles();
    fflush(nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const i64 halfGigabyte = 512 * 1024;
#if defined(__SANITIZE_ADDRESS__)
        FILE* clear = fopen("/proc/self/clear_refs", "w");
        if (!clear || fputs("5", clear) < 0 || fclose(clear) != 0)
            _exit(3);
        i64 before = StatusField("VmHWM");
#else
        struct rlimit limit;
        limit.rlim_cur = limit.rlim_max = rlim_t(StatusField("VmSize") + halfGigabyte) * 1024;
        if (setrlimit(RLIMIT_AS, &limit) != 0)
            _exit(3);
        i64 before = 0;
#endif
        for (const ForgedFile& file : files) {
            CImage image;
            if (DecodeBytes(file.bytes, &image) != eFileIOError)
                _exit(1);
        }
#if defined(__SANITIZE_ADDRESS__)
        if (StatusField("VmHWM") - before > halfGigabyte)
            _exit(2);
#endif
        (void)before;
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a file was not refused; 2: over half a gigabyte; 3: no limit";
}
