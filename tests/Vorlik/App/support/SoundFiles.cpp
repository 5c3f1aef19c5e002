/*
 * Makes WAV files on disk through a Python script or the sox command, and moves samples between
 * files, memory streams, sounds and byte vectors. A failed tool shows only in the returned value,
 * so a test has to check it before it compares bytes.
 */
#include "support/SoundFiles.h"

#include <sstream>

#include "support/ShellCommands.h"
#include "support/WholeFiles.h"

namespace sound_files {

WavFile MakeWav(const TempFolder& folder, const std::string& name, const std::vector<std::string>& arguments)
{
    WavFile wav;
    wav.path = folder.Path(name);
    std::vector<std::string> all { wav.path };
    all.insert(all.end(), arguments.begin(), arguments.end());
    int status = -1;
    std::string answer = RunPythonScript(VELMORA_SOURCE_DIR "/tests/Vorlik/App/support/make_wav.py", all, &status);
    // On failure only the path is filled in; bytes stay empty, and offset and count stay 0.
    if (status != 0)
        return wav;
    std::istringstream parse(answer);
    parse >> wav.offset >> wav.count;
    wav.bytes = ReadFileBytes(wav.path);
    return wav;
}

bool SoxWrite(const std::string& path, const std::string& before, const std::string& after)
{
    int status = -1;
    RunCommand("sox " + before + " " + Quote(path) + " " + after + " 2>/dev/null", &status);
    return status == 0;
}

std::vector<u8> SoxDecode(const std::string& path, int bits)
{
    std::string raw = path + ".raw";
    // Any width other than 16 is decoded as unsigned 8-bit, the way WAV stores 8-bit samples.
    std::string encoding = bits == 16 ? "-e signed-integer -b 16 -L" : "-e unsigned-integer -b 8";
    int status = -1;
    RunCommand("sox " + Quote(path) + " -t raw " + encoding + " " + Quote(raw) + " 2>/dev/null", &status);
    if (status != 0)
        return {};
    return ReadFileBytes(raw);
}

void Fill(vCMemFile& stream, const std::vector<u8>& bytes)
{
    if (!bytes.empty())
        stream.Write(bytes.data(), i32(bytes.size()));
    stream.SeekToStart();
}

std::vector<u8> SampleBytes(const CSound& sound)
{
    const u8* data = reinterpret_cast<const u8*>(sound.samples.data);
    size_t count = sound.dataLength;
    // A data length beyond the sample block gives an empty result instead of a read past its end.
    if (!data || size_t(sound.samples.count) < count)
        return {};
    return std::vector<u8>(data, data + count);
}

}
