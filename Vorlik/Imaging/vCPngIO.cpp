/*
 * Moves images between PNG streams and memory. The four typed calls end in one Read or Write,
 * which present the stream as callbacks and the image as a pixel sink or source to the codec, and
 * turn its numeric result into an eResult.
 */
#include "Vorlik/Imaging/vCPngIO.h"

#include "Vorlik/Imaging/CImage.h"
#include "Vorlik/Imaging/CImage8.h"
#include "Vorlik/Imaging/PngStreamGlue.h"

vCPngIO::vCPngIO() = default;

vCPngIO::~vCPngIO() = default;

eResult vCPngIO::ReadImage(vCStream* stream, CImage* image)
{
    return Read(stream, image);
}

eResult vCPngIO::ReadImage8(vCStream* stream, CImage8* image)
{
    return Read(stream, image);
}

eResult vCPngIO::WriteImage(vCStream* stream, CImage* image)
{
    return Write(stream, image);
}

eResult vCPngIO::WriteImage8(vCStream* stream, CImage8* image)
{
    return Write(stream, image);
}

eResult vCPngIO::Read(vCStream* stream, CImageBase* image)
{
    if (!stream || !image)
        return eBadParameter;
    CodecStreamCallbacks io = MakeStreamCallbacks(stream);
    CodecImageSink record;
    CodecPixelSink sink = MakeImageSink(&record, image);
    u32 result = PngDecodeStream(&io, &sink, gamma);
    // Runs after a failed decode too, so the sink's record is ended on both outcomes.
    EndImageSink(&record);
    return eResult(result);
}

eResult vCPngIO::Write(vCStream* stream, CImageBase* image)
{
    if (!stream || !image)
        return eBadParameter;
    CodecImageSource record;
    CodecPixelSource source;
    // Comes before the stream is used: any failure to open the image writes nothing and answers
    // eOutOfMemory.
    if (BeginImageSource(&record, image, &source) != eSuccess)
        return eOutOfMemory;
    CodecStreamCallbacks io = MakeStreamCallbacks(stream);
    u32 result = PngEncodeStream(&io, &source, ImageTitle(image));
    EndImageSource(&record);
    return eResult(result);
}
