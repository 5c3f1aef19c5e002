/*
 * Plays the desktop's part without showing a dialog: alerts, file dialogs, replace questions and
 * launches are written to records, and answers set beforehand decide what the caller gets back. A
 * file dialog takes the next queued answer, may run a callback as if it were on screen, then works
 * out its result and tests the request's filter on sample items. Launches and the volume list can
 * fall through to the base class instead. Callbacks run inside the call that triggers them, so
 * they can act while an alert or dialog counts as up.
 */
#include "Vorlik/Platform/Backends/vPlatformHeadless.h"

#include "Vorlik/Platform/Backends/vWindowHeadless.h"
#include "Vorlik/Platform/vInputRouter.h"
#include "Vorlik/Platform/vSplashWindows.h"

void vPlatformHeadless::RunStandardAlert(const char* mainText, const char* informativeText)
{
    vSplashWindows::TakeDown();
    // Recorded ahead of both ways out, so the hook already finds this alert in the list. Null
    // texts are kept as empty strings.
    m_alerts.push_back({ mainText ? mainText : "", informativeText ? informativeText : "" });
    if (m_alertNoRoom) {
        ShowAlertInWindow(m_mainWindow, mainText, informativeText);
        return;
    }
    ModalRun run;
    if (m_alertHook)
        m_alertHook(m_alertHookContext);
}

void vPlatformHeadless::SetMainWindowHost(vWindowHost* window)
{
    // Every window of this backend is a vWindowHeadless. The window that
    // was the main one may be gone: it is not touched.
    m_mainWindow = window;
    if (window)
        static_cast<vWindowHeadless*>(window)->SetPlatform(this);
}

void vPlatformHeadless::SetAlertHook(void (*hook)(void* context), void* context)
{
    m_alertHook = hook;
    // Only the pointer is kept, so the context must outlive its use by the hook.
    m_alertHookContext = context;
}

void vPlatformHeadless::DispatchPending()
{
    // The count is taken once, before anything is dispatched, so that MayDispatchMore can compare
    // against the state at the start. It is asked before each iteration, and FALSE keeps the loop
    // from blocking when nothing is ready.
    const u32 buttons = vInputRouter::Get().ButtonChanges();
    for (int i = 0; MayDispatchMore(i, buttons) && g_main_context_iteration(nullptr, FALSE); ++i) {
    }
}

std::unique_ptr<vPrintHost> vPlatformHeadless::NewPrintHost()
{
    return std::make_unique<vPrintHostHeadless>(m_printScript);
}

std::unique_ptr<vWindowHost> vPlatformHeadless::NewWindowHost()
{
    return std::make_unique<vWindowHeadless>();
}

eResult vPlatformHeadless::ShowFileDialog(const vFileDialogRequest& request, vFileDialogResult& result)
{
    vSplashWindows::TakeDown();
    DialogRecord record;
    record.kind = request.kind;
    record.startPath = request.startPath;
    record.defaultName = request.defaultName;
    record.typeNames = request.typeNames;
    record.selectedAtStart = request.selected;
    record.allFilesItem = request.allFilesItem;
    record.hasFilter = bool(request.filter);
    record.selected = request.selected;

    DialogAnswer answer;
    // With no answer queued the dialog counts as cancelled.
    answer.cancel = true;
    if (!m_dialogAnswers.empty()) {
        answer = m_dialogAnswers.front();
        m_dialogAnswers.pop_front();
    }
    // A failing answer never gets as far as being up, so its callback is not run.
    if (answer.whileUp && !answer.fail) {
        ModalRun run;
        ++m_dialogsUp;
        // Cleared before the callback so that only a close made during it counts, and again
        // afterwards so that none is left for the next dialog.
        m_dialogClosed = false;
        answer.whileUp();
        --m_dialogsUp;
        record.closedFromOutside = m_dialogClosed;
        m_dialogClosed = false;
    }
    // A close from outside outranks the queued answer: even one that would have saved gives
    // eHandled and leaves result untouched.
    if (record.closedFromOutside) {
        record.answer = eHandled;
    } else if (answer.fail) {
        record.answer = eCreateFailed;
    } else if (request.kind == eFileDialogKind::kSave) {
        PlaySave(request, answer, record, result);
    } else if (!answer.cancel) {
        result.path = answer.path;
        result.selected = request.selected;
        record.answer = eSuccess;
    }
    // The filter gets the index of a named type, or -1 where none applies. For a save with two
    // types, selected 1 passes 1, while 2 is out of range and passes -1.
    int entry = -1;
    if (request.kind == eFileDialogKind::kSave && record.selected >= 0 && record.selected < int(request.typeNames.size()))
        entry = record.selected;
    if (request.kind != eFileDialogKind::kChooseFolder)
        ProbeFilter(request, entry, record);
    if (record.answer == eSuccess)
        record.path = result.path;
    m_dialogs.push_back(record);
    return record.answer;
}

