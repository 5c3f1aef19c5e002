#include "Interface/CDVXApp.h"

#include <glib.h>

#include <cerrno>

#include "Document/Canvas/CProjectInfo.h"
#include "Document/Controller/CDVXBackbone.h"
#include "Document/Render/CVL3Renderer.h"
#include "Document/Undo/UndoAlert.h"
#include "Interface/CDVXBackdrop.h"
#include "Interface/CStartupTrace.h"
#include "Interface/Menus/COSMenuManager.h"
#include "Interface/InterfaceText.h"
#include "Interface/UpdateClientMaker.h"
#include "Tools/Base/ToolHooks.h"
#include "Tools/ToolRegistry.h"
#include "Vorlik/Core/CPtrGuard.h"
#include "Vorlik/Core/CTimer.h"
#include "Vorlik/Core/MemHooks.h"
#include "Vorlik/Core/ModalGuards.h"
#include "Vorlik/Core/ReportError.h"
#include "Vorlik/Core/vHeartbeatDemand.h"
#include "Vorlik/FileIO/vCFRef.h"
#include "Vorlik/FileIO/vCFRelative.h"
#include "Vorlik/FileIO/vFileFailureWatch.h"
#include "Vorlik/Imaging/Images/CImage8.h"
#include "Vorlik/Imaging/Resources/CImageDecodeAhead.h"
#include "Vorlik/Platform/vInputRouter.h"
#include "Vorlik/Platform/vMenus.h"
#include "Vorlik/Platform/vPlatform.h"
#include "Vorlik/Platform/vWindowHost.h"
#include "Vorlik/Widgets/CMacWindow.h"
#include "Vorlik/Widgets/CSplashScreen.h"
#include "Vorlik/Widgets/CWindowBase.h"
#include "Vorlik/Widgets/Kinds/CImWidget.h"
#include "Vorlik/Widgets/Kinds/CWindowNotice.h"

namespace {

constexpr vMessageID kNewPainting = 0xFF000002;
constexpr vMessageID kOpenPainting = 0xFF000004;
constexpr vMessageID kModified = 0xFF00000E;
constexpr vMessageID kAskToSave = 0xFF00001C;
constexpr vStringID kErrorTextBase = 110000;
constexpr u16 kQuote = 34;

// The one application object, while it lives.
CDVXApp* gRunningApp = nullptr;

// The last component of a path, as an alert names the file.
vCString LeafName(const vCString& path)
{
    i32 start = path.length;
    while (start > 0 && path.chars[start - 1] != u16('/'))
        --start;
    return path.Mid(start, path.length - start);
}

}

// The splash goes when start-up ends, whichever way it ends.
class CDVXApp::CSplashCloser {
public:
    CSplashScreen* splash { nullptr };

    CSplashCloser() = default;
    ~CSplashCloser() { Close(); }
    CSplashCloser(const CSplashCloser&) = delete;
    CSplashCloser& operator=(const CSplashCloser&) = delete;

    void Close()
    {
        if (splash)
            splash->CloseSplash();
        splash = nullptr;
    }

    bool IsUp() const { return splash && splash->IsSplashVisible(); }
};

CDVXApp::CDVXApp(vAudioOutput* audio)
    : CApp(audio)
{
    appSignature = MakeOSType('V', 'L', 'M', 'R');
    resourcesFolderName.Set("Resources");
    // The document asks the tool library for its tools by id.
    RegisterTools();
    gRunningApp = this;
}

CDVXApp::~CDVXApp()
{
    // A start that failed early may have left the paper grain decoding.
    CImageDecodeAhead::Drop();
    // The windows go first: the backdrop's panes may still speak to the
    // controller as they close.
    vCArray<CWindowBase*>& list = CWindowBase::GetWindowList();
    while (list.count > 0)
        list[list.count - 1]->Dispose();
    if (documentController && GetToolBackbone() == documentController)
        SetToolBackbone(nullptr);
    delete documentController;
    documentController = nullptr;
    delete updateClient;
    updateClient = nullptr;
    if (vPlatform* platform = vPlatform::Get(); platform && platform->GetWindowNotice() == windowNotice.get())
        platform->SetWindowNotice(nullptr);
    if (gRunningApp == this)
        gRunningApp = nullptr;
}

