/*
 * Checks the readers of resource files against independently written fixtures, deliberately
 * damaged bytes and the resource compiler's own output. A file is opened, a vCResourceDirectory
 * may index its records by id and name, and CText or CTextList then seeks a record of its type and
 * reads the payload. The directory only supplies a starting offset or an early "not found"; the
 * scan itself matches the type. Later tests go through the application object, whose file,
 * directory and pools serve calls that name no stream.
 */
#include <gtest/gtest.h>

#include <string>

#include "Vorlik/Core/CResourcePool.h"
#include "Vorlik/Core/CText.h"
#include "Vorlik/Core/CTextList.h"
#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/Core/vCResourceDirectory.h"
#include "Vorlik/Core/vCStringTable.h"
#include "Vorlik/FileIO/vCFile.h"
#include "support/FakeAppServices.h"
#include "support/FakeSystemHost.h"
#include "support/ResourceFiles.h"
#include "support/TestText.h"

using resource_files::BuiltResourcesFolder;
using resource_files::Bytes;
using resource_files::CompileResources;
using resource_files::OpenFile;
using resource_files::Put32;
using resource_files::ResourceRecord;
using resource_files::WriteFixtures;

namespace {

// The text of a string; an empty string reads as empty whether or not it has
// a buffer.
std::u16string Units(const vCString& s)
{
    return s.length == 0 ? std::u16string() : TextOf(s);
}

constexpr u32 kText = MakeOSType('t', 'e', 'x', 't');
constexpr u32 kList = MakeOSType('t', 'x', 'l', 't');
constexpr u32 kVers = MakeOSType('v', 'e', 'r', 's');

// Walks the array itself, because GetString also moves the list's current position.
std::vector<std::u16string> Texts(const CTextList& list)
{
    std::vector<std::u16string> texts;
    for (const vCString& s : list.strings)
        texts.push_back(Units(s));
    return texts;
}

// Goes through GetID, which answers -1 for a text without an id, so a list whose ids array is
// empty still yields one value for each text.
std::vector<i32> IDs(const CTextList& list)
{
    std::vector<i32> ids;
    for (i32 i = 0; i < list.GetCount(); ++i)
        ids.push_back(list.GetID(i));
    return ids;
}

// The independent fixture, opened and indexed as the application does it.
class ResourceFixture : public ::testing::Test {
protected:
    // The order is fixed: the directory can only be built from an open file. A failed ASSERT here
    // makes gtest skip the test body, so the tests may rely on all three steps.
    void SetUp() override
    {
        ASSERT_TRUE(WriteFixtures(m_folder.Path()));
        ASSERT_EQ(OpenFile(m_file, m_folder.Path("fixture.vrf")), eSuccess);
        ASSERT_EQ(m_directory.Build(&m_file), eSuccess);
    }

