#pragma once

class vCUpdateClient;

// The update library makes the update client; the application only asks
// for one when it has made the document controller. The update library
// installs its maker before the application starts (RegisterUpdate).
using UpdateClientMaker = vCUpdateClient* (*)();

void SetUpdateClientMaker(UpdateClientMaker maker);
UpdateClientMaker GetUpdateClientMaker();

// A new client from the installed maker, owned by the caller; null without
// a maker or when memory runs out.
vCUpdateClient* MakeUpdateClient();
