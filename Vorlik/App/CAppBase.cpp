/*
 * Does the platform-neutral work of the application object. Construction saves the process-wide
 * registrations and replaces them with this object, and destruction gives them back. InitResources
 * builds the resource directory, then loads the string table and tries a second resource file,
 * leaving a text in resourceFault when one of the first two is at fault. The cursor methods switch
 * between the system cursor and the one the main window's root widget draws, and messages pass
 * through a chain that stops at the first nonzero answer.
 */
#include "Vorlik/App/CAppBase.h"

#include "Vorlik/Core/MathUtils.h"
#include "Vorlik/FileIO/vAppFolders.h"
#include "Vorlik/FileIO/vCFRelative.h"
#include "Vorlik/TabletIO/CTabletState.h"
#include "Vorlik/Widgets/CBackdrop.h"
#include "Vorlik/Widgets/CMacWindow.h"

namespace {

CAppBase* gApp = nullptr;

struct CNamedValue {
    vCString name;
    u32 value { 0 };
};

vCArray<CNamedValue>& NamedValues()
{
    // Built on first use, so a name can be added before an application object exists.
    static vCArray<CNamedValue> list;
    return list;
}

}

eResult CAppBase::AddNamedValue(const char* name, u32 value)
{
    CNamedValue entry;
    // A null name is stored as empty text, and a failed copy leaves the list as it was.
    if (entry.name.Set(name ? name : "") != eSuccess)
        return eOutOfMemory;
    entry.value = value;
    return NamedValues().Add(entry);
}

i32 CAppBase::CountNamedValues() { return NamedValues().count; }

CAppBase::CAppBase(vAudioOutput* audio)
    : appSignature(kNoOSType)
    , soundPlayer(audio)
{
    // The old registrations must be read before the setters below replace them, or the destructor
    // would restore pointers to this object itself.
    m_previous = gApp;
    m_previousServices = GetAppServices();
    m_previousWindowServices = GetWindowServices();
    m_previousPlayer = GetAppSoundPlayer();
    gApp = this;
    SetAppServices(this);
    SetWindowServices(this);
    SetAppSoundPlayer(&soundPlayer);
    // Found from the executable unless the host set them first.
    contentsPath = GetAppContentsFolder();
    bundleFolderPath = GetAppFolder();
    BuildSinCosTable();
    resourcesFolderName.Set("Resources");
    resourceFileName.Set("system.vrf");
    stringTableFileName.Set("system.vsf");
}

CAppBase::~CAppBase()
{
    // A widget that deleted itself in the last heartbeat before the quit is
    // still waiting for the next one, which never comes.
    CWidget::FreeDeferredWidgets();
    soundPlayer.DisposeAll();
    // Each registration is given back only while it still points here, so one that something else
    // has since taken over is left alone.
    if (GetAppSoundPlayer() == &soundPlayer)
        SetAppSoundPlayer(m_previousPlayer);
    for (CResourcePool& pool : resourcePools)
        pool.RemoveAll();
    delete tabletState;
    tabletState = nullptr;
    sockets.CloseAllSockets();
    NamedValues().RemoveAll();
    if (GetWindowServices() == this)
        SetWindowServices(m_previousWindowServices);
    if (GetAppServices() == this)
        SetAppServices(m_previousServices);
    if (gApp == this)
        gApp = m_previous;
}

CAppBase* CAppBase::Get() { return gApp; }

// Null without an application object, even if the window class still has a main window noted.
CWindowBase* CAppBase::GetMainWindow() { return gApp ? CWindowBase::GetMainWindow() : nullptr; }

eResult CAppBase::RegisterWindow(CWindowBase* window, u32 add) { return CWindowBase::RegisterWindow(window, add); }

CResourcePool* CAppBase::GetResourcePool(i32 index)
{
    // Valid indexes are 0 to 5 with kPoolCount at 6; -1 and 6 both give null.
    return index >= 0 && index < kPoolCount ? &resourcePools[index] : nullptr;
}

// The leading :: picks the free function, which the member of the same name hides here.
eResult CAppBase::CreateTabletState() { return ::CreateTabletState(tabletState); }

// ---- messages ----

u32 CAppBase::SendMessage(u32 messageID, vCCmdTarget* sender, i64 param)
{
    // Own handlers come first, then the hub's receivers, then the root widget; each stage sees the
    // message only if those before it answered 0.
    u32 result = Notify(messageID, sender, param);
    if (result != 0)
        return result;
    result = BroadcastMessage(messageID, sender, param);
    if (result != 0)
        return result;
    CWindowBase* window = GetMainWindow();
    if (window && window->GetRootWidget())
        return window->GetRootWidget()->DispatchMessage(messageID, sender, param);
    return 0;
}

