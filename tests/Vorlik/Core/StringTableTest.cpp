/*
 * Tests a string table that keeps ids, values and optional names in parallel arrays and splits
 * values into fields at bars. The table is filled from files or by single edits, and the same
 * files can also be searched without loading them. Most file tests write fixtures into a temporary
 * folder and load them from there. The last group points the application folders at the built
 * resources instead and restores them afterwards. Failed lookups return a marker text rather than
 * a code, so many checks compare against that text.
 */
#include <gtest/gtest.h>

#include <string>

#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/Core/vCStringTable.h"
#include "Vorlik/FileIO/vAppFolders.h"
#include "Vorlik/FileIO/vCFile.h"
#include "support/CountingHooks.h"
#include "support/ResourceFiles.h"
#include "support/TestText.h"

using resource_files::BuiltResourcesFolder;
using resource_files::Bytes;
using resource_files::OpenFile;
using resource_files::StringRecord;
using resource_files::WriteFixtures;

namespace {

// The text of a string; an empty string reads as empty whether or not it has
// a buffer.
std::u16string Units(const vCString& s)
{
    return s.length == 0 ? std::u16string() : TextOf(s);
}

// Lookups return this text when an id, name or field is missing, which tells a missing entry from
// one that is present but empty.
const std::u16string kMissing = u"%%String Table Error";

std::u16string Get(const vCStringTable& table, u32 id, i32 field)
{
    return Units(table.GetString(id, field));
}

// Without a field number the entire value comes back, bars included.
std::u16string Whole(const vCStringTable& table, u32 id)
{
    return Units(table.GetString(id));
}

std::u16string ByName(const vCStringTable& table, std::u16string_view name, i32 field)
{
    return Units(table.GetStringByName(MakeString(name), field));
}

// A bar ends a field, and a further field exists only if something follows that bar. So "a|" has
// just field 0, "|b" has an empty field 0 followed by "b", and "||" has two empty fields but no
// third. An empty value has no fields at all, not even field 0.
TEST(StringTableFields, SplitAtBarsByTheTablesRule)
{
    struct Case {
        std::u16string_view value;
        i32 field;
        std::u16string expected;
    } cases[] = {
        { u"a|b", 0, u"a" }, { u"a|b", 1, u"b" }, { u"a|b", 2, kMissing },
        { u"|b", 0, u"" }, { u"|b", 1, u"b" },
        { u"a||b", 1, u"" }, { u"a||b", 2, u"b" },
        { u"a|", 0, u"a" }, { u"a|", 1, kMissing },
        { u"", 0, kMissing }, { u"abc", 0, u"abc" }, { u"abc", 1, kMissing },
        { u"a|b", -1, kMissing }, { u"|", 0, u"" }, { u"||", 1, u"" }, { u"||", 2, kMissing },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Units(vCStringTable::ExtractField(MakeString(c.value), c.field)), c.expected)
            << std::string(c.value.begin(), c.value.end()) << " field " << c.field;
    }
}

class StringTableFile : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs without its files.
    void SetUp() override { ASSERT_TRUE(WriteFixtures(m_folder.Path())); }

    eResult LoadFixture(vCStringTable& table, bool replace)
    {
        vCFile file;
        // gtest's ASSERT macros work only in functions returning void, hence EXPECT here. If the
        // open fails, Load still runs and its result reaches the caller.
        EXPECT_EQ(OpenFile(file, m_folder.Path("fixture.vsf")), eSuccess);
        return table.Load(&file, replace);
    }

    TempFolder m_folder;
};

