/*
 * Connects the image classes to the PNG library in the same shape for either image kind: the typed
 * entry points forward to Read or Write, which open a pixel record, run the library over stream
 * callbacks and close the record again. Read hands on the gamma member, so it must be set before
 * the call; Write adds a title text taken from the image.
 */
#include "Vorlik/Imaging/Codecs/vCPngIO.h"

#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/CImage8.h"
#include "Vorlik/Imaging/Codecs/PngStreamGlue.h"

#include <cstring>

namespace {

// The "Title" text: an image that carries a resource name gives that name
// as 8-bit system text; an image without one writes an empty title. The
// text is copied, as the conversion's buffer is shared.
template<typename Image>
void CopyImageTitle(const Image* image, char* out, size_t size)
{
    out[0] = 0;
    // Decided at compile time: for a type without such a name the block vanishes and the empty
    // title stands.
    if constexpr (requires { image->name.GetCString(); }) {
        const char* text = image->name.GetCString();
        if (text) {
            strncpy(out, text, size - 1);
            // strncpy leaves no terminator when the text fills the space, so a 5000-character name
            // is cut to 4095 characters plus this zero.
            out[size - 1] = 0;
        }
    }
}

} // namespace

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
    EndImageSink(&record);
    return eResult(result);
}

eResult vCPngIO::Write(vCStream* stream, CImageBase* image)
{
    if (!stream || !image)
        return eBadParameter;
    CodecImageSource record;
    CodecPixelSource source;
    if (BeginImageSource(&record, image, &source) != eSuccess)
        return eOutOfMemory;
    char title[4096];
    CopyImageTitle(image, title, sizeof(title));
    CodecStreamCallbacks io = MakeStreamCallbacks(stream);
    u32 result = PngEncodeStream(&io, &source, title);
    EndImageSource(&record);
    return eResult(result);
}
