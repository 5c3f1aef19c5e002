#pragma once

#include <span>

#include "Vorlik/Core/Types.h"

class CDVXBackdrop;
class CWidget;

// Where the preferences keep a movable pane: the horizontal centre of its
// root over the backdrop's width, or the top of its root over the
// backdrop's height.
enum class ePanePlace : u8 {
    kNone,
    kCentreX,
    kTopY,
};

// One pane whose state the preferences keep: the tag of its open flag and,
// for a pane the user moves, the tag of its place. The accessors reach the
// pane through the backdrop; a root of null means the pane does not exist:
// its fields are then neither written nor applied (what the file said is
// kept, see CPaneRecall).
struct CPanePreferenceRow {
    u32 openTag;
    u32 placeTag;
    ePanePlace place;
    CWidget* (*root)(CDVXBackdrop& backdrop);
    u32 (*isOpen)(CDVXBackdrop& backdrop);
    // Opens the pane at once, without a slide.
    void (*open)(CDVXBackdrop& backdrop);
};

// The panes' part of the preferences, besides the rows: the colour picker's
// colour mode (0 to 5), read and set through the colour picker while it
// exists.
struct CPreferencePanes {
    std::span<const CPanePreferenceRow> rows;
    u32 (*colourMode)(CDVXBackdrop& backdrop);
    void (*setColourMode)(CDVXBackdrop& backdrop, u32 mode);
};

// What the file said of one pane, kept from the reading on, so a pane that
// comes later still takes it.
struct CPaneRecall {
    u32 hasOpen { 0 };
    u32 open { 0 };
    u32 hasPlace { 0 };
    f32 place { 0.0f };
};

// The product's rows, in the order of their fields: the colour picker, the
// tool picker, the canvas picker (with its place), the in-window menu bar
// (with its place), the tool controls and the swatches (with theirs).
constexpr size_t kPreferencePaneCount = 6;
CPreferencePanes ProductPreferencePanes();