// The fixture is written by an independent script: every line end the reader
// accepts, a byte-swapped value, an id twice, a last line without line end.
TEST_F(StringTableFile, ReadsTheIndependentFixture)
{
    vCStringTable table;
    ASSERT_EQ(LoadFixture(table, false), eSuccess);
    // The repeated id 101 adds no entry of its own: without replacing, the record read first wins.
    EXPECT_EQ(table.ids.count, 9);
    EXPECT_EQ(table.values.count, 9);
    EXPECT_EQ(table.names.count, 0);

    // This id is above the largest i32, so ids have to stay unsigned from the file through to the
    // lookup.
    EXPECT_EQ(Get(table, 3000000000u, 0), u"Fixture");
    EXPECT_EQ(Whole(table, 101), u"a|b"); // the first of the two records of 101
    EXPECT_EQ(Get(table, 101, 1), u"b");
    EXPECT_EQ(Get(table, 102, 0), u"");
    EXPECT_EQ(Get(table, 103, 2), u"b");
    EXPECT_EQ(Whole(table, 104), u"");
    // An empty value is found as a whole, yet it has no field 0.
    EXPECT_EQ(Get(table, 104, 0), kMissing);
    EXPECT_EQ(Whole(table, 105), u"Gr\u00FC\u00DFe|zwei");
    EXPECT_EQ(Whole(table, 106), u"plain");
    EXPECT_EQ(Whole(table, 0xFFFFFFFFu), u"\u20AC");
    // Only the line feed that stands for a line end is removed: a last line
    // without one keeps all its characters.
    EXPECT_EQ(Whole(table, 107), u"tailX");
    EXPECT_EQ(Whole(table, 999), kMissing);
    EXPECT_EQ(Get(table, 999, 0), kMissing);
    // The application's table keeps no names.
    EXPECT_EQ(ByName(table, u"ProductName", 0), kMissing);
}

TEST_F(StringTableFile, ReplacingMovesTheLaterRecordToTheEnd)
{
    vCStringTable table;
    ASSERT_EQ(LoadFixture(table, true), eSuccess);
    EXPECT_EQ(table.ids.count, 9);
    EXPECT_EQ(Whole(table, 101), u"second");
    // It went to the end when it was read; two records followed it.
    EXPECT_EQ(table.ids[table.ids.count - 3], 101u);

    // Loading again without replacing merges nothing new; Reload empties.
    ASSERT_EQ(LoadFixture(table, false), eSuccess);
    EXPECT_EQ(table.ids.count, 9);
    // Had the second load emptied the table first, this would be "a|b" again.
    EXPECT_EQ(Whole(table, 101), u"second");
}

TEST_F(StringTableFile, KeepsNamesWhenAsked)
{
    // Create returns a heap object that belongs to the test, which deletes it on its last line.
    vCStringTable* table = vCStringTable::Create(true);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(LoadFixture(*table, false), eSuccess);
    EXPECT_EQ(table->names.count, table->ids.count);
    EXPECT_EQ(ByName(*table, u"LoneCr", 1), u"");
    EXPECT_EQ(ByName(*table, u"AfterSwap", 0), u"plain"); // the byte-order mark is gone
    EXPECT_EQ(Units(table->GetStringByName(MakeString(u"Swapped"))), u"Gr\u00FC\u00DFe|zwei");
    u32 id = 0;
    EXPECT_EQ(Units(table->GetStringAndID(&id, MakeString(u"LoneCr"), 5)), kMissing);
    EXPECT_EQ(id, 103u); // written even when the field is missing
    id = 7;
    EXPECT_EQ(Units(table->GetStringAndID(&id, MakeString(u"Nobody"), 0)), kMissing);
    // The name is unknown, so the id variable keeps the 7 it was given.
    EXPECT_EQ(id, 7u);
    // An empty name finds nothing, even in a table that keeps names.
    EXPECT_EQ(ByName(*table, u"", 0), kMissing);
    delete table;
}

