#include "Vorlik/Platform/Backends/vPlatformHeadless.h"

void vPlatformHeadless::RunStandardAlert(const char* mainText, const char* informativeText)
{
    m_alerts.push_back({ mainText ? mainText : "", informativeText ? informativeText : "" });
    if (m_alertHook)
        m_alertHook(m_alertHookContext);
}

void vPlatformHeadless::SetAlertHook(void (*hook)(void* context), void* context)
{
    m_alertHook = hook;
    m_alertHookContext = context;
}

void vPlatformHeadless::RunEventLoopOnce()
{
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}
