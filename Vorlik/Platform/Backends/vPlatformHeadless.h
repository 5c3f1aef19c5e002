#pragma once

#include <glib.h>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Vorlik/Platform/Backends/vClipboardHeadless.h"
#include "Vorlik/Platform/Backends/vMenusHeadless.h"
#include "Vorlik/Platform/Backends/vPrintHostHeadless.h"
#include "Vorlik/Platform/Backends/vQuestionAlertHeadless.h"
#include "Vorlik/Platform/vPlatform.h"

// A backend without a display: alerts are recorded and answered at once, the
// cursor is a flag, and the heartbeat runs on GLib's default main context.
// File dialogs answer from a script that the test sets and are recorded, as
// are replace questions and launched addresses.
class vPlatformHeadless final : public vPlatform {
public:
    struct Alert {
        std::string mainText;
        std::string informativeText;
    };

    // What the "user" does in the next file dialog.
    struct DialogAnswer {
        bool cancel { false };
        // The dialog cannot be shown at all.
        bool fail { false };
        // Save: typed over the proposed name before any type choice; empty
        // keeps the proposal.
        std::string typedName;
        // Save: the type menu items chosen, in order.
        std::vector<int> typeChoices;
        // Open and choose-folder: the item chosen. Save: the folder, to which
        // the name is appended.
        std::string path;
        // Called while the dialog is up, before it is answered: what comes
        // meanwhile (a session ending) may close it.
        std::function<void()> whileUp;
    };

    // An item of the file view that the dialog's filter is asked about.
    struct ProbeItem {
        std::string path;
        bool isFolder { false };
        std::string contentType;
    };

    struct DialogRecord {
        eFileDialogKind kind { eFileDialogKind::kOpen };
        std::string startPath;
        std::string defaultName;
        std::vector<std::string> typeNames;
        int selectedAtStart { 0 };
        bool allFilesItem { false };
        bool hasFilter { false };
        // Save: the name shown after the proposal, the typing and each type
        // choice, in order.
        std::vector<std::string> names;
        // The filter's answer for each probe item (all true without a filter).
        std::vector<bool> shown;
        eResult answer { eHandled };
        std::string path;
        int selected { 0 };
        // Closed as cancelled from outside while it was up.
        bool closedFromOutside { false };
    };

    void RunStandardAlert(const char* mainText, const char* informativeText) override;
    void SetSystemCursorVisible(bool visible) override { m_cursorVisible = visible; }
    bool IsSystemCursorVisible() const override { return m_cursorVisible; }
    std::unique_ptr<vWindowHost> NewWindowHost() override;
    // The main window offers its key presses to the menu bar first.
    void SetMainWindowHost(vWindowHost* window) override;
    bool HasPenDevice() const override { return m_hasPen; }
    void SetHasPenDevice(bool hasPen) { m_hasPen = hasPen; }
    vWindowHost* GetMainWindowHost() const { return m_mainWindow; }
    vClipboard& GetClipboard() override { return m_clipboard; }
    vClipboardHeadless& GetHeadlessClipboard() { return m_clipboard; }
    vQuestionAlert& GetQuestionAlert() override { return m_questions; }
    // The script of answers and the record of questions.
    vQuestionAlertHeadless& GetHeadlessQuestions() { return m_questions; }
    vMenus& GetMenus() override { return m_menus; }
    // The model of the menu bar, which the test reads and works.
    vMenusHeadless& GetHeadlessMenus() { return m_menus; }
    // Every print host made here answers from, and records into, this one
    // script.
    std::unique_ptr<vPrintHost> NewPrintHost() override;
    vPrintScript& GetPrintScript() { return m_printScript; }

    const std::vector<Alert>& GetAlerts() const { return m_alerts; }
    void ClearAlerts() { m_alerts.clear(); }

    // Alerts find no room for their dialog: each is still recorded, and
    // shown in the main window through the window notice.
    void SetAlertWithoutRoom(bool noRoom) { m_alertNoRoom = noRoom; }

    // Called while an alert is "up", before it is answered; tests use it to
    // act from inside the alert's modal loop.
    void SetAlertHook(void (*hook)(void* context), void* context);

    // File dialogs. A dialog without a queued answer is cancelled.
    eResult ShowFileDialog(const vFileDialogRequest& request, vFileDialogResult& result) override;
    void QueueDialogAnswer(const DialogAnswer& answer) { m_dialogAnswers.push_back(answer); }
    // The dialog up, if any, answers cancelled whatever its script says.
    void CancelFileDialogs() override;
    void SetFilterProbe(const std::vector<ProbeItem>& items) { m_probe = items; }
    const std::vector<DialogRecord>& GetDialogs() const { return m_dialogs; }

    // Replace questions are answered with the set answer (no by default);
    // without room none is asked (5).
    eResult AskReplace(const std::string& path) override;
    void SetReplaceAnswer(bool replace) { m_replaceAnswer = replace; }
    void SetReplaceWithoutRoom(bool noRoom) { m_replaceNoRoom = noRoom; }
    const std::vector<std::string>& GetReplaceQuestions() const { return m_replaceQuestions; }

    // Launches are recorded, and handed to the desktop only when asked to;
    // otherwise each answers as set (the default handler and the browser
    // both start by default).
    bool Launch(const std::string& uri) override;
    bool LaunchInBrowser(const std::string& uri) override;
    void SetLaunchesForReal(bool real) { m_launchForReal = real; }
    void SetLaunchAnswers(bool handlerStarts, bool browserStarts);
    const std::vector<std::string>& GetLaunches() const { return m_launches; }
    const std::vector<std::string>& GetBrowserLaunches() const { return m_browserLaunches; }

    // The mount table, unless a test sets the volumes.
    std::vector<vDesktop::Volume> ListVolumes() override;
    void SetVolumes(const std::vector<vDesktop::Volume>& volumes) { m_volumes = volumes; }

protected:
    void DispatchPending() override;

private:
    void ProbeFilter(const vFileDialogRequest& request, int entry, DialogRecord& record) const;
    static void PlaySave(const vFileDialogRequest& request, const DialogAnswer& answer, DialogRecord& record,
        vFileDialogResult& result);

    vClipboardHeadless m_clipboard;
    vQuestionAlertHeadless m_questions;
    vMenusHeadless m_menus;
    vPrintScript m_printScript;
    vWindowHost* m_mainWindow { nullptr };
    bool m_hasPen { false };
    std::vector<Alert> m_alerts;
    bool m_cursorVisible { true };
    bool m_alertNoRoom { false };
    void (*m_alertHook)(void*) { nullptr };
    void* m_alertHookContext { nullptr };

    std::deque<DialogAnswer> m_dialogAnswers;
    std::vector<ProbeItem> m_probe;
    std::vector<DialogRecord> m_dialogs;
    // How many dialogs are up, and whether the innermost was closed.
    int m_dialogsUp { 0 };
    bool m_dialogClosed { false };
    bool m_replaceAnswer { false };
    bool m_replaceNoRoom { false };
    std::vector<std::string> m_replaceQuestions;
    bool m_launchForReal { false };
    bool m_handlerStarts { true };
    bool m_browserStarts { true };
    std::vector<std::string> m_launches;
    std::vector<std::string> m_browserLaunches;
    std::optional<std::vector<vDesktop::Volume>> m_volumes;
};
