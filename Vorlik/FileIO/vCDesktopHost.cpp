/*
 * Keeps one global desktop host pointer, which it never deletes.
 */
#include "Vorlik/FileIO/vCDesktopHost.h"

namespace {
vCDesktopHost* gDesktopHost = nullptr;
}

vCDesktopHost* GetDesktopHost()
{
    return gDesktopHost;
}

void SetDesktopHost(vCDesktopHost* host)
{
    gDesktopHost = host;
}
