#pragma once

#include <glib.h>

#include <string>
#include <vector>

#include "Vorlik/Platform/vPlatform.h"

// A backend without a display: alerts are recorded and answered at once, the
// cursor is a flag, and the heartbeat runs on GLib's default main context.
class vPlatformHeadless final : public vPlatform {
public:
    struct Alert {
        std::string mainText;
        std::string informativeText;
    };

    void RunStandardAlert(const char* mainText, const char* informativeText) override;
    void SetSystemCursorVisible(bool visible) override { m_cursorVisible = visible; }
    bool IsSystemCursorVisible() const override { return m_cursorVisible; }
    void RunEventLoopOnce() override;

    const std::vector<Alert>& GetAlerts() const { return m_alerts; }
    void ClearAlerts() { m_alerts.clear(); }

    // Called while an alert is "up", before it is answered; tests use it to
    // act from inside the alert's modal loop.
    void SetAlertHook(void (*hook)(void* context), void* context);

private:

    std::vector<Alert> m_alerts;
    bool m_cursorVisible { true };
    void (*m_alertHook)(void*) { nullptr };
    void* m_alertHookContext { nullptr };
};