CDVXBackdrop* CDVXApp::GetMainBackdrop()
{
    CWindowBase* window = GetMainWindow();
    return window ? static_cast<CDVXBackdrop*>(window->GetRootWidget()) : nullptr;
}

vStringID CDVXApp::CurrentLanguageVariant() { return gRunningApp ? gRunningApp->languageVariant : kFirstVariantText; }

CDVXBackdrop* CDVXApp::NewBackdrop() { return new CDVXBackdrop; }

CDVXBackbone* CDVXApp::NewDocumentController() { return new CDVXBackbone; }

vCString CDVXApp::AppText(vStringID id) { return stringTable.GetString(id); }

// ---- resources ----

// Beyond what the toolkit checks: the string table must be there and be
// ours, and the resource file must hold the main window's tree and the
// splash, since without them the program has nothing to show.
eResult CDVXApp::InitResources()
{
    eResult result = CApp::InitResources();
    if (result != eSuccess)
        return result;
    return CheckResourceContents();
}

eResult CDVXApp::CheckResourceContents()
{
    vCFRelative table(resourcesFolderName + vCString(":") + stringTableFileName, 0);
    if (!table.Exists())
        return NoteResourceFault(eInvalidFile, stringTableFileName, "is missing.");
    if (AppText(kProductNameText).Left(2) == "%%")
        return NoteResourceFault(eInvalidFile, stringTableFileName, "does not hold the program's texts.");
    if (resourceDirectory.FindByName(vCString("Velmora")) < 0)
        return NoteResourceFault(eResNotFound, resourceFileName, "does not hold the main window (\"Velmora\").");
    if (resourceDirectory.FindByID(kSplashWidgetID) < 0)
        return NoteResourceFault(eResNotFound, resourceFileName, "does not hold the splash picture (108201).");
    return eSuccess;
}

// ---- start-up ----

eResult CDVXApp::InitInstance(const vCString& documentPath)
{
    CStartupTrace::Mark("init-instance");
    startAlerts = 0;
    reportsBeforeStart = CountReportedErrors();
    // The paper grain the renderer and every new painting load is the
    // largest picture of the start-up: it decodes on a thread of its own
    // while the toolkit makes the splash window. Without that thread the
    // loads decode it themselves.
    CImage8::DecodeAheadFromRes(kRendererPaperImageID);
    PickLanguageVariant();
    NameApplicationMenu();

    CDVXBackdrop* backdrop = NewBackdrop();
    if (!backdrop) {
        ShowErrorMessage(eCreateFailed, vCString("Error creating the Backdrop."));
        return eCreateFailed;
    }
    CPtrGuard<CDVXBackdrop> backdropGuard(&backdrop);
    if (eResult result = LoadBackdropAndController(backdrop); result != eSuccess)
        return result;
    CImWidget* picture = CImWidget::CreateFromRes(kSplashWidgetID);
    if (!picture) {
        SetViewTarget(nullptr);
        return eResNotFound;
    }
    CSplashCloser splash;
    splash.splash = ShowSplash(picture);
    if (eResult result = OpenMainWindow(backdrop); result != eSuccess)
        return result;
    backdropGuard.Disarm();
    FinishStart(backdrop, documentPath, splash);
    return eSuccess;
}

eResult CDVXApp::LoadBackdropAndController(CDVXBackdrop* backdrop)
{
    eResult result = backdrop->LoadByName(vCString("Velmora"));
    if (result != eSuccess) {
        ShowErrorMessage(result, vCString("Error getting Velmora Backdrop from resources."));
        return result;
    }
    documentController = NewDocumentController();
    if (!documentController)
        return eCreateFailed;
    // Without an update library the controller keeps its stand-in client.
    updateClient = MakeUpdateClient();
    documentController->SetUpdateClient(updateClient);
    // The tools read the colour from the controller.
    SetToolBackbone(documentController);
    SetAppTarget(documentController);
    SetViewTarget(backdrop);
    return eSuccess;
}

