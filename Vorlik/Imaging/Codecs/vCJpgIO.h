#pragma once

#include "Vorlik/Imaging/Codecs/vCImageFormat.h"

// JPEG through the system's libjpeg-turbo: reads any file the library
// decodes (CMYK and YCCK turned into RGB, greyscale kept grey) and writes
// 32-bit images as colour JPEG and 8-bit images as greyscale JPEG, at the
// library's default quality. Every library error answers 1; no message is
// shown.
class vCJpgIO : public vCImageFormat {
public:
    vCJpgIO();
    ~vCJpgIO() override;

    eResult ReadImage(vCStream* stream, CImage* image) override;
    eResult ReadImage8(vCStream* stream, CImage8* image) override;
    eResult WriteImage(vCStream* stream, CImage* image) override;
    eResult WriteImage8(vCStream* stream, CImage8* image) override;
    eResult Read(vCStream* stream, CImageBase* image) override;

private:
    eResult Write(vCStream* stream, CImageBase* image);
};
