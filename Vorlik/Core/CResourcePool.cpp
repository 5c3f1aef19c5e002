/*
 * Keeps owned resources in one list, searched front to back by id or name, and deletes them when
 * the pool goes.
 */
#include "Vorlik/Core/CResourcePool.h"

#include "Vorlik/Core/vResourceText.h"

CResourcePool::~CResourcePool()
{
    RemoveAll();
}

eResult CResourcePool::Add(vCResourceObject* object)
{
    eResult result = objects.Add(object);
    if (result == eSuccess)
        object->pooled = 1;
    return result;
}

vCResourceObject* CResourcePool::FindByID(vResourceID id) const
{
    for (vCResourceObject* object : objects) {
        if (object->resourceID == id)
            return object;
    }
    return nullptr;
}

vCResourceObject* CResourcePool::FindByName(const vCString& name) const
{
    for (vCResourceObject* object : objects) {
        if (SameName(object->name, name))
            return object;
    }
    return nullptr;
}

void CResourcePool::RemoveAll()
{
    for (vCResourceObject* object : objects)
        delete object;
    // Emptied after the deletes, so the destructor running after an explicit RemoveAll finds no
    // pointer to delete twice.
    objects.RemoveAll();
}
