#pragma once

#include "Vorlik/Core/CFloatPoint.h"
#include "Vorlik/Core/CIntPoint.h"
#include "Vorlik/Core/CIntRect.h"
#include "Vorlik/Core/Types.h"
#include "Vorlik/Platform/vWindowHost.h"

// Where a window's content area goes on the screen, worked out from the
// screen alone so both backends and the tests agree.

// Placement flags.
enum eWindowPlacement : u32 {
    kPlaceFillScreen = 1,
    kPlaceCentreHorizontally = 2,
    kPlaceCentreVertically = 4,
    kPlacePositionIsFraction = 8,
    kPlaceSizeIsFraction = 16,
    kPlaceResizable = 32,
};

struct vPlacementScreen {
    // The monitor's bounds.
    CIntRect bounds;
    // How far its usable area starts below its top (the menu bar's or top
    // panel's height).
    i32 menuBarHeight { 0 };
    // The part of the monitor windows may use (the window manager's work
    // area); empty: the bounds below the menu bar.
    CIntRect workArea;
    // The placed window's frame round its content: a window that fills the
    // usable area keeps its frame inside it, and a window given a size
    // keeps the whole of its frame on it.
    vFrameInsets frame;
};

// The usable area of a screen: its work area within its bounds, or, without
// one, its bounds below the menu bar.
CIntRect UsableAreaOf(const vPlacementScreen& screen);

// The screen of a window: its monitor, with the usable area's top inset as
// the menu bar, and the window's frame.
vPlacementScreen PlacementScreenOf(const vWindowHost& window);

struct vPlacementWindow {
    i32 contentWidth { 0 };
    i32 contentHeight { 0 };
    // The root widget's top-left corner on the screen, when there is a root.
    bool hasRoot { false };
    CIntPoint rootOnScreen;
    // The window's full-screen mode flag.
    u32 fullScreenMode { 0 };
};

struct vPlacement {
    CIntRect rect;
    u32 fillsScreen { 0 };
    u32 fullScreen { 0 };
};

// The content rectangle for `flags`, `size` and `position`. A size part of -1
// or less keeps the current size; a position part of exactly -1 keeps the
// root's place; another negative part leaves that coordinate at 0. With
// kPlaceSizeIsFraction the size is clamped to 0..1 and written back. A size
// is limited to what the usable area holds inside the frame, and centring
// centres the framed window on the usable area.
vPlacement FitToScreen(const vPlacementScreen& screen, const vPlacementWindow& window, u32 flags,
    CFloatPoint& size, const CFloatPoint& position);

// Setting the content size directly: limited to the screen and centred on
// it; at the screen's full size the window goes to the screen's corner and
// full screen.
struct vContentSizing {
    CIntRect rect;
    bool enterFullScreen { false };
};
// False for a width or height below 1.
bool SizeContent(const vPlacementScreen& screen, i32 width, i32 height, vContentSizing& out);
// The same for fractions of the screen (the parts truncated).
bool SizeContentRelative(const vPlacementScreen& screen, f32 fractionX, f32 fractionY, vContentSizing& out);
