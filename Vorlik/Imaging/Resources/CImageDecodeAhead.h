#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"
#include "Vorlik/Imaging/Images/CImageBase.h"

class vCStream;

// One image record decoded on a thread of its own while the program goes on
// with other work: at start-up the large paper grain decodes while the
// toolkit makes the splash window. The record's bytes are read at once, on
// the caller's thread; only the decode runs on the other. The next load of
// an image of the same depth from a record holding the same image file
// waits for the decode and copies its pixels instead of decoding them
// itself. One decode at a time; starting another drops the one before.
class CImageDecodeAhead {
public:
    // Reads the payload at the stream's position (a record found by a seek,
    // ending at recordEnd) and starts decoding it into `image`, which is
    // then the decode's own. The load's code when the bytes cannot be read,
    // without an alert: the load that needs the picture shows it; 5 when no
    // thread can be started. Either way the image is gone.
    static eResult Start(vCStream* stream, i64 recordEnd, CImageBase* image,
        eResult (*decode)(vCStream*, CImageBase*));

    // When the decode ahead holds the image file of `key` at the depth of
    // `image`, waits for it and copies its pixels into `image`: true; the
    // decode is then over. False when it holds another file, or failed (the
    // caller then decodes the file itself).
    static bool Take(CImageBase* image, const ImageFileKey& key);

    // Waits for a decode still running and drops what nothing took.
    static void Drop();

    static bool IsPending();
};
