// Feeds arbitrary bytes to every text and typed reader of the memory and file
// streams, in an order the input picks, until the data is used up. Each
// reader must stop at the end of the data and never read past it.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/Core/vCString.h"
#include "Vorlik/FileIO/vCFRef.h"
#include "Vorlik/FileIO/vCFile.h"

namespace {

void Drain(vCStream& stream, uint8_t plan)
{
    vCString text;
    for (int step = 0; step < 100000 && !stream.IsEOF(); ++step) {
        i64 before = stream.GetPosition();
        switch ((plan + step) % 6) {
        case 0:
            stream.ReadString8(text);
            break;
        case 1:
            stream.ReadString(text);
            break;
        case 2:
            stream.ReadLine(text);
            break;
        case 3: {
            i64 value = 0;
            stream.ReadLongLong(value);
            break;
        }
        case 4: {
            char buffer[7];
            i32 got = 0;
            stream.Read(buffer, 7, &got);
            break;
        }
        default:
            stream.SetNarrowText(!stream.narrowText);
            break;
        }
        if (stream.GetPosition() < 0 || stream.GetPosition() > stream.GetLength())
            __builtin_trap();
        // A memory stream parks on its last byte at the end; step on.
        if (stream.GetPosition() == before && step % 6 != 5)
            stream.Seek(before + 1);
    }
}

std::string TempPath()
{
    const char* base = getenv("TMPDIR");
    return std::string(base && *base ? base : "/tmp") + "/velmora-fuzz-streams-" + std::to_string(getpid());
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 1 << 20)
        return 0;
    uint8_t plan = data[0];
    CMemBlock block(i32(size), false);
    if (!block.data)
        return 0;
    memcpy(block.data, data, size);
    {
        vCMemFile memory(&block);
        Drain(memory, plan);
    }

    static const std::string path = TempPath();
    FILE* out = fopen(path.c_str(), "wb");
    if (!out)
        return 0;
    fwrite(data, 1, size, out);
    fclose(out);
    vCString text;
    text.SetFromUtf8(path.c_str());
    vCFRef ref(text);
    vCFile file;
    if (file.Open(&ref, 1) == eSuccess)
        Drain(file, plan);
    return 0;
}
