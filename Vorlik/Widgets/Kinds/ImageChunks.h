#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"

class vCStream;
class vCString;

// The names, index and flags that an image or mask widget's block gives;
// the image or list they name is loaded after the whole block is read.
struct ImageChunkFields {
    i32 listIndex { 0 };
    u32 shared { 0 };
    u32 sizeToImage { 0 };
    u32 compress { 0 };
};

// The failure texts of one widget class's image chunks, in the order
// 'imag', 'imls', 'imlx', 'imsh', 'stim', 'imcm'.
struct ImageChunkTexts {
    const char* texts[6];
};

extern const ImageChunkTexts kImWidgetChunkTexts;
extern const ImageChunkTexts kMaskWidgetChunkTexts;

// Whether the tag is one of the six image chunks.
bool IsImageChunk(u32 tag);
// Applies one image chunk; a failed read is reported with the class's text
// and answers the stream's code.
eResult ParseImageChunk(u32 tag, vCStream* block, ImageChunkFields& fields, vCString& imageName,
    vCString& listName, const ImageChunkTexts& texts);

// A text of a widget block: UTF-16 up to its NUL, less the pad unit before it.
eResult ReadWidgetBlockText(vCStream* block, vCString& text);
