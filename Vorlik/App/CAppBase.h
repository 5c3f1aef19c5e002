#pragma once

#include "Vorlik/App/CAppCommandEvent.h"
#include "Vorlik/App/CSoundPlayer.h"
#include "Vorlik/Core/CFloatPoint.h"
#include "Vorlik/Core/CMessageHub.h"
#include "Vorlik/Core/CResourcePool.h"
#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/Core/vCArray.h"
#include "Vorlik/Core/vCCmdTarget.h"
#include "Vorlik/Core/vCResourceDirectory.h"
#include "Vorlik/Core/vCString.h"
#include "Vorlik/Core/vCStringTable.h"
#include "Vorlik/FileIO/vCFile.h"
#include "Vorlik/Network/Pipe/CPipeSocketList.h"
#include "Vorlik/Widgets/vCWindowServices.h"

class CAppWindow;
class CMacWindow;
class CBackdrop;
class CTabletState;
class CWindowBase;
class vAudioOutput;

// The application object: exactly one per process, made in main. It owns the
// paths into the bundle, the resource file with its directory, the string
// table, the resource pools, the message hub, the sound player, the pointer
// and tablet state and the pipe sockets, makes the windows and runs the
// heartbeat. The lower libraries reach it through vCAppServices and
// vCWindowServices, for which it registers itself while it lives.
class CAppBase : public vCCmdTarget, public vCAppServices, public vCWindowServices {
public:
    static constexpr i32 kPoolCount = 6;

    u32 appSignature;
    u32 heartbeatEnabled { 0 };
    u32 quitFlag { 0 };
    // 0 not started, 1 start-up running or failed, 2 started.
    u32 startState { 0 };
    u32 savedSystemCursorVisible { 1 };
    u32 savedWidgetCursorShown { 0 };
    u32 systemCursorVisible { 1 };
    u32 cursorSuspended { 0 };
    u32 cursorTracking { 1 };
    vCString contentsPath;
    vCString bundleFolderPath;
    vCString resourcesFolderName;
    vCString resourceFileName;
    vCString stringTableFileName;
    vCFile resourceFile;
    vCStringTable stringTable;
    vCResourceDirectory resourceDirectory;
    // What InitResources found wrong, naming the file: the detail of the
    // start-up's alert; empty when nothing was.
    vCString resourceFault;
    vCString secondResourceFileName;
    vCFile secondResourceFile;
    vCResourceDirectory secondResourceDirectory;
    CResourcePool resourcePools[kPoolCount];
    CMessageHub messageHub;
    CSoundPlayer soundPlayer;
    u32 tickCount { 0 };
    CTabletState* tabletState { nullptr };
    CPipeSocketList sockets;

    // Sounds play through `audio`, or the process's output when it is null.
    explicit CAppBase(vAudioOutput* audio = nullptr);
    ~CAppBase() override;
    CAppBase(const CAppBase&) = delete;
    CAppBase& operator=(const CAppBase&) = delete;

    // The application object, null when there is none.
    static CAppBase* Get();
    static CWindowBase* GetMainWindow();

    // Quitting.
    void OnQuitCommand() override { }
    virtual u32 IsQuitting() const { return quitFlag; }
    virtual void OnIdleHook() { }
    void Quit() override { quitFlag = 1; }
    virtual eResult OnQuitRequest() { return eHandled; }
    // True once when the session asked the program to end and the request
    // waits on the answer to the save question now given: the answer is
    // then the answer to the end (save and end, end, or stay).
    virtual bool TakeSessionEnd() { return false; }
    // The first look at a command or menu opening from the menu bar: 0
    // leaves it to the host's own handling, anything else takes it.
    virtual u32 HandleCommand(const CAppCommandEvent&) { return 0; }
    virtual eResult MinimiseMainWindow() { return eSuccess; }
    virtual eResult RestoreMainWindow() { return eSuccess; }
    u32 GetAppValue() const override { return appSignature; }
    virtual void SetAppValue(u32 value) { appSignature = value; }

    // Cursors.
    u32 GetSystemCursorVisible() const override { return systemCursorVisible; }
    virtual void SuspendCursor();
    virtual void ResumeCursor();
    void HideAllCursors() override;
    void HideSystemCursor() override { SetSystemCursorVisible(0); }
    void UseSystemCursor() override;
    void HideWidgetCursor() override;
    void ShowWidgetCursor() override;
    u32 IsWidgetCursorShown() override;
    virtual eResult UpdateCursor();
    virtual void SetSystemCursorVisible(u32 visible) { systemCursorVisible = visible ? 1 : 0; }
    virtual void StopCursorTracking() { cursorTracking = 0; }
    virtual void StartCursorTracking() { cursorTracking = 1; }
    virtual eResult WarpMouse(const CIntPoint&) { return eSuccess; }

