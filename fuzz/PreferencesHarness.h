#pragma once

// The main root widget with what its preferences reach, for the preferences
// fuzz target and its seed maker: a document controller's stand-in with the
// tool library's tools (tool list, colour, the option of 0xFF001044), the
// application's string table, and plain widgets for the panes the
// preferences keep, reached through rows of their own.

#include <memory>
#include <vector>

#include "AppStandIns.h"
#include "Interface/CDVXBackdrop.h"
#include "Tools/Base/CToolBase.h"
#include "Tools/ToolRegistry.h"
#include "Vorlik/Widgets/CCoWidget.h"

namespace fuzzing {

class PreferenceController final : public vCCmdTarget {
public:
    PreferenceController()
    {
        for (i32 id = 4900; id <= 4915; ++id) {
            if (id != 4907)
                tools.Add(MakeTool(id));
        }
    }
    ~PreferenceController() override
    {
        for (vCToolServices* tool : tools)
            delete tool;
    }
    u32 HandleMessage(vMessageID id, vCCmdTarget*, i64 param, u32 isSet) override
    {
        auto* word = reinterpret_cast<u32*>(param);
        switch (id) {
        case 0xFF00103F:
            if (!isSet && param)
                *reinterpret_cast<vCArray<vCToolServices*>**>(param) = &tools;
            return 0;
        case 0xF1000002:
            colour = u32(param);
            return 0;
        case 0xFF000014:
            if (!isSet && param)
                *word = colour;
            return 0;
        case 0xFF000038:
            if (!isSet && param)
                *reinterpret_cast<i32*>(param) = current;
            return 0;
        case 0xFF001044:
            if (word)
                isSet ? option = *word : *word = option;
            return 0;
        default:
            return 0;
        }
    }

    vCArray<vCToolServices*> tools;
    u32 colour { 0xFF6060FF };
    u32 option { 0 };
    // The tool in use, which the writer asks for.
    i32 current { 4903 };
};

inline CWidget*& PaneRoot(size_t i)
{
    static CWidget* roots[kPreferencePaneCount] {};
    return roots[i];
}
inline u32& PaneOpen(size_t i)
{
    static u32 open[kPreferencePaneCount] {};
    return open[i];
}
template<size_t I>
CWidget* RootOf(CDVXBackdrop&)
{
    return PaneRoot(I);
}
template<size_t I>
u32 IsOpen(CDVXBackdrop&)
{
    return PaneOpen(I);
}
template<size_t I>
void Open(CDVXBackdrop&)
{
    PaneOpen(I) = 1;
}
inline u32& ColourMode()
{
    static u32 mode = 1;
    return mode;
}

#define FUZZ_PANE_ROW(I, open, place, kind) { open, place, kind, RootOf<I>, IsOpen<I>, Open<I> }
inline const CPanePreferenceRow kPaneRows[kPreferencePaneCount] = {
    FUZZ_PANE_ROW(0, 0xFF003096, 0, ePanePlace::kNone),
    FUZZ_PANE_ROW(1, 0xFF003097, 0, ePanePlace::kNone),
    FUZZ_PANE_ROW(2, 0xFF003098, 0xFF00309C, ePanePlace::kCentreX),
    FUZZ_PANE_ROW(3, 0xFF003099, 0xFF00309D, ePanePlace::kCentreX),
    FUZZ_PANE_ROW(4, 0xFF00309A, 0xFF00309E, ePanePlace::kTopY),
    FUZZ_PANE_ROW(5, 0xFF00309B, 0xFF00309F, ePanePlace::kTopY),
};
#undef FUZZ_PANE_ROW

// Made once for the run: the string table, the controller and the root
// with its panes.
struct PreferenceWorld {
    PreferenceWorld()
    {
        RegisterTools();
        InstallHeaderText(3000000000u, "Velmora");
        vCCmdTarget::SetAppTarget(&controller);
        backdrop.SetSize(1024, 768, 0);
        const CIntRect places[kPreferencePaneCount] = { { 900, 0, 1024, 200 }, { 0, 0, 140, 140 },
            { 300, 700, 700, 768 }, { 400, 0, 650, 29 }, { 0, 200, 100, 500 }, { 924, 300, 1024, 500 } };
        for (size_t i = 0; i < kPreferencePaneCount; ++i) {
            auto* root = new CCoWidget;
            backdrop.AddChild(root, 0);
            root->SetPosition(places[i].left, places[i].top, 0);
            root->SetSize(places[i].Width(), places[i].Height(), 0);
            PaneRoot(i) = root;
        }
        backdrop.preferencePanes = { kPaneRows, [](CDVXBackdrop&) { return ColourMode(); },
            [](CDVXBackdrop&, u32 mode) { ColourMode() = mode; } };
    }

    PreferenceController controller;
    CDVXBackdrop backdrop;
};

} // namespace fuzzing
