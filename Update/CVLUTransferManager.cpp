/*
 * Runs the update client's requests one at a time, each through a new session. The state is set
 * before a request starts, since it picks the reply limit and later decides how the finished body
 * is read. The session's callbacks return here, are ignored unless they come from the current
 * session, and end in announced results or an announced failure. The session's endReported mark
 * keeps one request from being announced twice. A replaced session is only retired, and the sweep
 * in DeleteRetiredSessions deletes it once no callback is running in it.
 */
#include "Update/CVLUTransferManager.h"

#include "Interface/InterfaceText.h"

#include "Update/CVLUHTTPSession.h"
#include "Update/UpdateMessages.h"
#include "Vorlik/App/CAppBase.h"
#include "Vorlik/Core/MemHooks.h"
#include "Vorlik/Core/ReportError.h"
#include "Vorlik/Widgets/CBackdrop.h"
#include "Vorlik/Widgets/CWindowBase.h"

using namespace update_messages;

namespace {

constexpr u32 kInstalledByPackagesText = 3000000334u;

// Marks a session as in use by one of its callbacks into the manager, so
// that nothing the callback sets off (a pane that pumps events while it
// waits, a new request that retires the session) deletes it underneath.
class CBusySession {
public:
    explicit CBusySession(CVLUHTTPSession* session)
        : m_session(session)
    {
        // A count rather than a flag, so nested callbacks on one session each hold it; the session
        // must outlive this guard.
        ++m_session->busy;
    }
    ~CBusySession() { --m_session->busy; }
    // A copy would lower the count a second time for a single increment.
    CBusySession(const CBusySession&) = delete;
    CBusySession& operator=(const CBusySession&) = delete;

private:
    CVLUHTTPSession* m_session;
};

CVLUHTTPSession* UpdateSessionOf(CHTTPSession* session)
{
    // The manager installs its callbacks only on its own sessions.
    return static_cast<CVLUHTTPSession*>(session);
}

}

CVLUTransferManager::CVLUTransferManager() = default;

CVLUTransferManager::~CVLUTransferManager()
{
    // Set before Disconnect, so a callback set off by the teardown returns without announcing
    // anything.
    beingDestroyed = 1;
    if (session) {
        session->owner = nullptr;
        session->Disconnect();
        delete session;
        session = nullptr;
    }
    for (CVLUHTTPSession* retired : retiredSessions)
        delete retired;
    retiredSessions.RemoveAll();
    currentEntry = nullptr;
    CTCPSocket::CloseNetworking();
}

u32 CVLUTransferManager::InitNetworking()
{
    return CTCPSocket::InitNetworking();
}

void CVLUTransferManager::DrawMainWindowNow()
{
    CWindowBase* window = CAppBase::GetMainWindow();
    if (window && window->GetRootWidget())
        window->GetRootWidget()->Blit();
}

// ---- requests and sessions ----

eResult CVLUTransferManager::CheckForUpdate(const vCString& request)
{
    vCString host, path;
    // For example "host:80|/query" gives the host "host:80" and the path "/query". A request that
    // does not split fails here, before any session is touched.
    if (request.SplitAt(host, path, vCString("|")) != 0) {
        state = 4;
        return eBadParameter;
    }
    // Must precede StartRequest, which limits the reply size in states 0 and 1.
    state = 1;
    u32 result = StartRequest(host, path);
    if (result != eSuccess)
        state = 4;
    return eResult(result);
}

CVLUHTTPSession* CVLUTransferManager::NewSession()
{
    CVLUHTTPSession* supplied = nullptr;
    // The application may write a session of its own through this address. The manager later
    // deletes whichever one it uses, so a supplied session must come from new.
    QueryApp(kSupplySession, this, i64(reinterpret_cast<intptr_t>(&supplied)));
    return supplied ? supplied : new CVLUHTTPSession;
}

