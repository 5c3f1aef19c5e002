#pragma once

#include "Vorlik/Core/Types.h"

class CTCPAppSocket;
class vCMemFile;

// Who a pipe connection is: the number its owner gave it and the peer's IPv4
// address.
struct CPipeConnectionInfo {
    u32 id;
    u32 remoteAddress;
};

// What a pipe socket needs of the object that owns it (the application's
// socket list).
class vCPipeHost {
public:
    virtual ~vCPipeHost() = default;
    // A complete message; payload is valid during the call only. A non-zero
    // answer closes the connection.
    virtual u32 OnPipeMessage(const CPipeConnectionInfo* from, u32 code, vCMemFile* payload) = 0;
    // A connection a listener accepted; the host owns the socket from here
    // on, whatever it answers.
    virtual u32 AcceptPipeSocket(CTCPAppSocket* socket) = 0;
    // True while the host polls its sockets.
    virtual bool IsPolling() const { return false; }
};