    // Declared before the file because members are destroyed in reverse order: the file goes
    // before the folder it was opened in.
    TempFolder m_folder;
    vCFile m_file;
    vCResourceDirectory m_directory;
};

TEST_F(ResourceFixture, TheDirectoryIndexesEveryRecordAndTakesTheVersionFromMidFile)
{
    EXPECT_EQ(m_directory.version, 2u);
    // The version record is read but gets no entry of its own; the ids below belong to the eight
    // others.
    ASSERT_EQ(m_directory.entries.count, 8);
    const u32 ids[] = { 5, 10, 10, 6, 7, 12, 13, 14 };
    for (i32 i = 0; i < 8; ++i)
        EXPECT_EQ(m_directory.entries[i]->resourceID, ids[i]) << i;
    EXPECT_EQ(m_directory.entries[0]->offset, 0);
    EXPECT_EQ(Units(m_directory.entries[5]->name), u"Empty"); // ended by CR LF
    // Id 10 occurs twice, at entries 1 and 2. The first in file order wins.
    EXPECT_EQ(m_directory.FindByID(10), m_directory.entries[1]->offset);
    EXPECT_EQ(m_directory.FindByName(MakeString(u"Unknown")), m_directory.entries[6]->offset);
    EXPECT_EQ(m_directory.FindByID(99), -1);
    EXPECT_EQ(m_directory.FindByName(MakeString(u"")), -1);
    EXPECT_EQ(m_directory.FindByName(MakeString(u"hello")), -1); // names compare exactly
}

TEST_F(ResourceFixture, TextsAreKeptExactlyAsTheLineReaderGivesThem)
{
    struct Case {
        u32 id;
        std::u16string text;
        std::u16string name;
    } cases[] = {
        { 5, u"Hi there", u"Hello" },
        { 6, u"line\n", u"WithLineEnd" },
        { 7, u"Gro\u00DF", u"Swapped" },      // big-endian after a swapped mark
        { 10, u"ten", u"TenAsText" },         // the directory points at the list of id 10
    };
    for (const Case& c : cases) {
        // The directory looks up ids without regard to type. For id 10 it gives the offset of the
        // list, and the scan must go on from there to the text with the same id.
        CText* text = CText::CreateFromRes(c.id, &m_file, &m_directory);
        ASSERT_NE(text, nullptr) << c.id;
        // EXPECT and not ASSERT, so that a mismatch still reaches the delete below; the created
        // object belongs to the caller.
        EXPECT_EQ(Units(text->text), c.text) << c.id;
        EXPECT_EQ(Units(text->name), c.name) << c.id;
        EXPECT_EQ(text->resourceID, c.id);
        EXPECT_EQ(text->type, kText);
        delete text;
    }
    // The swapped text switched swapping off again: later names read right.
    CTextList list;
    EXPECT_EQ(list.GetFromRes(MakeString(u"Last"), &m_file, &m_directory), eSuccess);
    EXPECT_EQ(Texts(list), std::vector<std::u16string> { u"only" });
}

TEST_F(ResourceFixture, TextListsCarryTheirIdsInVersionTwo)
{
    CTextList* byID = CTextList::CreateFromRes(10, &m_file, &m_directory);
    ASSERT_NE(byID, nullptr);
    EXPECT_EQ(Texts(*byID), (std::vector<std::u16string> { u"Red", u"Green", u"Blue" }));
    // Ids are stored as 32 bits and read back signed: 3000000092 appears as 3000000092 -
    // 4294967296 = -1294967204. A negative id is therefore valid, and only -1 is ambiguous with
    // "no id".
    EXPECT_EQ(IDs(*byID), (std::vector<i32> { i32(3000000092u), -2, 7 }));
    EXPECT_EQ(Units(byID->name), u"Colours");
    delete byID;

    CTextList* byName = CTextList::CreateFromRes(MakeString(u"Colours"), &m_file, &m_directory);
    ASSERT_NE(byName, nullptr);
    // The load by name also fills in the id found in the record.
    EXPECT_EQ(byName->resourceID, 10u);
    EXPECT_EQ(byName->GetCount(), 3);
    delete byName;

    CTextList empty;
    // A list with no entries loads with eSuccess, so callers can tell it from a missing one.
    EXPECT_EQ(empty.GetFromRes(12, &m_file, &m_directory), eSuccess);
    EXPECT_EQ(empty.GetCount(), 0);
}

TEST_F(ResourceFixture, AMissingRecordAnswers22)
{
    CText text;
    // With a directory, an unknown id or name is known to be absent at once.
    EXPECT_EQ(text.GetFromRes(99, &m_file, &m_directory), eResNotFound);
    EXPECT_EQ(text.GetFromRes(MakeString(u"Nothing"), &m_file, &m_directory), eResNotFound);
    EXPECT_EQ(text.GetFromRes(MakeString(u""), &m_file, &m_directory), eResNotFound);
    // A known id of another type only: one pass over the file.
    EXPECT_EQ(text.GetFromRes(14, &m_file, &m_directory), eResNotFound);
    // Without a directory the scan starts at the beginning, wherever the
    // stream stands, and still finds what lies before it.
    ASSERT_EQ(m_file.SeekToEnd(), eSuccess);
    EXPECT_EQ(text.GetFromRes(5, &m_file, nullptr), eSuccess);
    EXPECT_EQ(Units(text.text), u"Hi there");
    EXPECT_EQ(text.GetFromRes(99, &m_file, nullptr), eResNotFound);
    EXPECT_EQ(text.resourceID, 5u); // a failed load changes nothing
}

TEST_F(ResourceFixture, TheSeekWrapsOnceFromWhereverTheStreamStands)
{
    CText probe;
    // The offset of the last record, so that everything else in the file lies before the scan's
    // start.
    i32 last = m_directory.FindByID(14);
    // Found before the start: the scan wraps to offset 0.
    ASSERT_EQ(m_file.Seek(last), eSuccess);
    // Seeking fills in the name and id and leaves the payload unread; ReadData must follow before
    // anything else moves the stream.
    EXPECT_EQ(probe.SeekResourceByID(kText, 5, &m_file), eSuccess);
    EXPECT_EQ(Units(probe.name), u"Hello");
    // The stream stands at the payload.
    EXPECT_EQ(probe.ReadData(&m_file), eSuccess);
    EXPECT_EQ(Units(probe.text), u"Hi there");
    // Missing from the middle and from the end: 22 after one pass.
    ASSERT_EQ(m_file.Seek(last), eSuccess);
    EXPECT_EQ(probe.SeekResourceByID(kText, 99, &m_file), eResNotFound);
    ASSERT_EQ(m_file.SeekToEnd(), eSuccess);
    EXPECT_EQ(probe.SeekResourceByName(kList, MakeString(u"Nothing"), &m_file), eResNotFound);
    ASSERT_EQ(m_file.SeekToEnd(), eSuccess);
    EXPECT_EQ(probe.SeekResourceByName(kList, MakeString(u"Colours"), &m_file), eSuccess);
    EXPECT_EQ(probe.resourceID, 10u);
    // The version record is never a match.
    ASSERT_EQ(m_file.SeekToStart(), eSuccess);
    // 2 is the number this very record holds, so a match would be found if version records were
    // compared like the others.
    EXPECT_EQ(probe.SeekResourceByID(kVers, 2, &m_file), eResNotFound);
}

TEST_F(ResourceFixture, OnlyOpenFilesAreRead)
{
    vCResourceDirectory directory;
    vCFile closed;
    vCMemFile memory;
    // The memory file receives exactly the fixture's bytes, so its refusal below comes from the
    // kind of stream and not from bad content.
    Bytes bytes = ReadFileBytes(m_folder.Path("fixture.vrf"));
    ASSERT_EQ(memory.Write(bytes.data(), i32(bytes.size())), eSuccess);
    // Build answers every unusable stream with eBadParameter, whereas seeking and loading answer
    // eInvalidFile for the closed file and for memory.
    EXPECT_EQ(directory.Build(nullptr), eBadParameter);
    EXPECT_EQ(directory.Build(&closed), eBadParameter);
    EXPECT_EQ(directory.Build(&memory), eBadParameter);
    EXPECT_EQ(directory.entries.count, 0);
    CText text;
    EXPECT_EQ(text.SeekResourceByID(kText, 5, &closed), eInvalidFile);
    EXPECT_EQ(text.SeekResourceByID(kText, 5, &memory), eInvalidFile);
    EXPECT_EQ(text.GetFromRes(5, &closed, nullptr), eInvalidFile);
    // No stream means the application's file; without an application, 6.
    EXPECT_EQ(text.GetFromRes(5, nullptr, nullptr), eBadParameter);
}

TEST(ResourceVersions, VersionOneHasNoIdsAndOtherVersionsLoadNothing)
{
    TempFolder folder;
    ASSERT_TRUE(WriteFixtures(folder.Path()));
    // Both files hold a list with id 20. Version 1 stores texts without ids; version 3 is not
    // understood, yet the load answers eSuccess with an empty list, so success alone does not
    // prove that texts arrived.
    struct Case {
        const char* file;
        u32 version;
        std::vector<std::u16string> texts;
        std::vector<i32> ids;
    } cases[] = {
        { "v1.vrf", 1, { u"one", u"two", u"three" }, { -1, -1, -1 } },
        { "v3.vrf", 3, {}, {} },
    };
    for (const Case& c : cases) {
        vCFile file;
        ASSERT_EQ(OpenFile(file, folder.Path(c.file)), eSuccess);
        vCResourceDirectory directory;
        ASSERT_EQ(directory.Build(&file), eSuccess);
        EXPECT_EQ(directory.version, c.version);
        CTextList list;
        EXPECT_EQ(list.GetFromRes(20, &file, &directory), eSuccess) << c.file;
        EXPECT_EQ(Texts(list), c.texts) << c.file;
        EXPECT_EQ(IDs(list), c.ids) << c.file;
        // The -1 values above come from GetID and are not stored: the ids array stays empty for
        // version 1 too.
        EXPECT_EQ(list.ids.count, 0) << c.file;
    }
}

// Damage, written byte by byte from the layout: the readers answer a code and
// stop; none of them loops or reads past the end.
TEST(DamagedResourceFiles, SizesOutOfRangeAnswer23)
{
    // The sound record stands both before and after the damaged one. The first must be kept, and
    // the second must not be reached by skipping over the damage.
    Bytes good = ResourceRecord(kText, 1, u"A", { 'x', 0, 0, 0 });
    // Each size fails for its own reason: negative, too small, larger than the rest of the file,
    // or too short for what follows. In the last case the record claims 6 bytes, but the eight
    // UTF-16 units of its name alone take 16.
    struct Case {
        const char* what;
        Bytes bytes;
    } cases[] = {
        { "negative size", ResourceRecord(kText, -8, 1, u"A", {}) },
        { "size 0", ResourceRecord(kText, 0, 1, u"A", {}) },
        { "size 3", ResourceRecord(kText, 3, 1, u"A", {}) },
        { "size past the end", ResourceRecord(kText, 1000, 1, u"A", {}) },
        { "version record of size 2", [] { Bytes b; Put32(b, kVers); Put32(b, 2); Put32(b, 2); return b; }() },
        { "name past its record", ResourceRecord(kText, 6, 1, u"LongName", { 0, 0 }) },
    };
    TempFolder folder;
    for (const Case& c : cases) {
        Bytes bytes = good;
        bytes.insert(bytes.end(), c.bytes.begin(), c.bytes.end());
        bytes.insert(bytes.end(), good.begin(), good.end());
        WriteFileBytes(folder.Path("bad.vrf"), bytes);
        vCFile file;
        ASSERT_EQ(OpenFile(file, folder.Path("bad.vrf")), eSuccess);
        vCResourceDirectory directory;
        EXPECT_EQ(directory.Build(&file), eResReadError) << c.what;
        EXPECT_EQ(directory.entries.count, 1) << c.what; // the record before stays
        CText text;
        // Id 99 exists nowhere, so the scan cannot stop at the sound record and must run into the
        // damaged one. No directory is given, since it would answer eResNotFound at once.
        EXPECT_EQ(text.GetFromRes(99, &file, nullptr), eResReadError) << c.what;
    }
}

TEST(DamagedResourceFiles, EveryTruncationEndsWithACode)
{
    TempFolder folder;
    ASSERT_TRUE(WriteFixtures(folder.Path()));
    Bytes whole = ReadFileBytes(folder.Path("fixture.vrf"));
    // Cuts at every byte from the empty file up to one byte short of the whole, so each field of
    // each record is broken off somewhere.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        WriteFileBytes(folder.Path("cut.vrf"), Bytes(whole.begin(), whole.begin() + long(cut)));
        vCFile file;
        ASSERT_EQ(OpenFile(file, folder.Path("cut.vrf")), eSuccess);
        vCResourceDirectory directory;
        eResult built = directory.Build(&file);
        // Success is allowed because a cut between two records leaves a shorter file without
        // damage.
        EXPECT_TRUE(built == eSuccess || built == eFileIOError || built == eResReadError)
            << "cut at " << cut << ": " << built;
        CTextList list;
        // Id 14 is the last record, so the scan has to cross all that remains of the file;
        // eResNotFound is right once that record is cut away entirely.
        eResult loaded = list.GetFromRes(14, &file, nullptr);
        EXPECT_TRUE(loaded == eSuccess || loaded == eFileIOError || loaded == eResReadError
            || loaded == eResNotFound) << "cut at " << cut << ": " << loaded;
        // The last record, cut short, claims more bytes than the file holds.
        if (cut == whole.size() - 1) {
            EXPECT_EQ(loaded, eResReadError);
        }
    }
}

