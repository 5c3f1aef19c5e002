// Feeds arbitrary bytes to the three forms of the WAV reader (file stream,
// memory stream, memory block) and to the header reader and the attach. A
// load either answers an error or leaves a sound whose sample block holds
// exactly its data; nothing is read past the input.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "Vorlik/App/CSound.h"
#include "Vorlik/Core/CMemBlock.h"
#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/FileIO/vCFRef.h"
#include "Vorlik/FileIO/vCFile.h"
#include "AppStandIns.h"

namespace {

// The loaders size their blocks only with an application present.
class FuzzApp final : public fuzzing::QuietApp { };

void Check(const CSound& sound, eResult result)
{
    if (result != eSuccess)
        return;
    bool consistent = (sound.bytesPerFrame == 1 || sound.bytesPerFrame == 2 || sound.bytesPerFrame == 4)
        && sound.sampleRate > 0 && sound.dataLength % sound.bytesPerFrame == 0
        && u64(sound.samples.count) == sound.dataLength;
    if (!consistent)
        __builtin_trap();
}

std::string TempPath()
{
    const char* base = getenv("TMPDIR");
    return std::string(base && *base ? base : "/tmp") + "/velmora-fuzz-wav-" + std::to_string(getpid());
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzApp app;
    SetAppServices(&app);
    if (size > 1 << 20)
        return 0;
    CMemBlock block(i32(size), false);
    if (size > 0 && !block.data)
        return 0;
    if (size > 0)
        memcpy(block.data, data, size);
    {
        CSound sound;
        Check(sound, LoadWavFromBlock(block, &sound));
        u32 dataSize = 0;
        ReadWavHeaderFromBlock(block, &sound, dataSize);
    }
    {
        vCMemFile memory(&block);
        CSound sound;
        Check(sound, LoadWavFromMemFile(&memory, &sound));
        memory.SeekToStart();
        CSound attached;
        if (AttachWavMemFile(&memory, &attached) == eSuccess
            && attached.dataOffset + attached.dataLength > u64(size))
            __builtin_trap();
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
    if (file.Open(&ref, 1) == eSuccess) {
        CSound sound;
        Check(sound, LoadWav(&file, &sound));
    }
    return 0;
}
