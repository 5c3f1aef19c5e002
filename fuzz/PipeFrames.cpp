// Feeds arbitrary bytes to the pipe's frame reader twice: whole, and split at
// points the input picks (and, as the input says, with payload bytes written
// in place). Both readers must deliver the same messages and end
// in the same state, and no allocation may pass the payload cap, whatever
// length a header claims.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Vorlik/Core/MemHooks.h"
#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/Network/CPipeFrameReader.h"

namespace {

constexpr u32 kCap = 1 << 16;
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

struct Delivered {
    std::vector<std::string> messages;
};

u32 Collect(u32 code, vCMemFile* payload, void* context)
{
    std::string text = std::to_string(code) + ":";
    i64 size = payload->GetDataSize();
    if (size > 0)
        text.append(reinterpret_cast<const char*>(payload->block->data), size_t(size));
    static_cast<Delivered*>(context)->messages.push_back(text);
    return 0;
}

// One piece, through Feed, or (inPlace) written straight into the payload
// wherever the reader offers room, as the socket receives large payloads.
u32 Take(CPipeFrameReader& reader, const u8* bytes, u32 count, bool inPlace, Delivered& out)
{
    while (inPlace && count > 0) {
        u32 room = 0;
        u8* space = reader.PayloadSpace(1, count, &room);
        if (!space)
            break;
        memcpy(space, bytes, room);
        u32 result = reader.Commit(room, &Collect, &out);
        if (result != 0)
            return result;
        bytes += room;
        count -= room;
    }
    return count > 0 ? reader.Feed(bytes, count, &Collect, &out) : 0;
}

u32 FeedAll(CPipeFrameReader& reader, const u8* bytes, size_t size, const std::vector<size_t>& cuts, bool inPlace,
    Delivered& out)
{
    size_t at = 0;
    for (size_t cut : cuts) {
        u32 result = Take(reader, bytes + at, u32(cut - at), inPlace, out);
        if (result != 0)
            return result;
        at = cut;
    }
    return Take(reader, bytes + at, u32(size - at), inPlace, out);
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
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

    g_alloc = MemHookAlloc;
    g_realloc = MemHookRealloc;
    MemHookAlloc = &Alloc;
    MemHookRealloc = &Realloc;
    g_largest = 0;
    Delivered whole, split;
    u32 wholeResult, splitResult;
    bool wholePartial, splitPartial;
    {
        CPipeFrameReader a, b;
        a.maxPayload = kCap;
        b.maxPayload = kCap;
        wholeResult = FeedAll(a, stream, length, {}, false, whole);
        splitResult = FeedAll(b, stream, length, cuts, (data[0] & 0x80) != 0, split);
        wholePartial = a.HasPartialFrame();
        splitPartial = b.HasPartialFrame();
    }
    MemHookAlloc = g_alloc;
    MemHookRealloc = g_realloc;

    if (wholeResult != splitResult || whole.messages != split.messages || wholePartial != splitPartial)
        abort();
    if (g_largest > kCap)
        abort();
    return 0;
}
