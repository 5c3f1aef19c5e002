/*
 * Connects the application object to the platform layer and runs the process. RunApplication
 * starts the heartbeat timer and the launcher, whose callbacks lead to OnLaunch, OpenDocuments and
 * OnSessionQuitRequest. Start loads the resources, takes over the menus and calls InitInstance,
 * with startState recording how far it got. A session's request to end may be put off twice, until
 * the start is done and until dialogs are down, before it becomes a close event for the main
 * window. Quit raises quitFlag, disposes the windows and passes exitStatus to the launcher.
 */
#include "Vorlik/App/CAppMac.h"

#include <glib.h>

#include <cstdio>
#include <string>

#include "Vorlik/Core/MemHooks.h"
#include "Vorlik/Core/ReportError.h"
#include "Vorlik/Core/vHeartbeatDemand.h"
#include "Vorlik/Core/vUtf8.h"
#include "Vorlik/FileIO/vKernelText.h"
#include "Vorlik/Platform/vAppLauncher.h"
#include "Vorlik/Platform/vDesktop.h"
#include "Vorlik/Platform/vInputMaking.h"
#include "Vorlik/Platform/vInputRouter.h"
#include "Vorlik/Platform/vMenus.h"
#include "Vorlik/Platform/vPlatform.h"
#include "Vorlik/Platform/vWindowHost.h"
#include "Vorlik/Widgets/CMacWindow.h"

namespace {

// How often a session's request to end that came while a dialog was up
// looks whether the dialog is down.
constexpr guint kDialogsDownCheckMs = 20;

// Null without a main window or without a host for it, so callers check. The cast relies on the
// main window being a CMacWindow.
vWindowHost* MainHost()
{
    auto* window = static_cast<CMacWindow*>(CAppBase::GetMainWindow());
    return window ? window->GetHost() : nullptr;
}

const vInputState& Held() { return vInputRouter::Get().State(); }

std::string Utf8Of(const vCString& text)
{
    // A negative length is treated as 0, since the cast to u64 would otherwise make it huge.
    u64 length = 0;
    char* bytes = Utf16ToUtf8Alloc(text.chars, u64(text.length > 0 ? text.length : 0), &length);
    // An empty result can mean empty text or a failed conversion; CopyTextToClipboard tells them
    // apart by the text's length.
    if (!bytes)
        return std::string();
    std::string out(bytes, length);
    // The string above has copied the bytes, so the buffer can go back to the allocator it came
    // from.
    MemHookFree(bytes);
    return out;
}

}

CAppMac::CAppMac(vAudioOutput* audio)
    : CAppBase(audio)
{
}

CAppMac::~CAppMac()
{
    // The timer holds this object as its context, and GLib would call into a destroyed object if
    // it stayed.
    if (m_dialogsDownCheck)
        g_source_remove(m_dialogsDownCheck);
    // Windows left at the end go before the application they call.
    vCArray<CWindowBase*>& list = CWindowBase::GetWindowList();
    // Ends when the list is empty, so it relies on Dispose taking the window off the list.
    while (list.count > 0)
        list[list.count - 1]->Dispose();
    vPlatform* platform = vPlatform::Get();
    // The menus belong to the platform, so m_menus is touched only while the platform still exists
    // and still has that same object.
    if (m_menus && platform && &platform->GetMenus() == m_menus)
        m_menus->SetHandler(nullptr, nullptr);
}

// ---- start-up and quitting ----

