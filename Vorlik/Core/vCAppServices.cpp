#include "Vorlik/Core/vCAppServices.h"

namespace {
vCAppServices* gAppServices = nullptr;
}

vCAppServices* GetAppServices()
{
    return gAppServices;
}

void SetAppServices(vCAppServices* app)
{
    gAppServices = app;
}
