#pragma once

#include "Vorlik/Core/Types.h"

// Kept on the stack around a system alert or dialog. Each constructor
// remembers one piece of the application's cursor or heartbeat state and
// changes it; the destructor puts back exactly what it read, so guards of one
// kind nest only in scope order. They act through the application object's
// services alone and do nothing while there is no application object.
//
// The standard stack around an alert is CHideAllCursorsGuard, then
// CSystemCursorGuard, then CHeartbeatGuard: the system arrow is shown in
// place of the widget cursor and the heartbeat stops, and both come back as
// they were when the stack ends.

// Hides the system arrow and the widget cursor; afterwards shows whichever
// of them was shown before (the system arrow taking precedence).
class CHideAllCursorsGuard {
public:
    CHideAllCursorsGuard();
    ~CHideAllCursorsGuard();
    CHideAllCursorsGuard(const CHideAllCursorsGuard&) = delete;
    CHideAllCursorsGuard& operator=(const CHideAllCursorsGuard&) = delete;

    u32 systemCursorVisible { 0 };
    u32 widgetCursorShown { 0 };

private:
    bool m_active { false };
};

// Shows the system arrow (keeping the widget cursor hidden); hides it again
// afterwards when it was hidden before.
class CSystemCursorGuard {
public:
    CSystemCursorGuard();
    ~CSystemCursorGuard();
    CSystemCursorGuard(const CSystemCursorGuard&) = delete;
    CSystemCursorGuard& operator=(const CSystemCursorGuard&) = delete;

    u32 systemCursorVisible { 0 };

private:
    bool m_active { false };
};

// Hides the system arrow; shows it again afterwards when it was shown before.
class CHideSystemCursorGuard {
public:
    CHideSystemCursorGuard();
    ~CHideSystemCursorGuard();
    CHideSystemCursorGuard(const CHideSystemCursorGuard&) = delete;
    CHideSystemCursorGuard& operator=(const CHideSystemCursorGuard&) = delete;

    u32 systemCursorVisible { 0 };

private:
    bool m_active { false };
};

// Suspends the heartbeat; enables it again afterwards only if it was enabled.
class CHeartbeatGuard {
public:
    CHeartbeatGuard();
    ~CHeartbeatGuard();
    CHeartbeatGuard(const CHeartbeatGuard&) = delete;
    CHeartbeatGuard& operator=(const CHeartbeatGuard&) = delete;

    u32 heartbeatEnabled { 0 };

private:
    bool m_active { false };
};