// While names are kept, a record counts as a duplicate when its name is already present, even
// under a different id. Empty names match one another here, although a lookup by empty name finds
// nothing. Of the four records, loading without replacing keeps ids 1 and 3, and replacing keeps 2
// and 4.
TEST_F(StringTableFile, NamesMergeEntriesWhileTheyAreKept)
{
    Bytes bytes;
    for (const Bytes& record : { StringRecord(1, u"One", u"first"), StringRecord(2, u"One", u"renamed"),
             StringRecord(3, u"", u"empty a"), StringRecord(4, u"", u"empty b") })
        bytes.insert(bytes.end(), record.begin(), record.end());
    WriteFileBytes(m_folder.Path("names.vsf"), bytes);
    for (bool replace : { false, true }) {
        vCStringTable table;
        // Must be set before the load, because it decides whether names are stored and used for
        // merging.
        table.keepNames = 1;
        vCFile file;
        ASSERT_EQ(OpenFile(file, m_folder.Path("names.vsf")), eSuccess);
        ASSERT_EQ(table.Load(&file, replace), eSuccess);
        ASSERT_EQ(table.ids.count, 2);
        EXPECT_EQ(ByName(table, u"One", 0), replace ? u"renamed" : u"first");
        EXPECT_EQ(Whole(table, 2), replace ? u"renamed" : kMissing);
        EXPECT_EQ(Whole(table, 4), replace ? u"empty b" : kMissing);
        EXPECT_EQ(Whole(table, 3), replace ? kMissing : u"empty a");
    }
}

TEST_F(StringTableFile, FindsInTheFileWithoutLoading)
{
    vCFile file;
    ASSERT_EQ(OpenFile(file, m_folder.Path("fixture.vsf")), eSuccess);
    EXPECT_EQ(Units(vCStringTable::FindInFile(&file, 103, 2)), u"b");
    EXPECT_EQ(Units(vCStringTable::FindInFile(&file, 101, 0)), u"a"); // the first record of the id
    // This search runs through the file without a match, and the next one still finds its record,
    // so a search must not depend on where the previous one stopped.
    EXPECT_EQ(Units(vCStringTable::FindInFile(&file, 999, 0)), kMissing);
    // A name can reach the second record of id 101, while a search by id stops at the first.
    EXPECT_EQ(Units(vCStringTable::FindInFileByName(&file, MakeString(u"Again"), 0)), u"second");
    EXPECT_EQ(Units(vCStringTable::FindInFileByName(&file, MakeString(u""), 0)), kMissing);
    EXPECT_EQ(Units(vCStringTable::FindInFile(nullptr, 101, 0)), kMissing);
}

TEST_F(StringTableFile, OnlyOpenFilesAreRead)
{
    vCStringTable table;
    EXPECT_EQ(table.Load(nullptr, false), eBadParameter);
    vCFile closed;
    EXPECT_EQ(table.Load(&closed, false), eBadParameter);
    vCMemFile memory;
    Bytes bytes = ReadFileBytes(m_folder.Path("fixture.vsf"));
    // The memory file holds the very bytes that load from disk, so the refusal below is about the
    // kind of file and not its contents.
    ASSERT_EQ(memory.Write(bytes.data(), i32(bytes.size())), eSuccess);
    EXPECT_EQ(table.Load(&memory, false), eBadParameter);
    EXPECT_EQ(Units(vCStringTable::FindInFile(&memory, 101, 0)), kMissing);
    EXPECT_EQ(table.ids.count, 0);
}

// A file cut anywhere loads the records before the cut and answers the
// end-of-file code for a record cut short. (A cut that leaves one odd byte
// of a line reads as an empty last line, as the line reader defines it.)
TEST_F(StringTableFile, ATruncatedFileKeepsTheCompleteRecords)
{
    Bytes whole = ReadFileBytes(m_folder.Path("fixture.vsf"));
    // Tries each length from zero to one byte short of the whole file.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        WriteFileBytes(m_folder.Path("cut.vsf"), Bytes(whole.begin(), whole.begin() + long(cut)));
        vCStringTable table;
        vCFile file;
        ASSERT_EQ(OpenFile(file, m_folder.Path("cut.vsf")), eSuccess);
        eResult result = table.Load(&file, false);
        // A cut between two records may look like a normal end of file, while one inside a record
        // gives the I/O error.
        EXPECT_TRUE(result == eSuccess || result == eFileIOError) << "cut at " << cut << ": " << result;
        // A record cut off halfway must not leave an id behind without its value.
        EXPECT_EQ(table.ids.count, table.values.count);
        EXPECT_LE(table.ids.count, 9) << "cut at " << cut;
        if (table.ids.count > 0) {
            // The first record of the fixture has this id, so a table with at least one entry must
            // start with it.
            EXPECT_EQ(table.ids[0], 3000000000u) << "cut at " << cut;
        }
    }
}

