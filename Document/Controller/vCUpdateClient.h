#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"
#include "Vorlik/Core/vCString.h"

// What the update client tells about this copy of the program.
struct CUpdateClientInfo {
    vCString version;
    vCString language;
    vCString buildString;
    vCString platform;
};

// The update-service client the controller starts checks through.
class vCUpdateClient {
public:
    virtual ~vCUpdateClient() = default;
    // 1 while a check runs.
    virtual i32 GetState() const = 0;
    virtual eResult GetClientInfo(CUpdateClientInfo& info) = 0;
    // Target: the host, "|", then the request.
    virtual eResult CheckForUpdate(const vCString& target) = 0;
    virtual void Shutdown() = 0;
    virtual void DeleteRetiredSessions() = 0;
};
