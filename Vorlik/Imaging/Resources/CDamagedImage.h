#pragma once

#include "Vorlik/Core/eResult.h"
#include "Vorlik/Core/vCResourceObject.h"
#include "Vorlik/Imaging/Images/CImageBase.h"

// The note an image payload that would not load leaves in the application's
// image pool, so that the user hears of a damaged picture once: the same
// picture is often held by several records (the paper grain is the
// renderer's paper too) and loaded by several panes, and each later load of
// it fails at once, quietly, with the first load's code. The notes go with
// the pool, at the program's end. They are no images: no look-up of an
// image by id or name ever finds one.
class CDamagedImage : public vCResourceObject {
public:
    static constexpr vResourceType kResourceType = MakeOSType('d', 'i', 'm', 'g');

    // What the payload held: its image file, or, when not even that could
    // be read, the record's payload as it stands.
    ImageFileKey key;
    // The first load's answer.
    eResult code { eResReadError };

    CDamagedImage(const ImageFileKey& damaged, eResult failure);

    // The note of the payload, or null (also without an application or a
    // pool).
    static const CDamagedImage* Find(const ImageFileKey& damaged);
    // Leaves a note of the payload in the pool; without a pool, or memory,
    // none is left and the next load reports it again.
    static void Note(const ImageFileKey& damaged, eResult failure);
};
