/*
 * Keeps one maker function for the whole program, null until one is installed, and calls it on
 * request.
 */
#include "Interface/UpdateClientMaker.h"

#include "Document/Controller/vCUpdateClient.h"

namespace {
UpdateClientMaker installedMaker = nullptr;
}

void SetUpdateClientMaker(UpdateClientMaker maker) { installedMaker = maker; }

UpdateClientMaker GetUpdateClientMaker() { return installedMaker; }

vCUpdateClient* MakeUpdateClient() { return installedMaker ? installedMaker() : nullptr; }
