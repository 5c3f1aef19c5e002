/*
 * Forwards pointer questions to the input router, application services and platform; the two
 * queries answer 0 when their object is null.
 */
#include "Vorlik/TabletIO/PointerQueries.h"

#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/Platform/vInputRouter.h"
#include "Vorlik/Platform/vPlatform.h"

i32 FlushMouseEvents()
{
    vInputRouter::Get().FlushPointerEvents();
    return 0;
}

u32 IsPenButtonDown()
{
    vCAppServices* app = GetAppServices();
    return app ? app->IsLButtonDown() : 0;
}

u32 IsTabletDriverPresent()
{
    vPlatform* platform = vPlatform::Get();
    return platform && platform->HasPenDevice() ? 1 : 0;
}
