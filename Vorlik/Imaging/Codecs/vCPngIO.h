#pragma once

#include "Vorlik/Imaging/Codecs/vCImageFormat.h"

// PNG through the system's libpng: reads every PNG colour type, depth and
// interlace into a 32-bit or an 8-bit grey image, and writes 32-bit images
// as RGBA and 8-bit images as grey, 8 bits per sample, with the text chunks
// "Title", "Author" and "Description". Library errors and failed stream
// transfers answer 16; no message is shown.
class vCPngIO : public vCImageFormat {
public:
    vCPngIO();
    ~vCPngIO() override;

    eResult ReadImage(vCStream* stream, CImage* image) override;
    eResult ReadImage8(vCStream* stream, CImage8* image) override;
    eResult WriteImage(vCStream* stream, CImage* image) override;
    eResult WriteImage8(vCStream* stream, CImage8* image) override;
    eResult Read(vCStream* stream, CImageBase* image) override;
    virtual eResult Write(vCStream* stream, CImageBase* image);

    // 1.0 reads the file's samples as they stand; another value asks the
    // library for gamma correction to that screen gamma.
    f32 gamma { 1.0f };
};