eResult CAppMac::Start(const vCString& documentPath)
{
    eResult result = InitResources();
    if (result == eSuccess)
        result = CreateTabletState();
    // A failure here leaves startState at 0, with no menu handler set and neither InitInstance nor
    // ExitInstance called.
    if (result != eSuccess) {
        // resourceFault is empty when the tablet state was what failed, and the alert then has no
        // detail.
        ReportError(result, resourceFault.IsEmpty() ? nullptr : resourceFault.GetCString());
        return result;
    }
    // From here until InitInstance succeeds, OnSessionQuitRequest only notes a request to end.
    startState = 1;
    if (vPlatform* platform = vPlatform::Get()) {
        m_menus = &platform->GetMenus();
        m_menus->SetHandler(OnMenuEvent, this);
    }
    result = InitInstance(documentPath);
    if (result == eSuccess) {
        startState = 2;
        // Takes up a request noted during the start; startState must be 2 by now, or it would
        // merely be noted again.
        if (m_sessionQuitWaiting)
            OnSessionQuitRequest();
        return eSuccess;
    }
    ReportStartFailure(result);
    if (CWindowBase* window = GetMainWindow()) {
        window->Dispose();
        // Cleared so that ExitInstance does not find the disposed window through GetMainWindow.
        CWindowBase::SetMainWindow(nullptr);
    }
    eResult exitResult = ExitInstance();
    // A failure on the way out is reported, but the caller still gets the code that stopped the
    // start.
    if (exitResult != eSuccess)
        ReportError(exitResult, nullptr);
    return result;
}

void CAppMac::ReportStartFailure(eResult code) { ReportError(code, nullptr); }

void CAppMac::OnLaunch(const vCString& documentPath)
{
    if (Start(documentPath) == eSuccess)
        return;
    // Set before Quit, which passes it on to the launcher.
    exitStatus = 1;
    Quit();
}

void CAppMac::Quit()
{
    // Raised before the windows go, so that code run by their disposal already sees the program
    // quitting.
    quitFlag = 1;
    // Downwards, so a window that leaves the list as it goes does not
    // disturb the walk.
    vCArray<CWindowBase*>& list = CWindowBase::GetWindowList();
    for (i32 i = list.count - 1; i >= 0; --i) {
        // The index is checked again because one Dispose may remove several windows. With four
        // windows, if disposing index 3 also removes index 2, the count is 2: index 2 is skipped
        // and the walk goes on at 1.
        if (i < list.count && list[i])
            list[i]->Dispose();
    }
    // Null once RunApplication has taken the launcher back, so its last call to Quit just disposes
    // what is left.
    if (m_launcher)
        m_launcher->Quit(exitStatus);
}

u32 CAppMac::OnMenuEvent(void* context, const vMenuEvent& event)
{
    auto* app = static_cast<CAppMac*>(context);
    CAppCommandEvent command;
    // An opening menu carries no command, so attributes and commandID stay 0 for it.
    if (event.kind == eMenuEventKind::kOpening) {
        command.eventClass = CAppCommandEvent::kMenuClass;
        command.kind = CAppCommandEvent::kMenuOpening;
    } else {
        command.eventClass = CAppCommandEvent::kCommandClass;
        command.kind = CAppCommandEvent::kProcessCommand;
        command.attributes = CAppCommandEvent::kFromMenu;
        command.commandID = event.commandID;
    }
    command.menuRecord = event.record;
    u32 answer = app->HandleCommand(command);
    bool chosen = event.kind == eMenuEventKind::kCommand;
    // Answers other than eSuccess and eHandled are error codes. They are reported for a chosen
    // command but not for a menu that is opening.
    if (chosen && answer != eSuccess && answer != eHandled)
        ReportError(i32(answer), nullptr);
    bool quit = chosen && event.applicationMenu && event.commandID == kMenuQuitCommand;
    // Quit acts here only if HandleCommand left the command alone with 0; any other answer means
    // the application has dealt with it or refused it.
    if (answer == 0 && quit) {
        app->OnQuitCommand();
        app->Quit();
    }
    return answer;
}

