/*
 * Decodes one image at a time on a worker thread, held in the single slot gPending. Start fills
 * the slot, and Take or Drop joins the worker before freeing what it uses. The slot has no lock,
 * so these calls belong on one thread.
 */
#include "Vorlik/Imaging/Resources/CImageDecodeAhead.h"

#include <pthread.h>

#include "Vorlik/Core/MemHooks.h"
#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/Imaging/Resources/ImageResourceLoad.h"

namespace {

struct PendingDecode {
    VORLIK_HOOKED_ALLOCATION

    vCMemFile file;
    ImageFileKey key;
    CImageBase* image { nullptr };
    eResult (*decode)(vCStream*, CImageBase*) { nullptr };
    eResult result { eSuccess };
    pthread_t thread {};

    ~PendingDecode() { delete image; }
};

PendingDecode* gPending = nullptr;

void* DecodeMain(void* context)
{
    auto* pending = static_cast<PendingDecode*>(context);
    // The result is read only after pthread_join, which makes the worker's write visible.
    pending->result = pending->decode(&pending->file, pending->image);
    return nullptr;
}

}

eResult CImageDecodeAhead::Start(vCStream* stream, i64 recordEnd, CImageBase* image,
    eResult (*decode)(vCStream*, CImageBase*))
{
    Drop();
    auto* pending = new PendingDecode;
    if (!pending) {
        // No PendingDecode exists yet to own the image, so it is freed directly.
        delete image;
        return eOutOfMemory;
    }
    pending->image = image;
    pending->decode = decode;
    eResult result = ReadImageFileBytes(stream, recordEnd, pending->file, nullptr);
    if (result == eSuccess) {
        pending->key = KeyOfImageFile(pending->file);
        if (pthread_create(&pending->thread, nullptr, DecodeMain, pending) != 0)
            result = eOutOfMemory;
    }
    if (result != eSuccess) {
        // Frees the image too; no worker is running on this path, so nothing needs joining.
        delete pending;
        return result;
    }
    gPending = pending;
    return eSuccess;
}

bool CImageDecodeAhead::Take(CImageBase* image, const ImageFileKey& key)
{
    // The key was set before the worker started, so comparing it needs no wait. A mismatch leaves
    // the decode pending for a later load.
    if (!gPending || gPending->key != key || gPending->image->bitsPerPixel != image->bitsPerPixel)
        return false;
    pthread_join(gPending->thread, nullptr);
    PendingDecode* pending = gPending;
    gPending = nullptr;
    bool taken = pending->result == eSuccess && CopyImagePixels(*pending->image, image) == eSuccess;
    delete pending;
    return taken;
}

void CImageDecodeAhead::Drop()
{
    if (!gPending)
        return;
    pthread_join(gPending->thread, nullptr);
    delete gPending;
    gPending = nullptr;
}

bool CImageDecodeAhead::IsPending()
{
    return gPending != nullptr;
}
