/*
 * Builds alert text from a file name and an errno value; FileFailureLine takes its reason from
 * SystemErrorText.
 */
#include "Vorlik/App/FileFailureText.h"

#include <glib.h>

vCString SystemErrorText(int error)
{
    vCString text;
    if (error != 0)
        text.SetFromUtf8(g_strerror(error));
    return text;
}

vCString FileFailureLine(const vCString& fileName, int error)
{
    vCString line;
    // The curly quotes are appended as single UTF-16 units.
    line += u16(0x201C);
    line += fileName;
    line += u16(0x201D);
    if (error != 0) {
        line += vCString(": ");
        line += SystemErrorText(error);
    }
    return line;
}
