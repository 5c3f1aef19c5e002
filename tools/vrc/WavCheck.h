#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vrc {

// What the compiler learns of a WAV file.
struct WavFacts {
    uint16_t channels { 0 };
    uint32_t rate { 0 };
    uint16_t bits { 0 };
    uint64_t frames { 0 };
};

// Accepts exactly the files the program's sound reader loads and plays as
// they sound: "RIFF" with the file's true size, "WAVE", a 16-byte PCM "fmt "
// chunk, at most one "fact" chunk, then "data" running to the end of the
// file in whole frames; 1 or 2 channels of 8 or 16 bits at a rate above 0
// with the matching block align; and at least two silent frames at the end,
// since the player never plays the last two. False, with the reason in
// error, for anything else.
bool CheckWav(const std::vector<uint8_t>& bytes, WavFacts& facts, std::string& error);

}
