#pragma once

#include <string>
#include <vector>

#include "Vorlik/App/CSound.h"
#include "Vorlik/Core/vCMemFile.h"
#include "support/TempFolder.h"

// Fixtures for the sound tests, made by tools other than the code under
// test: WAV files built field by field in Python, or written by sox.
namespace sound_files {

struct WavFile {
    std::string path;
    std::vector<u8> bytes;
    // Where the data chunk's samples start, and how many bytes it holds.
    size_t offset { 0 };
    size_t count { 0 };
};

// Runs support/make_wav.py with key=value arguments (see the script).
WavFile MakeWav(const TempFolder& folder, const std::string& name, const std::vector<std::string>& arguments);
// Runs sox with `before` the output path and `after` it (effects).
bool SoxWrite(const std::string& path, const std::string& before, const std::string& after);
// The samples of a WAV file as sox decodes them, in the file's own encoding.
std::vector<u8> SoxDecode(const std::string& path, int bits);

// A memory stream holding `bytes`, positioned at its start.
void Fill(vCMemFile& stream, const std::vector<u8>& bytes);
// The bytes of the sound's sample block that hold its data.
std::vector<u8> SampleBytes(const CSound& sound);

}
