#pragma once

#include "Vorlik/Core/eResult.h"

class vCString;

// The desktop's clipboard as 16-bit text, through the installed platform's
// clipboard (UTF-8): what the application's copy and paste hand the edit
// fields. 10 without an installed platform.
eResult CopyTextToPlatformClipboard(const vCString& text);
// Leaves `text` unassigned (no buffer) when the clipboard holds no text.
eResult GetTextFromPlatformClipboard(vCString& text);