// ---- resources ----

// The resource file must be there: a program without it has nothing to show,
// so its absence is a bad installation (17), not a quiet start. Each fault
// is noted with the file it concerns, for the alert that ends the start.
eResult CAppBase::InitResources()
{
    // A fault left by an earlier call must not end up in the alert for this one.
    resourceFault.Set("");
    // Paths are joined with a colon, by default "Resources:system.vrf"; the fault texts show a
    // slash instead.
    vCString relative = resourcesFolderName + vCString(":") + resourceFileName;
    vCFRelative path(relative, 0);
    if (!path.Exists())
        return NoteResourceFault(eInvalidFile, resourceFileName, "is missing.");
    if (resourceFile.Open(&path, 1) != eSuccess)
        return NoteResourceFault(eInvalidFile, resourceFileName, "cannot be opened.");
    eResult result = resourceDirectory.Build(&resourceFile);
    if (result != eSuccess)
        return NoteResourceFault(result, resourceFileName, "is damaged: a record is cut short or unreadable.");
    vCString tableName = resourcesFolderName + vCString(":") + stringTableFileName;
    vCFRelative table(tableName, 0);
    // A missing string table is accepted, but one that is there and does not load fails the start.
    if (table.Exists()) {
        result = stringTable.LoadFile(tableName, true);
        if (result != eSuccess)
            return NoteResourceFault(result, stringTableFileName, "is damaged: a text is cut short or unreadable.");
    }
    return OpenSecondResourceFile();
}

eResult CAppBase::NoteResourceFault(eResult code, const vCString& fileName, const char* fault)
{
    // With the default names a missing file reads "Resources/system.vrf is missing."
    resourceFault = resourcesFolderName + vCString("/") + fileName + vCString(" ") + vCString(fault);
    return code;
}

eResult CAppBase::OpenSecondResourceFile()
{
    // Without a name of its own the second file is the first one again, opened as a separate
    // stream with a separate directory.
    if (secondResourceFileName.length == 0)
        secondResourceFileName = resourceFileName;
    vCString relative = resourcesFolderName + vCString(":") + secondResourceFileName;
    vCFRelative path(relative, 0);
    // A second file that does not open is no error; one that opens but has an unreadable directory
    // is.
    if (secondResourceFile.Open(&path, 1) != eSuccess)
        return eSuccess;
    return secondResourceDirectory.Build(&secondResourceFile);
}

// ---- cursors ----

void CAppBase::HideAllCursors()
{
    HideSystemCursor();
    HideWidgetCursor();
}

void CAppBase::UseSystemCursor()
{
    HideWidgetCursor();
    SetSystemCursorVisible(1);
}

void CAppBase::HideWidgetCursor()
{
    CWindowBase* window = GetMainWindow();
    if (window && window->GetRootWidget())
        window->GetRootWidget()->HideCursor();
}

void CAppBase::ShowWidgetCursor()
{
    CWindowBase* window = GetMainWindow();
    // Leaves before the system cursor is hidden, so the user is not left without a pointer when no
    // widget can draw one.
    if (!window || !window->GetRootWidget())
        return;
    HideSystemCursor();
    window->GetRootWidget()->ShowCursor();
}

u32 CAppBase::IsWidgetCursorShown()
{
    CWindowBase* window = GetMainWindow();
    return window && window->GetRootWidget() && window->GetRootWidget()->IsCursorVisible() && !systemCursorVisible
        ? 1
        : 0;
}

void CAppBase::SuspendCursor()
{
    // Suspensions are not counted: a second call changes nothing, and one ResumeCursor ends them.
    if (cursorSuspended)
        return;
    // Both states are read before UseSystemCursor, which changes them.
    savedSystemCursorVisible = systemCursorVisible;
    savedWidgetCursorShown = IsWidgetCursorShown();
    cursorSuspended = 1;
    if (!savedSystemCursorVisible)
        UseSystemCursor();
}

void CAppBase::ResumeCursor()
{
    if (!cursorSuspended)
        return;
    cursorSuspended = 0;
    if (savedSystemCursorVisible)
        UseSystemCursor();
    else if (savedWidgetCursorShown)
        ShowWidgetCursor();
}

eResult CAppBase::UpdateCursor()
{
    // Heartbeat calls this on each beat; StopCursorTracking turns it into a no-op.
    CWindowBase* window = GetMainWindow();
    if (window && cursorTracking && window->GetRootWidget())
        window->GetRootWidget()->UpdateCursorPosition();
    return eSuccess;
}
