/*
 * Holds the backdrop's frozen flag at 1 between constructor and destructor; a null backdrop makes
 * both do nothing.
 */
#include "Vorlik/Core/CBackdropLocker.h"

#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/Core/vCBackdropServices.h"

CBackdropLocker::CBackdropLocker(vCBackdropServices* locked)
    : backdrop(locked)
{
    if (!backdrop)
        return;
    savedFlag = backdrop->IsBlitFrozen();
    backdrop->SetBlitFrozen(1);
}

CBackdropLocker::~CBackdropLocker()
{
    vCAppServices* app = GetAppServices();
    // The application and its main window must both still exist before the backdrop is touched.
    if (app && app->HasMainWindow() && backdrop) {
        backdrop->SetBlitFrozen(savedFlag);
        backdrop = nullptr;
    }
}
