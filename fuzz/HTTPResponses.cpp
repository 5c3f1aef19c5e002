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
#include "Vorlik/Network/HTTP/CHTTPResponseReader.h"
#include "SplitFeeding.h"

namespace {

constexpr size_t kLargestAllowed = 64 * 1024;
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
    fuzzing::SplitInput input;
    if (!fuzzing::ReadSplitInput(data, size, input))
        return 0;
    // Every byte alone, too, for short inputs: the harshest split.
    std::vector<size_t> single;
    if (input.length <= 512) {
        for (size_t i = 1; i < input.length; ++i)
            single.push_back(i);
    }

    fuzzing::WatchAllocations();
    Outcome whole = Run(input.stream, input.length, {});
    Outcome split = Run(input.stream, input.length, input.cuts);
    Outcome bytes = Run(input.stream, input.length, single);
    size_t largest = fuzzing::StopWatchingAllocations();

    if (!(whole == split) || !(whole == bytes))
        abort();
    if (largest > kLargestAllowed)
        abort();
    return 0;
}