// Plays the answer as a user would: the proposed name, then the typing, then
// each type choice rewriting the name through the request.
void vPlatformHeadless::PlaySave(const vFileDialogRequest& request, const DialogAnswer& answer, DialogRecord& record,
    vFileDialogResult& result)
{
    std::string name = request.defaultName;
    record.names.push_back(name);
    if (!answer.typedName.empty()) {
        name = answer.typedName;
        record.names.push_back(name);
    }
    // The all files item adds one place to the menu: two types with it make 3, so choices 0 to 2
    // are played and 3 is skipped.
    int menuItems = int(request.typeNames.size()) + (request.allFilesItem ? 1 : 0);
    bool allFiles = false;
    for (int chosen : answer.typeChoices) {
        if (chosen < 0 || chosen >= menuItems)
            continue;
        // Choosing all files keeps both the name and record.selected, so a later choice is still
        // renamed from the last named type. Only the final choice decides whether all files is
        // reported.
        allFiles = chosen == request.AllFilesIndex();
        if (!allFiles) {
            std::string renamed;
            if (request.rename && request.rename(name, record.selected, chosen, renamed))
                name = renamed;
            record.selected = chosen;
        }
        record.names.push_back(name);
    }
    // Cancelling comes after the typing and type choices, so record.names still shows how the name
    // changed while result stays as it was.
    if (answer.cancel)
        return;
    std::string folder = answer.path;
    // "/tmp" and "/tmp/" both give "/tmp/a.png" for the name "a.png"; an empty folder gives
    // "/a.png".
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    result.path = folder + name;
    if (allFiles)
        record.selected = request.AllFilesIndex();
    result.selected = record.selected;
    record.answer = eSuccess;
}

void vPlatformHeadless::ProbeFilter(const vFileDialogRequest& request, int entry, DialogRecord& record) const
{
    // Adds one answer per sample item, in the order of m_probe, so the two lists can be matched by
    // index. Without a filter every item counts as shown.
    for (const ProbeItem& item : m_probe) {
        bool shown = !request.filter || request.filter(item.path, item.isFolder, item.contentType, entry);
        record.shown.push_back(shown);
    }
}

eResult vPlatformHeadless::AskReplace(const std::string& path)
{
    // Refused before the question is put: nothing is recorded and the splash windows are not taken
    // down.
    if (m_replaceNoRoom)
        return eOutOfMemory;
    vSplashWindows::TakeDown();
    m_replaceQuestions.push_back(path);
    return m_replaceAnswer ? eSuccess : eHandled;
}

bool vPlatformHeadless::Launch(const std::string& uri)
{
    // The address is recorded whether or not it is really launched; the preset answer counts only
    // when it is not.
    m_launches.push_back(uri);
    return m_launchForReal ? vPlatform::Launch(uri) : m_handlerStarts;
}

bool vPlatformHeadless::LaunchInBrowser(const std::string& uri)
{
    m_browserLaunches.push_back(uri);
    return m_launchForReal ? vPlatform::LaunchInBrowser(uri) : m_browserStarts;
}

void vPlatformHeadless::SetLaunchAnswers(bool handlerStarts, bool browserStarts)
{
    m_handlerStarts = handlerStarts;
    m_browserStarts = browserStarts;
}

std::vector<vDesktop::Volume> vPlatformHeadless::ListVolumes()
{
    // A list that has been set replaces the machine's own volumes even when it is empty.
    return m_volumes ? *m_volumes : vPlatform::ListVolumes();
}

void vPlatformHeadless::CancelFileDialogs()
{
    // Has an effect only while ShowFileDialog runs a whileUp callback, and that call reads the
    // flag once the callback returns.
    if (m_dialogsUp > 0)
        m_dialogClosed = true;
}
