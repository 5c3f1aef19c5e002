#pragma once

#include "Document/Controller/vCUpdateClient.h"
#include "Update/CVLUUpdateFolder.h"
#include "Vorlik/Core/CMemBlockT.h"
#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/vCArray.h"
#include "Vorlik/Core/vCCmdTarget.h"
#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/Core/vCString.h"
#include "Vorlik/FileIO/vCFRelative.h"

class CHTTPSession;
class CVLUHTTPSession;

// The update client: asks the update service whether a newer version exists
// (a check), and carries the download interface of update files, which
// nothing in the program drives. One request at a time goes through a
// CVLUHTTPSession that the application's idle step polls (and its own
// socket watch wakes); the outcome is announced to the application target
// with update_messages::kResults or kFailed, which the document controller
// passes on to the main root widget.
//
// States: -1 new; 0 a server file list is awaited; 1 a check runs; 2 a
// listed file is downloaded; 3 the updater is downloaded; 4 the last
// request failed, was cancelled or its reply could not be read; 5 a reply
// was read. A request never stays in 0 to 3 once its session has ended: the
// end is always announced, once, and leaves 4 or 5.
//
// Nothing downloaded is installed or started: downloads are kept in the
// update folder (CVLUUpdateFolder), and installing answers 6.
class CVLUTransferManager : public vCCmdTarget, public vCUpdateClient {
public:
    static constexpr i64 kMaxReplyBytes = 0x100000;
    static constexpr u32 kMaxReplyItems = 0x100000;

    CVLUTransferManager();
    ~CVLUTransferManager() override;

    // Kernel sockets need no set-up; kept for the callers that bracket
    // their network use.
    static u32 InitNetworking();
    // Has the main window's root widget draw its dirty areas now.
    static void DrawMainWindowNow();

    // ---- the check (vCUpdateClient) ----
    i32 GetState() const override { return state; }
    eResult GetClientInfo(CUpdateClientInfo& info) override;
    // The values of the request, read by name from a private copy of the
    // string table of the bundle (base 1): 1 when a value is missing, the
    // file's code when it cannot be read.
    u32 GetClientInfo(vCString& language, vCString& version, vCString& buildString, vCString& platform);
    // `request` is the host (with an optional ":port"), "|", then the path
    // with its query. A request that cannot start answers its code and
    // leaves state 4 without announcing anything: the caller reports it.
    eResult CheckForUpdate(const vCString& request) override;
    // Cancels the running request: its session is disconnected, its end
    // announced (kFailed) and the state leaves 0 to 3.
    void Shutdown() override;
    // Polls the current session once, then deletes the retired sessions no
    // callback is running in.
    void DeleteRetiredSessions() override;

    // One GET through a new session (the current one is retired first):
    // 0, 24 when no session can be made, or GetURL's code.
    u32 StartRequest(const vCString& host, const vCString& path);
    // Announces the state (kFailed); state 4. Answers the announcement's answer.
    u32 NotifyState();
    u32 GetHeaderValue(const vCString& name, vCString& value) const;
    // A reply that has arrived, by state; `complete` says whether the whole
    // body is there.
    u32 OnResponse(u32 complete);
    // Reads a check reply and announces its results (state 5); 16 for a
    // reply that is not one, with nothing announced.
    u32 ParseCheckReply(vCMemFile& body);
    // From the session: a reply offered the updater.
    u32 OnUpdaterOffered();

    // ---- file lists and downloads ----
    // The installed files' list, "vlufiledata.txt" of the contents folder.
    u32 LoadFileList();
    // One line of a list into `entry`. A "*" line sets versionText and a "+"
    // line adds to listLines, both leaving the entry as it was. A file line
    // whose name or folder could lead out of the folder it names ("." or
    // "..", an empty or absolute part, "/" or "\" in the name, a control
    // character) answers 6.
    u32 ParseFileListLine(const vCString& line, CFileData& entry);
    static bool IsFileLine(const vCString& line);
    u32 IsEntryCurrent(const CFileData& entry) const;
    // The server's list (the reply of state 0): serverFiles and updaterEntry
    // are made anew; a list with a refused line is refused whole (its code,
    // nothing kept). Announces [versionText, listLines...] (state 5).
    u32 ReadServerFileList(vCMemFile& body);
    // Asks the primary download server for its list (state 0).
    u32 StartFileList(const vCString& path);
    u32 StartDownload(const vCString& host, const vCString& path);
    // The next wanted file from the primary download server; when none is
    // left, InstallAll. 6 without a primary server.
    u32 DownloadNextFile();
    // The updater from the second download server (state 3); 6 without one
    // or without an updater entry.
    u32 DownloadUpdater();
    // A complete file in state 2: kept in the update folder under a free
    // name, announced, and the next one asked for.
    u32 OnFileReceived(vCMemFile& body);
    // The updater (state 3): kept in the update folder, never started.
    u32 SaveUpdater(vCMemFile& body);
    u32 ReportServerFailure();
    u32 ReportDownloadFailure(const vCString& text);
    vCFRef MakeUpdaterFileName();
    vCFRef MakeTempFileName();
    // Updates come through the system's packages: both say so in a status
    // line and answer 6; InstallAll keeps the server's list beside the
    // downloads first.
    u32 InstallFile(CFileData& entry);
    u32 InstallAll();

    // Status texts.
    virtual vCString TextFileReceived();
    virtual vCString TextNoFailReason();
    virtual vCString TextStartErrorHeading();
    virtual vCString TextStartFailed();
    virtual vCString TextDownloadErrorHeading();
    virtual vCString TextDownloadFailed();
    virtual vCString TextLookingUp();
    virtual vCString TextConnectionLost();
    virtual vCString TextUnexpectedFile();
    virtual vCString TextTransferError();
    virtual vCString TextInstalledByPackages();

    i32 state { -1 };
    CMemBlockT<unsigned char> replyBuffer;
    u32 beingDestroyed { 0 };
    u32 updaterSend { 0 };
    CVLUHTTPSession* session { nullptr };
    vCArray<CVLUHTTPSession*> retiredSessions;
    vCString versionText { "Unknown Velmora 2 Version" };
    vCArray<vCString> listLines;
    CFileData updaterEntry;
    vCArray<CFileData> localFiles;
    vCArray<CFileData> serverFiles;
    // The entry being downloaded: one of serverFiles, or updaterEntry.
    CFileData* currentEntry { nullptr };
    // The download servers, each a host (with an optional ":port") and
    // optionally "|" and the path the file names are appended to ("/"
    // otherwise). Empty: no download is made.
    vCString primaryServer;
    vCString updaterServer;
    CVLUUpdateFolder updateFolder;

private:
    static u32 OnDownloadFinished(CHTTPSession* session, vCString* folder, vCString* localName, u32 complete,
        u32 receivedLow, void* context);
    static u32 OnSessionStateChange(CHTTPSession* session);
    CVLUHTTPSession* NewSession();
    u32 SendStatus(const vCString& text, u32 colour);
    void ShowUnexpectedFile();
    // Announces the end of the current request as a failure, once: state 4.
    u32 ReportFailure(CVLUHTTPSession* ended);
    u32 AnnounceResults(vCArray<vCString>& results);
    u32 DownloadReply(vCMemFile& body, u32 complete);
    u32 RequestFrom(const vCString& server, const CFileData& entry);
    eResult ReadListText(vCMemFile& body, vCString& text);
    u32 ReadListInto(const vCString& text, vCArray<CFileData>& list, bool serverList);
    eResult AddListEntry(vCArray<CFileData>& list, const CFileData& entry, bool serverList);
    void ForgetServerList();
};
