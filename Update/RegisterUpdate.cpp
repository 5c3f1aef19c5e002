/*
 * Keeps two maker functions ready for the application; networking is initialised when the update
 * client is made, not when the makers are registered.
 */
#include "Update/RegisterUpdate.h"

#include "Interface/UpdateClientMaker.h"
#include "Interface/UpdatePaneMaker.h"
#include "Update/CVL2Update.h"
#include "Update/CVLUTransferManager.h"

namespace {

vCUpdateClient* MakeTransferManager()
{
    CVLUTransferManager::InitNetworking();
    return new CVLUTransferManager;
}

CVL2Pane* NewUpdatePane() { return new CVL2Update; }

}

void RegisterUpdate()
{
    SetUpdateClientMaker(&MakeTransferManager);
    SetUpdatePaneMaker(&NewUpdatePane);
}
