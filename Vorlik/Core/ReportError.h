#pragma once

#include "Vorlik/Core/Types.h"

// Shows a result code to the user in the standard modal alert titled
// "Error.": the code's message (codes outside the table show the message of
// code 1), then a line feed and the detail when there is one. The detail is
// 8-bit Mac OS Roman text and may be null. Returns when the alert is
// dismissed. While the alert is up the system arrow replaces the widget
// cursor and the heartbeat stops; a second call made meanwhile (from code
// run by the alert's event loop) shows nothing. Without a system host the
// text goes to the standard error stream. Main thread only.
void ReportError(i32 code, const char* detail);

// Shows a failure that a sentence of its own tells whole (UTF-8): the
// sentence alone, without the result code's message before it. Kept from
// showing twice at once and counted as ReportError's alerts are.
void ReportErrorText(const char* text);

// How many alerts ReportError has shown in this process, so a caller can
// tell whether a step it ran has told the user already.
u32 CountReportedErrors();

// While the program quits at the session's request (a logout), nobody may
// be there to answer an alert, and one would hold the logout up: the
// alerts of that time go to the standard error stream instead, where the
// session's log keeps them. Set and cleared by the application around its
// answer to the request.
void SetAlertsUnattended(bool unattended);
bool AreAlertsUnattended();
// Writes an alert's texts (UTF-8, either may be null) to the standard
// error stream, marked as not shown.
void WriteUnattendedAlert(const char* mainText, const char* informativeText);

// A plain modal alert with one button, kept quiet the same way as the error
// alert (system arrow shown, heartbeat stopped). Texts are UTF-8; without a
// system host they go to the standard error stream.
void ShowStandardAlert(const char* mainText, const char* informativeText);
