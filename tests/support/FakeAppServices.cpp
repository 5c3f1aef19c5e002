/*
 * Models the two cursors, the heartbeat flag and a text clipboard in plain fields, logging a
 * change only when the state really flips. The cursor calls all end in SetSystemCursorVisible or
 * the widget cursor's flag, and showing one cursor hides the other. The application services found
 * at construction are put back at destruction.
 */
#include "support/FakeAppServices.h"
#include "Vorlik/Core/MemHooks.h"

FakeAppServices::FakeAppServices()
    : m_previous(GetAppServices())
{
    SetAppServices(this);
}

FakeAppServices::~FakeAppServices()
{
    SetAppServices(m_previous);
}

void FakeAppServices::HideAllCursors()
{
    HideSystemCursor();
    HideWidgetCursor();
}

void FakeAppServices::HideSystemCursor()
{
    SetSystemCursorVisible(0);
}

void FakeAppServices::UseSystemCursor()
{
    // Without a root widget this does nothing, but the arrow is still shown.
    HideWidgetCursor();
    SetSystemCursorVisible(1);
}

void FakeAppServices::HideWidgetCursor()
{
    if (!hasRootWidget)
        return;
    if (cursorWidgetVisible)
        log.push_back("hide widget cursor");
    cursorWidgetVisible = false;
}

void FakeAppServices::ShowWidgetCursor()
{
    // Returning before the arrow is hidden keeps it on screen when there is no widget cursor to
    // replace it.
    if (!hasRootWidget)
        return;
    HideSystemCursor();
    if (!cursorWidgetVisible)
        log.push_back("show widget cursor");
    cursorWidgetVisible = true;
}

u32 FakeAppServices::IsWidgetCursorShown()
{
    return hasRootWidget && cursorWidgetVisible && !systemCursorVisible ? 1 : 0;
}

void FakeAppServices::Enable()
{
    if (!heartbeatEnabled)
        log.push_back("enable");
    heartbeatEnabled = 1;
}

void FakeAppServices::Disable()
{
    if (heartbeatEnabled)
        log.push_back("disable");
    heartbeatEnabled = 0;
}

void FakeAppServices::SetSystemCursorVisible(u32 visible)
{
    if (!visible && systemCursorVisible) {
        log.push_back("hide arrow");
        systemCursorVisible = 0;
    } else if (visible && !systemCursorVisible) {
        log.push_back("show arrow");
        systemCursorVisible = 1;
    }
}

eResult FakeAppServices::CopyTextToClipboard(const vCString& text)
{
    if (clipboardResult != eSuccess)
        return clipboardResult;
    char* utf8 = text.NewUtf8();
    if (!utf8)
        return eOutOfMemory;
    // The text is copied up to its first zero byte, so the buffer can be given back right after.
    clipboard = utf8;
    MemHookFree(utf8);
    clipboardHasText = true;
    return eSuccess;
}

eResult FakeAppServices::GetTextFromClipboard(vCString& text)
{
    if (clipboardResult != eSuccess)
        return clipboardResult;
    // An empty clipboard is no failure: the caller's text is left as it was.
    if (!clipboardHasText)
        return eSuccess;
    return text.SetFromUtf8(clipboard.c_str(), i64(clipboard.size()));
}
