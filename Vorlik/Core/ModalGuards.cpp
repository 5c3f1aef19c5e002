/*
 * Saves a piece of the application object's cursor or heartbeat state on construction, changes it,
 * and puts it back on destruction. Each constructor reads the state before changing it, or the
 * changed state would be what gets saved. A constructor that finds no application object leaves
 * m_active false, so its destructor does nothing even if an object has been registered by then.
 */
#include "Vorlik/Core/ModalGuards.h"

#include "Vorlik/Core/vCAppServices.h"

// Each destructor looks the application object up again: a guard that
// outlives the application (an alert up while the program quits) must not
// call into an object that is gone.

CHideAllCursorsGuard::CHideAllCursorsGuard()
{
    vCAppServices* app = GetAppServices();
    if (!app)
        return;
    m_active = true;
    systemCursorVisible = app->GetSystemCursorVisible();
    widgetCursorShown = app->IsWidgetCursorShown();
    app->HideAllCursors();
}

CHideAllCursorsGuard::~CHideAllCursorsGuard()
{
    vCAppServices* app = GetAppServices();
    if (!m_active || !app)
        return;
    if (systemCursorVisible)
        app->UseSystemCursor();
    else if (widgetCursorShown)
        app->ShowWidgetCursor();
}

CSystemCursorGuard::CSystemCursorGuard()
{
    vCAppServices* app = GetAppServices();
    if (!app)
        return;
    m_active = true;
    systemCursorVisible = app->GetSystemCursorVisible();
    app->UseSystemCursor();
}

CSystemCursorGuard::~CSystemCursorGuard()
{
    vCAppServices* app = GetAppServices();
    // Inside a CHideAllCursorsGuard the saved value is 0, so the arrow is hidden again here before
    // the outer guard restores its own state.
    if (m_active && app && !systemCursorVisible)
        app->HideSystemCursor();
}

CHideSystemCursorGuard::CHideSystemCursorGuard()
{
    vCAppServices* app = GetAppServices();
    if (!app)
        return;
    m_active = true;
    systemCursorVisible = app->GetSystemCursorVisible();
    app->HideSystemCursor();
}

CHideSystemCursorGuard::~CHideSystemCursorGuard()
{
    vCAppServices* app = GetAppServices();
    if (m_active && app && systemCursorVisible)
        app->UseSystemCursor();
}

CHeartbeatGuard::CHeartbeatGuard()
{
    vCAppServices* app = GetAppServices();
    if (!app)
        return;
    m_active = true;
    heartbeatEnabled = app->GetHeartbeatEnabled();
    app->Disable();
}

CHeartbeatGuard::~CHeartbeatGuard()
{
    vCAppServices* app = GetAppServices();
    // A nested guard saved 0, so only the outermost one enables the heartbeat again.
    if (m_active && app && heartbeatEnabled)
        app->Enable();
}
