/*
 * Checks the compiler at two levels. The first tests call it in memory: CompileInto parses a
 * source text, runs the checks over the whole set and leaves set, diagnostics and dependencies in
 * a CompilerOutput, whose strings, bytes or messages are then compared with hand-built values. The
 * last tests run the built program in a shell, on source files in a temporary folder, and look at
 * its exit status, error text, output files and depfile.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/ResourceFiles.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"
#include "support/WholeFiles.h"
#include "vrc/Compiler.h"
#include "vrc/ResourceSet.h"

namespace {

using Bytes = std::vector<uint8_t>;
using resource_files::Put32;
using resource_files::PutLine;

// A fresh one is needed for each source: ids, names and errors pile up in it, and a second source
// would be checked against the first.
struct CompilerOutput {
    vrc::ResourceSet set;
    vrc::Diagnostics diagnostics;
    std::vector<std::string> dependencies;
};

void CompileInto(CompilerOutput& out, const std::string& source)
{
    vrc::CompileSourceText("test.vrs", source, ".", out.set, out.diagnostics, out.dependencies);
    // Has to follow the parsing, since the checks go over the records already in the set, and a
    // submenu may name a list defined further down.
    out.set.Check(out.diagnostics);
}

std::string AllMessages(const vrc::Diagnostics& diagnostics)
{
    std::string text;
    for (const std::string& message : diagnostics.Messages())
        text += message + "\n";
    return text;
}

TEST(ResourceCompiler, StringRecordIsIdWordNameAndValueEachEndedByLfCr)
{
    CompilerOutput compiled;
    CompileInto(compiled, "string 3000000000 ProductName \"V\\u{E9}\"\nstring 7 \"two words\" \"\"\n");
    ASSERT_FALSE(compiled.diagnostics.HasErrors()) << AllMessages(compiled.diagnostics);

    Bytes expected;
    Put32(expected, 3000000000u);
    Put32(expected, 0);
    PutLine(expected, u"ProductName");
    PutLine(expected, u"V\u00E9");
    Put32(expected, 7);
    Put32(expected, 0);
    PutLine(expected, u"two words");
    PutLine(expected, u"");
    EXPECT_EQ(compiled.set.StringTableBytes(), expected);
    // Strings go to the string table alone; with no other record and no version the resource file
    // has no bytes at all.
    EXPECT_TRUE(compiled.set.ResourceFileBytes().empty());
}

TEST(ResourceCompiler, ResourceFileStartsWithTheVersionRecordAndFramesEachRecord)
{
    CompilerOutput compiled;
    // The version is declared last but its record still comes first in the file.
    CompileInto(compiled,
        "# a list and a text\n"
        "txlt 6500 Models {\n"
        "    item \"RGB\" 3000000092\n"
        "    item \"HSV\" -1   # negative ids keep their bits\n"
        "}\n"
        "text 12 Note \"Hi\"\n"
        "version 2\n");
    ASSERT_FALSE(compiled.diagnostics.HasErrors()) << AllMessages(compiled.diagnostics);

    Bytes expected;
    Put32(expected, 0x76657273); // 'vers', stored little-endian: "srev"
    // The version record has no id or name: its size of 4 covers just the number.
    Put32(expected, 4);
    Put32(expected, 2);

    Bytes list;
    Put32(list, 6500);
    PutLine(list, u"Models");
    Put32(list, 0); // exclusivity
    Put32(list, 2);
    PutLine(list, u"RGB");
    Put32(list, 3000000092u);
    PutLine(list, u"HSV");
    Put32(list, 0xFFFFFFFFu);
    Put32(expected, 0x74786C74);
    // The size counts id, name and payload but not the type and size words: here 4 + 16 + 4 + 4 +
    // 10 + 4 + 10 + 4 = 56.
    Put32(expected, uint32_t(list.size()));
    expected.insert(expected.end(), list.begin(), list.end());

    Bytes text;
    Put32(text, 12);
    PutLine(text, u"Note");
    // A text ends with one NUL unit in place of LF CR. The ending is built from a count and a
    // character because a string made from the literal alone would stop at the NUL and be empty.
    PutLine(text, u"Hi", std::u16string(1, u'\0'));
    Put32(expected, 0x74657874);
    Put32(expected, uint32_t(text.size()));
    expected.insert(expected.end(), text.begin(), text.end());

    EXPECT_EQ(compiled.set.ResourceFileBytes(), expected);
    EXPECT_EQ(expected[0], 's');
}

TEST(ResourceCompiler, ContinuedLinesJoinTextsAndEscapesGiveExactUnits)
{
    CompilerOutput compiled;
    CompileInto(compiled,
        "string 1 Long \"first, \" \\\n"
        "    \"second\"\n"
        "string 2 \"quoted name\" \"a\\\"b\\\\c\\u{1F600}\\t\"\n"
        "string 3 \"\" \"x\"\n");
    // Texts join only across a continuation: the third is a quoted empty
    // name followed by its value.
    ASSERT_EQ(compiled.set.strings.size(), 3u) << AllMessages(compiled.diagnostics);
    EXPECT_EQ(compiled.set.strings[0].value, u"first, second");
    EXPECT_EQ(compiled.set.strings[1].name, u"quoted name");
    // U+1F600 lies outside the 16-bit range and takes two units, so this value is eight units
    // long.
    EXPECT_EQ(compiled.set.strings[1].value, u"a\"b\\c\U0001F600\t");
    EXPECT_TRUE(compiled.set.strings[2].name.empty());
    EXPECT_EQ(compiled.set.strings[2].value, u"x");
    // ...and the empty name is refused by the checks.
    EXPECT_NE(AllMessages(compiled.diagnostics).find("test.vrs:4:1: error: string 3 needs a name"), std::string::npos);
}

TEST(ResourceCompiler, PercentSignStartsOnlyTheAllowedValue)
{
    struct Case {
        const char* source;
        bool accepted;
    } cases[] = {
        { "string 3000000025 Percent \"%\"", true },
        { "string 3000000025 Percent \"%%\"", false },
        { "string 3000000026 Other \"%\"", false },
        { "string 5 Other \"%d items\"", false },
        { "string 5 Other \"50%\"", true },
        { "string 5 Other \"\"", true },
    };
    // A value may hold a percent sign after its start, so 50% passes. The lone % passes with id
    // 3000000025 and is refused with 3000000026, so the exception belongs to that id and that
    // exact value.
    for (const Case& c : cases) {
        CompilerOutput compiled;
        CompileInto(compiled, c.source);
        EXPECT_EQ(!compiled.diagnostics.HasErrors(), c.accepted) << c.source << "\n" << AllMessages(compiled.diagnostics);
    }
}

TEST(ResourceCompiler, RefusesWhatTheReadersCannotReadBackWithFileLineAndColumn)
{
    struct Case {
        const char* source;
        const char* message;
    } cases[] = {
        { "string 1 A \"x\"\nstring 1 B \"y\"\n", "test.vrs:2:1: error: string 1 is already defined at test.vrs:1:1" },
        { "string 1 A \"x\"\nstring 2 A \"y\"\n", "test.vrs:2:1: error: string name \"A\" is already used at test.vrs:1:1" },
        { "string 1 A \"line\\nbreak\"", "test.vrs:1:12: error: the text \"line\\u{000A}break\" holds a line break" },
        { "string 1 A \"cr\\r\"", "holds a line break" },
        { "string 1 A \"nul\\0\"", "holds NUL" },
        { "string 1 A \"\\u{FEFF}\"", "holds a byte-order mark" },
        { "string 1 \"\\u{FFFE}\" \"x\"", "the name \"\\u{FFFE}\" holds a byte-order mark" },
        { "string 4294967296 A \"x\"", "test.vrs:1:8: error: the id must be a 32-bit number" },
        { "string 12ab A \"x\"", "the id must be a 32-bit number" },
        { "string 1 A x", "test.vrs:1:12: error: the text must be a quoted text" },
        { "string 1 A", "test.vrs:1:1: error: expected: string <id> <name> \"text\"" },
        { "string 1 A \"open", "test.vrs:1:12: error: text has no closing quote on its line" },
        { "string 1 A \"\\q\"", "unknown escape" },
        { "string 1 A \"\\u{D800}\"", "names no Unicode character" },
        { "string 1 A \"\xC3\x28\"", "text is not valid UTF-8" },
        { "version 2\ntxlt 1 L {\n}\ntxlt 1 M {\n}\n", "test.vrs:4:1: error: 'txlt' 1 is already defined at test.vrs:2:1" },
        { "version 2\ntxlt 1 L {\n}\ntext 2 L \"x\"\n", "test.vrs:4:1: error: record name \"L\" is already used at test.vrs:2:1" },
        { "version 2\ntext 2 \"\" \"x\"\n", "'text' 2 needs a name" },
        { "txlt 1 L {\n}\n", "declare \"version 2\"" },
        { "version 1\n", "test.vrs:1:9: error: the version must be a whole number from 2 to 2" },
        { "version 2\nversion 2\n", "test.vrs:2:1: error: the version is already declared at test.vrs:1:1" },
        { "version 2\ntxlt 1 L {\n  item \"a\" 1\n  label \"b\"\n}\n", "test.vrs:4:3: error: a text list holds only \"item\" lines" },
        { "version 2\ntxlt 1 L {\n  item \"a\\nb\" 1\n}\n", "holds a line break" },
        { "version 2\ntxlt 1 L {\n  item \"a\"\n}\n", "expected: item \"text\" <id>" },
        { "version 2\ntxlt 1 L\n", "\"txlt\" needs a block" },
        { "version 2\ntxlt 1 L {\n  item \"Go>M\" 1\n}\n", "test.vrs:3:8: error: no text list is named \"M\"" },
        { "version 2\ntxlt 1 L {\n  item \"a\" 1\n  item \"Again~CA>L\" 2\n}\n",
            "test.vrs:4:8: error: text list \"L\" names itself through its submenus: \"L\" > \"L\"" },
        { "version 2\ntxlt 1 L {\n  item \"To M>M\" 1\n}\ntxlt 2 M {\n  item \"To N>N\" 1\n}\n"
          "txlt 3 N {\n  item \"Back>L\" 1\n}\n",
            "names itself through its submenus: \"L\" > \"M\" > \"N\" > \"L\"" },
        { "version 2\ntxlt 1 L {\n", "test.vrs:2:1: error: block of \"txlt\" is not closed" },
        { "}\n", "\"}\" without a block to close" },
        { "string 1 A \"x\" {\n}\n", "\"string\" takes no block" },
        { "picture 1 P \"x.png\"", "test.vrs:1:1: error: unknown kind of record \"picture\"" },
        { "\"text first\"", "a statement begins with a keyword" },
        { "string 1 A \"x\" \\ 2", "continues a statement only at the end of a line" },
        { "string 1 A @", "unexpected character '@'" },
    };
    for (const Case& c : cases) {
        CompilerOutput compiled;
        CompileInto(compiled, c.source);
        std::string messages = AllMessages(compiled.diagnostics);
        EXPECT_NE(messages.find(c.message), std::string::npos) << "source: " << c.source << "\nmessages:\n" << messages;
    }
}

// Submenus are named after the first ">" past an entry's first character:
// a list may be named by several entries and lists, and a leading ">" is
// part of the text.
TEST(ResourceCompiler, TextListsNameExistingListsAsSubmenusWithoutLoops)
{
    CompilerOutput compiled;
    // The entry >Top would be a loop if its first character counted. Leaf is reached from Top
    // directly and through Middle, which is no loop, and both are defined after entries that name
    // them.
    CompileInto(compiled, "version 2\n"
                      "txlt 1 Top {\n  item \">Top\" 1\n  item \"A>Leaf\" 2\n  item \"B~CB>Middle\" 3\n}\n"
                      "txlt 2 Middle {\n  item \"Again>Leaf\" 1\n}\n"
                      "txlt 3 Leaf {\n  item \"x\" 1\n  item \"-\" 0\n}\n");
    EXPECT_FALSE(compiled.diagnostics.HasErrors()) << AllMessages(compiled.diagnostics);
}

TEST(ResourceCompiler, NumbersTakeEveryThirtyTwoBitSpelling)
{
    struct Case {
        const char* id;
        uint32_t bits;
    } cases[] = {
        { "0", 0 }, { "4294967295", 0xFFFFFFFFu }, { "-1", 0xFFFFFFFFu }, { "-2147483648", 0x80000000u },
        { "0x74786C74", 0x74786C74u }, { "+5", 5 },
    };
    // Negative ids are kept as two's complement, so -1 and 4294967295 give the same bits. The
    // lowest accepted number is -2147483648; one less is tried after the loop.
    for (const Case& c : cases) {
        CompilerOutput compiled;
        CompileInto(compiled, std::string("string ") + c.id + " A \"x\"");
        ASSERT_EQ(compiled.set.strings.size(), 1u) << c.id << AllMessages(compiled.diagnostics);
        EXPECT_EQ(compiled.set.strings[0].id, c.bits) << c.id;
    }
    CompilerOutput tooNegative;
    CompileInto(tooNegative, "string -2147483649 A \"x\"");
    EXPECT_TRUE(tooNegative.diagnostics.HasErrors());
}

// The program as the build runs it: errors go to stderr with their place, and
// nothing is written unless every source is right.
class ResourceCompilerProgram : public ::testing::Test {
protected:
    // Both outputs go into this folder, so it has to be there before the program runs; the space
    // in its name puts the quoting and the depfile's escaping to work.
    void SetUp() override { m_temp.MakeFolder("with space"); }

    std::filesystem::path Write(const std::string& name, const std::string& text) { return m_temp.Write(name, text); }

    // Gives back the exit status and puts what the program wrote to stderr in `errors`, replacing
    // what was there.
    int Run(const std::vector<std::filesystem::path>& sources, std::string& errors)
    {
        std::string command = Quote(std::string(VELMORA_BINARY_DIR) + "/tools/vrc") + " --vsf " + Quote(Vsf())
            + " --vrf " + Quote(Vrf()) + " --depfile " + Quote(m_temp.Path("deps.d"));
        for (const auto& source : sources)
            command += " " + Quote(source);
        int status = -1;
        // The redirection starts the file anew, so a second run in one test sees only its own
        // errors.
        RunCommand(command + " 2> " + Quote(m_temp.Path("errors.txt")), &status);
        errors = ReadFileText(m_temp.Path("errors.txt"));
        return status;
    }

    std::string Vsf() const { return m_temp.Path("with space/system.vsf"); }
    std::string Vrf() const { return m_temp.Path("with space/system.vrf"); }

    TempFolder m_temp;
};

TEST_F(ResourceCompilerProgram, WritesBothFilesAndADepfileFromSeveralSources)
{
    // The version declared in a.vrs also serves the text list in b.vrs, as the sources of a run
    // are taken together.
    auto a = Write("a.vrs", "version 2\nstring 1 One \"1\"\n");
    auto b = Write("b.vrs", "txlt 3 List {\n  item \"x\" 1\n}\n");
    std::string errors;
    ASSERT_EQ(Run({ a, b }, errors), 0) << errors;
    // One string: id and zero word, then One and 1, each with two ending units, 24 bytes in all.
    EXPECT_EQ(std::filesystem::file_size(Vsf()), 4u + 4u + 2u * 5u + 2u * 3u);
    // The version record takes 12 bytes; the list takes type, size and id 12, its name 12,
    // exclusivity and count 8, the entry's text 6 and its id 4. Together 54.
    EXPECT_EQ(std::filesystem::file_size(Vrf()), 12u + 12u + 2u * 6u + 8u + 2u * 3u + 4u);
    std::string text = ReadFileText(m_temp.Path("deps.d"));
    // Make reads a plain space as the end of a name, so the target's space is written with a
    // backslash.
    EXPECT_NE(text.find("with\\ space/system.vsf:"), std::string::npos) << text;
    EXPECT_NE(text.find(a.string()), std::string::npos) << text;
}

TEST_F(ResourceCompilerProgram, ErrorsInAnySourceWriteNothingAndNameEveryPlace)
{
    auto a = Write("a.vrs", "string 1 One \"1\"\n");
    auto b = Write("b.vrs", "\n\nstring 1 Two \"2\"\nstring 2 Three \"%x\"\n");
    std::string errors;
    EXPECT_EQ(Run({ a, b }, errors), 1);
    EXPECT_NE(errors.find(b.string() + ":3:1: error: string 1 is already defined at " + a.string() + ":1:1"),
        std::string::npos) << errors;
    EXPECT_NE(errors.find(b.string() + ":4:16: error:"), std::string::npos) << errors;
    EXPECT_FALSE(std::filesystem::exists(Vsf()));
    EXPECT_FALSE(std::filesystem::exists(Vrf()));

    EXPECT_EQ(Run({ m_temp.Path("missing.vrs") }, errors), 1);
    EXPECT_NE(errors.find("cannot read"), std::string::npos) << errors;
}

}
