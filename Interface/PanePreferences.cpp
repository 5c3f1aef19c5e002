#include "Interface/PanePreferences.h"

#include "Interface/CDVXBackdrop.h"
#include "Interface/Panes/CVL2MenuBar.h"

namespace {

CWidget* MenuBarRoot(CDVXBackdrop& backdrop) { return backdrop.menuBar ? backdrop.menuBar->root : nullptr; }

u32 MenuBarOpen(CDVXBackdrop& backdrop) { return backdrop.menuBar ? backdrop.menuBar->open : 0; }

void OpenMenuBar(CDVXBackdrop& backdrop)
{
    if (backdrop.menuBar)
        backdrop.menuBar->SetOpen(1, 0);
}

// None of these panes exists yet: each row's accessors are filled in by
// the pane's own code as it comes (root, open flag, opening), and the
// colour picker's two for its colour mode.
constexpr CPanePreferenceRow kRows[kPreferencePaneCount] = {
    { 0xFF003096, 0, ePanePlace::kNone, nullptr, nullptr, nullptr },
    { 0xFF003097, 0, ePanePlace::kNone, nullptr, nullptr, nullptr },
    { 0xFF003098, 0xFF00309C, ePanePlace::kCentreX, nullptr, nullptr, nullptr },
    { 0xFF003099, 0xFF00309D, ePanePlace::kCentreX, MenuBarRoot, MenuBarOpen, OpenMenuBar },
    { 0xFF00309A, 0xFF00309E, ePanePlace::kTopY, nullptr, nullptr, nullptr },
    { 0xFF00309B, 0xFF00309F, ePanePlace::kTopY, nullptr, nullptr, nullptr },
};

}

CPreferencePanes ProductPreferencePanes() { return { kRows, nullptr, nullptr }; }
