#include "Vorlik/Core/ReportError.h"

#include <cerrno>
#include <cstdio>

#include "Vorlik/Core/MemHooks.h"
#include "Vorlik/Core/ModalGuards.h"
#include "Vorlik/Core/eResult.h"
#include "Vorlik/Core/vCString.h"
#include "Vorlik/Core/vCSystemHost.h"

namespace {

// Set while an alert of ReportError is up.
u32 gReportingError = 0;
u32 gReportedErrors = 0;
bool gAlertsUnattended = false;

// The message, then "\n" and the detail (Mac OS Roman) as UTF-8. Null when
// memory runs out.
char* BuildAlertText(const char* message, const char* detail)
{
    static const u16 kLineFeed[] = { '\n', 0 };
    vCString text;
    if (text.Set(message) != eSuccess)
        return nullptr;
    if (detail) {
        vCString converted;
        if ((text += kLineFeed) != eSuccess || converted.Set(detail) != eSuccess
            || (text += converted) != eSuccess)
            return nullptr;
    }
    return text.NewUtf8();
}

}

void SetAlertsUnattended(bool unattended) { gAlertsUnattended = unattended; }

bool AreAlertsUnattended() { return gAlertsUnattended; }

void WriteUnattendedAlert(const char* mainText, const char* informativeText)
{
    fprintf(stderr, "%s: alert not shown, the session is ending: %s%s%s\n", program_invocation_short_name,
        mainText ? mainText : "", informativeText ? "\n" : "", informativeText ? informativeText : "");
}

// The guards end in the reverse order of their creation. Without an
// application object they do nothing.
void ShowStandardAlert(const char* mainText, const char* informativeText)
{
    if (gAlertsUnattended) {
        WriteUnattendedAlert(mainText, informativeText);
        return;
    }
    CHideAllCursorsGuard hideAllCursors;
    CSystemCursorGuard systemCursor;
    CHeartbeatGuard heartbeat;
    if (vCSystemHost* host = GetSystemHost()) {
        host->RunStandardAlert(mainText, informativeText);
        return;
    }
    fprintf(stderr, "%s\n%s\n", mainText ? mainText : "", informativeText ? informativeText : "");
}

void ReportError(i32 code, const char* detail)
{
    if (gReportingError)
        return;
    gReportingError = 1;
    const char* message = GetResultMessage(code);
    char* text = BuildAlertText(message, detail);
    // Out of memory for the detail: the message alone still tells the user.
    const char* shown = text ? text : message;
    ++gReportedErrors;
    ShowStandardAlert("Error.", shown);
    MemHookFree(text);
    gReportingError = 0;
}

void ReportErrorText(const char* text)
{
    if (gReportingError || !text)
        return;
    gReportingError = 1;
    ++gReportedErrors;
    ShowStandardAlert(text, nullptr);
    gReportingError = 0;
}

u32 CountReportedErrors() { return gReportedErrors; }
