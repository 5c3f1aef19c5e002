#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"

class vCMemFile;
class vCStream;

// The payload of an 'imag' record is a u32 length and an image file of that
// many bytes, in any format the image file front end reads. The loaders copy
// the file into memory and decode it from there; these are the alerts of
// each class for the two steps that can fail.
struct ImageLoadTexts {
    const char* sizeFailed;
    const char* loadFailed;
};

// Reads the length and the file bytes into `file`, left at its start. The
// length is checked against what the stream still holds before any memory
// is taken for it. Failures show the class's alert and answer the stream's
// code (16 for a length past the end, 5 when memory runs out).
eResult ReadImageFileBytes(vCStream* stream, vCMemFile& file, const ImageLoadTexts& texts);

// The alert for an image file that does not decode; answers result.
eResult ReportImageDecodeFailure(eResult result, const ImageLoadTexts& texts);