u32 CVLUTransferManager::StartRequest(const vCString& host, const vCString& path)
{
    if (session) {
        // A session no longer current says nothing more to the manager (its
        // callbacks check that it is the current one).
        session->Disconnect();
        // Deletion is normally left to the sweep, because this may run inside a callback of that
        // very session. If it cannot be listed, it is deleted here only when not busy.
        if (retiredSessions.Add(session) != eSuccess && !session->busy)
            delete session;
        session = nullptr;
    }
    CVLUHTTPSession* made = NewSession();
    if (!made)
        return eCreateFailed;
    // The state callback gets no context pointer and reaches the manager through this field.
    made->owner = this;
    made->callbacks.stateChangedCallback = &CVLUTransferManager::OnSessionStateChange;
    made->callbacks.downloadFinishedCallback = &CVLUTransferManager::OnDownloadFinished;
    made->callbacks.downloadFinishedContext = this;
    // Replies that are read whole in memory are small; a larger one is cut
    // off as it arrives instead of being held.
    if (state == 0 || state == 1)
        made->maxMemoryBody = u64(kMaxReplyBytes);
    // Made current before GetURL, because callbacks from any other session are ignored.
    session = made;
    made->WatchSelf();
    u32 result = made->GetURL(1, host, path, vCString(), vCString(), 0);
    // The caller learns of this failure from the returned code, so a later state change must not
    // announce it as well.
    if (result != eSuccess)
        made->endReported = 1;
    return result;
}

void CVLUTransferManager::DeleteRetiredSessions()
{
    // Polling comes before the sweep, so a session retired by what the poll sets off can be
    // deleted in the same call.
    if (session)
        session->Poll();
    // Walks backwards, so removing an entry does not shift those still to be visited.
    for (i32 i = retiredSessions.count - 1; i >= 0; --i) {
        CVLUHTTPSession* retired = retiredSessions[i];
        if (retired->busy)
            continue;
        retiredSessions.RemoveAt(i, 1);
        delete retired;
    }
}

void CVLUTransferManager::Shutdown()
{
    if (session) {
        // Kept in a local, since callbacks set off by Disconnect could replace the current
        // session.
        CVLUHTTPSession* cancelled = session;
        cancelled->Disconnect();
        // If Disconnect already led to an announcement, the state is 4 by now and nothing is sent
        // twice.
        if (state >= 0 && state <= 3)
            ReportFailure(cancelled);
    } else if (state >= 0 && state <= 3) {
        // Without a session there is no end to announce, so only the state changes.
        state = 4;
    }
    DeleteRetiredSessions();
    DeleteRetiredSessions();
}

u32 CVLUTransferManager::NotifyState()
{
    i32 failedIn = state;
    // Changed before sending, so a listener that starts a new request does not have its state
    // overwritten. A failed check sends 1 while GetState already answers 4.
    state = 4;
    return SendToApp(kFailed, this, failedIn);
}

u32 CVLUTransferManager::ReportFailure(CVLUHTTPSession* ended)
{
    if (ended->endReported)
        return eSuccess;
    // Marked before the announcement, so a state change arriving during it finds the end already
    // reported.
    ended->endReported = 1;
    return NotifyState();
}

u32 CVLUTransferManager::AnnounceResults(vCArray<vCString>& results)
{
    // The mark and state 5 come before the message, so a disconnect while the listener runs is not
    // taken for a failure. The results go by address and remain the caller's.
    if (session)
        session->endReported = 1;
    state = 5;
    return SendToApp(kResults, this, i64(reinterpret_cast<intptr_t>(&results)));
}

u32 CVLUTransferManager::GetHeaderValue(const vCString& name, vCString& value) const
{
    // No session gives the same code as a header that is not there.
    return session ? session->GetHeaderValue(name, value) : u32(eGenericFailure);
}

u32 CVLUTransferManager::OnUpdaterOffered()
{
    updaterSend = 1;
    return SendToApp(kUpdaterOffered, this, 0);
}

void CVLUTransferManager::ShowUnexpectedFile()
{
    char* text = TextUnexpectedFile().NewUtf8();
    char* detail = TextTransferError().NewUtf8();
    // A conversion that yields null is shown as empty text; both buffers belong to this method and
    // are released below.
    ShowStandardAlert(text ? text : "", detail ? detail : "");
    MemHookFree(text);
    MemHookFree(detail);
}

u32 CVLUTransferManager::SendStatus(const vCString& text, u32 colour)
{
    return SendToView(kStatusLine, SenderOfText(&text), i64(colour));
}

