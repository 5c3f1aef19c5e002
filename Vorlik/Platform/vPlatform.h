#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Vorlik/Core/CIntPoint.h"
#include "Vorlik/Core/vCSystemHost.h"
#include "Vorlik/FileIO/vCDesktopHost.h"
#include "Vorlik/Platform/vClipboard.h"
#include "Vorlik/Platform/vDesktop.h"
#include "Vorlik/Platform/vFileDialogRequest.h"
#include "Vorlik/Platform/vHeartbeatTimer.h"
#include "Vorlik/Platform/vQuestionAlert.h"

class vMenus;
class vPrintHost;
class vWindowHost;
class vWindowNotice;

// The host system's user interface and desktop services, behind one interface
// with two backends: vPlatformGtk for the program, vPlatformHeadless for tests.
// Each facet (windows, clipboard, menus) has its own small interface that the
// backend makes.
class vPlatform : public vCSystemHost, public vCDesktopHost {
public:
    using HeartbeatFunc = void (*)(void* context);

    ~vPlatform() override;

    // The installed backend, or null. Installing also makes it the foundation's
    // system host; installing null removes it.
    static vPlatform* Get();
    static void Install(vPlatform* platform);

    // The system arrow cursor over the program's windows.
    virtual void SetSystemCursorVisible(bool visible) = 0;
    virtual bool IsSystemCursorVisible() const = 0;

    // A repeating 10 ms tick from GLib's main loop; one at a time. A tick
    // that comes while the program pumps the loop itself is skipped (the
    // pumping loop runs the heartbeat's work itself), though it still ends
    // the beat, and may rest the timer; before each tick the input queued
    // during a pump is delivered.
    void StartHeartbeat(HeartbeatFunc tick, void* context);
    void StopHeartbeat();
    // From a tick that found nothing under way: no tick until the loop
    // wakes for anything else, then the next tick comes at once.
    void RestHeartbeat() { m_heartbeat.Rest(); }
    void WakeHeartbeat() { m_heartbeat.WakeUp(); }
    const vHeartbeatTimer& GetHeartbeatTimer() const { return m_heartbeat; }

    // Dispatches what is pending without blocking. Input that arrives
    // meanwhile is recorded and queued, not delivered, until control is back
    // in the main loop. A source that is always ready (an idle handler that
    // stays) cannot keep it from returning: it runs at most
    // kMaxDispatchesPerPump dispatches. It also returns after the input
    // that moves a button: the loop holding a press reads the held state
    // after each pass, and must find it as that button left it (the
    // pointer where it went up), not as the rest of a burst that piled up
    // while the program was busy would leave it.
    void RunEventLoopOnce();
    static constexpr int kMaxDispatchesPerPump = 256;
    // As RunEventLoopOnce, for a tracking loop that has nothing to do until
    // something happens (a button held still): what the pass gave the
    // windows to show is drawn first, then with nothing pending the loop
    // sleeps until a source is ready (input, I/O, a GLib timer) or the next
    // heartbeat is due (with the heartbeat resting, none is), instead of
    // returning at once to be called again.
    void RunEventLoopWaiting();

    // A new window of this backend, not yet made.
    virtual std::unique_ptr<vWindowHost> NewWindowHost() = 0;
    // The window alerts and dialogs belong to and the cursor is shown over;
    // null when it goes. It must come from NewWindowHost of this backend.
    virtual void SetMainWindowHost(vWindowHost* window) = 0;
    virtual vClipboard& GetClipboard() = 0;
    // The three-answer question (save, do not save, cancel).
    virtual vQuestionAlert& GetQuestionAlert() = 0;
    // The menu bar above the main window's content.
    virtual vMenus& GetMenus() = 0;
    // A new print host of this backend, not yet initialised; its owner
    // keeps it (and so its page format) for as long as it prints.
    virtual std::unique_ptr<vPrintHost> NewPrintHost() = 0;
    // Where the pointer is on the screen now, over the program's windows or
    // not (as last seen, where the host cannot tell).
    virtual CIntPoint GetPointerOnScreen() const;
    // True when a pen tablet is attached.
    virtual bool HasPenDevice() const = 0;

