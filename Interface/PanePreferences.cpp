/*
 * Ties the saved pane state to the live panes through a constant table of function pointers. A
 * caller takes the table from ProductPreferencePanes and passes the backdrop to each accessor,
 * which looks the pane up afresh. Nothing about a pane is stored here, so panes may be missing
 * when the table is fetched.
 */
#include "Interface/PanePreferences.h"

#include "Interface/CDVXBackdrop.h"
#include "Interface/Panes/Canvas/CVL2CanvasPicker.h"
#include "Interface/Panes/Colour/CColPick.h"
#include "Interface/Panes/Colour/CVL2SwatchPane.h"
#include "Interface/Panes/Menus/CVL2MenuBar.h"
#include "Interface/Panes/Tools/CVL2ToolControls.h"
#include "Interface/Panes/Tools/CVL2ToolPicker.h"

namespace {

CWidget* ColourPickerRoot(CDVXBackdrop& backdrop)
{
    return backdrop.colourPicker ? backdrop.colourPicker->root : nullptr;
}

// A missing pane reads as closed; only the null root tells the two apart.
u32 ColourPickerOpen(CDVXBackdrop& backdrop) { return backdrop.colourPicker ? backdrop.colourPicker->open : 0; }

// Opened without a slide, the pane swaps its disc for the small swatch at
// once, as a slide's end would.
void OpenColourPicker(CDVXBackdrop& backdrop)
{
    if (!backdrop.colourPicker)
        return;
    // In CVL2Pane, an opening without a slide sets the root in place but does not call
    // OnSlideFinished, so the call is made here, after SetOpen.
    backdrop.colourPicker->SetOpen(1, 0);
    backdrop.colourPicker->OnSlideFinished();
}

// Without a picker the mode comes from the backdrop's own field, so there is a value to save
// either way.
u32 ColourPickerMode(CDVXBackdrop& backdrop)
{
    return backdrop.colourPicker ? backdrop.colourPicker->mode : backdrop.colourMode;
}

// Without a picker the mode is dropped and the backdrop's field stays as it was.
void SetColourPickerMode(CDVXBackdrop& backdrop, u32 mode)
{
    if (backdrop.colourPicker)
        backdrop.colourPicker->SetMode(mode);
}

CWidget* CanvasPickerRoot(CDVXBackdrop& backdrop)
{
    return backdrop.canvasPicker ? backdrop.canvasPicker->root : nullptr;
}

u32 CanvasPickerOpen(CDVXBackdrop& backdrop) { return backdrop.canvasPicker ? backdrop.canvasPicker->open : 0; }

void OpenCanvasPicker(CDVXBackdrop& backdrop)
{
    // The second argument, 0, asks for no slide: the pane is to stand open at once when
    // preferences are applied.
    if (backdrop.canvasPicker)
        backdrop.canvasPicker->SetOpen(1, 0);
}

CWidget* MenuBarRoot(CDVXBackdrop& backdrop) { return backdrop.menuBar ? backdrop.menuBar->root : nullptr; }

u32 MenuBarOpen(CDVXBackdrop& backdrop) { return backdrop.menuBar ? backdrop.menuBar->open : 0; }

void OpenMenuBar(CDVXBackdrop& backdrop)
{
    if (backdrop.menuBar)
        backdrop.menuBar->SetOpen(1, 0);
}

CWidget* ToolControlsRoot(CDVXBackdrop& backdrop)
{
    return backdrop.toolControls ? backdrop.toolControls->root : nullptr;
}

u32 ToolControlsOpen(CDVXBackdrop& backdrop) { return backdrop.toolControls ? backdrop.toolControls->open : 0; }

void OpenToolControls(CDVXBackdrop& backdrop)
{
    if (backdrop.toolControls)
        backdrop.toolControls->SetOpen(1, 0);
}

// Each row's accessors are filled in as its pane comes (root, open flag,
// opening).
constexpr CPanePreferenceRow kRows[kPreferencePaneCount] = {
    { 0xFF003096, 0, ePanePlace::kNone, ColourPickerRoot, ColourPickerOpen, OpenColourPicker },
    { 0xFF003097, 0, ePanePlace::kNone, CVL2ToolPicker::PreferenceRoot, CVL2ToolPicker::PreferenceIsOpen,
        CVL2ToolPicker::PreferenceOpen },
    { 0xFF003098, 0xFF00309C, ePanePlace::kCentreX, CanvasPickerRoot, CanvasPickerOpen, OpenCanvasPicker },
    { 0xFF003099, 0xFF00309D, ePanePlace::kCentreX, MenuBarRoot, MenuBarOpen, OpenMenuBar },
    { 0xFF00309A, 0xFF00309E, ePanePlace::kTopY, ToolControlsRoot, ToolControlsOpen, OpenToolControls },
    { 0xFF00309B, 0xFF00309F, ePanePlace::kTopY, CVL2SwatchPane::PreferenceRoot, CVL2SwatchPane::PreferenceOpen,
        CVL2SwatchPane::OpenAtOnce },
};

}

// The span points into the constant table, which lives as long as the program, so the result may
// be kept.
CPreferencePanes ProductPreferencePanes() { return { kRows, ColourPickerMode, SetColourPickerMode }; }
