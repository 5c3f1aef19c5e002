/*
 * Each test passes resource source text to Compile and checks either the written file, as a hex
 * string from Hex, or the messages explaining a refusal. One test pins every byte of a record, and
 * another searches for single chunks inside a file of several records. The last runs a table of
 * bad sources that must each fail with a given message.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "CompiledRecords.h"

// The frame, rounded-rectangle and shadow records as the compiler writes
// them, and the widget kinds it refuses.

namespace {

using compiled_records::Compile;
using compiled_records::Compiled;
using compiled_records::Hex;

}

// Worked out by hand: tags byte-reversed, 2.5 as the float 0x40200000, the
// colour as its little-endian word.
TEST(ShapeWidgetRecords, RoundedRectangleBytes)
{
    Compiled out = Compile("rrwg 7 P {\n    rbwd 2.5\n    rctl 0\n    rbcl 0x80112233\n    colr 0xFFFFFFFF\n}\n");
    // ASSERT stops the test here and prints the compiler's messages, so the bytes are compared
    // only when the source compiled.
    ASSERT_TRUE(out.ok) << out.messages;
    // The sizes nest: four chunks of 8 bytes make 32, and the id (4), name (6), chunk size (4) and
    // chunks (32) make 46.
    EXPECT_EQ(Hex(out.file),
        "67777272"                                 // 'rrwg'
        "2e000000"                                 // 46 bytes follow
        "07000000"                                 // id
        "50000a000d00"                             // "P", LF, CR
        "20000000"                                 // 32 bytes of chunks
        "64776272" "00002040"                      // 'rbwd' 2.5
        "6c746372" "00000000"                      // 'rctl' 0
        "6c636272" "33221180"                      // 'rbcl'
        "726c6f63" "ffffffff");                    // 'colr'
}

TEST(ShapeWidgetRecords, FrameAndShadowChunksAndChildLists)
{
    Compiled out = Compile("fmwg 2 F {\n    frcl 0xFF00FF00\n}\nshwg 3 S {\n    swrd -1.0\n    swsb 0\n    swsr 1\n}\n"
                           "wdgt 1 Top {\n    hier F S\n}\n");
    ASSERT_TRUE(out.ok) << out.messages;
    std::string hex = Hex(out.file);
    EXPECT_NE(hex.find("6c63726600ff00ff"), std::string::npos) << hex;
    // One search string covers three chunks, so they must be adjacent and in source order. The
    // float -1.0 is 0xBF800000, stored as 000080bf.
    EXPECT_NE(hex.find("64727773000080bf" "6273777300000000" "7273777301000000"), std::string::npos) << hex;
    // The child list carries each child's own type.
    EXPECT_NE(hex.find("67776d66"), std::string::npos);
    EXPECT_NE(hex.find("67776873"), std::string::npos);
}

TEST(ShapeWidgetRecords, RefusesWhatTheProgramWouldReject)
{
    // The text is a fragment of the expected message, so the wording around it may change. 1e39 is
    // finite but above the largest 32-bit float, about 3.4e38, so it is refused like inf and nan.
    struct Case {
        const char* source;
        const char* text;
    } cases[] = {
        { "rrwg 1 A {\n    imag 5\n}\n", "no chunk \"imag\"" },
        { "rrwg 1 A {\n    imls 5\n}\n", "no chunk \"imls\"" },
        { "rrwg 1 A {\n    rrad inf\n}\n", "32-bit float" },
        { "rrwg 1 A {\n    rbwd 1e39\n}\n", "32-bit float" },
        { "shwg 1 A {\n    swrd nan\n}\n", "32-bit float" },
        { "rrwg 1 A {\n    rctl 2\n}\n", "a flag" },
        { "shwg 1 A {\n    swsl 5\n}\n", "a flag" },
        { "fmwg 1 A {\n    frcl 0xFF00\n}\n", "eight hexadecimal digits" },
        { "fmwg 1 A {\n    rrad 3\n}\n", "no chunk \"rrad\"" },
        { "shwg 1 A {\n    frcl 0xFF000000\n}\n", "no chunk \"frcl\"" },
        { "tbwg 1 A {\n    vsbl 1\n}\n", "built only by the program's code" },
        { "sbwg 1 A {\n    vsbl 1\n}\n", "built only by the program's code" },
        { "xnwg 1 A {\n    vsbl 1\n}\n", "built only by the program's code" },
    };
    for (const Case& c : cases) {
        Compiled out = Compile(c.source);
        EXPECT_FALSE(out.ok) << c.source;
        EXPECT_NE(out.messages.find(c.text), std::string::npos) << c.source << out.messages;
    }
}