    // The process's working folder as UTF-8; false when it cannot be read.
    static bool GetWorkingFolder(std::string& folder);

    // What an alert whose dialog cannot be built shows instead, in the
    // main window itself; null (the default) leaves such an alert to the
    // standard error stream alone. Not owned.
    void SetWindowNotice(vWindowNotice* notice) { m_notice = notice; }
    vWindowNotice* GetWindowNotice() const { return m_notice; }

    // The file dialog itself: 0 with a result, 2 when cancelled, 5 when
    // there is not the memory to show it, 24 when no dialog can be shown.
    virtual eResult ShowFileDialog(const vFileDialogRequest& request, vFileDialogResult& result) = 0;
    // Loads, while there is room, what the first file dialog and the first
    // alert of a run would load, so that one asked for when memory has run
    // short can still be shown, and keeps room for them from then on.
    virtual void PrepareDialogs() { }
    // Closes the file dialogs that are up as their Cancel button would: the
    // session is ending, and a dialog left behind would stand alone on the
    // screen once the main window is gone. The other dialogs wait for their
    // answer.
    virtual void CancelFileDialogs() = 0;

    // A dialog the program waits on (an alert, a question, a file dialog)
    // is up while one of these lives; the backends make one around each.
    class ModalRun {
    public:
        ModalRun() { ++s_modalRuns; }
        ~ModalRun() { --s_modalRuns; }
        ModalRun(const ModalRun&) = delete;
        ModalRun& operator=(const ModalRun&) = delete;
    };
    static bool IsInModalRun() { return s_modalRuns > 0; }
    // Whether the existing file at `path` may be replaced, answered as
    // ConfirmReplace answers.
    virtual eResult AskReplace(const std::string& path) = 0;
    // Hands a URI to the desktop's default handler.
    virtual bool Launch(const std::string& uri) { return vDesktop::LaunchUri(uri); }
    // Hands a URI to the desktop's default web browser.
    virtual bool LaunchInBrowser(const std::string& uri) { return vDesktop::LaunchUriInBrowser(uri); }
    virtual std::vector<vDesktop::Volume> ListVolumes() { return vDesktop::ListVolumes(); }

    // vCDesktopHost, in terms of the operations above.
    eResult RunFileDialog(const vCFileDialogSpec& spec, vCFileDialogReply& reply) override;
    eResult ConfirmReplace(const char* path) override;
    eResult GetSpecialFolder(eHostFolder which, vCHostText& path) override;
    eResult OpenPath(const char* path) override;
    eResult OpenAddress(const char* address, bool fromOutside) override;
    i32 CountVolumes() override;
    bool GetVolume(i32 index, vCVolumeInfo& volume) override;

protected:
    // One non-blocking pass of the backend's loop.
    virtual void DispatchPending() = 0;
    // Draws at once what the windows were given to show and have not drawn
    // yet.
    virtual void DrawPresented() { }
    // For DispatchPending: whether one more dispatch may follow the
    // `dispatched` ones of this pass, which began when the router had seen
    // `buttonChanges` button changes.
    static bool MayDispatchMore(int dispatched, u32 buttonChanges);
    // An alert told in `window` through the window notice; false where
    // there is none, or no window to show it in.
    bool ShowAlertInWindow(vWindowHost* window, const char* mainText, const char* informativeText);

private:
    static void OnHeartbeat(void* self);

    static inline int s_modalRuns { 0 };

    static constexpr i64 kHeartbeatMicroseconds = 10000;

    vHeartbeatTimer m_heartbeat;
    vWindowNotice* m_notice { nullptr };
    HeartbeatFunc m_tick { nullptr };
    void* m_tickContext { nullptr };
    bool m_tickInPump { false };
};
