#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"
#include "Vorlik/Core/vCArray.h"
#include "Vorlik/Core/vCBaseObject.h"
#include "Vorlik/Core/vCResourceObject.h"

// The application holds six pools: 0 text lists, 1 images (32-bit and 8-bit
// together), 5 fonts; 2 to 4 stay empty.
constexpr i32 kResourcePoolCount = 6;
constexpr i32 kTextListPool = 0;
constexpr i32 kImagePool = 1;
constexpr i32 kFontPool = 5;

// An owning list of shared resources, loaded once and kept to the end. Code
// that needs a shareable resource looks in its pool first and loads it only
// when it is not there (GetPooledFromRes of each pooled class). An object in
// a pool has its `pooled` flag set, and whoever holds it must not delete it.
class CResourcePool : public vCBaseObject {
public:
    vCArray<vCResourceObject*> objects;

    CResourcePool() = default;
    virtual ~CResourcePool();
    CResourcePool(const CResourcePool&) = delete;
    CResourcePool& operator=(const CResourcePool&) = delete;

    // Appends the object and marks it pooled; 5 when the list cannot grow
    // (the object is then neither added nor marked). Nothing checks for
    // duplicates: callers add only what a look-up did not find.
    eResult Add(vCResourceObject* object);
    // The first object with that id (or name, compared exactly), of any
    // type, or null. An empty name is never found.
    vCResourceObject* FindByID(vResourceID id) const;
    vCResourceObject* FindByName(const vCString& name) const;
    // Deletes every object and frees the list.
    void RemoveAll();
};