// ---- session callbacks ----

u32 CVLUTransferManager::OnSessionStateChange(CHTTPSession* changed)
{
    CVLUHTTPSession* ended = UpdateSessionOf(changed);
    CVLUTransferManager* manager = ended->owner;
    if (!manager || manager->beingDestroyed || manager->session != ended)
        return eSuccess;
    // Other state changes, an ordinary close among them, are not failures and pass silently.
    if (changed->state != eSocketFailed && changed->state != eSocketAborted)
        return eSuccess;
    // The failure's listener may start a new request, which retires this session while its
    // callback is still running.
    CBusySession busy(ended);
    return manager->ReportFailure(ended);
}

u32 CVLUTransferManager::OnDownloadFinished(CHTTPSession* finished, vCString*, vCString*, u32 complete, u32,
    void* context)
{
    CVLUTransferManager* manager = static_cast<CVLUTransferManager*>(context);
    CVLUHTTPSession* replied = UpdateSessionOf(finished);
    if (manager->beingDestroyed || manager->session != replied)
        return eSuccess;
    CBusySession busy(replied);
    u32 answer = manager->OnResponse(complete);
    // An error answer skips the redraw and goes straight back to the session.
    if (answer == eSuccess)
        DrawMainWindowNow();
    return answer;
}

// A reply that cannot be used ends its request as a failure, announced
// like any other, rather than leaving the request running forever.
u32 CVLUTransferManager::OnResponse(u32 complete)
{
    // Held locally because handling the reply can start another request and change the current
    // session; the caller's busy mark keeps this one alive.
    CVLUHTTPSession* replied = session;
    vCMemFile& body = replied->bodyMemFile;
    u32 result = eSuccess;
    switch (state) {
    case 1:
        // A body cut short is announced by the session's own end.
        if (!complete)
            return eSuccess;
        result = ParseCheckReply(body);
        break;
    case 0:
        if (!complete)
            return eSuccess;
        result = ReadServerFileList(body);
        break;
    case 2:
        // Unlike the other states, this one also passes on incomplete bodies, together with the
        // flag.
        result = DownloadReply(body, complete);
        break;
    case 3:
        if (!complete)
            return eSuccess;
        result = SaveUpdater(body);
        if (result == eSuccess) {
            // Saving the updater does not go through AnnounceResults, so the end is marked and
            // state 5 set here.
            replied->endReported = 1;
            state = 5;
        }
        break;
    default:
        // Reached in states -1, 4 and 5, when no request is awaited; the user gets an alert and
        // the state stays as it is.
        ShowUnexpectedFile();
        return eSuccess;
    }
    if (result == eSuccess)
        return eSuccess;
    // An outcome announced already and answered with an error: the answer
    // is the listener's own, and goes back as it is.
    if (replied->endReported)
        return result;
    // A check reply refused with 16 ends here: kFailed is sent with state 1, and the listener's
    // answer is returned in place of the 16.
    return ReportFailure(replied);
}

// ---- status texts ----

vCString CVLUTransferManager::TextFileReceived() { return vCString("Update file received OK."); }

vCString CVLUTransferManager::TextNoFailReason() { return vCString("Unknown fail reason, header not found"); }

vCString CVLUTransferManager::TextStartErrorHeading()
{
    return vCString("-- An error occurred when trying to start the download: --");
}

vCString CVLUTransferManager::TextStartFailed() { return vCString("Download couldn't be started!"); }

vCString CVLUTransferManager::TextDownloadErrorHeading()
{
    return vCString("-- An error occurred during the download: --");
}

vCString CVLUTransferManager::TextDownloadFailed() { return vCString("Download Failed!"); }

vCString CVLUTransferManager::TextLookingUp() { return vCString("Looking up server..."); }

vCString CVLUTransferManager::TextConnectionLost() { return vCString("Connection failed during download."); }

vCString CVLUTransferManager::TextUnexpectedFile() { return vCString("File received outside valid process"); }

vCString CVLUTransferManager::TextTransferError() { return vCString("Transfer error"); }

// Looked up by number through InterfaceString, where the other status texts are written out here.
vCString CVLUTransferManager::TextInstalledByPackages() { return InterfaceString(kInstalledByPackagesText); }