CSplashScreen* CDVXApp::ShowSplash(CImWidget* picture)
{
    vCString title = AppText(kProductNameText);
    CSplashScreen* splash = CSplashScreen::Create(picture, &title, nullptr, nullptr, 1, 1);
    if (splash)
        splash->SetSplashVisible(1);
    CStartupTrace::Mark("splash-shown");
    return splash;
}

// Making the window builds the interface in the backdrop and shows it.
eResult CDVXApp::OpenMainWindow(CDVXBackdrop* backdrop)
{
    eResult result = CreateMainWindow(backdrop, 0xFFFFFFFF, 6, CFloatPoint(f32(kWindowWidth), f32(kWindowHeight)),
        CFloatPoint(-1.0f, -1.0f), nullptr, 1);
    if (result != eSuccess) {
        ShowErrorMessage(result, vCString("Error creating a new Velmora window."));
        SetViewTarget(nullptr);
        return result;
    }
    CStartupTrace::Mark("window-ready");
    return eSuccess;
}

// The first painting, the splash's hold, then the heartbeat and whatever
// was handed over meanwhile.
void CDVXApp::FinishStart(CDVXBackdrop* backdrop, const vCString& documentPath, CSplashCloser& splash)
{
    HoldUndoAlerts();
    OpenFirstPainting(backdrop, documentPath);
    CImageDecodeAhead::Drop();
    CStartupTrace::Mark("document-opened");
    backdrop->Blit();
    RunEventLoopOnce();
    NoteMainWindowDrawn();
    // An alert about the painting took the splash down; the window is up
    // and waits for nothing more.
    if (splash.IsUp())
        HoldSplash();
    else
        PrepareDialogs();
    splash.Close();
    CStartupTrace::Mark("splash-closed");
    Enable();
    interfaceReady = 1;
    CStartupTrace::Mark("usable");
    ReleaseUndoAlerts();
    OpenHeldDocuments();
}

// The menu bar's first menu carries the product's name.
void CDVXApp::NameApplicationMenu()
{
    vPlatform* platform = vPlatform::Get();
    vCString name = AppText(kProductNameText);
    char* bytes = name.NewUtf8();
    if (platform && bytes)
        platform->GetMenus().SetApplicationName(bytes);
    MemHookFree(bytes);
}

// Later matches win; with none the default variant stays. A text missing
// from the table matches nothing, not even another missing one.
void CDVXApp::PickLanguageVariant()
{
    vCString current = AppText(kCurrentLanguageText);
    if (current.IsEmpty() || current.Left(2) == "%%")
        return;
    for (vStringID id = kFirstVariantText; id <= kLastVariantText; ++id) {
        if (AppText(id) == current)
            languageVariant = id;
    }
}

// A launch document that cannot be opened is reported, and the user gets a
// new painting rather than a window without one. The alert comes after
// that painting is in the window: before it, the window behind the alert
// showed panes not yet laid out for any painting over a bare backdrop.
void CDVXApp::OpenFirstPainting(CDVXBackdrop* backdrop, const vCString& documentPath)
{
    vCString quote;
    quote += kQuote;
    vCString path = documentPath.TrimmedCharacters(quote);
    if (path.IsEmpty()) {
        NewFirstPainting(backdrop);
        return;
    }
    CProjectInfo project;
    u32 result = project.path.SetFullPath(path);
    // A name that is not there is not a damaged painting.
    if (result == eSuccess && !project.path.Exists())
        result = eFileNotFound;
    int systemError = 0;
    COpenFindings found;
    {
        vFileFailureWatch watch;
        if (result == eSuccess) {
            project.name = project.path.GetName();
            CHideAllCursorsGuard hidden;
            result = SendToApp(kOpenPainting, backdrop, i64(intptr_t(&project)));
            if (documentController)
                found = documentController->OpenFindings();
        }
        systemError = result == eFileNotFound ? ENOENT : watch.GetError();
    }
    if (result == eSuccess && found.tracingUnshown == eSuccess && found.paperUnshown == eSuccess)
        return;
    if (result != eSuccess)
        NewFirstPainting(backdrop);
    backdrop->Blit();
    // As the open command says it, a file that is not there included; the
    // new painting here stands in whatever the open left.
    found.leftStandIn = false;
    ShowOpenOutcome(eResult(result), LeafName(path), systemError, found);
}

