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
    // Target: the host, "|", then the request. A check that cannot start
    // answers its code, leaves the client not running and announces
    // nothing: the caller reports it.
    virtual eResult CheckForUpdate(const vCString& target) = 0;
    // Cancels a running check; its end is announced as a failure.
    virtual void Shutdown() = 0;
    // The idle step while a check runs.
    virtual void DeleteRetiredSessions() = 0;
};
