/*
 * Connects the image classes to the JPEG library through stream callbacks and pixel records. The
 * typed entry points forward to Read or Write, which take either image kind as a CImageBase. Read
 * opens a sink on the image, decodes the stream into it and closes it; Write does the same with a
 * source and the encoder.
 */
#include "Vorlik/Imaging/Codecs/vCJpgIO.h"

#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/CImage8.h"
#include "Vorlik/Imaging/Codecs/JpegStreamGlue.h"

vCJpgIO::vCJpgIO() = default;

vCJpgIO::~vCJpgIO() = default;

eResult vCJpgIO::ReadImage(vCStream* stream, CImage* image)
{
    return Read(stream, image);
}

eResult vCJpgIO::ReadImage8(vCStream* stream, CImage8* image)
{
    return Read(stream, image);
}

eResult vCJpgIO::WriteImage(vCStream* stream, CImage* image)
{
    return Write(stream, image);
}

eResult vCJpgIO::WriteImage8(vCStream* stream, CImage8* image)
{
    return Write(stream, image);
}

eResult vCJpgIO::Read(vCStream* stream, CImageBase* image)
{
    if (!stream || !image)
        return eBadParameter;
    CodecStreamCallbacks io = MakeStreamCallbacks(stream);
    CodecImageSink record;
    CodecPixelSink sink = MakeImageSink(&record, image);
    u32 result = JpegDecodeStream(&io, &sink);
    // Runs whether or not decoding succeeded, so the record opened by MakeImageSink is closed
    // before the result goes back.
    EndImageSink(&record);
    return eResult(result);
}

eResult vCJpgIO::Write(vCStream* stream, CImageBase* image)
{
    if (!stream || !image)
        return eBadParameter;
    CodecImageSource record;
    CodecPixelSource source;
    // An image without pixels has nothing the library could encode; like
    // every other library refusal it answers 1.
    if (BeginImageSource(&record, image, &source) != eSuccess)
        return eGenericFailure;
    CodecStreamCallbacks io = MakeStreamCallbacks(stream);
    u32 result = JpegEncodeStream(&io, &source);
    EndImageSource(&record);
    return eResult(result);
}