void CDVXApp::NewFirstPainting(CDVXBackdrop* backdrop)
{
    CProjectInfo fresh;
    fresh.width = backdrop->GetWidth();
    fresh.height = backdrop->GetHeight();
    fresh.name = AppText(kNewPaintingNameText);
    SendToApp(kNewPainting, this, i64(intptr_t(&fresh)));
}

// The splash stays up while the windows draw, but nothing the user does
// reaches the program before it is ready: input and close requests that
// come meanwhile are held back by the pump and then dropped.
void CDVXApp::HoldSplash()
{
    vInputRouter& router = vInputRouter::Get();
    CTimer timer;
    timer.Start();
    bool prepared = false;
    while (timer.GetElapsedMilliseconds() < kSplashHoldMs) {
        {
            vPumpScope pump;
            RunEventLoopOnce();
            NoteMainWindowDrawn();
            PauseDuringSplash();
        }
        router.DropQueued();
        // Inside the hold, which waits anyway, once the window's first
        // frame is on the screen.
        if (!prepared) {
            PrepareDialogs();
            prepared = true;
        }
    }
    router.DropQueued();
}

// Before the painter can ask for a file chooser or meet an alert, while
// the program has its room: one asked for once memory has run short can
// still be shown.
void CDVXApp::PrepareDialogs()
{
    vPlatform* platform = vPlatform::Get();
    if (platform)
        platform->PrepareDialogs();
    // Where even the dialog's reserve cannot build an alert, the painter
    // reads it in the main window, drawn with what is made here.
    if (platform && !windowNotice) {
        windowNotice = std::make_unique<CWindowNotice>();
        windowNotice->SetHint(AppText(kAlertInWindowHintText));
        if (windowNotice->Prepare())
            platform->SetWindowNotice(windowNotice.get());
    }
    CStartupTrace::Mark("dialogs-prepared");
}

// Where the start-up's time goes up to the main window's first frame on
// the screen.
void CDVXApp::NoteMainWindowDrawn()
{
    if (mainWindowDrawn || !CStartupTrace::IsOn())
        return;
    auto* window = dynamic_cast<CMacWindow*>(GetMainWindow());
    vWindowHost* host = window ? window->GetHost() : nullptr;
    if (host && host->GetDrawCount() > 0) {
        mainWindowDrawn = true;
        CStartupTrace::Mark("main-window-drawn");
    }
}

void CDVXApp::PauseDuringSplash() { g_usleep(4000); }

void CDVXApp::ReportStartFailure(eResult code)
{
    // The step that failed, or a loader under it, has said so already.
    if (startAlerts == 0 && CountReportedErrors() == reportsBeforeStart)
        CApp::ReportStartFailure(code);
}

// ---- documents from outside ----

eResult CDVXApp::OpenDocuments(const vCArray<vCString>& paths)
{
    if (!interfaceReady) {
        for (const vCString& path : paths)
            heldPaths.Add(path);
        heldBatchEnds.Add(heldPaths.count);
        return eSuccess;
    }
    if (OpenFirstExisting(paths) != eSuccess)
        ShowErrorMessage(eBadParameter,
            paths.count > 0 ? FileAlertDetail(kOpenFailedText, LeafName(paths[0])) : AppText(kOpenFailedText));
    return eSuccess;
}

