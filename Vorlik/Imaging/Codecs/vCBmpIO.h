#pragma once

#include "Vorlik/Imaging/Codecs/vCImageFormat.h"

class CImNavBase;

// Windows and OS/2 bitmaps: reads 1, 4, 8 and 24 bits per pixel, with 4-bit
// and 8-bit run-length compression, into a 32-bit or an 8-bit grey image;
// writes 32-bit images as 24-bit bitmaps and 8-bit images as 8-bit bitmaps
// with a grey palette. Unlike the other codecs it tells the user why a file
// cannot be read, with the standard error alert, before answering 1.
class vCBmpIO : public vCImageFormat {
public:
    vCBmpIO();
    ~vCBmpIO() override;

    eResult ReadImage(vCStream* stream, CImage* image) override;
    eResult ReadImage8(vCStream* stream, CImage8* image) override;
    eResult WriteImage(vCStream* stream, CImage* image) override;
    eResult WriteImage8(vCStream* stream, CImage8* image) override;
    eResult Read(vCStream* stream, CImageBase* image) override;

    // The alert texts of the reader.
    static const char* const kHeaderCutText;
    static const char* const kNotBmpText;
    static const char* const kHeaderSizeText;
    static const char* const kUnsupportedText;
    static const char* const kImageSizeText;
    static const char* const kRowCutText;
    static const char* const kFileEndedText;

private:
    struct Header;

    eResult ReadHeader(vCStream* stream, Header* header);
    eResult ReadPalette(vCStream* stream, const Header& header);
    eResult ReadPlainRows(vCStream* stream, const Header& header, CImNavBase& nav, bool wide);
    eResult ReadRunLength(vCStream* stream, const Header& header, CImNavBase& nav, bool wide);
    eResult WriteHeaders(vCStream* stream, i32 width, i32 height, i32 bits, u32 stride, u32 dataOffset);
};
