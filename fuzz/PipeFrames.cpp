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
#include "Vorlik/Network/Pipe/CPipeFrameReader.h"
#include "SplitFeeding.h"

namespace {

constexpr u32 kCap = 1 << 16;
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
    fuzzing::SplitInput input;
    if (!fuzzing::ReadSplitInput(data, size, input))
        return 0;

    fuzzing::WatchAllocations();
    Delivered whole, split;
    u32 wholeResult, splitResult;
    bool wholePartial, splitPartial;
    {
        CPipeFrameReader a, b;
        a.maxPayload = kCap;
        b.maxPayload = kCap;
        wholeResult = FeedAll(a, input.stream, input.length, {}, false, whole);
        splitResult = FeedAll(b, input.stream, input.length, input.cuts, (data[0] & 0x80) != 0, split);
        wholePartial = a.HasPartialFrame();
        splitPartial = b.HasPartialFrame();
    }
    size_t largest = fuzzing::StopWatchingAllocations();

    if (wholeResult != splitResult || whole.messages != split.messages || wholePartial != splitPartial)
        abort();
    if (largest > kCap)
        abort();
    return 0;
}
