#pragma once

// Stand-ins for the host and the application that the fuzz targets install
// where the code they reach asks for one: a host that answers no alert, and
// an application with no cursor or window to act on.

#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/Core/vCStringTable.h"
#include "Vorlik/Core/vCSystemHost.h"

namespace fuzzing {

// Readers report failures in an alert; the fuzzer answers none.
class SilentHost final : public vCSystemHost {
public:
    void RunStandardAlert(const char*, const char*) override { }
};

// The application's cursor and enabling calls, all without effect; each
// target adds the pools and files its readers ask for.
class QuietApp : public vCAppServices {
public:
    u32 GetSystemCursorVisible() const override { return 1; }
    u32 GetHeartbeatEnabled() const override { return 1; }
    void HideAllCursors() override { }
    void HideSystemCursor() override { }
    void UseSystemCursor() override { }
    void HideWidgetCursor() override { }
    void ShowWidgetCursor() override { }
    u32 IsWidgetCursorShown() override { return 0; }
    void Enable() override { }
    void Disable() override { }
};

// Installs, once for the whole run, an application whose string table holds
// `text` under `id`: the header text a file reader checks its input
// against, so that inputs starting with it reach the fields after it.
inline void InstallHeaderText(vStringID id, const char* text)
{
    class TableApp final : public QuietApp {
    public:
        vCStringTable* GetStringTable() override { return &table; }
        vCStringTable table;
    };
    static TableApp app;
    static bool once = [&] {
        SetAppServices(&app);
        app.table.AddString(id, vCString(text), vCString("H"));
        return true;
    }();
    (void)once;
}

} // namespace fuzzing
