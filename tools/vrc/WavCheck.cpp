/*
 * Checks a WAV held in memory against one fixed layout and fills WavFacts from its header.
 * CheckWav runs its steps in an order they depend on: the length and tag test makes the fixed
 * header offsets readable, CheckFormat leaves a frame size that cannot be zero, FindData locates
 * the samples, and SilentTail reads the last two frames. The first failure ends the check with its
 * reason in error, and facts may then be partly filled.
 */
#include "WavCheck.h"

namespace vrc {

namespace {

constexpr size_t kCanonicalHeader = 44;
constexpr uint64_t kSilentTailFrames = 2;

// Little-endian and without a bounds check: the caller must know that at + 4 bytes exist.
uint32_t U32(const std::vector<uint8_t>& bytes, size_t at)
{
    return uint32_t(bytes[at]) | (uint32_t(bytes[at + 1]) << 8) | (uint32_t(bytes[at + 2]) << 16)
        | (uint32_t(bytes[at + 3]) << 24);
}

uint16_t U16(const std::vector<uint8_t>& bytes, size_t at)
{
    return uint16_t(bytes[at] | (bytes[at + 1] << 8));
}

// False also when fewer than four bytes remain, so a caller may probe at the very end of the file.
bool TagAt(const std::vector<uint8_t>& bytes, size_t at, const char* tag)
{
    return at + 4 <= bytes.size() && std::string(bytes.begin() + long(at), bytes.begin() + long(at + 4)) == tag;
}

bool CheckFormat(const std::vector<uint8_t>& bytes, WavFacts& facts, std::string& error)
{
    if (U32(bytes, 16) != 16) {
        error = "its \"fmt \" chunk is not the plain 16 bytes of PCM";
        return false;
    }
    if (U16(bytes, 20) != 1) {
        error = "it is not integer PCM (format tag " + std::to_string(U16(bytes, 20)) + ")";
        return false;
    }
    facts.channels = U16(bytes, 22);
    facts.rate = U32(bytes, 24);
    uint16_t align = U16(bytes, 32);
    facts.bits = U16(bytes, 34);
    if (facts.channels != 1 && facts.channels != 2) {
        error = "it has " + std::to_string(facts.channels) + " channels; the player plays 1 or 2";
        return false;
    }
    if (facts.bits != 8 && facts.bits != 16) {
        error = "it has " + std::to_string(facts.bits) + " bits per sample; the player plays 8 or 16";
        return false;
    }
    if (facts.rate == 0) {
        error = "its sample rate is 0";
        return false;
    }
    // Channels and bits are already limited here, so the expected value is 1, 2 or 4: 16-bit
    // stereo gives 2 * 16 / 8 = 4.
    if (align != facts.channels * facts.bits / 8) {
        error = "its block align " + std::to_string(align) + " does not match its channels and bits";
        return false;
    }
    return true;
}

// Where the samples start, after at most one "fact" chunk.
bool FindData(const std::vector<uint8_t>& bytes, size_t& samples, std::string& error)
{
    size_t at = 36;
    if (TagAt(bytes, at, "fact")) {
        if (at + 8 > bytes.size()) {
            error = "its \"fact\" chunk is cut short";
            return false;
        }
        // Steps over the tag, the size word and the body: a 4-byte body moves at from 36 to 48,
        // and the samples then start at 56.
        at += 8 + uint64_t(U32(bytes, at + 4));
        if (TagAt(bytes, at, "fact")) {
            error = "it has a second \"fact\" chunk";
            return false;
        }
    }
    // The whole 8-byte chunk header must fit, since CheckWav reads the size word at samples - 4.
    if (!TagAt(bytes, at, "data") || at + 8 > bytes.size()) {
        std::string found = at + 4 <= bytes.size() ? std::string(bytes.begin() + long(at), bytes.begin() + long(at + 4)) : "";
        error = found.empty() ? "it has no \"data\" chunk"
                              : "it has a \"" + found + "\" chunk before its data; strip everything but one \"fact\"";
        return false;
    }
    samples = at + 8;
    return true;
}

// Needs at least two whole frames before end, or the start offset would wrap below zero.
bool SilentTail(const std::vector<uint8_t>& bytes, size_t end, const WavFacts& facts)
{
    size_t frameBytes = size_t(facts.channels) * facts.bits / 8;
    for (size_t at = end - kSilentTailFrames * frameBytes; at < end; at += facts.bits / 8) {
        // 8-bit samples are unsigned and rest at 128; 16-bit samples are signed and rest at 0.
        bool silent = facts.bits == 16 ? (bytes[at] == 0 && bytes[at + 1] == 0) : bytes[at] == 128;
        if (!silent)
            return false;
    }
    return true;
}

}

bool CheckWav(const std::vector<uint8_t>& bytes, WavFacts& facts, std::string& error)
{
    if (bytes.size() < kCanonicalHeader || !TagAt(bytes, 0, "RIFF") || !TagAt(bytes, 8, "WAVE")
        || !TagAt(bytes, 12, "fmt ")) {
        error = "it does not start with the canonical RIFF, WAVE and \"fmt \" header";
        return false;
    }
    // Added in 64 bits, so a size near 0xFFFFFFFF cannot wrap round to a small number.
    if (uint64_t(U32(bytes, 4)) + 8 != bytes.size()) {
        error = "its RIFF size " + std::to_string(U32(bytes, 4)) + " is not the file's size less 8";
        return false;
    }
    if (!CheckFormat(bytes, facts, error))
        return false;
    size_t samples = 0;
    if (!FindData(bytes, samples, error))
        return false;
    uint64_t dataSize = U32(bytes, samples - 4);
    if (samples + dataSize != bytes.size()) {
        error = "its data chunk does not end where the file ends (a chunk after the data, or a wrong size)";
        return false;
    }
    uint64_t frameBytes = uint64_t(facts.channels) * facts.bits / 8;
    if (dataSize % frameBytes != 0) {
        error = "its last frame is partial";
        return false;
    }
    facts.frames = dataSize / frameBytes;
    // The count is tested first because SilentTail steps back two frames unchecked.
    if (facts.frames < kSilentTailFrames || !SilentTail(bytes, bytes.size(), facts)) {
        error = "it does not end in two silent frames, which the player never plays";
        return false;
    }
    return true;
}

}
