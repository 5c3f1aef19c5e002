// Feeds arbitrary bytes to the HTTP response reader twice: whole, and split
// at points the input picks, then ends the input. Both readers must reach
// the same stage, fault, header values and body, the body must respect the
// announced length, and no allocation may pass the header cap's order of
// size, whatever the bytes claim.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Vorlik/Core/MemHooks.h"
#include "Vorlik/Network/CHTTPResponseReader.h"

namespace {

constexpr size_t kLargestAllowed = 64 * 1024;
size_t g_largest = 0;
MemAllocFunc g_alloc = nullptr;
MemReallocFunc g_realloc = nullptr;

void* Alloc(size_t bytes)
{
    g_largest = bytes > g_largest ? bytes : g_largest;
    return g_alloc(bytes);
}

void* Realloc(void* block, size_t bytes)
{
    g_largest = bytes > g_largest ? bytes : g_largest;
    return g_realloc(block, bytes);
}

u32 Collect(const char* bytes, u32 count, void* context)
{
    static_cast<std::string*>(context)->append(bytes, count);
    return 0;
}

struct Outcome {
    std::string body;
    u32 stage, fault, status, framing, complete;
    u64 length, first, last, full, chunkBytes;
    i32 headerLines;

    bool operator==(const Outcome& o) const
    {
        return body == o.body && stage == o.stage && fault == o.fault && status == o.status && framing == o.framing
            && complete == o.complete && length == o.length && first == o.first && last == o.last && full == o.full
            && chunkBytes == o.chunkBytes && headerLines == o.headerLines;
    }
};

Outcome Run(const u8* bytes, size_t size, const std::vector<size_t>& cuts)
{
    Outcome out {};
    CHTTPResponseReader reader;
    size_t at = 0;
    std::vector<size_t> ends = cuts;
    ends.push_back(size);
    for (size_t end : ends) {
        while (at < end) {
            u32 used = 0;
            reader.Feed(reinterpret_cast<const char*>(bytes + at), u32(end - at), used, &Collect, &out.body);
            at += used;
            if (used == 0)
                break;
        }
        if (reader.Stage() == CHTTPResponseReader::eStageDone || reader.Stage() == CHTTPResponseReader::eStageFailed)
            break;
        at = end;
    }
    out.complete = reader.EndOfInput() ? 1 : 0;
    out.stage = reader.Stage();
    out.fault = reader.Fault();
    out.status = reader.statusCode;
    out.framing = reader.framing;
    out.length = reader.hasLength ? reader.contentLength : ~u64(0);
    out.first = reader.rangeFirst;
    out.last = reader.rangeLast;
    out.full = reader.rangeTotal;
    out.chunkBytes = reader.chunkBytes;
    out.headerLines = reader.keys.count;
    if (reader.framing == CHTTPResponseReader::eFramingLength && out.body.size() > reader.contentLength)
        abort();
    if (reader.hasRange && !(reader.rangeFirst <= reader.rangeLast && reader.rangeLast < reader.rangeTotal))
        abort();
    return out;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte says how many cut points follow, each one byte: a step
    // forward from the previous cut.
    size_t cutCount = data[0] % 16;
    if (size < 1 + cutCount)
        return 0;
    const u8* stream = data + 1 + cutCount;
    size_t length = size - 1 - cutCount;
    std::vector<size_t> cuts;
    size_t at = 0;
    for (size_t i = 0; i < cutCount; ++i) {
        at += data[1 + i];
        if (at > length)
            break;
        cuts.push_back(at);
    }
    // Every byte alone, too, for short inputs: the harshest split.
    std::vector<size_t> single;
    if (length <= 512) {
        for (size_t i = 1; i < length; ++i)
            single.push_back(i);
    }

    g_alloc = MemHookAlloc;
    g_realloc = MemHookRealloc;
    MemHookAlloc = &Alloc;
    MemHookRealloc = &Realloc;
    g_largest = 0;
    Outcome whole = Run(stream, length, {});
    Outcome split = Run(stream, length, cuts);
    Outcome bytes = Run(stream, length, single);
    MemHookAlloc = g_alloc;
    MemHookRealloc = g_realloc;

    if (!(whole == split) || !(whole == bytes))
        abort();
    if (g_largest > kLargestAllowed)
        abort();
    return 0;
}
