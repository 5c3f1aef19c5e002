/*
 * Compiles small sources with one effect block each and looks at the tail of the resource file
 * they give. A golden case pairs an effect block with a struct format and its values; Packed turns
 * these into hex, Hex does the same for the compiled file, and the two texts are compared together
 * with the size word before the chunk. The refusal cases need no Python: they look for a piece of
 * the error text and for the place it names.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/Oracles.h"
#include "support/ShellCommands.h"
#include "CompiledRecords.h"

// Effect chunks as the compiler writes them, against the same chunks packed
// by Python's struct module from the published layout, and the values the
// compiler refuses.

namespace {

using compiled_records::Compile;
using compiled_records::Compiled;
using compiled_records::Hex;

// The tag as the program reads it (a little-endian word of the four
// characters, first character highest) and the payload, in hex.
std::string Packed(const std::string& tag, const std::string& format, const std::string& values)
{
    // Starts at a failing value, so the check below passes only once a 0 has been stored here.
    int status = -1;
    std::string hex = RunPythonCode("import struct,sys\n"
                                    "tag = struct.pack('<I', int.from_bytes(b'"
            + tag + "', 'big'))\nsys.stdout.write((tag + struct.pack('<" + format + "', " + values + ")).hex())",
        {}, &status);
    EXPECT_EQ(status, 0) << hex;
    return hex;
}

}

TEST(EffectRecords, GoldenChunksForEveryEffect)
{
    SKIP_IF_MISSING(MissingPython());
    struct Case {
        const char* body;
        const char* tag;
        const char* format;
        const char* values;
    };
    // Fields left out of a block must still be written with their defaults: the empty shad gives
    // eight values. A six-digit colour gains an opaque alpha, 0x112233 becoming 0xFF112233, and
    // words become numbers, softlight 6 and radial 1. In grdf the stops follow their count and
    // push opacity and overlay back, so the format grows by If for each stop.
    const Case cases[] = {
        { "shad {\n}", "shad", "iIfiiiIi", "0, 0xFF000000, 7.0, 8, 8, 200, 0, 0" },
        { "shad {\nslot 2\ncolour 0x112233\nradius 3.5\noffset -4 6\nopacity 180\nclip outside\noverlay between\n}",
            "shad", "iIfiiiIi", "2, 0xFF112233, 3.5, -4, 6, 180, 2, 2" },
        { "glow {\nclip inside\noverlay over\n}", "glow", "iIfiiiIi", "0, 0xFFFFFF00, 10.0, 0, 0, 100, 1, 1" },
        { "ctot {\nslot 3\nradius 2\noffset 1 -1\nopacity 128\noverlay over\n}", "ctot", "iIfiiii",
            "3, 0xFF000000, 2.0, 1, -1, 128, 1" },
        { "brde {\nslot 1\ntop 0x11223344\nbottom 0x55667788\nstyle 2 top left\nwidth 2.5\nopacity 90\n}", "brde",
            "iIIIIIIIIIfii", "1, 0x11223344, 0xA0FFFFFF, 0x80000000, 0x55667788, 1, 1, 0, 0, 2, 2.5, 90, 0" },
        { "grdf {\n}", "grdf", "ifiiffiii", "0, 0.0, 0, 0, 0.5, 0.5, 0, 255, 0" },
        { "grdf {\nangle 0.25\nblend softlight\ntype radial\ncentre 0.2 0.8\nstop 0xFFFF0000 0\n"
          "stop 0x8000FF00 0.5\nopacity 200\noverlay between\n}",
            "grdf", "ifiiffiIfIfii", "0, 0.25, 6, 1, 0.2, 0.8, 2, 0xFFFF0000, 0.0, 0x8000FF00, 0.5, 200, 2" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        Compiled out = Compile(std::string("cowg 1 A {\n") + c.body + "\n}\n");
        ASSERT_TRUE(out.ok) << out.messages;
        std::string chunk = Packed(c.tag, c.format, c.values);
        std::string file = Hex(out.file);
        // The block is the chunk alone, right after its size.
        char size[9];
        // Two hex digits stand for a byte: the empty shad is a tag and eight words, 36 bytes in 72
        // digits, so the size reads 24000000 with the low byte first.
        unsigned n = unsigned(chunk.size() / 2);
        std::snprintf(size, sizeof size, "%02x%02x%02x%02x", n & 0xFF, (n >> 8) & 0xFF, (n >> 16) & 0xFF, n >> 24);
        // Without this the unsigned subtraction below could wrap and substr would throw.
        ASSERT_GE(file.size(), chunk.size());
        EXPECT_EQ(file.substr(file.size() - chunk.size()), chunk);
        EXPECT_EQ(file.substr(file.size() - chunk.size() - 8, 8), size);
    }
}

TEST(EffectRecords, RefusesWhatTheProgramCannotUse)
{
    struct Case {
        const char* source;
        const char* text;
    } cases[] = {
        { "cowg 1 A {\n    shad {\n        slot 4\n    }\n}\n", "the slot must be a whole number from 0 to 3" },
        { "cowg 1 A {\n    shad {\n        radius 257\n    }\n}\n", "the radius" },
        { "cowg 1 A {\n    glow {\n        radius -1\n    }\n}\n", "the radius" },
        { "cowg 1 A {\n    ctot {\n        opacity 256\n    }\n}\n", "the opacity" },
        { "cowg 1 A {\n    grdf {\n        blend 7\n    }\n}\n", "the blend" },
        { "cowg 1 A {\n    grdf {\n        type 3\n    }\n}\n", "the type" },
        { "cowg 1 A {\n    grdf {\n        stop 0xFF000000 1.5\n    }\n}\n", "location" },
        { "cowg 1 A {\n    grdf {\n        stop 0xFF000000 0.5\n        stop 0xFFFFFFFF 0.5\n    }\n}\n", "must rise" },
        { "cowg 1 A {\n    brde {\n        style 5 top\n    }\n}\n", "the edge style" },
        { "cowg 1 A {\n    brde {\n        style 1 middle\n    }\n}\n", "an edge" },
        { "cowg 1 A {\n    shad {\n        overlay sideways\n    }\n}\n", "the overlay" },
        { "cowg 1 A {\n    shad {\n        colour 0xFF112233\n    }\n}\n", "six hexadecimal digits" },
        { "cowg 1 A {\n    shad {\n        width 2\n    }\n}\n", "no field \"width\"" },
        { "cowg 1 A {\n    txtr {\n    }\n}\n", "no widget reads a texture effect" },
        { "wdgt 1 A {\n    shad {\n    }\n}\n", "take no effect chunk \"shad\"" },
    };
    // Limits are tried just past their end, such as slot 4 and opacity 256; equal stop locations
    // are refused too, since 0.5 after 0.5 does not rise.
    for (const Case& c : cases) {
        Compiled out = Compile(c.source);
        EXPECT_FALSE(out.ok) << c.source;
        EXPECT_NE(out.messages.find("test.vrs:"), std::string::npos) << out.messages;
        EXPECT_NE(out.messages.find(c.text), std::string::npos) << c.source << out.messages;
    }
}
