/*
 * Drives the update manager's downloads against local servers, then checks the files on disk, the
 * manager's state and the messages the view recorded. The nginx tests start the server, put files
 * under its root, feed the manager a list, and only then start a download and pump until the state
 * changes or a failure arrives. Manager and view keep their contents through a test, so waits on
 * messages count from a baseline or clear the record first. A Python peer supplies the reply that
 * breaks off, and the last test runs with no server.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "Update/CVLUHTTPSession.h"
#include "support/HTTPTestSupport.h"
#include "support/NginxServer.h"
#include "support/Oracles.h"
#include "support/ShellCommands.h"
#include "support/UpdateRig.h"
#include "support/WholeFiles.h"

using namespace update_messages;

namespace {

bool Contains(const std::vector<std::string>& texts, const std::string& text)
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// sha256sum prints the digest, spaces and the path; cutting at the first space leaves the digest
// alone, so copies under different paths compare equal.
std::string Sha256(const std::string& path)
{
    std::string line = RunCommand("sha256sum " + Quote(path));
    return line.substr(0, line.find(' '));
}

// Every file below a folder with its digest and mode, one line each, sorted:
// what "byte-identical" means for a tree.
std::string TreeDigest(const std::string& folder)
{
    // The first list covers file contents, the second the path, mode and size of folders as well,
    // so an added empty folder or a changed mode also shows. Both are sorted because find promises
    // no order.
    return RunCommand("cd " + Quote(folder) + " && find . -type f -exec sha256sum {} + | sort && "
        + "find . -printf '%p %m %s\\n' | sort");
}

// An exact "location =" wins over the "/files/" prefix, so these three names get a text type while
// the rest of the folder is served as octet-stream. bare.dat adds no header, leaving its type as
// the only sign of a refusal.
const std::string kLocations = "    location /files/ { default_type application/octet-stream; }\n"
                               "    location /updater/ { default_type application/octet-stream; }\n"
                               "    location = /files/refused.dat { default_type text/html;\n"
                               "        add_header VLU-FailReason \"Not for your version\";\n"
                               "        add_header VLU-FailType 2; }\n"
                               "    location = /files/closed.dat { default_type text/html;\n"
                               "        add_header VLU-FailReason \"Closed\"; add_header VLU-FailType \" 1 \"; }\n"
                               "    location = /files/bare.dat { default_type text/plain; }\n";

class Downloads : public UpdateRig {
protected:
    // Has to come before any list or download, since the manager's two servers are set here. The
    // port is known only once nginx runs.
    bool StartServer()
    {
        if (!nginx.Start(kLocations))
            return false;
        std::string host = "127.0.0.1:" + std::to_string(nginx.Port());
        // "|" parts the host from the folder. One folder ends in a slash and the other does not,
        // and file names must join correctly to both.
        manager.primaryServer = Utf8String(host + "|/files/");
        manager.updaterServer = Utf8String(host + "|/updater");
        RunCommand("mkdir -p " + Quote(nginx.Root() + "/files") + " " + Quote(nginx.Root() + "/updater") + " "
            + Quote(nginx.Root() + "/lists"));
        return true;
    }
    std::string Served(const std::string& relative) const { return nginx.Root() + "/" + relative; }
    void MakeFile(const std::string& relative, int bytes)
    {
        // Random bytes give each file its own digest, so a swapped or truncated download cannot
        // match by chance.
        RunCommand("head -c " + std::to_string(bytes) + " /dev/urandom > " + Quote(Served(relative)));
    }
    // Pumps while retiring sessions as the idle step would.
    bool RunUntil(const std::function<bool()>& done, int timeoutMs = 30000)
    {
        return PumpUntil(
            [&] {
                // Sessions are retired on every pass, before the condition is tested, because no
                // idle step runs here to do it.
                manager.DeleteRetiredSessions();
                return done();
            },
            timeoutMs);
    }
    // Serves the text as the list file and has the manager fetch it. True means an answer came in
    // time and the newest message is not a failure.
    bool ReadList(const std::string& list)
    {
        EXPECT_TRUE(WriteFileText(Served("lists/list.txt"), list));
        // The view may still hold results from an earlier list, so the wait is for the sum to rise
        // above this count, not merely to be non-zero.
        int before = view.Count(kResults) + view.Count(kFailed);
        EXPECT_EQ(manager.StartFileList(Utf8String("/lists/list.txt")), 0u);
        EXPECT_EQ(manager.GetState(), 0);
        return RunUntil([&] { return view.Count(kResults) + view.Count(kFailed) > before; })
            && view.messages.back().id != kFailed;
    }

    NginxServer nginx;
};

}

// The whole sequence: the server's list, each wanted file in turn, the end
// that installs nothing. Every file lands in the private update folder,
// byte for byte, readable by the user alone and executable by nobody; the
// program's folders are untouched.
TEST_F(Downloads, ListedFilesAreKeptAndNothingIsInstalled)
{
    SKIP_IF_MISSING(NginxServer::Available() ? "" : "nginx (Debian's nginx-light)");
    ASSERT_TRUE(StartServer());
    MakeFile("files/brushes.dat", 100000);
    // The space in the name tests both the list's parsing and the request's path; 3 << 20 is
    // 3,145,728 bytes.
    MakeFile("files/sky map.png", 3 << 20);
    MakeFile("updater/VelmoraUpdater.exe", 5000);
    const std::string list = "*Velmora 2.5\nbrushes.dat % Data:Brushes | 07123\nsky map.png % Papers | 03002\n"
                             "VelmoraUpdater.exe % | 99001\n";
    std::string bundleBefore = TreeDigest(bundle.folder.Path());
    ASSERT_TRUE(ReadList(list));
    // The list names three files, but the updater is held apart in updaterEntry, which leaves two
    // here.
    ASSERT_EQ(manager.serverFiles.count, 2);

    ASSERT_EQ(manager.DownloadNextFile(), 0u);
    EXPECT_EQ(manager.GetState(), 2);
    // State 2 lasts through both files, so a single DownloadNextFile call carries the sequence to
    // its end.
    ASSERT_TRUE(RunUntil([&] { return manager.GetState() != 2; }));
    EXPECT_EQ(manager.GetState(), 5);
    EXPECT_EQ(view.Count(kFileReceived), 2);
    EXPECT_EQ(view.Count(kFileComplete), 2);
    const char* const served[] = { "files/brushes.dat", "files/sky map.png" };
    // The entries keep the list's order, which lets served[i] be compared with serverFiles[i].
    for (i32 i = 0; i < 2; ++i) {
        const CFileData& entry = manager.serverFiles[i];
        EXPECT_EQ(entry.downloaded, 1u);
        std::string kept = Text(entry.tempFile.GetFullPath());
        EXPECT_EQ(kept.rfind(UpdateFolder() + "/VLUTemp", 0), 0u) << kept;
        EXPECT_EQ(Sha256(kept), Sha256(Served(served[i]))) << served[i];
        struct stat info;
        ASSERT_EQ(stat(kept.c_str(), &info), 0);
        // The mask drops the file type bits and leaves the permissions: read and write for the
        // owner, nothing for others.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
    // The end of the sequence: nothing installed, the server's list kept
    // beside the files, and the user told, in the string table's words.
    const std::string told = Text(bundle.table->GetString(3000000334u));
    EXPECT_EQ(told, "Nothing was installed: updates to Velmora come through the system's packages.");
    EXPECT_TRUE(Contains(view.StatusTexts(), told));
    EXPECT_EQ(ReadFileText(UpdateFolder() + "/vlufiledatareplacement.txt"), list);
    EXPECT_EQ(manager.InstallAll(), u32(eBadParameter));
    EXPECT_EQ(manager.InstallFile(manager.serverFiles[0]), u32(eBadParameter));

    // The updater, from the second server: kept, never started.
    ASSERT_EQ(manager.DownloadUpdater(), 0u);
    EXPECT_EQ(manager.GetState(), 3);
    ASSERT_TRUE(RunUntil([&] { return manager.GetState() != 3; }));
    EXPECT_EQ(manager.GetState(), 5);
    std::string updater = Text(manager.updaterEntry.tempFile.GetFullPath());
    EXPECT_EQ(updater, UpdateFolder() + "/VelmoraUpdater1.exe");
    EXPECT_EQ(Sha256(updater), Sha256(Served("updater/VelmoraUpdater.exe")));

    EXPECT_EQ(TreeDigest(bundle.folder.Path()), bundleBefore);
    // "/111" matches a file with at least one execute bit set, so empty output means there is
    // none.
    EXPECT_EQ(RunCommand("find " + Quote(UpdateFolder()) + " -perm /111 -type f"), "");
    EXPECT_EQ(RunCommand("stat -c %a " + Quote(UpdateFolder())), "700\n");
    // The list was written before the downloads began, so its time marks the start: whatever
    // changed in the bundle since would be printed.
    EXPECT_EQ(RunCommand("find " + Quote(bundle.folder.Path()) + " -newer " + Quote(Served("lists/list.txt"))), "");
}

// A server that refuses a download says why in its headers; a type 2
// refusal is a notice, any other an error; both end the request.
TEST_F(Downloads, ServerRefusalsAreReportedFromTheirHeaders)
{
    SKIP_IF_MISSING(NginxServer::Available() ? "" : "nginx (Debian's nginx-light)");
    ASSERT_TRUE(StartServer());
    // The files must exist, because nginx's add_header applies to successful answers and not to a
    // 404.
    for (const char* name : { "refused.dat", "closed.dat", "bare.dat" })
        ASSERT_TRUE(WriteFileText(Served(std::string("files/") + name), "<html>no</html>"));
    struct Case {
        const char* name;
        i64 failType;
        std::vector<std::string> lines;
        int notices;
    };
    // The spaces in closed.dat's " 1 " must not stop it reading as 1, and a missing type is
    // reported as -1.
    const Case cases[] = {
        { "refused.dat", 2, { "Not for your version" }, 1 },
        { "closed.dat", 1, { "-- An error occurred when trying to start the download: --", "Closed" }, 0 },
        { "bare.dat", -1,
            { "-- An error occurred when trying to start the download: --",
                "Unknown fail reason, header not found" },
            0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(ReadList(std::string(c.name) + " % | 01001\n"));
        // Drops what fetching the list and the previous case recorded, so the counts below belong
        // to this download alone.
        view.messages.clear();
        ASSERT_EQ(manager.DownloadNextFile(), 0u);
        ASSERT_TRUE(RunUntil([&] { return view.Count(kFailed) > 0; }));
        EXPECT_EQ(view.Count(kFileIncomplete), 1);
        EXPECT_EQ(view.Count(kFileReceived), 0);
        ASSERT_EQ(view.Count(kServerFailure), 1);
        EXPECT_EQ(view.Last(kServerFailure).param, c.failType);
        EXPECT_EQ(view.Count(kServerNotice), c.notices);
        std::vector<std::string> status = view.StatusTexts();
        // Only the closing lines are compared; progress lines may come before them.
        std::vector<std::string> tail(status.end() - i64(c.lines.size()), status.end());
        EXPECT_EQ(tail, c.lines);
        EXPECT_EQ(view.Last(kStatusLine).param, c.failType == 2 ? kServerReasonColour : kErrorColour);
        EXPECT_EQ(view.Count(kDownloadFailedLine), c.notices ? 0 : 1);
        EXPECT_EQ(manager.GetState(), 4);
        // grep -c prints 0 when nothing matches, so no temporary file outlives a refused download.
        EXPECT_EQ(RunCommand("ls -A " + Quote(UpdateFolder()) + " | grep -c VLUTemp"), "0\n");
    }
    // A file the server does not have.
    ASSERT_TRUE(ReadList("missing.dat % | 01001\n"));
    view.messages.clear();
    ASSERT_EQ(manager.DownloadNextFile(), 0u);
    ASSERT_TRUE(RunUntil([&] { return view.Count(kFailed) > 0; }));
    EXPECT_EQ(view.Count(kFileReceived), 0);
    EXPECT_EQ(manager.GetState(), 4);
}

// A text reply that breaks off is a lost connection, quoted in the lines.
TEST_F(Downloads, ADownloadCutShortIsALostConnection)
{
    SKIP_IF_MISSING(MissingPython());
    TempFolder files;
    // The header promises 100 bytes and the body holds 10, so the connection closes with 90 still
    // due.
    std::string reply = files.Write("reply",
        "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 100\r\n\r\nonly ten..");
    PythonHTTPPeer peer;
    ASSERT_TRUE(peer.Start({ "respond", reply }));
    ASSERT_EQ(manager.StartDownload(Utf8String("127.0.0.1:" + std::to_string(peer.port)), Utf8String("/x.bin")), 0u);
    // Read before any pumping, so StartDownload itself must announce this line.
    EXPECT_EQ(view.StatusTexts().front(), "Looking up server...");
    ASSERT_TRUE(RunUntil([&] { return view.Count(kFailed) > 0; }));
    std::vector<std::string> status = view.StatusTexts();
    ASSERT_GE(status.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(status.end() - 2, status.end()),
        (std::vector<std::string> { "-- An error occurred during the download: --",
            "\"Connection failed during download.\"" }));
    EXPECT_EQ(view.Last(kStatusLine).param, kQuotedErrorColour);
    EXPECT_EQ(view.Last(kDownloadFailedLine).text, "Download Failed!");
    EXPECT_EQ(view.Count(kDownloadFailure), 1);
    EXPECT_EQ(view.Count(kFailed), 1);
    EXPECT_EQ(manager.GetState(), 4);
}

// Without download servers nothing connects.
TEST_F(Downloads, NoServerNoConnection)
{
    vCMemFile body;
    std::string list = "a.dat % | 01001\nVelmoraUpdater.exe % | 99001\n";
    body.Write(list.data(), i32(list.size()));
    // Reading the list from memory gives the manager a wanted file and an updater, so the refusals
    // below come from the unset servers and not from an empty list.
    ASSERT_EQ(manager.ReadServerFileList(body), 0u);
    EXPECT_EQ(manager.StartFileList(Utf8String("/list.txt")), u32(eBadParameter));
    EXPECT_EQ(manager.DownloadNextFile(), u32(eBadParameter));
    EXPECT_EQ(manager.DownloadUpdater(), u32(eBadParameter));
    EXPECT_EQ(manager.session, nullptr);
}