    // The heartbeat.
    virtual eResult Heartbeat(u32 ignored);
    virtual eResult Yield();
    u32 GetHeartbeatEnabled() const override { return heartbeatEnabled; }
    void Enable() override { heartbeatEnabled = 1; }
    void Disable() override { heartbeatEnabled = 0; }
    virtual u32 HasUpdateEvent() { return 0; }
    virtual eResult RunEventLoopOnce() { return eSuccess; }
    // The pipe sockets' poll: its own hook, so the heartbeat's step can be
    // watched.
    virtual void PollSockets();

    // Clipboard text.
    virtual eResult CopyTextToClipboard(const vCString&) { return eSuccess; }
    virtual eResult GetTextFromClipboard(vCString&) { return eSuccess; }

    // Messages.
    u32 SendMessage(u32 messageID, vCCmdTarget* sender, i64 param) override;
    eResult AddMessageReceiver(vCCmdTarget* receiver) override { return messageHub.AddReceiver(receiver); }
    void RemoveMessageReceiver(vCCmdTarget* receiver) override { messageHub.RemoveReceiver(receiver); }
    u32 BroadcastMessage(u32 messageID, vCCmdTarget* sender, i64 param) override
    {
        return messageHub.Notify(messageID, sender, param);
    }

    // Resources.
    virtual eResult InitResources();
    vCStream* GetResourceFile() override { return resourceFile.IsOpen() ? &resourceFile : nullptr; }
    vCResourceDirectory* GetResourceDirectory() override { return &resourceDirectory; }
    vCStream* GetSecondResourceFile() override { return secondResourceFile.IsOpen() ? &secondResourceFile : nullptr; }
    vCResourceDirectory* GetSecondResourceDirectory() override { return &secondResourceDirectory; }
    vCStringTable* GetStringTable() override { return &stringTable; }
    CResourcePool* GetResourcePool(i32 index) override;
    CMessageHub* GetMessageHub() override { return &messageHub; }

    // The product's start and its work.
    CTabletState* GetTabletState() override { return tabletState; }
    virtual eResult CreateTabletState();
    eResult OpenDocuments(const vCArray<vCString>&) override { return eSuccess; }
    // The main window's host goes to the platform before the window is placed.
    void OnHostMade(CMacWindow& window) override;
    virtual eResult ShowErrorMessage(eResult, const vCString&) { return eSuccess; }
    // An alert whose first line is a text of its own rather than a result
    // code's: for news that is not a failure of the command (a painting
    // that opened without a part of it).
    virtual eResult ShowAlertText(const vCString&, const vCString&) { return eSuccess; }
    virtual eResult InitInstance(const vCString&) { return eSuccess; }
    virtual eResult ExitInstance() { return eSuccess; }
    virtual eResult OnIdle() { return eSuccess; }

    // Windows.
    bool HasMainWindow() const override { return GetMainWindow() != nullptr; }
    static eResult RegisterWindow(CWindowBase* window, u32 add);
    virtual CAppWindow* NewWindow();
    virtual eResult CreateWindow(CBackdrop* root, u32 attributes, i32 width, i32 height, const char* title,
        u32 windowed);
    virtual eResult CreateMainWindow(CBackdrop* root, u32 attributes, u32 windowClass, const CFloatPoint& size,
        const CFloatPoint& position, const char* title, u32 windowed);

    // Names with values that the product registers; nothing reads them
    // back. 5 when the list cannot grow.
    static eResult AddNamedValue(const char* name, u32 value);
    static i32 CountNamedValues();

    // vCWindowServices: full screen is the platform layer's.
    void SetFullScreenFlag(u32) override { }
    u32 EnterFullScreen() override { return 1; }

protected:
    // Notes what is wrong with one of the bundle's resource files (`fault`
    // follows the file's place in the bundle) and answers `code`.
    eResult NoteResourceFault(eResult code, const vCString& fileName, const char* fault);

    // Hands the new main window to the platform (dialogs, cursor, menu bar).
    virtual void OnMainWindowMade(CMacWindow*) { }

private:
    // What was registered before this object, given back when it goes (a
    // test may make a second application for a while).
    CAppBase* m_previous { nullptr };
    vCAppServices* m_previousServices { nullptr };
    vCWindowServices* m_previousWindowServices { nullptr };
    CSoundPlayer* m_previousPlayer { nullptr };

    eResult FinishWindow(CAppWindow* window, CBackdrop* root, u32 made);
    eResult OpenSecondResourceFile();
};