TEST(DamagedResourceFiles, TextListCountsBeyondTheDataEndWithTheStreamsCode)
{
    // Catches the alerts that some of the failing loads raise; without a host their text would go
    // to standard error and could not be counted.
    FakeSystemHost host;
    // The count field is the number of texts kept after the load. With a claimed count of
    // 0x7FFFFFFF and one text present, that text stays and the next read fails with eFileIOError.
    // A count of 0x80000000 is negative as an i32, so nothing is read and the load succeeds. An
    // alert is raised only where the payload ends before the count.
    struct Case {
        const char* what;
        Bytes payload;
        eResult result;
        size_t alerts;
        i32 count;
    } cases[] = {
        { "count past the end", [] { Bytes b; Put32(b, 0); Put32(b, 0x7FFFFFFF); resource_files::PutLine(b, u"a"); Put32(b, 1); return b; }(),
            eFileIOError, 0, 1 },
        { "ends after the count", [] { Bytes b; Put32(b, 0); Put32(b, 2); return b; }(), eFileIOError, 0, 0 },
        { "negative count", [] { Bytes b; Put32(b, 0); Put32(b, 0x80000000u); return b; }(), eSuccess, 0, 0 },
        { "no count", [] { Bytes b; Put32(b, 0); return b; }(), eFileIOError, 1, 0 },
        { "nothing", Bytes {}, eFileIOError, 1, 0 },
    };
    TempFolder folder;
    for (const Case& c : cases) {
        host.alerts.clear();
        Bytes bytes;
        // A version record by hand: type, size 4, version 2. The version matters, since only then
        // does an id follow each text.
        Put32(bytes, kVers);
        Put32(bytes, 4);
        Put32(bytes, 2);
        Bytes record = ResourceRecord(kList, 1, u"L", c.payload);
        bytes.insert(bytes.end(), record.begin(), record.end());
        WriteFileBytes(folder.Path("list.vrf"), bytes);
        vCFile file;
        ASSERT_EQ(OpenFile(file, folder.Path("list.vrf")), eSuccess);
        vCResourceDirectory directory;
        // The index builds without complaint because the record's size is right; the damage lies
        // inside the payload, which only the list reader examines.
        ASSERT_EQ(directory.Build(&file), eSuccess) << c.what;
        CTextList list;
        EXPECT_EQ(list.GetFromRes(1, &file, &directory), c.result) << c.what;
        EXPECT_EQ(list.GetCount(), c.count) << c.what;
        EXPECT_EQ(host.alerts.size(), c.alerts) << c.what;
    }
}

