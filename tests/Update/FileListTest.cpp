#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Update/CVLUTransferManager.h"
#include "Update/UpdateMessages.h"
#include "support/Oracles.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"
#include "support/UpdateRig.h"
#include "support/WholeFiles.h"

using namespace update_messages;

namespace {

struct Entry {
    std::string fileName, targetPath;
    u32 id, version;

    bool operator==(const Entry& o) const
    {
        return fileName == o.fileName && targetPath == o.targetPath && id == o.id && version == o.version;
    }
};

std::ostream& operator<<(std::ostream& out, const Entry& e)
{
    return out << "[" << e.fileName << "] [" << e.targetPath << "] " << e.id << " " << e.version;
}

Entry Of(const CFileData& data)
{
    return { Text(data.fileName), Text(data.targetPath), data.id, data.version };
}

std::vector<Entry> ListedEntries(const vCArray<CFileData>& list)
{
    std::vector<Entry> out;
    for (const CFileData& data : list)
        out.push_back(Of(data));
    return out;
}

std::vector<u32> Wanted(const vCArray<CFileData>& list)
{
    std::vector<u32> out;
    for (const CFileData& data : list)
        out.push_back(data.wanted);
    return out;
}

vCMemFile* Body(const std::string& bytes)
{
    auto* body = new vCMemFile;
    body->Write(bytes.data(), i32(bytes.size()));
    return body;
}

u32 ReadList(CVLUTransferManager& manager, const std::string& bytes)
{
    std::unique_ptr<vCMemFile> body(Body(bytes));
    return manager.ReadServerFileList(*body);
}

const std::string kList = "*Velmora 2.5 files\n"
                          "+First line\n"
                          "  +  Second line  \n"
                          "brushes.dat % Data:Brushes | 07123\n"
                          "\n"
                          "VelmoraUpdater.EXE % | 99001\n"
                          "sky.png%Papers|03002\n";

const std::vector<Entry> kListEntries = { { "brushes.dat", "Data:Brushes", 7, 123 }, { "sky.png", "Papers", 3, 2 } };

// A manager whose announcements go to a recording application target.
class FileList : public ::testing::Test {
protected:
    FileList() { vCCmdTarget::SetAppTarget(&app); }
    ~FileList() override { vCCmdTarget::SetAppTarget(nullptr); }

    TempFolder cache;
    ScopedEnvironmentVariable cacheVariable { "XDG_CACHE_HOME", cache.Path() };
    RecordingView app;
    CVLUTransferManager manager;
};

}

TEST_F(FileList, LinesGiveNameFolderNumberAndVersion)
{
    struct Case {
        const char* line;
        Entry expected;
    };
    const Case cases[] = {
        { "brushes.dat % Data:Brushes | 07123", { "brushes.dat", "Data:Brushes", 7, 123 } },
        { "  a b.bin  %  |  12345 ", { "a b.bin", "", 12, 345 } },
        { "a.bin%|", { "a.bin", "", 0, 0 } },
        { "plain.dat", { "plain.dat", "", 0, 0 } },
        { "x.dat % Sub | 5", { "x.dat", "Sub", 5, 0 } },
        { "x.dat%Data|0712x3", { "x.dat", "Data", 7, 12 } },
        { "x.dat % Data\\Deep | 99999999999999", { "x.dat", "Data\\Deep", 99, 4294967295u } },
    };
    for (const Case& c : cases) {
        CFileData entry;
        ASSERT_EQ(manager.ParseFileListLine(Utf8String(c.line), entry), 0u) << c.line;
        EXPECT_EQ(Of(entry), c.expected) << c.line;
    }
    // The header lines change the list's texts, not the entry.
    CFileData untouched;
    untouched.fileName = "kept";
    EXPECT_EQ(manager.ParseFileListLine(Utf8String("* Version 9"), untouched), 0u);
    EXPECT_EQ(manager.ParseFileListLine(Utf8String("+More"), untouched), 0u);
    EXPECT_EQ(Text(untouched.fileName), "kept");
    EXPECT_EQ(Text(manager.versionText), "Version 9");
    ASSERT_EQ(manager.listLines.count, 1);
    EXPECT_EQ(Text(manager.listLines[0]), "More");
}

