/*
 * Keeps the global application pointer and gives the application base class its default resource
 * searches and message broadcasts. These go through the virtual getters GetResourcePool and
 * GetMessageHub, so a derived class that overrides just the getters makes them work. The string
 * lookups are free functions and start from the global pointer instead.
 */
#include "Vorlik/Core/vCAppServices.h"

#include "Vorlik/Core/CMessageHub.h"
#include "Vorlik/Core/CResourcePool.h"
#include "Vorlik/Core/vCString.h"
#include "Vorlik/Core/vCStringTable.h"

namespace {
// Not owned: SetAppServices stores the pointer and deletes nothing, so whoever registers an object
// must clear it before the object dies.
vCAppServices* gAppServices = nullptr;
}

vCAppServices* GetAppServices()
{
    return gAppServices;
}

void SetAppServices(vCAppServices* app)
{
    gAppServices = app;
}

CResourcePool* vCAppServices::GetResourcePool(i32)
{
    return nullptr;
}

namespace {

// The pools a search looks in: one, or 0 to 4 for -1.
template<typename Find>
vCResourceObject* SearchPools(vCAppServices& app, i32 pool, Find find)
{
    i32 first = pool;
    i32 last = pool;
    if (pool == -1) {
        first = 0;
        last = 4;
    } else if (pool < 0 || pool >= kResourcePoolCount) {
        return nullptr;
    }
    // The lowest pool with a match wins: with -1, an id present in pools 1 and 3 gives the object
    // from pool 1. A null pool is skipped and does not end the search.
    for (i32 index = first; index <= last; ++index) {
        CResourcePool* resources = app.GetResourcePool(index);
        if (!resources)
            continue;
        if (vCResourceObject* found = find(*resources))
            return found;
    }
    return nullptr;
}

}

vCResourceObject* vCAppServices::FindResourceByName(i32 pool, const vCString& name)
{
    return SearchPools(*this, pool, [&name](CResourcePool& resources) { return resources.FindByName(name); });
}

vCResourceObject* vCAppServices::FindResourceByID(i32 pool, u32 id)
{
    return SearchPools(*this, pool, [id](CResourcePool& resources) { return resources.FindByID(id); });
}

eResult vCAppServices::AddMessageReceiver(vCCmdTarget* receiver)
{
    CMessageHub* hub = GetMessageHub();
    return hub ? hub->AddReceiver(receiver) : eBadParameter;
}

void vCAppServices::RemoveMessageReceiver(vCCmdTarget* receiver)
{
    if (CMessageHub* hub = GetMessageHub())
        hub->RemoveReceiver(receiver);
}

u32 vCAppServices::BroadcastMessage(u32 messageID, vCCmdTarget* sender, i64 param)
{
    CMessageHub* hub = GetMessageHub();
    // Without a hub the answer is 0, the same as when no receiver answered.
    return hub ? hub->Notify(messageID, sender, param) : u32(eSuccess);
}

u32 vCAppServices::SendMessage(u32 messageID, vCCmdTarget* sender, i64 param)
{
    return BroadcastMessage(messageID, sender, param);
}

vCString AppTableString(u32 id)
{
    vCStringTable* table = gAppServices ? gAppServices->GetStringTable() : nullptr;
    return table ? table->GetString(id) : vCString();
}

vCString AppTableString(u32 id, i32 field)
{
    vCStringTable* table = gAppServices ? gAppServices->GetStringTable() : nullptr;
    return table ? table->GetString(id, field) : vCString();
}