TEST(TextListEdits, InsertRemoveAndIdsStayBesideTheirTexts)
{
    CTextList list;
    EXPECT_EQ(list.AddString(MakeString(u"a"), 1), eSuccess);
    EXPECT_EQ(list.AddString(MakeString(u"b"), 2), eSuccess);
    // Inserting beyond the end fills the gap: from two texts, index 5 makes three empty ones at 2
    // to 4 and a count of 6.
    EXPECT_EQ(list.InsertAt(5, MakeString(u"f"), 6), eSuccess);
    EXPECT_EQ(Texts(list), (std::vector<std::u16string> { u"a", u"b", u"", u"", u"", u"f" }));
    EXPECT_EQ(list.GetID(5), 6);
    // Texts and ids must shift together: "b" and its id 2 both move from index 1 to 2.
    EXPECT_EQ(list.InsertAt(1, MakeString(u"x"), 9), eSuccess);
    EXPECT_EQ(Texts(list)[1], u"x");
    EXPECT_EQ(list.GetID(1), 9);
    EXPECT_EQ(list.GetID(2), 2);
    EXPECT_EQ(list.InsertAt(-1, MakeString(u"x"), 9), eBadParameter);

    EXPECT_EQ(Units(list.GetString(2)), u"b");
    EXPECT_EQ(list.current, 2);
    // An index out of range gives an empty string and leaves the current position where the last
    // good call put it.
    EXPECT_EQ(Units(list.GetString(40)), u"");
    EXPECT_EQ(list.current, 2);
    EXPECT_EQ(Units(list.GetCurrentString()), u"b");

    EXPECT_EQ(list.SetString(0, MakeString(u"A"), 7), eSuccess);
    // The list now holds seven texts, so 7 is just past the end. SetString and RemoveAt refuse it,
    // although InsertAt accepts such an index.
    EXPECT_EQ(list.SetString(7, MakeString(u"A")), eBadParameter);
    EXPECT_EQ(list.RemoveAt(7), eBadParameter);
    EXPECT_EQ(list.GetID(-1), -1);

    CTextList shared;
    // The id to remove stands first, in the middle and last, so one that stops after its first
    // match fails here. The survivors keep their order.
    for (u32 id : { 3u, 1u, 3u, 2u, 3u })
        shared.AddString(MakeString(id == 3 ? u"three" : u"other"), id);
    EXPECT_EQ(shared.RemoveByID(3), eSuccess);
    EXPECT_EQ(IDs(shared), (std::vector<i32> { 1, 2 }));
    EXPECT_EQ(shared.RemoveAll(), eSuccess);
    EXPECT_EQ(shared.GetCount(), 0);
    EXPECT_EQ(shared.ids.count, 0);
}

