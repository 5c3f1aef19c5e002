/*
 * Finds the IPv4 address for a host name through GLib's asynchronous resolver and gives it to a
 * callback, with 0 for failure. A dotted quad is answered inside Resolve; for a name, a request
 * waits in pending and travels as user data to OnLookupDone, which unlists it, calls back and
 * deletes it. CancelFor parts requests from their socket but keeps them alive, because GLib still
 * completes a cancelled look-up with the same pointer.
 */
#include "Vorlik/Network/Sockets/CResolver.h"

#include <gio/gio.h>

#include "Vorlik/Network/Sockets/AddressText.h"

CResolveReq::~CResolveReq()
{
    if (cancellable)
        g_object_unref(cancellable);
}

CResolver::~CResolver()
{
    for (CResolveReq* request : pending)
        delete request;
    for (CResolveReq* request : m_cancelled)
        delete request;
}

CResolver& CResolver::Get()
{
    static CResolver resolver;
    return resolver;
}

u32 CResolver::Resolve(CTCPSocket* socket, const vCString& host, ResolveCallback callback, void* user)
{
    // Here the callback runs before Resolve returns, and its answer becomes Resolve's own.
    if (IsDottedQuad(host))
        return callback(vCString(host), ParseDottedQuad(host), user, socket);
    char* name = host.NewUtf8();
    CResolveReq* request = name ? new CResolveReq : nullptr;
    if (request)
        request->hostName = host;
    // The length test catches a name that was not copied whole. Add comes last, so a request
    // deleted here is never in pending.
    if (!request || request->hostName.length != host.length || pending.Add(request) != eSuccess) {
        delete request;
        MemHookFree(name);
        return eOutOfMemory;
    }
    request->user = user;
    request->socket = socket;
    request->callback = callback;
    request->cancellable = g_cancellable_new();
    GResolver* resolver = g_resolver_get_default();
    g_resolver_lookup_by_name_with_flags_async(resolver, name, G_RESOLVER_NAME_LOOKUP_FLAGS_IPV4_ONLY,
        static_cast<GCancellable*>(request->cancellable),
        reinterpret_cast<GAsyncReadyCallback>(&CResolver::OnLookupDone), request);
    // Gives back only the reference from g_resolver_get_default; the running look-up holds its
    // own.
    g_object_unref(resolver);
    MemHookFree(name);
    return eSuccess;
}

void CResolver::Forget(vCArray<CResolveReq*>& list, CResolveReq* request)
{
    for (i32 i = 0; i < list.count; ++i) {
        if (list[i] == request) {
            list.RemoveAt(i, 1);
            return;
        }
    }
}

void CResolver::CancelFor(CTCPSocket* socket)
{
    // Runs backwards because RemoveAt shifts the later entries down.
    for (i32 i = pending.count - 1; i >= 0; --i) {
        CResolveReq* request = pending[i];
        if (request->socket != socket)
            continue;
        pending.RemoveAt(i, 1);
        // Cleared before the cancel, so OnLookupDone finds nobody to call and just deletes the
        // request.
        request->socket = nullptr;
        request->callback = nullptr;
        if (m_cancelled.Add(request) != eSuccess) {
            // The answer will still come back to this request: it must
            // live until then, so it is only parted from its socket.
            request->hostName.Free();
        }
        g_cancellable_cancel(static_cast<GCancellable*>(request->cancellable));
    }
}

u32 CResolver::FirstIPv4(void* addressList)
{
    for (GList* item = static_cast<GList*>(addressList); item; item = item->next) {
        GInetAddress* address = G_INET_ADDRESS(item->data);
        if (g_inet_address_get_family(address) != G_SOCKET_FAMILY_IPV4)
            continue;
        const guint8* bytes = g_inet_address_to_bytes(address);
        return (u32(bytes[0]) << 24) | (u32(bytes[1]) << 16) | (u32(bytes[2]) << 8) | u32(bytes[3]);
    }
    return 0;
}

void CResolver::OnLookupDone(void* source, void* result, void* data)
{
    CResolveReq* request = static_cast<CResolveReq*>(data);
    GError* error = nullptr;
    GList* addresses = g_resolver_lookup_by_name_with_flags_finish(G_RESOLVER(source),
        static_cast<GAsyncResult*>(result), &error);
    u32 address = error ? 0 : FirstIPv4(addresses);
    g_resolver_free_addresses(addresses);
    if (error)
        g_error_free(error);
    CResolver& resolver = Get();
    // Unlisted before the callback runs: a CancelFor made from inside it could otherwise move this
    // request to m_cancelled, leaving a pointer there after the delete below. Forget does nothing
    // on the list that lacks it.
    resolver.Forget(resolver.pending, request);
    resolver.Forget(resolver.m_cancelled, request);
    if (request->callback && request->socket)
        request->callback(request->hostName, address, request->user, request->socket);
    delete request;
}
