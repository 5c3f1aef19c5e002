#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/vCArray.h"
#include "Vorlik/Core/vCBaseObject.h"
#include "Vorlik/Core/vCString.h"

class CTCPSocket;

// Called once with the answer: the IPv4 address in host order, or 0 when the
// name has none.
using ResolveCallback = u32 (*)(const vCString& hostText, u32 address, void* user, CTCPSocket* socket);

// One look-up in flight.
class CResolveReq : public vCBaseObject {
public:
    CResolveReq() = default;
    virtual ~CResolveReq();
    CResolveReq(const CResolveReq&) = delete;
    CResolveReq& operator=(const CResolveReq&) = delete;

    void* user { nullptr };
    CTCPSocket* socket { nullptr };
    ResolveCallback callback { nullptr };
    vCString hostName;
    // GCancellable of the look-up.
    void* cancellable { nullptr };
};

// Host names to IPv4 addresses without waiting: a dotted quad is answered at
// once; any other name goes to GIO's default resolver, IPv4 only, and its
// answer comes later from the main loop, through the request's callback.
class CResolver : public vCBaseObject {
public:
    CResolver() = default;
    virtual ~CResolver();
    CResolver(const CResolver&) = delete;
    CResolver& operator=(const CResolver&) = delete;

    // The process's resolver.
    static CResolver& Get();

    // A dotted quad: the callback's answer. A name: 0, the callback comes
    // later with the first IPv4 address of the answer, or with 0 for an
    // error, an empty answer or one without IPv4 addresses. 5 when the
    // request cannot be listed (no look-up then).
    u32 Resolve(CTCPSocket* socket, const vCString& host, ResolveCallback callback, void* user);

    // Stops the socket's look-ups: their callbacks never run.
    void CancelFor(CTCPSocket* socket);

    // Look-ups waiting for an answer.
    vCArray<CResolveReq*> pending;

private:
    static void OnLookupDone(void* source, void* result, void* data);
    static u32 FirstIPv4(void* addressList);
    void Forget(vCArray<CResolveReq*>& list, CResolveReq* request);

    // Cancelled look-ups whose answer has not come back yet.
    vCArray<CResolveReq*> m_cancelled;
};
