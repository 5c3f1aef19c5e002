/*
 * Holds the host in one global pointer; setting another deletes nothing.
 */
#include "Vorlik/Core/vCSystemHost.h"

namespace {
vCSystemHost* gSystemHost = nullptr;
}

vCSystemHost* GetSystemHost()
{
    return gSystemHost;
}

void SetSystemHost(vCSystemHost* host)
{
    gSystemHost = host;
}
