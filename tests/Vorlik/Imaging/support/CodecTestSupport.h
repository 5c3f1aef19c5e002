#pragma once

#include <string>
#include <vector>

#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"
#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/Core/vCSystemHost.h"
#include "support/Oracles.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"
#include "support/WholeFiles.h"

class CImage;
class CImage8;

// Helpers of the codec tests: the public corpora, the reference scripts and
// tools, and decoding through the image file front end.
namespace codec_test {

// The image file types of the front end.
constexpr i32 kBMP = 3, kJPEG = 4, kPNG = 5, kPSD = 6;

// Big-endian fields, as PNG and PSD files hold them.
void AppendBE16(std::vector<u8>& bytes, u32 value);
void AppendBE32(std::vector<u8>& bytes, u32 value);

// The names of the files in a folder that end with `suffix`, sorted.
std::vector<std::string> ListFiles(const std::string& folder, const std::string& suffix);

// Pixels as rows of R, G, B, A bytes (or grey bytes) for comparisons.
struct Pixels {
    i32 width { 0 };
    i32 height { 0 };
    i32 channels { 4 };
    i32 tolerance { 0 };
    std::vector<u8> bytes;
};

// Runs tests/Vorlik/Imaging/support/codec_reference.py; false when Python
// or Pillow is missing or the script fails.
bool ReferencePixels(const std::string& mode, const std::string& path, Pixels* out);
// The same for many files in one run of the script; a file Pillow cannot
// read gives a 0 × 0 entry with tolerance -1.
bool ReferencePixelsBatch(const std::string& mode, const std::vector<std::string>& paths, std::vector<Pixels>* out);
// ImageMagick's reading of one image of a file (the first, or `frame`; in a
// PSD document image 1 is the first layer) as 8-bit RGBA.
bool MagickPixels(const std::string& path, Pixels* out, int frame = 0);

// Checks that Pillow and ImageMagick both read `path` as `expected`, within
// `tolerance` levels; ImageMagick reads image `magickFrame` of the file.
void ExpectOtherReadersSee(const std::string& path, const Pixels& expected, i32 tolerance = 0, int magickFrame = 0);
// Pillow's summary of a file: "FORMAT MODE WIDTH HEIGHT" and a "key=value"
// line for each text it holds.
std::string ReferenceInfo(const std::string& path);

Pixels FromImage(const CImage& image);
Pixels FromImage8(const CImage8& image);
// The largest difference between two pixel sets of equal size; -1 when the
// sizes differ.
i32 MaxDifference(const Pixels& a, const Pixels& b);

eResult DecodeBytes(const std::vector<u8>& bytes, CImage* image);
eResult DecodeBytes8(const std::vector<u8>& bytes, CImage8* image);
eResult DecodeFile(const std::string& path, CImage* image);
eResult DecodeFile8(const std::string& path, CImage8* image);
// The bytes a memory stream holds.
std::vector<u8> StreamBytes(vCMemFile& stream);
std::vector<u8> EncodeImage(CImage* image, i32 type, eResult* result);
std::vector<u8> EncodeImage8(CImage8* image, i32 type, eResult* result);
// Encodes an image into the file `name` of `folder` and answers its path, or
// "" (with a test failure) when encoding or writing failed.
std::string EncodeToFile(CImage* image, i32 type, const TempFolder& folder, const std::string& name);
std::string EncodeToFile8(CImage8* image, i32 type, const TempFolder& folder, const std::string& name);

// A memory stream that refuses every write past `limit` bytes.
class RefusingStream : public vCMemFile {
public:
    explicit RefusingStream(i64 limit_)
        : limit(limit_)
    {
    }
    eResult Write(const void* buffer, i32 bytes) override;
    i64 limit;
};

// Records the alerts shown while it is installed.
class AlertRecorder : public vCSystemHost {
public:
    AlertRecorder();
    ~AlertRecorder() override;
    void RunStandardAlert(const char* mainText, const char* informativeText) override;
    std::vector<std::string> alerts;

private:
    vCSystemHost* previous;
};

// Test images with every pixel different enough to catch swapped channels.
void FillPattern(CImage* image, bool withAlpha);
void FillPattern8(CImage8* image);

} // namespace codec_test
