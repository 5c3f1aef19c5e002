/*
 * Records failed image payloads as objects in the image pool and finds them again by key. Note
 * asks Find first, so the first failure's code stays and a payload gets one note.
 */
#include "Vorlik/Imaging/Resources/CDamagedImage.h"

#include "Vorlik/Core/CResourcePool.h"
#include "Vorlik/Core/vCAppServices.h"

namespace {

CResourcePool* ImagePool()
{
    vCAppServices* app = GetAppServices();
    return app ? app->GetResourcePool(kImagePool) : nullptr;
}

// An id no record uses, so that a look-up by id never lands on a note.
constexpr vResourceID kNoRecordID = 0xFFFFFFFFu;

}

CDamagedImage::CDamagedImage(const ImageFileKey& damaged, eResult failure)
    : key(damaged)
    , code(failure)
{
    type = kResourceType;
    resourceID = kNoRecordID;
}

const CDamagedImage* CDamagedImage::Find(const ImageFileKey& damaged)
{
    CResourcePool* pool = ImagePool();
    if (!pool)
        return nullptr;
    for (vCResourceObject* object : pool->objects) {
        // The pool may hold other kinds of object too, so the type is tested before the cast.
        if (object && object->type == kResourceType && static_cast<CDamagedImage*>(object)->key == damaged)
            return static_cast<CDamagedImage*>(object);
    }
    return nullptr;
}

void CDamagedImage::Note(const ImageFileKey& damaged, eResult failure)
{
    CResourcePool* pool = ImagePool();
    if (!pool || Find(damaged))
        return;
    auto* note = new CDamagedImage(damaged, failure);
    // A note the pool refuses has no other owner and is deleted here.
    if (note && pool->Add(note) != eSuccess)
        delete note;
}
