#include "Update/RegisterUpdate.h"

#include "Interface/UpdateClientMaker.h"
#include "Update/CVLUTransferManager.h"

namespace {

vCUpdateClient* MakeTransferManager()
{
    CVLUTransferManager::InitNetworking();
    return new CVLUTransferManager;
}

}

void RegisterUpdate()
{
    SetUpdateClientMaker(&MakeTransferManager);
}
