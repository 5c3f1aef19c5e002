/*
 * Shares one unowned overlay pointer across the program: null until set, never deleted here.
 */
#include "Document/View/vCCursorOverlay.h"

namespace {
vCCursorOverlay* installedOverlay = nullptr;
}

void SetCursorOverlay(vCCursorOverlay* overlay)
{
    installedOverlay = overlay;
}

vCCursorOverlay* GetCursorOverlay()
{
    return installedOverlay;
}
