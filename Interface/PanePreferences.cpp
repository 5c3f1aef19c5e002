#include "Interface/PanePreferences.h"

#include "Interface/Panes/CVL2SwatchPane.h"
#include "Interface/Panes/CVL2ToolPicker.h"

namespace {

// None of these panes exists yet: each row's accessors are filled in by
// the pane's own code as it comes (root, open flag, opening), and the
// colour picker's two for its colour mode.
constexpr CPanePreferenceRow kRows[kPreferencePaneCount] = {
    { 0xFF003096, 0, ePanePlace::kNone, nullptr, nullptr, nullptr },
    { 0xFF003097, 0, ePanePlace::kNone, CVL2ToolPicker::PreferenceRoot, CVL2ToolPicker::PreferenceIsOpen,
        CVL2ToolPicker::PreferenceOpen },
    { 0xFF003098, 0xFF00309C, ePanePlace::kCentreX, nullptr, nullptr, nullptr },
    { 0xFF003099, 0xFF00309D, ePanePlace::kCentreX, nullptr, nullptr, nullptr },
    { 0xFF00309A, 0xFF00309E, ePanePlace::kTopY, nullptr, nullptr, nullptr },
    { 0xFF00309B, 0xFF00309F, ePanePlace::kTopY, CVL2SwatchPane::PreferenceRoot, CVL2SwatchPane::PreferenceOpen,
        CVL2SwatchPane::OpenAtOnce },
};

}

CPreferencePanes ProductPreferencePanes() { return { kRows, nullptr, nullptr }; }
