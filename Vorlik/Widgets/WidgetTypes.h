#pragma once

#include <cstdint>

#include "Vorlik/Core/Types.h"

// The four-character code of a widget class: the type of its records in the
// resource file and the answer of its GetWidgetType.
using eWidgetType = u32;

constexpr eWidgetType kWidgetType = MakeOSType('w', 'd', 'g', 't');
constexpr eWidgetType kCoWidgetType = MakeOSType('c', 'o', 'w', 'g');
constexpr eWidgetType kImWidgetType = MakeOSType('i', 'm', 'w', 'g');
constexpr eWidgetType kMaskWidgetType = MakeOSType('m', 'k', 'w', 'g');
constexpr eWidgetType kBackdropType = MakeOSType('b', 'k', 'd', 'p');
constexpr eWidgetType kSplashScreenType = MakeOSType('s', 'p', 'l', 's');
constexpr eWidgetType kStaticWidgetType = MakeOSType('s', 't', 'w', 'g');
constexpr eWidgetType kRotaterWidgetType = MakeOSType('r', 't', 'w', 'g');
constexpr eWidgetType kFrameWidgetType = MakeOSType('f', 'm', 'w', 'g');
constexpr eWidgetType kRoRectWidgetType = MakeOSType('r', 'r', 'w', 'g');
constexpr eWidgetType kShadWidgetType = MakeOSType('s', 'h', 'w', 'g');
constexpr eWidgetType kTxEdWidgetType = MakeOSType('t', 'e', 'w', 'g');
constexpr eWidgetType kTxWidgetType = MakeOSType('t', 'x', 'w', 'g');
constexpr eWidgetType kTxImWidgetType = MakeOSType('t', 'i', 'w', 'g');
constexpr eWidgetType kTableWidgetType = MakeOSType('t', 'b', 'w', 'g');
constexpr eWidgetType kSubPixImWidgetType = MakeOSType('s', 'b', 'w', 'g');
constexpr eWidgetType kTransitionWidgetType = MakeOSType('x', 'n', 'w', 'g');

// The event-mask bits. Routing enters a widget, and passes an event on to its
// children, only while the widget has the event's bit.
enum eWidgetEvent : u32 {
    eKeyEvent = 1,
    eTimerEvent = 2,
    eHeartbeatEvent = 4,
    eMouseMoveEvent = 8,
    eLButtonEvent = 16,
    eMButtonEvent = 32,
    eRButtonEvent = 64,
    eMessageEvent = 128,
    eMouseWheelEvent = 256,
};

// The index of a widget's callback pair.
enum eWidgetProc : u32 {
    eKeyDownProc = 0,
    eKeyUpProc = 1,
    eTimerProc = 2,
    eHeartbeatProc = 3,
    eMouseMoveProc = 4,
    eLButtonDownProc = 5,
    eLButtonUpProc = 6,
    eMButtonDownProc = 7,
    eMButtonUpProc = 8,
    eRButtonDownProc = 9,
    eRButtonUpProc = 10,
    eMessageProc = 11,
    eRenderProc = 12,
    eMouseWheelProc = 13,
    kWidgetProcCount = 14,
};

// The flag a handler makes non-zero to take an event. It is as wide as a
// pointer: a focusable widget that takes a click stores its own address.
using vHandled = uintptr_t;

// A key as windows deliver it: the character, or -256 + k for special keys.
using vKeyCode = i32;
