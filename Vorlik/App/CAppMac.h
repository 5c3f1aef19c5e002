#pragma once

#include <glib.h>

#include "Vorlik/App/CAppBase.h"

class vAppLauncher;
class vMenus;
struct vMenuEvent;

// The application object's contact with the host: the start-up, quitting,
// held keys and buttons, the pointer, the system cursor, the clipboard and
// full screen, all through the platform layer.
class CAppMac : public CAppBase {
public:
    u32 fullScreenMode { 0 };
    u32 isFullScreen { 0 };
    // 1 while the heartbeat timer's tick runs.
    u32 inHeartbeatTimer { 0 };
    // What the process answers when its loop ends: 1 after a failed start.
    int exitStatus { 0 };

    explicit CAppMac(vAudioOutput* audio = nullptr);
    ~CAppMac() override;

    // Runs the start-up: resources, pointer state, then the product's
    // InitInstance. A failure is shown and answered.
    eResult Start(const vCString& documentPath);
    // The launcher's start: a failed start-up ends the process with status 1,
    // since no window is left to quit from.
    void OnLaunch(const vCString& documentPath);

    void Quit() override;
    // The session asks the program to end (a quit signal): the main
    // window's close request, as its close button sends it. Asked during the
    // start-up, it waits until the start-up has ended; a second request while
    // the first is being answered (its save question up) is let go. Asked
    // while a dialog is up, the file dialogs are closed as cancelled and the
    // others answered first; then the request comes again. A save question
    // up when it comes, or that it brings up, answers for it: see
    // TakeSessionEnd.
    void OnSessionQuitRequest();
    bool TakeSessionEnd() override;
    eResult MinimiseMainWindow() override;
    eResult RestoreMainWindow() override;

    u32 IsKeyDown(i32 code) const override;
    u32 IsLButtonDown() const override;
    u32 IsRButtonDown() const override;
    u32 IsMButtonDown() const override;
    virtual u32 IsMouseDown() const { return IsLButtonDown(); }
    virtual u32 IsSecondaryDown() const;
    virtual u32 GetButtonState() const { return GetRawButtonState() & 3; }
    virtual u32 GetRawButtonState() const;
    u32 IsShiftDown() const override { return IsKeyDown(129); }
    u32 IsCommandDown() const override { return IsKeyDown(133); }
    u32 IsOptionDown() const override { return IsKeyDown(131); }
    u32 IsControlDown() const override { return IsKeyDown(130); }
    CIntPoint GetMousePosition() const override;

    void SetSystemCursorVisible(u32 visible) override;
    eResult WarpMouse(const CIntPoint& screen) override;
    eResult RunEventLoopOnce() override;
    // One heartbeat, then what is pending, without blocking.
    eResult Yield() override;
    eResult WaitForInput() override;
    virtual eResult RunUntilQuit();
    eResult CopyTextToClipboard(const vCString& text) override;
    eResult GetTextFromClipboard(vCString& out) override;

    u32 EnterFullScreen() override;
    virtual u32 LeaveFullScreen();
    virtual u32 ToggleFullScreen();
    virtual u32 GetFullScreenMode() const { return fullScreenMode; }
    virtual u32 IsFullScreen() const { return isFullScreen; }
    void SetFullScreenFlag(u32 flag) override { isFullScreen = flag; }
    virtual u32 IsFrontProcess() const;

    // A plain modal alert: `message` its main text, `detail` below it.
    virtual eResult ShowStandardAlert(const vCString& detail, const vCString& message);

    // The heartbeat timer's tick: one heartbeat, never two at once.
    static void HeartbeatTimerProc(void* app);

    void SetLauncher(vAppLauncher* launcher) { m_launcher = launcher; }

    // The menu bar's events, as the host's application events: HandleCommand
    // looks first; the application menu's Quit, when it is left, quits as
    // a close request does. A command that answers a failure (neither 0
    // nor 2) is shown in the error alert, as a key's failure is: nothing
    // above the menu bar looks at the answer.
    static u32 OnMenuEvent(void* app, const vMenuEvent& event);

protected:
    void OnMainWindowMade(CMacWindow* window) override;
    // Tells the user that InitInstance failed with `code`.
    virtual void ReportStartFailure(eResult code);

private:
    void AskAgainWhenDialogsAreDown();
    static gboolean OnDialogsDownCheck(gpointer self);

    vAppLauncher* m_launcher { nullptr };
    // The menu bar whose events come here, from the start-up on.
    vMenus* m_menus { nullptr };
    bool m_sessionQuitWaiting { false };
    bool m_answeringSessionQuit { false };
    // The session's request to end waits on an answer.
    bool m_sessionEndPending { false };
    // The GLib source that looks for the dialogs to be down.
    guint m_dialogsDownCheck { 0 };
};

// The final toolkit class, from which the product's application class
// derives.
class CApp : public CAppMac {
public:
    explicit CApp(vAudioOutput* audio = nullptr)
        : CAppMac(audio)
    {
    }
};

// The process's run: the heartbeat timer, the single-instance start and the
// main loop, until the application quits. The platform must be installed and
// the application object made. Answers the exit status.
int RunApplication(CAppMac& app, const char* applicationID, int argc, char** argv);
