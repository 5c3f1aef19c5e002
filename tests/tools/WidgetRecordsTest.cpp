#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "CompiledRecords.h"

// Widget records as the compiler writes them and the sources it refuses.

namespace {

using compiled_records::Compile;
using compiled_records::Compiled;
using compiled_records::Hex;

}

// Worked out by hand from the layout: the type and tags byte-reversed, the
// flag as 1, the text with one LF pad unit and a NUL, the size of the block
// and of the record counted from the contents.
TEST(WidgetRecords, GoldenBytesOfOneRecord)
{
    Compiled out = Compile("wdgt 5 W {\n    vsbl 1\n    usrd \"1|int|2\"\n}\n");
    ASSERT_TRUE(out.ok) << out.messages;
    EXPECT_EQ(Hex(out.file),
        "74676477"                                   // 'wdgt'
        "2c000000"                                   // 44 bytes follow
        "05000000"                                   // id
        "57000a000d00"                               // "W", LF, CR
        "1e000000"                                   // 30 bytes of chunks
        "6c627376" "01000000"                        // 'vsbl' 1
        "64727375" "31007c0069006e0074007c0032000a000000"); // 'usrd' "1|int|2" LF NUL
}

TEST(WidgetRecords, ChildTypesAreTheChildRecordsOwn)
{
    Compiled out = Compile("cowg 2 Kid {\n    colr 0x80FF0000\n}\nwdgt 1 Top {\n    hier Kid\n}\n");
    ASSERT_TRUE(out.ok) << out.messages;
    std::string hex = Hex(out.file);
    // 'hier', count 1, "Kid" LF NUL, 'cowg'.
    EXPECT_NE(hex.find("72656968" "01000000" "4b00690064000a000000" "67776f63"), std::string::npos) << hex;
    EXPECT_NE(hex.find("726c6f63" "0000ff80"), std::string::npos) << hex;
}

TEST(WidgetRecords, RefusesWhatTheProgramWouldReject)
{
    struct Case {
        const char* source;
        const char* place;
        const char* text;
    } cases[] = {
        { "wdgt 1 A {\n    zzzz 1\n}\n", "test.vrs:2", "no chunk \"zzzz\"" },
        { "wdgt 1 A {\n    colr 0xFF000000\n}\n", "test.vrs:2", "no chunk \"colr\"" },
        { "cowg 1 A {\n    shad 1\n}\n", "test.vrs:2", "an effect is written shad {" },
        { "wdgt 1 A {\n}\n", "test.vrs:1", "at least one chunk" },
        { "wdgt 1 A {\n    vsbl 2\n}\n", "test.vrs:2:10", "a flag" },
        { "wdgt 1 A {\n    xszr 3\n}\n", "test.vrs:2:10", "size mode" },
        { "wdgt 1 A {\n    opac 256\n}\n", "test.vrs:2:10", "opacity" },
        { "wdgt 1 A {\n    xpos abc\n}\n", "test.vrs:2:10", "decimal number" },
        { "wdgt 1 A {\n    usrd \"8|int|1\"\n}\n", "test.vrs:2:10", "0 to 7" },
        { "wdgt 1 A {\n    usrd \"1|float|2\"\n}\n", "test.vrs:2:10", "\"int\" or \"real\"" },
        { "wdgt 1 A {\n    usrd \"1|int\"\n}\n", "test.vrs:2:10", "index|int|value" },
        { "cowg 1 A {\n    colr 0xFF0000\n}\n", "test.vrs:2:10", "eight hexadecimal digits" },
        { "wdgt 1 A {\n    hier Missing\n}\n", "test.vrs:2:10", "no record is named \"Missing\"" },
        { "version 2\ntxlt 9 List {\n}\nwdgt 1 A {\n    hier List\n}\n", "test.vrs:5:10", "never builds" },
        { "wdgt 1 A {\n    hier B\n}\nwdgt 2 B {\n    vsbl 1\n    hier A\n}\n", "test.vrs:", "contains itself" },
        { "wdgt 1 A {\n    hier A\n}\n", "test.vrs:2:10", "contains itself" },
    };
    for (const Case& c : cases) {
        Compiled out = Compile(c.source);
        EXPECT_FALSE(out.ok) << c.source;
        EXPECT_NE(out.messages.find(c.place), std::string::npos) << c.source << out.messages;
        EXPECT_NE(out.messages.find(c.text), std::string::npos) << c.source << out.messages;
    }
}

TEST(WidgetRecords, WarnsWhenAChildWantsEventsItsParentLacks)
{
    Compiled quiet = Compile("cowg 2 Button {\n    lbdn 1\n}\nwdgt 1 Pane {\n    lbdn 1\n    hier Button\n}\n");
    ASSERT_TRUE(quiet.ok) << quiet.messages;
    EXPECT_EQ(quiet.warnings, "");
    Compiled loud = Compile("cowg 2 Button {\n    lbdn 1\n    hrtb 1\n}\nwdgt 1 Pane {\n    vsbl 1\n    hier Button\n}\n");
    ASSERT_TRUE(loud.ok) << loud.messages;
    EXPECT_NE(loud.warnings.find("test.vrs:7:10: warning:"), std::string::npos) << loud.warnings;
    EXPECT_NE(loud.warnings.find("'hrtb', 'lbdn'"), std::string::npos) << loud.warnings;
}

// Captions found by id inside the trees the program builds may share an
// id; a record the program may load by id (no child list names it) may not
// share it with a record of its kind.
TEST(WidgetRecords, ChildrenOfOneKindMayShareAnID)
{
    const std::string captions = "cowg 7 CaptionA {\n    vsbl 1\n}\ncowg 7 CaptionB {\n    vsbl 1\n}\n"
                                 "wdgt 1 ButtonA {\n    hier CaptionA\n}\nwdgt 2 ButtonB {\n    hier CaptionB\n}\n";
    Compiled shared = Compile(captions);
    EXPECT_TRUE(shared.ok) << shared.messages;
    struct Case {
        const char* extra;
        const char* text;
    } refused[] = {
        // A third 7 that no list names: the program may load it by id.
        { "cowg 7 Loaded {\n    vsbl 1\n}\n", "test.vrs:13:1: error: 'cowg' 7 is already defined at test.vrs:1:1" },
        // Top-level widgets never share.
        { "wdgt 1 Again {\n    vsbl 1\n}\n", "'wdgt' 1 is already defined" },
    };
    for (const Case& c : refused) {
        Compiled out = Compile(captions + c.extra);
        EXPECT_FALSE(out.ok) << c.extra;
        EXPECT_NE(out.messages.find(c.text), std::string::npos) << out.messages;
    }
    // A child that shares the id of a loadable record is refused wherever
    // it stands.
    Compiled first = Compile("cowg 7 Loaded {\n    vsbl 1\n}\n" + captions);
    EXPECT_FALSE(first.ok);
    EXPECT_NE(first.messages.find("'cowg' 7 is already defined at test.vrs:1:1"), std::string::npos) << first.messages;
}
