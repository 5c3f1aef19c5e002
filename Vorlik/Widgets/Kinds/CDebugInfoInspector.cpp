/*
 * Lets a developer pick the widget under the pointer, marks it with a flashing rectangle and, on
 * request, opens a panel describing it. CreateDebugInfoWidget checks the keys and the host, turns
 * the widget's rectangle into root coordinates, runs Flash until the button is released, and then
 * may call OpenPanel. The panel is made and filled through the function pair in g_panelKind, which
 * a caller can replace beforehand.
 */
#include "Vorlik/Widgets/Kinds/CDebugInfoInspector.h"

#include <chrono>

#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/Core/vCString.h"
#include "Vorlik/Core/vCSystemHost.h"
#include "Vorlik/Widgets/CCoWidget.h"
#include "Vorlik/Widgets/Kinds/CDebugInfoWidget.h"

namespace {

constexpr CPixel kFlashDark = 0xFF404030;
constexpr CPixel kFlashLight = 0xFFA0A0B8;
// Compared with >, so the colour switches once 250 whole milliseconds have passed.
constexpr i64 kFlashPeriodMs = 249;

DebugInfoPanelKind g_panelKind = { CDebugInfoWidget::CreatePanel, CDebugInfoWidget::BuildPanelFor };

void Alert(const char* text)
{
    if (vCSystemHost* host = GetSystemHost())
        host->RunStandardAlert("Message", text);
}

vCString InspectorName()
{
    vCString name;
    name.Set(kDebugInspectorName);
    return name;
}

// Both id and name must match, so a widget that merely shares the id does not count as the
// inspector.
bool InspectorIsOpen(CWidget* root)
{
    CWidget* found = root->FindByID(kDebugInspectorID);
    return found && found->name == InspectorName();
}

void SwitchFlash(CCoWidget* flash)
{
    flash->SetColour(flash->GetColour() == kFlashLight ? kFlashDark : kFlashLight, 1);
}

// The flash over the inspected widget while the button is held; the colour
// switches every quarter second and once more at the release.
eResult Flash(CDebugInfoHost& host, vCAppServices& app, CWidget* root, const CIntRect& area)
{
    CCoWidget* flash = new CCoWidget;
    if (!flash) {
        Alert("Couldn't create Flash widget");
        return eHandled;
    }
    flash->SetSize(area.Width(), area.Height(), 1);
    flash->SetPosition(area.left, area.top, 1);
    flash->SetVisible(1, 1);
    flash->SetColour(kFlashDark, 1);
    flash->SetOpaqueBlit(1);
    if (root->AddChild(flash, 1) != eSuccess) {
        // A failed AddChild may still have left the flash in the list; it is taken out before the
        // delete so that the root keeps no dead pointer.
        i32 index = root->GetChildIndex(flash);
        if (index >= 0)
            root->children.RemoveAt(index, 1);
        delete flash;
        Alert("Couldn't add Flash widget");
        return eHandled;
    }
    using Clock = std::chrono::steady_clock;
    Clock::time_point started = Clock::now();
    while (app.IsLButtonDown()) {
        host.PumpInput();
        i64 elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
        if (elapsed > kFlashPeriodMs) {
            SwitchFlash(flash);
            // Timed from the switch itself, so a slow turn of the loop delays the next switch and
            // does not cause several at once.
            started = Clock::now();
        }
    }
    SwitchFlash(flash);
    root->DeleteChildAt(root->GetChildIndex(flash), 1);
    return eSuccess;
}

void OpenPanel(CDebugInfoHost& host, CWidget* root, CWidget* inspected)
{
    CCoWidget* panel = g_panelKind.create();
    if (!panel) {
        Alert("Couldn't create pInfoBack widget");
        return;
    }
    panel->resourceID = kDebugInspectorID;
    panel->name = InspectorName();
    panel->colour = kFlashLight;
    panel->axisX.size = 600;
    panel->axisY.size = 450;
    panel->axisX.centre = 1;
    panel->axisY.centre = 1;
    panel->visible = 1;
    panel->opaqueBlit = 1;
    if (root->AddChild(panel, 1) != eSuccess) {
        i32 index = root->GetChildIndex(panel);
        if (index >= 0)
            root->children.RemoveAt(index, 1);
        delete panel;
        Alert("Couldn't add pInfoBack widget");
        return;
    }
    // The panel is filled before it becomes modal, and a failed build skips the push. By now it is
    // the root's child, so it is removed through the root and not deleted directly.
    if (g_panelKind.build(panel, inspected) != eSuccess || host.PushInspectorModal(panel) != eSuccess) {
        root->DeleteChild(panel, 1);
        Alert("Couldn't setup information about widget");
    }
}

}

void SetDebugInfoPanelKind(const DebugInfoPanelKind& kind)
{
    g_panelKind = kind;
}

eResult CreateDebugInfoWidget(CDebugInfoHost& host)
{
    vCAppServices* app = GetAppServices();
    if (!app)
        return eHandled;
    if (!app->IsCommandDown() || !app->IsShiftDown())
        return eSuccess;
    if (!host.IsRolloverEnabled() || !app->GetHeartbeatEnabled()) {
        Alert("To use this feature, WidgetRollover MUST be enabled in the CBackdrop,and the CAppBase heartbeat "
              "must be beating.");
        return eHandled;
    }
    CWidget* inspected = host.GetRolloverWidget();
    CWidget* root = host.GetInspectedRoot();
    if (!inspected || !root)
        return eHandled;
    if (InspectorIsOpen(root))
        return eSuccess;
    // The rectangle is a copy in the parent's coordinates; it goes through the widget's own to the
    // root's, where the flash is placed.
    CIntRect area = inspected->rect;
    inspected->ParentToLocal(area);
    inspected->LocalToRoot(area);
    if (Flash(host, *app, root, area) != eSuccess)
        return eHandled;
    // Has to come after Flash, which returns at the button's release, for the key to be read at
    // that moment.
    if (app->IsOptionDown())
        OpenPanel(host, root, inspected);
    return eHandled;
}
