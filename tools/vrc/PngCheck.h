#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vrc {

// What the compiler learns of a PNG file by decoding the whole of it.
struct PngFacts {
    uint32_t width { 0 };
    uint32_t height { 0 };
    int bitDepth { 0 };
    int colourType { 0 };
    bool hasBackground { false };
};

// Decodes every row and the trailing chunks, so that a damaged file is
// refused here rather than when the program loads it. False, with libpng's
// complaint in error, when it does not decode.
bool CheckPng(const std::vector<uint8_t>& bytes, PngFacts& facts, std::string& error);

}
