#pragma once

#include "Vorlik/Core/CIntRect.h"
#include "Vorlik/Imaging/Codecs/vCImageFormat.h"

class CImNavBase;

// The in-memory form of one layer record: the writer fills one for the
// single layer that carries an image's transparency, and notes where each
// channel's length field lies so it can be filled in once known.
struct PsdChannelInfo {
    i16 id;
    u32 dataLength;
    i64 lengthPosition;
};

struct PsdLayerRecord {
    CIntRect bounds;
    PsdChannelInfo channels[4];
    i32 channelCount;
    u32 blendKey;
    u8 opacity;
    u8 flags;
};

// Bit positions in a CPixel of layer channels -1 (alpha), 0, 1, 2 (red,
// green, blue), and of the merged image's red, green, blue and alpha.
extern const u32 PsdLayerChannelShifts[4];
extern const u32 PsdMergedChannelShifts[4];

// Photoshop documents, version 1, greyscale or RGB, 8 or 16 bits per
// channel. Only the merged image is read: the layer records are walked to
// validate them and to learn whether the merged image carries transparency.
// Written documents hold four image resources (one a JPEG thumbnail), one
// layer only when the image has transparency, and the merged image,
// PackBits-compressed where that is smaller. The file is big-endian.
class vCPsdIO : public vCImageFormat {
public:
    vCPsdIO();
    ~vCPsdIO() override;

    eResult ReadImage(vCStream* stream, CImage* image) override;
    eResult ReadImage8(vCStream* stream, CImage8* image) override;
    eResult WriteImage(vCStream* stream, CImage* image) override;
    eResult WriteImage8(vCStream* stream, CImage8* image) override;
    eResult Read(vCStream* stream, CImageBase* image) override;
    virtual eResult Write(vCStream* stream, CImageBase* image);

    // The thumbnail side for an image side: both sides scaled by the same
    // factor so the longer one is 112, rounded half away from zero, and
    // never below 1.
    static void ThumbnailSize(i32 width, i32 height, i32* thumbWidth, i32* thumbHeight);

    // PackBits of n samples (sample k at samples[k × step]) into at most
    // `capacity` bytes: runs and literals of at most 127 samples. Answers the
    // byte count, which MeasurePackBits gives without writing.
    static i32 PackBits(const u8* samples, i32 n, i32 step, u8* destination, i32 capacity);
    static i32 MeasurePackBits(const u8* samples, i32 n, i32 step);
};
