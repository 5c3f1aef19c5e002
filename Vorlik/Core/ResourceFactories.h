#pragma once

#include "Vorlik/Core/CResourcePool.h"
#include "Vorlik/Core/eResult.h"

class vCStream;
class vCResourceDirectory;

// The body of every resource class's CreateFromRes: a freshly made object
// loaded from its record by id or name, or null (the object deleted) when it
// could not be made or loaded.
template<typename Object, typename Key>
Object* LoadNewResource(Object* object, const Key& key, vCStream* stream, vCResourceDirectory* directory)
{
    if (!object)
        return nullptr;
    if (object->GetFromRes(key, stream, directory) != eSuccess) {
        delete object;
        return nullptr;
    }
    return object;
}

// Hands a new object to `pool`, which then owns it; null, with the object
// deleted, when there is none or the pool cannot take it.
template<typename Object>
Object* AddNewToPool(CResourcePool& pool, Object* object)
{
    if (!object)
        return nullptr;
    if (pool.Add(object) != eSuccess) {
        delete object;
        return nullptr;
    }
    return object;
}
