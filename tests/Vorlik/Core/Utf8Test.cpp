/*
 * Checks the conversions between UTF-8 and UTF-16 on well-formed and broken text, and the string
 * class methods built on them. Two tests build thousands of inputs, send them as hex lines to one
 * run of a Python script, and compare answer n with input n, so the order of requests must be
 * kept. The others use fixed text to check that bounded output ends on a whole character, and that
 * a failed allocation leaves a string as it was. Guard values behind the output buffers show
 * writes past the room given.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Vorlik/Core/vCString.h"
#include "Vorlik/Core/vUtf8.h"
#include "support/CountingHooks.h"
#include "support/Oracles.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"
#include "support/TestText.h"
#include "support/WholeFiles.h"

namespace {

using Bytes = std::vector<u8>;
using Utf16Units = std::vector<u16>;

// Writes two lowercase digits per byte, high half first, so 0x4A becomes "4a". No bytes give an
// empty text.
std::string Hex(const u8* data, size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < size; ++i) {
        text += digits[data[i] >> 4];
        text += digits[data[i] & 15];
    }
    return text;
}

// Reads two digits at a time. The test i + 1 < size drops an odd last digit, and a pair without a
// hex digit makes std::stoi throw.
Bytes FromHex(const std::string& text)
{
    Bytes bytes;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        bytes.push_back(u8(std::stoi(text.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Puts the low byte first whatever the host's byte order, so 0xD83D becomes 3D D8. The requests to
// the script therefore look the same on every machine.
Bytes UnitsToBytes(const Utf16Units& units)
{
    Bytes bytes;
    for (u16 u : units) {
        bytes.push_back(u8(u & 0xFF));
        bytes.push_back(u8(u >> 8));
    }
    return bytes;
}

// The reverse of UnitsToBytes: 3D D8 becomes 0xD83D. An odd byte at the end is dropped.
Utf16Units BytesToUnits(const Bytes& bytes)
{
    Utf16Units units;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        units.push_back(u16(bytes[i] | (bytes[i + 1] << 8)));
    return units;
}

// Runs the Python oracle over the requests ("8 <hex>" or "16 <hex>"); empty
// when Python cannot be run.
std::vector<Bytes> AskOracle(const std::vector<std::string>& requests)
{
    TempFolder folder;
    std::string input;
    for (const std::string& request : requests)
        input += request + "\n";
    std::string path = folder.Path("requests.txt");
    if (!WriteFileText(path, input))
        return {};
    std::string script = std::string(VELMORA_SOURCE_DIR) + "/tests/Vorlik/Core/support/utf_oracle.py";
    std::istringstream output(RunCommand(PythonCommand(script) + " < " + Quote(path)));
    std::vector<Bytes> answers;
    std::string line;
    while (std::getline(output, line)) {
        // A carriage return before the newline is not part of the hex. A line left empty still
        // adds an empty answer, so the answers stay in step with the requests.
        while (!line.empty() && line.back() == '\r')
            line.pop_back();
        answers.push_back(FromHex(line));
    }
    return answers;
}

// Hand-picked ill-formed and boundary sequences, then random ones made
// mostly of lead and continuation bytes, where decoders go wrong.
std::vector<Bytes> Utf8Inputs()
{
    std::vector<Bytes> inputs = {
        {},
        { 0x41, 0x00, 0x42 },
        { 0xC2, 0x80 }, { 0xDF, 0xBF }, { 0xC0, 0xAF }, { 0xC1, 0xBF },
        { 0xE0, 0xA0, 0x80 }, { 0xE0, 0x9F, 0xBF }, { 0xED, 0x9F, 0xBF }, { 0xED, 0xA0, 0x80 },
        { 0xEF, 0xBF, 0xBF }, { 0xEF, 0xBF }, { 0xE1, 0x80, 0x41 },
        { 0xF0, 0x90, 0x80, 0x80 }, { 0xF0, 0x8F, 0xBF, 0xBF }, { 0xF4, 0x8F, 0xBF, 0xBF },
        { 0xF4, 0x90, 0x80, 0x80 }, { 0xF5, 0x80, 0x80, 0x80 }, { 0xFF }, { 0xFE, 0xFF },
        { 0x80 }, { 0xBF, 0x80, 0x41 }, { 0xF0, 0x9F, 0x98 }, { 0xF0, 0x9F, 0x98, 0x80, 0xF0 },
        { 0xE2, 0x82, 0xAC, 0xE2, 0x82 },
    };
    // The fixed seed gives the same inputs on every run, so a failure can be repeated.
    std::mt19937 random(20261214);
    const u8 interesting[] = { 0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2,
        0xDF, 0xE0, 0xE1, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xFF };
    for (int n = 0; n < 3000; ++n) {
        // Lengths run from 0 to 9, so empty inputs and sequences cut off at the end turn up often.
        Bytes bytes(random() % 10);
        // Three bytes in four come from the table of boundary values and the fourth can be any
        // byte.
        for (u8& b : bytes)
            b = random() % 4 ? interesting[random() % sizeof interesting] : u8(random());
        inputs.push_back(bytes);
    }
    return inputs;
}

std::vector<Utf16Units> Utf16Inputs()
{
    std::vector<Utf16Units> inputs = {
        {},
        { 0xD83D, 0xDE00 }, { 0xD83D }, { 0xDE00 }, { 0xDE00, 0xD83D }, { 0xD800, 0x0041 },
        { 0xD800, 0xD800, 0xDC00 }, { 0x0000 }, { 0x007F, 0x0080, 0x07FF, 0x0800, 0xFFFF },
        { 0xDBFF, 0xDFFF }, { 0xFFFD },
    };
    std::mt19937 random(141226);
    // The values sit on both sides of the points where the UTF-8 length changes (0x7F/0x80,
    // 0x7FF/0x800) and at the edges of the two surrogate ranges.
    const u16 interesting[] = { 0x0000, 0x0041, 0x007F, 0x0080, 0x07FF, 0x0800, 0x20AC, 0xD7FF, 0xD800,
        0xDBFF, 0xDC00, 0xDFFF, 0xE000, 0xFFFD, 0xFFFF };
    for (int n = 0; n < 3000; ++n) {
        Utf16Units units(random() % 8);
        // Two units in three come from the table. The table holds u16 values, so its size in bytes
        // is divided by the size of one.
        for (u16& u : units)
            u = random() % 3 ? interesting[random() % (sizeof interesting / sizeof(u16))] : u16(random());
        inputs.push_back(units);
    }
    return inputs;
}

}

TEST(Utf8, DecodingAgreesWithPythonOnIllFormedInput)
{
    std::vector<Bytes> inputs = Utf8Inputs();
    std::vector<std::string> requests;
    for (const Bytes& bytes : inputs)
        requests.push_back("8 " + Hex(bytes.data(), bytes.size()));
    // Skips the test where Python is missing; without this, the empty answer list would fail the
    // count check below.
    SKIP_IF_MISSING(MissingPython());
    std::vector<Bytes> answers = AskOracle(requests);
    ASSERT_EQ(answers.size(), requests.size()) << "the reference script failed";
    for (size_t i = 0; i < inputs.size(); ++i) {
        const Bytes& bytes = inputs[i];
        Utf16Units expected = BytesToUnits(answers[i]);
        const char* text = reinterpret_cast<const char*>(bytes.data());
        // Asserted before decoding, because the buffer below is sized from the expected length.
        ASSERT_EQ(Utf16LengthOfUtf8(text, bytes.size()), expected.size()) << Hex(bytes.data(), bytes.size());
        // One unit more than the decoder is told about. It must still hold 0xAAAA afterwards, and
        // is then removed so that the two vectors can be compared whole.
        Utf16Units got(expected.size() + 1, 0xAAAA);
        u64 written = Utf8ToUtf16(text, bytes.size(), got.data(), expected.size());
        ASSERT_EQ(written, expected.size());
        EXPECT_EQ(got[expected.size()], 0xAAAA) << "wrote past the given room";
        got.pop_back();
        EXPECT_EQ(got, expected) << Hex(bytes.data(), bytes.size());
    }
}

TEST(Utf8, EncodingAgreesWithPythonOnUnpairedSurrogates)
{
    std::vector<Utf16Units> inputs = Utf16Inputs();
    std::vector<std::string> requests;
    for (const Utf16Units& units : inputs) {
        Bytes bytes = UnitsToBytes(units);
        requests.push_back("16 " + Hex(bytes.data(), bytes.size()));
    }
    SKIP_IF_MISSING(MissingPython());
    std::vector<Bytes> answers = AskOracle(requests);
    ASSERT_EQ(answers.size(), requests.size()) << "the reference script failed";
    for (size_t i = 0; i < inputs.size(); ++i) {
        const Utf16Units& units = inputs[i];
        const Bytes& expected = answers[i];
        ASSERT_EQ(Utf8LengthOfUtf16(units.data(), units.size()), expected.size());
        // Two bytes more than the text: one for the terminating 0 and one guard. The encoder is
        // told about the first but not the second, and its answer leaves the terminator out.
        std::vector<char> out(expected.size() + 2, '#');
        u64 needed = Utf16ToUtf8(units.data(), units.size(), out.data(), expected.size() + 1);
        EXPECT_EQ(needed, expected.size());
        EXPECT_EQ(std::string(out.data(), expected.size()), std::string(expected.begin(), expected.end()));
        EXPECT_EQ(out[expected.size()], 0);
        EXPECT_EQ(out[expected.size() + 1], '#');
    }
}

TEST(Utf8, BoundedOutputNeverSplitsACharacterOrOverruns)
{
    // "aé€😀" : characters of 1, 2, 3 and 4 bytes.
    vCString s = MakeString(u"a\u00E9\u20AC\U0001F600");
    const char full[] = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    const u64 fullLength = sizeof full - 1;
    // Offsets at which a whole character ends: 1, 1 + 2 = 3, 3 + 3 = 6 and 6 + 4 = 10.
    const u64 boundaries[] = { 0, 1, 3, 6, 10 };
    // Runs to 12, so that it covers the exact fit (10 bytes and the terminator make 11) and one
    // byte to spare.
    for (u64 size = 0; size <= fullLength + 2; ++size) {
        std::vector<char> out(size + 4, '#');
        u64 needed = s.ToUtf8(out.data(), size);
        EXPECT_EQ(needed, fullLength);
        for (u64 i = size; i < size + 4; ++i)
            EXPECT_EQ(out[i], '#') << "wrote past " << size;
        // With no room at all not even a terminator is written, so strlen would run through the
        // guard bytes.
        if (size == 0)
            continue;
        // The largest boundary below size, since the terminator needs one byte. Size 6 keeps 3
        // bytes, because the third character would fill bytes 3 to 5 and leave no place for the 0;
        // size 7 keeps 6.
        u64 kept = 0;
        for (u64 b : boundaries)
            if (b < size)
                kept = b;
        EXPECT_EQ(strlen(out.data()), kept) << "size " << size;
        EXPECT_EQ(0, memcmp(out.data(), full, kept));
    }

    // Decoding into too little room stops before a pair, never inside it.
    u16 units[3] = { 0x1111, 0x1111, 0x1111 };
    // The letter takes one unit and the pair would need two where one is left. The answer counts
    // the units written, unlike ToUtf8 above, which answers the length needed.
    EXPECT_EQ(Utf8ToUtf16("a\xF0\x9F\x98\x80", 5, units, 2), 1u);
    EXPECT_EQ(units[0], u'a');
    EXPECT_EQ(units[1], 0x1111);
}

TEST(Utf8, StringRoundTripAndAllocationThroughTheHooks)
{
    const char* path = "/home/\xC3\xA9ric/\xE7\x94\xBB/\xF0\x9F\x8E\xA8.vpj";
    vCString s;
    ASSERT_EQ(s.SetFromUtf8(path), eSuccess);
    EXPECT_EQ(TextOf(s), u"/home/\u00E9ric/\u753B/\U0001F3A8.vpj");
    {
        CountingHooks hooks;
        char* back = s.NewUtf8();
        ASSERT_NE(back, nullptr);
        EXPECT_STREQ(back, path);
        // One request to the hooks, of either kind, has to be enough for the whole result.
        EXPECT_EQ(hooks.allocations + hooks.reallocations, 1);
        // The caller owns the text from NewUtf8 and gives it back through the same set of hooks.
        MemHookFree(back);

        hooks.failAfter = 0;
        EXPECT_EQ(s.NewUtf8(), nullptr);
        // MakeString has to allocate, so failures are switched off for it and on again afterwards.
        hooks.failAfter = -1;
        vCString other = MakeString(u"keep");
        hooks.failAfter = 0;
        u16* before = other.chars;
        // Needs more than the 16 slots "keep" has.
        EXPECT_EQ(other.SetFromUtf8("a text longer than sixteen units"), eOutOfMemory);
        EXPECT_EQ(TextOf(other), u"keep");
        EXPECT_EQ(other.chars, before);
    }
    // A length stops at the given byte; an embedded invalid byte is replaced.
    ASSERT_EQ(s.SetFromUtf8("ab\xFF" "cd", 4), eSuccess);
    // Four bytes are read: a, b, FF and c. The literal is in two parts because \xFFcd would be
    // taken as one long hex escape.
    EXPECT_EQ(TextOf(s), u"ab\uFFFDc");
    // Null text is not an error: it leaves an empty string that still has a buffer.
    ASSERT_EQ(s.SetFromUtf8(nullptr), eSuccess);
    EXPECT_EQ(s.length, 0);
    EXPECT_NE(s.chars, nullptr);
}