// Names and folders come from the network: anything that could put a file
// anywhere but where the line says is refused.
TEST_F(FileList, HostileLinesAreRefused)
{
    const char* const lines[] = { "../x", "/etc/x", "a/b", "a\\b", "..", ".", "% Data | 01", "x % ../etc | 01",
        "x % /etc | 01", "x % Data::B | 01", "x % Data:..:B | 01", "x % Data: | 01", "x % :Data | 01",
        "na\rme.dat % | 01", "a\x01" "b % | 01", "x % Da\tta | 01", "x % Data/../.. | 01" };
    for (const char* line : lines) {
        CFileData entry;
        EXPECT_EQ(manager.ParseFileListLine(Utf8String(line), entry), u32(eBadParameter)) << line;
        EXPECT_TRUE(entry.fileName.IsEmpty()) << line;
    }
}

TEST_F(FileList, ServerListMakesEntriesOnlyOfFileLines)
{
    ASSERT_EQ(ReadList(manager, kList), 0u);
    EXPECT_EQ(ListedEntries(manager.serverFiles), kListEntries);
    EXPECT_EQ(Of(manager.updaterEntry), (Entry { "VelmoraUpdater.EXE", "", 99, 1 }));
    EXPECT_EQ(Wanted(manager.serverFiles), (std::vector<u32> { 1, 1 })) << "nothing is installed";
    EXPECT_EQ(Text(manager.versionText), "Velmora 2.5 files");
    EXPECT_EQ(manager.state, 5);
    ASSERT_EQ(app.Count(kResults), 1);
    EXPECT_EQ(app.Last(kResults).results,
        (std::vector<std::string> { "Velmora 2.5 files", "First line", "Second line" }));
    ASSERT_EQ(manager.replyBuffer.count, i32(kList.size()));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(manager.replyBuffer.data), kList.size()), kList);

    // A second list replaces the first.
    ASSERT_EQ(ReadList(manager, kList), 0u);
    EXPECT_EQ(ListedEntries(manager.serverFiles), kListEntries);
    EXPECT_EQ(app.Last(kResults).results.size(), 3u);
    ASSERT_EQ(ReadList(manager, "velmoraupdater.exe\nb.dat % | 0101\n"), 0u);
    EXPECT_EQ(ListedEntries(manager.serverFiles), (std::vector<Entry> { { "b.dat", "", 1, 1 } }));
    EXPECT_EQ(Text(manager.updaterEntry.fileName), "velmoraupdater.exe");
}

TEST_F(FileList, SixteenBitListsInEitherOrder)
{
    SKIP_IF_MISSING(MissingPython());
    std::string crlf = kList;
    for (size_t at = crlf.find('\n'); at != std::string::npos; at = crlf.find('\n', at + 2))
        crlf.insert(at, "\r");
    for (const char* codec : { "utf-16-le", "utf-16-be" }) {
        std::string bytes = RunPythonCode("import sys\n"
                                          "codec = sys.argv[1]\n"
                                          "mark = '\\ufeff'.encode(codec)\n"
                                          "padding = b'\\0\\0\\0\\0'\n"
                                          "sys.stdout.buffer.write(mark + sys.argv[2].encode(codec) + padding)\n",
            { codec, crlf });
        ASSERT_EQ(ReadList(manager, bytes), 0u) << codec;
        EXPECT_EQ(ListedEntries(manager.serverFiles), kListEntries) << codec;
        EXPECT_EQ(Text(manager.updaterEntry.fileName), "VelmoraUpdater.EXE") << codec;
    }
}