// Raises the number of allocations allowed before failure by one per round until the load
// succeeds, so that the failure moves through the successive allocations of a load. After each
// round the three arrays must have equal counts, even if memory ran out between appending to one
// and to the next.
TEST_F(StringTableFile, RunningOutOfMemoryKeepsTheArraysParallel)
{
    for (int budget = 0;; ++budget) {
        vCStringTable table;
        table.keepNames = 1;
        vCFile file;
        ASSERT_EQ(OpenFile(file, m_folder.Path("fixture.vsf")), eSuccess);
        eResult result;
        {
            // The hooks live only for the duration of Load; opening the file and the checks
            // afterwards are outside their block.
            CountingHooks hooks;
            hooks.failAfter = budget;
            result = table.Load(&file, false);
        }
        EXPECT_EQ(table.ids.count, table.values.count);
        EXPECT_EQ(table.ids.count, table.names.count);
        if (result == eSuccess)
            break;
        EXPECT_EQ(result, eOutOfMemory) << "budget " << budget;
        // Ends the test if no budget is ever enough, where the loop would otherwise run forever.
        ASSERT_LT(budget, 10000);
    }
}

TEST(StringTableEdits, AddSetAndRemoveByIdAndName)
{
    vCStringTable table;
    table.keepNames = 1;
    EXPECT_EQ(table.AddString(1, MakeString(u"one"), MakeString(u"One")), eSuccess);
    EXPECT_EQ(table.AddString(2, MakeString(u"two|2"), MakeString(u"Two")), eSuccess);
    EXPECT_EQ(table.AddString(3, MakeString(u"three"), MakeString(u"Three")), eSuccess);
    // The id is taken, so the call reports eHandled and, as the next line shows, leaves the
    // existing value alone.
    EXPECT_EQ(table.AddString(2, MakeString(u"again"), MakeString(u"Other")), eHandled);
    EXPECT_EQ(Get(table, 2, 1), u"2");

    EXPECT_EQ(table.SetString(2, MakeString(u"deux")), eSuccess);
    // Setting an unknown id is refused; it does not add an entry.
    EXPECT_EQ(table.SetString(9, MakeString(u"x")), eBadParameter);
    EXPECT_EQ(table.SetStringByName(MakeString(u"Three"), MakeString(u"trois")), eSuccess);
    EXPECT_EQ(table.SetStringByName(MakeString(u""), MakeString(u"x")), eBadParameter);
    EXPECT_EQ(Whole(table, 3), u"trois");

    EXPECT_EQ(table.RemoveString(1), eSuccess);
    EXPECT_EQ(table.RemoveString(1), eBadParameter);
    // Removal closes the gap: id 2 moves from index 1 to index 0, and its name and value must move
    // with it.
    EXPECT_EQ(table.ids[0], 2u);
    // SetString changed only the value, so the entry is still found under its old name.
    EXPECT_EQ(ByName(table, u"Two", 0), u"deux");
    EXPECT_EQ(table.RemoveStringByName(MakeString(u"Two")), eSuccess);
    EXPECT_EQ(table.names.count, 1);
    // Finding the right value by name after two removals shows that names and values still line
    // up.
    EXPECT_EQ(ByName(table, u"Three", 0), u"trois");
    EXPECT_EQ(table.RemoveAll(), eSuccess);
    EXPECT_EQ(table.ids.count + table.values.count + table.names.count, 0);

    vCStringTable nameless;
    EXPECT_EQ(nameless.AddString(1, MakeString(u"one"), MakeString(u"One")), eSuccess);
    // A table that keeps no names drops the one passed in, which is why both calls by name below
    // are refused.
    EXPECT_EQ(nameless.names.count, 0);
    EXPECT_EQ(nameless.SetStringByName(MakeString(u"One"), MakeString(u"x")), eBadParameter);
    EXPECT_EQ(nameless.RemoveStringByName(MakeString(u"One")), eBadParameter);
}

