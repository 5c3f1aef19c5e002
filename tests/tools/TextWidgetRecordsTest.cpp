#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "CompiledRecords.h"

// Label and edit field records as the compiler writes them, and what it
// refuses because the program would fail to read it or would find nothing.

namespace {

constexpr const char* kFace = "font 50 Face \"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf\"\n";

struct CompiledHex {
    bool ok { false };
    std::string messages;
    std::string hex;
};

// The resource file in hex, empty when the source did not compile.
CompiledHex CompileToHex(const std::string& source)
{
    compiled_records::Compiled out = compiled_records::Compile(source);
    return { out.ok, out.messages, compiled_records::Hex(out.file) };
}

}

TEST(TextWidgetRecords, ChunksAreWrittenInTheBlockLayout)
{
    CompiledHex out = CompileToHex(std::string(kFace) + "version 2\ntxlt 60 Words {\n    item \"a\" 1\n}\n"
        "txwg 1 L {\n    font \"Face\"\n    fsiz 11.5\n    fjst \"center\"\n    txls \"Words\"\n    txlx 1\n"
        "    txwr 1\n    colr 0xFFFFFFFF\n}\n"
        "tewg 2 F {\n    font \"Face\"\n    txcl 0xFFFF0000\n    xsiz 100\n}\n");
    ASSERT_TRUE(out.ok) << out.messages;
    // 'font' "Face" LF NUL; 'fsiz' 11.5; 'fjst' "center" LF NUL; 'txls'
    // "Words" LF NUL; 'txlx' 1; 'txwr' 1; 'txcl' 0xFFFF0000.
    for (const char* expected : { "746e6f66" "46006100630065000a000000", "7a697366" "00003841",
             "74736a66" "630065006e00740065007200" "0a000000", "736c7874" "57006f007200640073000a000000",
             "786c7874" "01000000", "72777874" "01000000", "6c637874" "0000ffff" })
        EXPECT_NE(out.hex.find(expected), std::string::npos) << expected;
}

TEST(TextWidgetRecords, RefusesWhatTheProgramWouldReject)
{
    struct Case {
        std::string source;
        const char* text;
    } cases[] = {
        { "tewg 1 F {\n    txwr 1\n}\n", "no chunk \"txwr\"" },
        { "cowg 2 K {\n    vsbl 1\n}\ntewg 1 F {\n    hier K\n}\n", "builds no children" },
        { "txwg 1 L {\n    txcl 0xFF000000\n}\n", "no chunk \"txcl\"" },
        { "cowg 1 C {\n    font \"Face\"\n}\n", "no chunk \"font\"" },
        { "txwg 1 L {\n    font \"Nowhere\"\n}\n", "no 'font' record is named \"Nowhere\"" },
        { std::string(kFace) + "txwg 1 L {\n    font \"Face\"\n    fbld 1\n}\n", "named \"Face Bold\"" },
        { std::string(kFace) + "txwg 1 L {\n    font \"Face\"\n    fbld 1\n    fita 1\n}\n", "named \"Face Bold Italic\"" },
        { "txwg 1 L {\n    txls \"Missing\"\n}\n", "no 'txlt' record is named \"Missing\"" },
        { "txwg 1 L {\n    fjst \"middle\"\n}\n", "justification" },
        { "tewg 1 F {\n    imag \"Nothing\"\n}\n", "no 'imag' record is named \"Nothing\"" },
        { "tiwg 1 T {\n    text \"x\"\n}\n", "tiwg" },
    };
    for (const Case& c : cases) {
        CompiledHex out = CompileToHex(c.source);
        EXPECT_FALSE(out.ok) << c.source;
        EXPECT_NE(out.messages.find(c.text), std::string::npos) << c.source << out.messages;
    }
    // The plain member alone needs no styled records.
    CompiledHex plain = CompileToHex(std::string(kFace) + "txwg 1 L {\n    font \"Face\"\n    fbld 0\n    text \"x\"\n}\n");
    EXPECT_TRUE(plain.ok) << plain.messages;
}
