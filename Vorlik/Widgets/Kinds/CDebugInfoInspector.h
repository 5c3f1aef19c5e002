#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"

class CCoWidget;
class CWidget;

// The inspector panel's resource id ("_bD_" in memory) and name, by which a
// second call finds the panel already open.
constexpr u32 kDebugInspectorID = 0x5F44625F;
constexpr const char* kDebugInspectorName = "CBackdrop Info Widget for Debugging.";

// What the developer's inspection aid needs of a window's root widget. The
// root widget class implements it and calls CreateDebugInfoWidget.
class CDebugInfoHost {
public:
    virtual ~CDebugInfoHost() = default;
    virtual CWidget* GetInspectedRoot() = 0;
    virtual u32 IsRolloverEnabled() const = 0;
    // The widget under the pointer, or null.
    virtual CWidget* GetRolloverWidget() const = 0;
    virtual eResult PushInspectorModal(CWidget* panel) = 0;
    // Dispatches pending input without running heartbeats, so that the
    // flash loop sees the button's release.
    virtual void PumpInput() { }
};

// The panel that describes a widget: made, then filled for the inspected
// widget. CDebugInfoWidget by default; tests of the opening alone may set
// a plainer one.
struct DebugInfoPanelKind {
    CCoWidget* (*create)();
    eResult (*build)(CCoWidget* panel, CWidget* inspected);
};
void SetDebugInfoPanelKind(const DebugInfoPanelKind& kind);

// With command and shift held: flashes a rectangle over the widget under
// the pointer while the button is held and, with option held at release,
// opens the inspector panel as the root's modal widget. Answers 2 when it
// ran (every failure is shown as an alert), 0 when a key was not held or an
// inspector is already open.
eResult CreateDebugInfoWidget(CDebugInfoHost& host);
