/*
 * Holds the constant rows from which the backdrop's panes are made, each pairing a function that
 * allocates a pane with one that stores it in the backdrop's field for it. Both are instantiated
 * from templates, so a row names a pane's class and its field at compile time and needs no code of
 * its own. A row's position sets the order of creation only; the order of hearing messages is the
 * listener value's. The canvas picker, for instance, is the tenth row but has listener place 1,
 * ahead of the colour picker in the sixth row.
 */
#include "Interface/Panes/Base/PaneTable.h"

#include "Interface/CDVXBackdrop.h"
#include "Interface/Panes/Base/CVL2Pane.h"
#include "Interface/Panes/Canvas/CVL2CanvasPicker.h"
#include "Interface/Panes/Canvas/CVL2TraceControls.h"
#include "Interface/Panes/Colour/CCleanBrush.h"
#include "Interface/Panes/Colour/CColPick.h"
#include "Interface/Panes/Colour/CVL2FloatingColour.h"
#include "Interface/Panes/Colour/CVL2SwatchPane.h"
#include "Interface/Panes/Menus/CVL2MenuBar.h"
#include "Interface/Panes/Paper/CNewFile.h"
#include "Interface/Panes/Paper/CVL2GrainPicker.h"
#include "Interface/Panes/Paper/CVL2PaperControls.h"
#include "Interface/Panes/Prompts/CNumericEntry.h"
#include "Interface/Panes/Prompts/CSavePrompt.h"
#include "Interface/Panes/Prompts/CStringPrompt.h"
#include "Interface/Panes/Prompts/CVL2About.h"
#include "Interface/Panes/Prompts/CVL2Busy.h"
#include "Interface/Panes/Prompts/CVL2Progress.h"
#include "Interface/Panes/Tools/CVL2ToolControls.h"
#include "Interface/Panes/Tools/CVL2ToolPicker.h"

namespace {

// A row per pane, in creation order, as the panes are written. The busy and
// progress panes hear the progress reporters' broadcasts from the
// application, not the root's messages.
const CPaneRow kPaneRows[] = {
    { MakePane<CCleanBrush>, KeepPane<&CDVXBackdrop::cleanBrush>, 1, kListenerCleanBrush },
    { MakePane<CNewFile>, KeepPane<&CDVXBackdrop::newPainting>, 0, kListenerNewPainting },
    { MakePane<CVL2Busy>, KeepPane<&CDVXBackdrop::busy>, 0, kNotListening },
    { MakePane<CVL2Progress>, KeepPane<&CDVXBackdrop::progress>, 0, kNotListening },
    { MakePane<CSavePrompt>, KeepPane<&CDVXBackdrop::savePrompt>, 0, kNotListening },
    { MakePane<CColPick>, KeepPane<&CDVXBackdrop::colourPicker>, 1, kListenerColourPicker },
    { MakePane<CVL2ToolPicker>, KeepPane<&CDVXBackdrop::toolPicker>, 1, kListenerToolPicker },
    { MakePane<CVL2ToolControls>, KeepPane<&CDVXBackdrop::toolControls>, 1, kListenerToolControls },
    { MakePane<CVL2SwatchPane>, KeepPane<&CDVXBackdrop::swatches>, 1, kListenerSwatches },
    { MakePane<CVL2CanvasPicker>, KeepPane<&CDVXBackdrop::canvasPicker>, 1, kListenerCanvasPicker },
    { MakePane<CVL2TraceControls>, KeepPane<&CDVXBackdrop::tracingControls>, 0, kListenerTracing },
    { MakePane<CVL2PaperControls>, KeepPane<&CDVXBackdrop::paperControls>, 0, kNotListening },
    { MakePane<CVL2MenuBar>, KeepPane<&CDVXBackdrop::menuBar>, 1, kListenerMenuBar },
    { MakePane<CStringPrompt>, KeepPane<&CDVXBackdrop::stringPrompt>, 0, kNotListening },
    { MakePane<CNumericEntry>, KeepPane<&CDVXBackdrop::numericEntry>, 0, kNotListening },
    { MakePane<CVL2GrainPicker>, KeepPane<&CDVXBackdrop::grainPicker>, 0, kNotListening },
};

// Kept out of kPaneRows, so a walk over the product panes does not create it.
const CPaneRow kAboutRow { MakePane<CVL2About>, KeepPane<&CDVXBackdrop::about>, 0, kNotListening };
// Like the about pane it stands apart from the table, does not dock and has no place among the
// listeners.
const CPaneRow kFloatingColourRow { MakePane<CVL2FloatingColour>, KeepPane<&CDVXBackdrop::floatingColour>, 0,
    kNotListening };

}

// The span refers to a constant array with static storage, so it stays valid while the program
// runs and callers need not copy the rows.
std::span<const CPaneRow> ProductPaneRows() { return kPaneRows; }

const CPaneRow& AboutPaneRow() { return kAboutRow; }

const CPaneRow& FloatingColourPaneRow() { return kFloatingColourRow; }