// The application's own file, as the build wrote it, through the path the
// application uses: relative to its contents folder.
class BuiltStringTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folders are global state, so the current ones must be read before SetAppFolders
        // overwrites them.
        m_contents = GetAppContentsFolder();
        m_app = GetAppFolder();
        vCString contents;
        // The contents folder is the parent of the resources folder. The slash at the end lets
        // relative paths such as "Resources/system.vsf" be appended to it.
        contents.SetFromUtf8((BuiltResourcesFolder().parent_path().string() + "/").c_str());
        SetAppFolders(contents, m_app);
    }
    // gtest also runs this after a failed assertion, so later tests get the earlier folders back.
    void TearDown() override { SetAppFolders(m_contents, m_app); }

    vCString m_contents;
    vCString m_app;
};

TEST_F(BuiltStringTable, HoldsTheProductNameTheErrorTextsAndTheNamedKeys)
{
    vCStringTable table;
    ASSERT_EQ(table.AddString(5, MakeString(u"stale"), MakeString(u"")), eSuccess);
    ASSERT_EQ(table.LoadFile(MakeString(u"Resources/system.vsf")), eSuccess);
    EXPECT_EQ(Whole(table, 5), kMissing); // the one-argument form empties the table first
    EXPECT_EQ(Get(table, 3000000000u, 0), u"Velmora");
    // The 32 texts occupy ids 110000 to 110031. Field 0 must equal the whole value, so a bar in
    // one of these texts would fail the test.
    for (u32 code = 0; code < 32; ++code) {
        std::u16string text = Get(table, 110000 + code, 0);
        EXPECT_FALSE(text.empty()) << code;
        // The marker for a missing entry starts with a percent sign, so this shows that a real
        // text was found.
        EXPECT_NE(text[0], u'%') << code;
        EXPECT_EQ(text, Whole(table, 110000 + code)) << "one field only: " << code;
    }
    EXPECT_EQ(Get(table, 110032, 0), kMissing);

    vCStringTable named;
    named.keepNames = 1;
    ASSERT_EQ(named.LoadFile(MakeString(u"Resources/system.vsf"), false), eSuccess);
    EXPECT_EQ(ByName(named, u"Local_Current", 0), u"en");
    // Field 1 of the first key must repeat field 0 of the second, so the two have to be changed
    // together in the resource.
    EXPECT_EQ(ByName(named, u"DVX_InternalBuildString", 1), ByName(named, u"VL2_Version", 0));
    EXPECT_NE(ByName(named, u"DVX_InternalBuildString", 0), kMissing);
    EXPECT_EQ(ByName(named, u"DVX_Application", 0), u"Velmora");
}

// An empty path and a file that cannot be opened give different codes, but neither may touch the
// entries. Since the one-argument form empties the table on success, it must do so only after the
// file is open.
TEST_F(BuiltStringTable, AFileThatCannotBeOpenedLeavesTheTableAlone)
{
    vCStringTable table;
    ASSERT_EQ(table.AddString(5, MakeString(u"kept"), MakeString(u"")), eSuccess);
    EXPECT_EQ(table.LoadFile(MakeString(u"")), eBadParameter);
    EXPECT_EQ(table.LoadFile(MakeString(u"Resources/none.vsf")), eInvalidFile);
    EXPECT_EQ(table.LoadFile(MakeString(u"Resources/none.vsf"), true), eInvalidFile);
    EXPECT_EQ(Whole(table, 5), u"kept");
}

}
