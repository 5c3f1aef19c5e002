#pragma once

#include "Vorlik/Core/vCString.h"

// The system's own words for an error number (errno), as GLib gives them:
// in the user's language, "Permission denied", "No space left on device".
// The empty text for 0.
vCString SystemErrorText(int error);

// The line that begins an alert about a file: the file's name in quotes,
// then, when the system said why the file failed (`error` not 0), ": " and
// the system's reason.
vCString FileFailureLine(const vCString& fileName, int error);