// The loaded list has three texts and an empty ids array. Adding an id must first fill the places
// of the earlier texts; otherwise the 4 would land at index 0 and be read as the id of "one"
// instead of "four".
TEST(TextListEdits, AnIdAddedToAListWithoutIdsStandsBesideItsText)
{
    TempFolder folder;
    ASSERT_TRUE(WriteFixtures(folder.Path()));
    vCFile file;
    ASSERT_EQ(OpenFile(file, folder.Path("v1.vrf")), eSuccess);
    CTextList list;
    ASSERT_EQ(list.GetFromRes(20, &file, nullptr), eSuccess);
    ASSERT_EQ(list.AddString(MakeString(u"four"), 4), eSuccess);
    EXPECT_EQ(IDs(list), (std::vector<i32> { -1, -1, -1, 4 }));
}

// The application's file and pools, through the application object.
class AppResources : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(WriteFixtures(m_folder.Path()));
        ASSERT_EQ(OpenFile(m_file, m_folder.Path("fixture.vrf")), eSuccess);
        ASSERT_EQ(m_directory.Build(&m_file), eSuccess);
        // The application is handed plain pointers to members of this fixture, which must stay
        // alive as long as it may use them.
        m_app.resourceFile = &m_file;
        m_app.resourceDirectory = &m_directory;
    }

    TempFolder m_folder;
    vCFile m_file;
    vCResourceDirectory m_directory;
    // Declared last and so destroyed first, while the file and directory it points to still exist.
    FakeAppServices m_app;
};