// An installed copy of the same version is not wanted; a different version
// or a file the installed list lacks is.
TEST_F(FileList, WantedFilesAreThoseNotInstalledAsListed)
{
    BundleCopy bundle;
    ASSERT_TRUE(WriteFileText(bundle.Contents() + "/vlufiledata.txt",
        "*Installed\nold.dat % Data | 07123\nsky.png % Papers | 03001\nsky.png % Papers | 03002\n"));
    ASSERT_EQ(manager.LoadFileList(), 0u);
    EXPECT_EQ(manager.localFiles.count, 3);
    ASSERT_EQ(manager.LoadFileList(), 0u);
    EXPECT_EQ(manager.localFiles.count, 3) << "a second load replaces the first";
    ASSERT_EQ(ReadList(manager, kList + "new.dat % | 11001\n"), 0u);
    // brushes (7, 123) matches; sky's first entry (3, 1) decides; 11 is new.
    EXPECT_EQ(Wanted(manager.serverFiles), (std::vector<u32> { 0, 1, 1 }));
    for (const CFileData& entry : manager.serverFiles)
        EXPECT_EQ(entry.downloaded, 0u);

    ASSERT_EQ(remove((bundle.Contents() + "/vlufiledata.txt").c_str()), 0);
    EXPECT_NE(manager.LoadFileList(), 0u);
}

TEST_F(FileList, HostileListsAreRefusedWhole)
{
    const std::string good = "*Good\ngood.dat % Data | 01\nVelmoraUpdater.exe % | 99001\n";
    const std::vector<std::pair<std::string, u32>> lists = {
        { good + "../x\n", eBadParameter },
        { good + "/etc/x\n", eBadParameter },
        { good + "a/b\n", eBadParameter },
        { good + "x % /etc | 01\n", eBadParameter },
        { good + "na\rme.dat % | 01\r\n", eBadParameter },
        { good + std::string("evil\0.dat % | 02\n", 17), eInvalidFile },
        { good + std::string(CVLUTransferManager::kMaxReplyBytes, '\n'), eFileIOError },
        { "\xFF\xFE" "a\0", eInvalidFile },
    };
    ASSERT_EQ(ReadList(manager, good), 0u);
    for (const auto& [list, code] : lists) {
        EXPECT_EQ(ReadList(manager, list), code) << list.size();
        EXPECT_EQ(manager.serverFiles.count, 0);
        EXPECT_TRUE(manager.updaterEntry.fileName.IsEmpty());
        EXPECT_EQ(manager.replyBuffer.count, 0);
    }
    EXPECT_EQ(app.Count(kResults), 1) << "only the good list was announced";
    // Zeros that only pad the end are no harm.
    EXPECT_EQ(ReadList(manager, good + std::string(3, '\0')), 0u);
    EXPECT_EQ(manager.serverFiles.count, 1);
}

// Free names are found in the update folder, which is made private; the
// first two temporary names taken, the third is given.
TEST_F(FileList, FreeNamesInThePrivateUpdateFolder)
{
    std::string folder = cache.Path("velmora/updates");
    vCFRef first = manager.MakeTempFileName();
    EXPECT_EQ(Text(first.GetFullPath()), folder + "/VLUTemp1.vlu");
    struct stat info;
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_TRUE(WriteFileText(folder + "/VLUTemp1.vlu", "1"));
    ASSERT_EQ(mkdir((folder + "/VLUTemp2.vlu").c_str(), 0700), 0);
    EXPECT_EQ(Text(manager.MakeTempFileName().GetFullPath()), folder + "/VLUTemp3.vlu");
    ASSERT_EQ(symlink("/nowhere", (folder + "/VelmoraUpdater1.exe").c_str()), 0);
    EXPECT_EQ(Text(manager.MakeUpdaterFileName().GetFullPath()), folder + "/VelmoraUpdater2.exe");

    // A folder made open to others is made private again.
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    manager.updateFolder.Close();
    EXPECT_FALSE(manager.MakeTempFileName().GetFullPath().IsEmpty());
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// What stands at the folder's place and is not this user's folder is not
// written through.
TEST_F(FileList, AnUpdateFolderThatIsALinkIsRefused)
{
    TempFolder elsewhere;
    ASSERT_EQ(mkdir(cache.Path("velmora").c_str(), 0700), 0);
    ASSERT_EQ(symlink(elsewhere.Path().c_str(), cache.Path("velmora/updates").c_str()), 0);
    EXPECT_TRUE(manager.MakeTempFileName().GetFullPath().IsEmpty());
    vCMemFile body;
    body.Write("x", 1);
    EXPECT_EQ(manager.SaveUpdater(body), u32(eCreateFailed));
    EXPECT_EQ(RunCommand("ls -A " + Quote(elsewhere.Path())), "");
}
