#pragma once

#include <span>
#include <type_traits>

#include "Vorlik/Core/Types.h"

class CDVXBackdrop;
class CVL2Pane;

// The place of a pane among the listeners the main root widget passes its
// messages on to, in the order they hear them (the cursor overlay last).
enum ePaneListener : i32 {
    kNotListening = -1,
    kListenerCleanBrush = 0,
    kListenerCanvasPicker,
    kListenerColourPicker,
    kListenerPopupManager,
    kListenerMenuBar,
    kListenerTracing,
    kListenerToolPicker,
    kListenerToolControls,
    kListenerSwatches,
    kListenerNewPainting,
    kListenerUpdate,
    kListenerCount,
};

// One pane of the main root widget: how it is made, where the root keeps
// it, whether it docks at the window's edge (the stroke hides it, the Tab
// key and the docked-panes message close and show it, a resize tells it)
// and whether it hears the root's messages.
struct CPaneRow {
    // A new pane; null when memory runs out.
    CVL2Pane* (*make)();
    // Stores the pane in the root's own field for it, before its Create;
    // called again with null when that fails. Null for a pane the root only
    // owns.
    void (*keep)(CDVXBackdrop& backdrop, CVL2Pane* pane);
    u32 docked;
    ePaneListener listens;
};

template<class Pane>
CVL2Pane* MakePane()
{
    return new Pane;
}

// keep for the root's field `Field`, e.g. KeepPane<&CDVXBackdrop::toolPicker>.
template<auto Field>
void KeepPane(CDVXBackdrop& backdrop, CVL2Pane* pane)
{
    using Slot = std::remove_reference_t<decltype(backdrop.*Field)>;
    backdrop.*Field = static_cast<Slot>(pane);
}

// The panes the main root widget makes when its window is ready, in their
// order of creation.
std::span<const CPaneRow> ProductPaneRows();

// The about pane's row, for the command that makes it on first use.
const CPaneRow& AboutPaneRow();

// The floating colour pane's row, made on its first opening.
const CPaneRow& FloatingColourPaneRow();