void CAppMac::OnSessionQuitRequest()
{
    // A request that arrives while the close event below is being delivered is dropped, as that
    // event already stands for it.
    if (m_answeringSessionQuit || quitFlag)
        return;
    if (startState == 1) {
        m_sessionQuitWaiting = true;
        return;
    }
    m_sessionQuitWaiting = false;
    // Stays set until TakeSessionEnd collects it, so the answer to the save question can also
    // settle the session's end.
    m_sessionEndPending = true;
    if (vPlatform::IsInModalRun()) {
        // The loop that runs is the dialog's: a file dialog is closed as
        // cancelled, nothing of it left alone on the screen; a question or
        // an alert waits for the painter. The request comes again once
        // the program is back from them, unless an answer took it.
        if (vPlatform* platform = vPlatform::Get())
            platform->CancelFileDialogs();
        AskAgainWhenDialogsAreDown();
        return;
    }
    // Whatever fails on the way out is told on the standard error stream:
    // an alert would hold the session's logout up. A question about unsaved
    // work is no alert: it still comes, in the window.
    const bool unattended = AreAlertsUnattended();
    SetAlertsUnattended(true);
    auto* window = static_cast<CMacWindow*>(GetMainWindow());
    // With no window to ask in, the program ends at once.
    if (!window || !window->GetHost()) {
        Quit();
    } else {
        m_answeringSessionQuit = true;
        vInputRouter::Get().Post(window, MakeSimpleEvent(eInputKind::kClose));
        m_answeringSessionQuit = false;
    }
    // The earlier setting is put back rather than false, since alerts may have been unattended
    // before this request.
    SetAlertsUnattended(unattended);
}

bool CAppMac::TakeSessionEnd()
{
    // Read before it is cleared, so one request gives true at most once, and none does after
    // quitting has begun.
    const bool pending = m_sessionEndPending && !quitFlag;
    m_sessionEndPending = false;
    return pending;
}

void CAppMac::AskAgainWhenDialogsAreDown()
{
    // One timer serves however many requests come while a dialog is up.
    if (!m_dialogsDownCheck)
        m_dialogsDownCheck = g_timeout_add(kDialogsDownCheckMs, OnDialogsDownCheck, this);
}

gboolean CAppMac::OnDialogsDownCheck(gpointer self)
{
    auto* app = static_cast<CAppMac*>(self);
    // Looks again every 20 ms while a dialog runs, but stops early once an answer has taken the
    // request or the program is quitting.
    if (app->m_sessionEndPending && !app->quitFlag && vPlatform::IsInModalRun())
        return G_SOURCE_CONTINUE;
    // Cleared before the request is repeated, because that may need to start a new timer and
    // AskAgainWhenDialogsAreDown does so only when the id is 0. It also keeps the destructor from
    // removing a source that has already ended.
    app->m_dialogsDownCheck = 0;
    if (app->m_sessionEndPending && !app->quitFlag)
        app->OnSessionQuitRequest();
    return G_SOURCE_REMOVE;
}

eResult CAppMac::MinimiseMainWindow()
{
    if (vWindowHost* host = MainHost())
        host->SetIconified(true);
    return eSuccess;
}

eResult CAppMac::RestoreMainWindow()
{
    if (vWindowHost* host = MainHost())
        host->SetIconified(false);
    return eSuccess;
}

u32 CAppMac::IsFrontProcess() const
{
    vWindowHost* host = MainHost();
    return host && host->IsActive() ? 1 : 0;
}

void CAppMac::OnMainWindowMade(CMacWindow* window)
{
    if (vPlatform* platform = vPlatform::Get())
        platform->SetMainWindowHost(window->GetHost());
}

// ---- keys, buttons and the pointer ----

u32 CAppMac::IsKeyDown(i32 code) const { return Held().IsKeyDown(code); }
u32 CAppMac::IsLButtonDown() const { return Held().IsLButtonDown(); }
u32 CAppMac::IsRButtonDown() const { return Held().IsRButtonDown(); }
u32 CAppMac::IsMButtonDown() const { return Held().IsMButtonDown(); }
u32 CAppMac::GetRawButtonState() const { return Held().GetButtonState(); }

u32 CAppMac::IsSecondaryDown() const
{
    u32 buttons = Held().GetButtonState();
    // Bit 2 counts by itself and bit 1 only with Control held. Buttons 1 with Control gives 1,
    // while buttons 4 gives 0 even with Control.
    return (buttons & 2) || ((buttons & 1) && IsControlDown()) ? 1 : 0;
}

CIntPoint CAppMac::GetMousePosition() const
{
    vPlatform* platform = vPlatform::Get();
    return platform ? platform->GetPointerOnScreen() : CIntPoint();
}