TEST_F(AppResources, NoStreamMeansTheApplicationsFileAndDirectory)
{
    vCFile other;
    CTextList list;
    // The directory argument does not count for the application's file.
    vCResourceDirectory empty;
    EXPECT_EQ(list.GetFromRes(10, nullptr, &empty), eSuccess);
    EXPECT_EQ(IDs(list).size(), 3u);
    EXPECT_EQ(list.GetID(0), i32(3000000092u));
    CText text;
    EXPECT_EQ(text.GetFromRes(MakeString(u"Hello"), &m_file, nullptr), eSuccess);
    EXPECT_EQ(Units(text.text), u"Hi there");
}

TEST_F(AppResources, PooledListsAreLoadedOnceAndFoundByNameOrId)
{
    // A pooled object is shared: later calls by name or by id give the same pointer, so a caller
    // must not delete it, unlike the result of CreateFromRes.
    CTextList* first = CTextList::GetPooledFromRes(MakeString(u"Colours"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->pooled, 1u);
    EXPECT_EQ(CTextList::GetPooledFromRes(MakeString(u"Colours")), first);
    EXPECT_EQ(CTextList::GetPooledFromRes(10), first);
    EXPECT_EQ(m_app.pools[0].objects.count, 1);
    EXPECT_EQ(CTextList::GetPooledFromRes(99), nullptr);
    // A failed load leaves no entry behind in the pool.
    EXPECT_EQ(m_app.pools[0].objects.count, 1);

    // Pool -1 means a search across pools; any other number looks in that pool alone, so the list
    // in pool 0 is not found in pool 1.
    EXPECT_EQ(m_app.FindResourceByID(-1, 10), first);
    EXPECT_EQ(m_app.FindResourceByName(0, MakeString(u"Colours")), first);
    EXPECT_EQ(m_app.FindResourceByName(1, MakeString(u"Colours")), nullptr);
    EXPECT_EQ(m_app.FindResourceByName(-1, MakeString(u"")), nullptr);

    // Fonts live in pool 5, which a search of all pools does not reach.
    CText* font = CText::CreateFromRes(5);
    ASSERT_NE(font, nullptr);
    // Adding the text by hand hands it to the pool; the test does not delete it afterwards.
    ASSERT_EQ(m_app.pools[5].Add(font), eSuccess);
    EXPECT_EQ(m_app.FindResourceByID(-1, 5), nullptr);
    EXPECT_EQ(m_app.FindResourceByID(5, 5), font);
    EXPECT_EQ(m_app.FindResourceByID(6, 5), nullptr);
}

TEST_F(AppResources, BroadcastsGoThroughTheApplicationsHub)
{
    struct Answering : vCCmdTarget {
        // Answers only message 7, so the value returned by the broadcast shows that the receiver's
        // answer is passed back to the sender.
        u32 Notify(vMessageID id, vCCmdTarget*, i64) override { return id == 7 ? u32(eHandled) : 0u; }
    } receiver;
    EXPECT_EQ(m_app.AddMessageReceiver(&receiver), eSuccess);
    EXPECT_EQ(m_app.BroadcastMessage(7, nullptr, 0), u32(eHandled));
    // The receiver is a local object and must leave the hub before it goes out of scope, since the
    // hub lives on in the fixture.
    m_app.RemoveMessageReceiver(&receiver);
    EXPECT_EQ(m_app.BroadcastMessage(7, nullptr, 0), 0u);
}

// Round trip: what the resource compiler writes, these readers read.
TEST(CompiledResources, ReadBackEverythingTheCompilerWrites)
{
    TempFolder folder;
    std::string errors;
    ASSERT_TRUE(CompileResources(folder.Path(),
        "version 2\n"
        "string 1 First \"one|un\"\n"
        "string 3000000025 Percent \"%\"\n"
        "string 4294967295 Last \"\\u{20AC} \\u{1F600}\"\n"
        "txlt 4163 Captions {\n"
        "    item \"Off\" 3000000102\n"
        "    item \"On\" 13\n"
        "}\n"
        "text 4163 Greeting \"Hello, world\"\n",
        errors))
        << errors;

    vCFile vsf;
    ASSERT_EQ(OpenFile(vsf, folder.Path("test.vsf")), eSuccess);
    vCStringTable table;
    // Set before Load, because the lookup by name below depends on the names having been kept.
    table.keepNames = 1;
    ASSERT_EQ(table.Load(&vsf, true), eSuccess);
    // The bar in the source separates forms of one string: index 0 is "one" and index 1 is "un".
    EXPECT_EQ(Units(table.GetString(1, 1)), u"un");
    EXPECT_EQ(Units(table.GetString(3000000025u, 0)), u"%");
    EXPECT_EQ(Units(table.GetString(0xFFFFFFFFu)), u"\u20AC \U0001F600");
    EXPECT_EQ(Units(table.GetStringByName(MakeString(u"First"), 0)), u"one");

    vCFile vrf;
    ASSERT_EQ(OpenFile(vrf, folder.Path("test.vrf")), eSuccess);
    vCResourceDirectory directory;
    ASSERT_EQ(directory.Build(&vrf), eSuccess);
    EXPECT_EQ(directory.version, 2u);
    EXPECT_EQ(directory.entries.count, 2);
    CTextList list;
    // The list and the text share id 4163, so each load has to pick its record by type.
    ASSERT_EQ(list.GetFromRes(4163, &vrf, &directory), eSuccess);
    EXPECT_EQ(Texts(list), (std::vector<std::u16string> { u"Off", u"On" }));
    // The id 13 follows its text directly; the text ends with LF CR, so the
    // id's first unit, 0x000D, is not taken for the second half of a line end.
    EXPECT_EQ(IDs(list), (std::vector<i32> { i32(3000000102u), 13 }));
    CText text;
    ASSERT_EQ(text.GetFromRes(4163, &vrf, &directory), eSuccess);
    EXPECT_EQ(Units(text.text), u"Hello, world");
}

TEST(CompiledResources, TheBuiltResourceFileIsVersionTwo)
{
    vCFile vrf;
    ASSERT_EQ(OpenFile(vrf, BuiltResourcesFolder() / "system.vrf"), eSuccess);
    vCResourceDirectory directory;
    ASSERT_EQ(directory.Build(&vrf), eSuccess);
    // Version 2 is required for ids in text lists: version 1 yields -1 for each of them, and
    // version 3 loads nothing while still answering eSuccess.
    EXPECT_EQ(directory.version, 2u);
}

}