eResult CDVXApp::OpenFirstExisting(const vCArray<vCString>& paths)
{
    CDVXBackdrop* backdrop = GetMainBackdrop();
    for (const vCString& text : paths) {
        vCFRef file;
        if (file.SetFullPath(text) != eSuccess || !file.Exists())
            continue;
        if (!backdrop)
            return eInvalidObject;
        return backdrop->OpenPainting(&file, 0);
    }
    return eFileNotFound;
}

// Each hand-over held during start-up is opened as it would have been.
void CDVXApp::OpenHeldDocuments()
{
    vCArray<vCString> held;
    vCArray<i32> ends;
    held.Swap(heldPaths);
    ends.Swap(heldBatchEnds);
    i32 first = 0;
    for (i32 end : ends) {
        vCArray<vCString> batch;
        for (i32 i = first; i < end; ++i)
            batch.Add(held[i]);
        first = end;
        OpenDocuments(batch);
    }
}

// ---- errors ----

eResult CDVXApp::ShowErrorMessage(eResult code, const vCString& detail)
{
    return ShowAlertText(AppText(kErrorTextBase + code), detail);
}

eResult CDVXApp::ShowAlertText(const vCString& message, const vCString& detail)
{
    if (message.IsEmpty() || message.Left(2) == "%%")
        return eSuccess;
    ++startAlerts;
    CHideAllCursorsGuard hidden;
    CSystemCursorGuard arrow;
    CHeartbeatGuard quiet;
    ShowStandardAlert(detail, message);
    return eSuccess;
}

// ---- quitting ----

// Unsaved work is never dropped: the save prompt takes over (and its answer
// quits again), or, while it cannot be shown, the program says so and keeps
// running. The preferences are written on the way out.
void CDVXApp::Quit()
{
    if (!quitFlag && startState == 2 && HeldForUnsavedWork())
        return;
    // Once, while the panes whose state is kept still stand.
    CDVXBackdrop* backdrop = GetMainBackdrop();
    if (!quitFlag && backdrop)
        backdrop->SavePreferences();
    CApp::Quit();
}

// 2 lets the host go on quitting; 0 keeps the program.
eResult CDVXApp::OnQuitRequest()
{
    RestoreMainWindow();
    return HeldForUnsavedWork() ? eSuccess : eHandled;
}

bool CDVXApp::HeldForUnsavedWork()
{
    u32 modified = 0;
    if (QueryApp(kModified, this, i64(intptr_t(&modified))) != eSuccess || !modified)
        return false;
    u32 asked = GetViewTarget() ? SendToView(kAskToSave, this, 0) : u32(eInvalidObject);
    if (asked != eSuccess)
        ShowErrorMessage(eBadParameter, AppText(kNoSavePromptText));
    return true;
}

// ---- the heartbeat and the host's events ----

// The controller marks a running update check in its own flag; the
// application's is honoured too.
eResult CDVXApp::OnIdle()
{
    if (documentController && (updateRunning || documentController->updateRunning)) {
        vHeartbeatDemand::Keep();
        return documentController->ServiceUpdateCheck();
    }
    return eSuccess;
}

// Menu commands (class 'cmds', from a menu) and menu openings (class
// 'menu') belong to the menu manager of the in-window menu bar; every other
// event, and every event while there is no menu bar, is left to the host
// (0): answering "handled" would swallow the host's own quit.
u32 CDVXApp::HandleCommand(const CAppCommandEvent& event)
{
    bool command = event.eventClass == CAppCommandEvent::kCommandClass
        && event.kind == CAppCommandEvent::kProcessCommand && event.attributes == CAppCommandEvent::kFromMenu;
    bool opening = event.eventClass == CAppCommandEvent::kMenuClass && event.kind == CAppCommandEvent::kMenuOpening;
    if (!command && !opening)
        return 0;
    CDVXBackdrop* backdrop = GetMainBackdrop();
    COSMenuManager* menus = backdrop ? backdrop->systemMenus : nullptr;
    return menus ? menus->HandleEvent(event) : 0;
}