void CAppMac::SetSystemCursorVisible(u32 visible)
{
    u32 wanted = visible ? 1 : 0;
    // Only a change goes to the platform, so repeated calls with the same value cost nothing.
    if (wanted == systemCursorVisible)
        return;
    systemCursorVisible = wanted;
    if (vPlatform* platform = vPlatform::Get())
        platform->SetSystemCursorVisible(wanted != 0);
}

eResult CAppMac::WarpMouse(const CIntPoint& screen)
{
    if (vWindowHost* host = MainHost())
        host->WarpPointer(screen);
    return eSuccess;
}

// ---- the loop ----

eResult CAppMac::RunEventLoopOnce()
{
    if (vPlatform* platform = vPlatform::Get())
        platform->RunEventLoopOnce();
    return eSuccess;
}

eResult CAppMac::Yield()
{
    // The answer is the heartbeat's; that of the event loop's turn is not used.
    eResult result = CAppBase::Yield();
    RunEventLoopOnce();
    return result;
}

eResult CAppMac::WaitForInput()
{
    // Calls the base version, since this class's own Yield would add a turn of the loop that does
    // not wait.
    eResult result = CAppBase::Yield();
    if (vPlatform* platform = vPlatform::Get())
        platform->RunEventLoopWaiting();
    return result;
}

eResult CAppMac::RunUntilQuit()
{
    for (;;) {
        // Tested before each turn, so a quit asked for during one turn ends the loop before the
        // next, after OnQuitCommand has run.
        if (quitFlag) {
            OnQuitCommand();
            return eSuccess;
        }
        eResult result = RunEventLoopOnce();
        if (result != eSuccess)
            return result;
    }
}

void CAppMac::HeartbeatTimerProc(void* context)
{
    auto* app = static_cast<CAppMac*>(context);
    // Code inside a beat may run the event loop, for example through Yield, and the timer can then
    // fire again. The inner call leaves before EndBeat, so the outer beat alone decides whether
    // the timer rests.
    if (app->inHeartbeatTimer)
        return;
    app->inHeartbeatTimer = 1;
    app->Heartbeat(0);
    app->inHeartbeatTimer = 0;
    vPlatform* platform = vPlatform::Get();
    // Must follow Heartbeat: the busy guard there asks for further beats as that call returns.
    // EndBeat stands first in the condition so that it runs even without a platform.
    if (vHeartbeatDemand::EndBeat() && platform)
        platform->RestHeartbeat();
}

eResult CAppMac::ShowStandardAlert(const vCString& detail, const vCString& message)
{
    if (AreAlertsUnattended()) {
        // The parameters arrive detail first, while both ways of showing the alert take the
        // message first.
        WriteUnattendedAlert(Utf8Of(message).c_str(), Utf8Of(detail).c_str());
        return eSuccess;
    }
    vPlatform* platform = vPlatform::Get();
    if (!platform)
        return eSuccess;
    // Brings up the system cursor for the alert if it was hidden; ResumeCursor then goes back to
    // the widget's cursor if that was showing.
    SuspendCursor();
    platform->RunStandardAlert(Utf8Of(message).c_str(), Utf8Of(detail).c_str());
    ResumeCursor();
    return eSuccess;
}

// ---- clipboard ----

eResult CAppMac::CopyTextToClipboard(const vCString& text)
{
    vPlatform* platform = vPlatform::Get();
    if (!platform)
        return eSuccess;
    std::string bytes = Utf8Of(text);
    // Text that converts to nothing means the conversion failed; without this test the clipboard
    // would be given an empty text as if that were the copy.
    if (bytes.empty() && text.length > 0)
        return eOutOfMemory;
    return platform->GetClipboard().SetText(bytes) ? eSuccess : eOutOfMemory;
}

// A clipboard without text leaves `out` as it was.
eResult CAppMac::GetTextFromClipboard(vCString& out)
{
    vPlatform* platform = vPlatform::Get();
    std::string text;
    if (!platform || !platform->GetClipboard().GetText(text))
        return eSuccess;
    return out.SetFromUtf8(text.c_str(), i64(text.size()));
}

// ---- full screen ----

