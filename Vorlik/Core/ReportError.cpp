#include "Vorlik/Core/ReportError.h"

#include <cstdio>
#include <cstring>

#include "Vorlik/Core/MacRoman.h"
#include "Vorlik/Core/MemHooks.h"
#include "Vorlik/Core/ModalGuards.h"
#include "Vorlik/Core/eResult.h"
#include "Vorlik/Core/vCSystemHost.h"

namespace {

// Set while an alert of ReportError is up.
u32 gReportingError = 0;

size_t EncodeUtf8(u16 unit, char* out)
{
    if (unit < 0x80) {
        out[0] = char(unit);
        return 1;
    }
    if (unit < 0x800) {
        out[0] = char(0xC0 | (unit >> 6));
        out[1] = char(0x80 | (unit & 0x3F));
        return 2;
    }
    out[0] = char(0xE0 | (unit >> 12));
    out[1] = char(0x80 | ((unit >> 6) & 0x3F));
    out[2] = char(0x80 | (unit & 0x3F));
    return 3;
}

// The message, then "\n" and the detail converted to UTF-8 (every Mac OS
// Roman byte becomes at most three UTF-8 bytes). Null when memory runs out.
char* BuildAlertText(const char* message, const char* detail)
{
    size_t messageLength = strlen(message);
    size_t detailLength = detail ? strlen(detail) : 0;
    size_t bytes = 0;
    if (__builtin_mul_overflow(detailLength, size_t(3), &bytes)
        || __builtin_add_overflow(bytes, messageLength + 2, &bytes))
        return nullptr;
    char* text = static_cast<char*>(MemHookAlloc(bytes));
    if (!text)
        return nullptr;
    memcpy(text, message, messageLength);
    size_t length = messageLength;
    if (detail) {
        text[length++] = '\n';
        for (size_t i = 0; i < detailLength; ++i)
            length += EncodeUtf8(MacRomanToUnicode(u8(detail[i])), text + length);
    }
    text[length] = '\0';
    return text;
}

}

// The guards end in the reverse order of their creation. Without an
// application object they do nothing.
void ShowStandardAlert(const char* mainText, const char* informativeText)
{
    CHideAllCursorsGuard hideAllCursors;
    CSystemCursorGuard systemCursor;
    CHeartbeatGuard heartbeat;
    if (vCSystemHost* host = GetSystemHost()) {
        host->RunStandardAlert(mainText, informativeText);
        return;
    }
    fprintf(stderr, "%s\n%s\n", mainText, informativeText);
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
    ShowStandardAlert("Error.", shown);
    MemHookFree(text);
    gReportingError = 0;
}
