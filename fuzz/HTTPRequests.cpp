// Feeds arbitrary bytes to the file server's request reader whole and split
// at points the input picks: both must give the same answer, path and range,
// and an accepted path must be relative and free of "..", backslashes and
// control characters.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Vorlik/Network/HTTP/CHTTPRequestReader.h"
#include "SplitFeeding.h"

namespace {

struct Outcome {
    u32 stage, status, kind;
    u64 first, last;
    vCString path;
};

Outcome Run(const u8* bytes, size_t size, const std::vector<size_t>& cuts)
{
    CHTTPRequestReader reader;
    size_t at = 0;
    std::vector<size_t> ends = cuts;
    ends.push_back(size);
    for (size_t end : ends) {
        u32 used = 0;
        if (at < end)
            reader.Feed(reinterpret_cast<const char*>(bytes + at), u32(end - at), used);
        at = end;
        if (reader.Stage() != CHTTPRequestReader::eStageHeader)
            break;
    }
    return { reader.Stage(), reader.status, reader.rangeKind, reader.rangeFirst, reader.rangeLast, reader.path };
}

void CheckPath(const vCString& path)
{
    if (path.length > 0 && path.chars[0] == '/')
        abort();
    i32 start = 0;
    for (i32 i = 0; i <= path.length; ++i) {
        u16 c = i < path.length ? path.chars[i] : u16('/');
        if (c < 0x20 || c == 0x7F || c == '\\')
            abort();
        if (c == '/') {
            i32 n = i - start;
            if (n == 0 || (n == 2 && path.chars[start] == '.' && path.chars[start + 1] == '.'))
                abort();
            start = i + 1;
        }
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzing::SplitInput input;
    if (!fuzzing::ReadSplitInput(data, size, input))
        return 0;
    Outcome whole = Run(input.stream, input.length, {});
    Outcome split = Run(input.stream, input.length, input.cuts);
    if (whole.stage != split.stage || whole.status != split.status || whole.kind != split.kind
        || whole.first != split.first || whole.last != split.last || !(whole.path == split.path))
        abort();
    if (whole.stage == CHTTPRequestReader::eStageDone && whole.path.length > 0)
        CheckPath(whole.path);
    return 0;
}