u32 CAppMac::EnterFullScreen()
{
    CWindowBase* window = GetMainWindow();
    // Acts only on a window that is not yet full screen, fills the screen and allows it; the
    // answer is 1 in either case.
    if (window && !window->fullScreen && window->fillsScreen && window->fullScreenAllowed) {
        window->SetFullScreen(1, 1);
        CFloatPoint size(-1.0f, -1.0f);
        window->SetWindowRect(1, size, CFloatPoint(-1.0f, -1.0f), 1);
    }
    return 1;
}

u32 CAppMac::LeaveFullScreen()
{
    CWindowBase* window = GetMainWindow();
    if (!window || !window->fullScreen)
        return 1;
    CFloatPoint size(-1.0f, -1.0f);
    window->SetWindowRect(0, size, CFloatPoint(-1.0f, -1.0f), 1);
    return 1;
}

u32 CAppMac::ToggleFullScreen()
{
    // Both calls answer 1. From 0, EnterFullScreen's 1 is stored as it is; from 1,
    // LeaveFullScreen's 1 is compared with 0 and so stored as 0.
    if (!isFullScreen)
        isFullScreen = EnterFullScreen();
    else
        isFullScreen = LeaveFullScreen() == 0 ? 1 : 0;
    return isFullScreen;
}

// ---- the process's run ----

namespace {

// Paths come as the file system's bytes, not necessarily UTF-8: every name
// the file system holds must open.
void LaunchStart(void* context, const std::string& firstFile)
{
    // Folders of earlier runs that were killed go before this run makes its
    // own.
    vDesktop::SweepDeadTemporaryFolders();
    vCString path;
    KernelBytesToText(firstFile.c_str(), u64(firstFile.size()), path);
    static_cast<CAppMac*>(context)->OnLaunch(path);
}

void LaunchOpen(void* context, const std::vector<std::string>& files)
{
    vCArray<vCString> paths;
    for (const std::string& file : files) {
        vCString path;
        // A name that cannot be converted is left out, and the others still open.
        if (KernelBytesToText(file.c_str(), u64(file.size()), path) == eSuccess)
            paths.Add(path);
    }
    static_cast<CAppMac*>(context)->OpenDocuments(paths);
}

void LaunchQuitRequest(void* context)
{
    static_cast<CAppMac*>(context)->OnSessionQuitRequest();
}

// Without a session bus a later launch cannot find this one, so the files
// it names open in a process of their own: the user should know why.
void SayRunningAlone(const char* program)
{
    // GLib returns a new string, which is why it is freed below; a fixed name stands in when the
    // program's own is null or empty.
    gchar* name = g_path_get_basename(program && *program ? program : "velmora");
    fprintf(stderr, "%s: no D-Bus session bus: running alone; files named by later launches will not reach this "
                    "window\n", name);
    g_free(name);
}

}

int RunApplication(CAppMac& app, const char* applicationID, int argc, char** argv)
{
    vPlatform* platform = vPlatform::Get();
    if (!platform) {
        ReportError(eCreateFailed, "Vorlik internal error - Heartbeat Handler install failed");
        return -1;
    }
    // Beats can come before the launcher has called OnLaunch; while heartbeatEnabled is 0,
    // Heartbeat returns before OnIdle and the windows' own beats.
    platform->StartHeartbeat(&CAppMac::HeartbeatTimerProc, &app);
    vAppLauncher::Handlers handlers;
    handlers.start = LaunchStart;
    handlers.open = LaunchOpen;
    handlers.quitRequest = LaunchQuitRequest;
    handlers.context = &app;
    int status = 0;
    {
        // The inner block ends the launcher's life before the heartbeat is stopped and the
        // application quits for the last time.
        vAppLauncher launcher(applicationID, handlers);
        if (!launcher.IsUnique())
            SayRunningAlone(argc > 0 ? argv[0] : nullptr);
        app.SetLauncher(&launcher);
        status = launcher.Run(argc, argv);
        // Taken back while the launcher still exists, or the Quit below would call a destroyed
        // object.
        app.SetLauncher(nullptr);
    }
    platform->StopHeartbeat();
    // Disposes windows still open if the launcher's run ended without a Quit; after an earlier
    // Quit it has little left to do.
    app.Quit();
    return status;
}
