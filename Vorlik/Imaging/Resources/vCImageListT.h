#pragma once

#include "Vorlik/Core/CResourcePool.h"
#include "Vorlik/Core/ReportError.h"
#include "Vorlik/Core/ResourceFactories.h"
#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"
#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/Core/vCArray.h"
#include "Vorlik/Core/vCResourceObject.h"
#include "Vorlik/Core/vCStream.h"
#include "Vorlik/Core/vCString.h"
#include "Vorlik/Core/vResourceText.h"
#include "Vorlik/Imaging/Images/CImageBase.h"
#include "Vorlik/Imaging/Resources/ImageResourceLoad.h"

// An ordered set of images, of which a widget shows one at a time (or a
// blend of two). The list either owns private copies of its images or shares
// them through the application's image pool; its record says which. The
// 32-bit and 8-bit lists (vCImageList, vCImageList8) differ only in the
// image class and the record type.
//
// Payload of an 'imlt' or 'iml8' record: u32 exclusivity (non-zero: private
// copies), i32 count, then each image record's name as a line.
template<typename Image, i32 kBitsPerPixel>
class vCImageListT : public vCResourceObject {
public:
    vCArray<Image*> images;
    // The entry the list's user is showing; the list itself never reads it.
    i32 current { 0 };
    // 1: the list owns its images; 0: they belong to the image pool.
    u32 ownsImages { 0 };

    vCImageListT(u32 owns, vResourceType listType)
        : ownsImages(owns)
    {
        type = listType;
    }
    ~vCImageListT() override { RemoveAll(); }

    // An owning list deletes its images; a sharing one only forgets them.
    eResult RemoveAll()
    {
        if (ownsImages) {
            for (Image* image : images)
                delete image;
        }
        images.RemoveAll();
        return eSuccess;
    }

    // Appends image. A sharing list first puts an unpooled image into the
    // image pool (its code when that fails). Every entry is marked pooled in
    // both modes, so holders that delete only unpooled images leave list
    // entries alone.
    eResult Add(Image* image)
    {
        if (!image)
            return eBadParameter;
        if (!ownsImages && !image->pooled) {
            CResourcePool* pool = ImagePool();
            if (!pool)
                return eBadParameter;
            eResult result = pool->Add(image);
            if (result != eSuccess)
                return result;
        }
        eResult result = images.Add(image);
        if (result != eSuccess)
            return result;
        image->pooled = 1;
        return eSuccess;
    }

    // Loads the list from its record, appending to what it holds. A name
    // that gives no image shows alert 22 with the name and answers 23; the
    // entries before it stay. A list that holds entries refuses (6) a record
    // that would change whether it owns them.
    virtual eResult GetFromRes(vResourceID id, vCStream* stream = nullptr, vCResourceDirectory* directory = nullptr)
    {
        Source source;
        eResult result = LocateByID(id, stream, directory, source);
        return result != eSuccess ? result : ReadPayload(source.stream);
    }
    virtual eResult GetFromRes(const vCString& wanted, vCStream* stream = nullptr,
        vCResourceDirectory* directory = nullptr)
    {
        Source source;
        eResult result = LocateByName(wanted, stream, directory, source);
        return result != eSuccess ? result : ReadPayload(source.stream);
    }

protected:
    static CResourcePool* ImagePool()
    {
        vCAppServices* app = GetAppServices();
        return app ? app->GetResourcePool(kImagePool) : nullptr;
    }

    // A new list with ownsImages 1, loaded from the record, or null.
    template<typename List, typename Key>
    static List* Create(const Key& key, vCStream* stream, vCResourceDirectory* directory)
    {
        return LoadNewResource(new List(1), key, stream, directory);
    }

private:
    eResult ReadPayload(vCStream* stream)
    {
        u32 exclusivity = 0;
        eResult result = stream->ReadULong(exclusivity);
        if (result != eSuccess) {
            ReportError(eResReadError, "Error reading exclusivity");
            return result;
        }
        // The record's word decides the mode of an empty list only: entries
        // already held came under the list's own mode, and switching it would
        // make the list delete the pool's images or lose its private copies.
        u32 owns = exclusivity != 0 ? 1 : 0;
        if (images.count > 0 && owns != ownsImages)
            return eBadParameter;
        ownsImages = owns;
        i32 count = 0;
        result = stream->ReadLong(count);
        if (result != eSuccess) {
            ReportError(eResReadError, "Error reading number of entries");
            return result;
        }
        // Every name is read before any image is loaded, since the loads
        // move the shared stream. The names grow with what was read, so a
        // damaged count cannot ask for memory the record does not hold; any
        // failure here, memory included, resolves no name.
        vCArray<vCString> names;
        for (i32 i = 0; i < count; ++i) {
            vCString name;
            result = ReadResourceLine(stream, name);
            if (result == eSuccess)
                result = AppendStringCopy(names, name);
            if (result != eSuccess)
                return result;
        }
        for (const vCString& name : names) {
            result = AddNamed(name, stream);
            if (result != eSuccess)
                return result;
        }
        return eSuccess;
    }

    eResult AddNamed(const vCString& name, vCStream* stream)
    {
        Image* image = nullptr;
        bool made = false;
        if (ownsImages) {
            image = Image::CreateFromRes(name, stream, nullptr);
            made = image != nullptr;
        } else {
            // Sharing needs the application's pool to share through.
            CResourcePool* pool = ImagePool();
            if (!pool)
                return eBadParameter;
            if (vCResourceObject* found = pool->FindByName(name)) {
                image = AsImageOfDepth<Image>(found, kBitsPerPixel);
            } else {
                image = Image::CreateFromRes(name, stream, nullptr);
                eResult result = image ? pool->Add(image) : eSuccess;
                if (result != eSuccess) {
                    delete image;
                    return result;
                }
            }
        }
        if (!image) {
            ReportError(eResNotFound, name.GetCString());
            return eResReadError;
        }
        eResult result = Add(image);
        // A private copy that the list could not keep would be lost.
        if (result != eSuccess && made)
            delete image;
        return result;
    }
};
