/*
 * Moves test images between image objects, encoded byte vectors, files and two outside readers, a
 * Python script and ImageMagick, so that results can be compared as plain pixel sets. Encoding
 * saves to a memory stream and copies its bytes out; decoding copies bytes into a memory block for
 * the loader, and the file variants wrap both. Output from either outside reader is parsed as a
 * text size line followed by raw samples. MaxDifference then compares two sets, with -1 kept for
 * sets whose shapes differ.
 */
#include "support/CodecTestSupport.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Vorlik/Core/CMemBlock.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/CImage8.h"
#include "Vorlik/Imaging/Codecs/ImageFile.h"

namespace codec_test {

void AppendBE16(std::vector<u8>& bytes, u32 value)
{
    bytes.push_back(u8(value >> 8));
    bytes.push_back(u8(value));
}

void AppendBE32(std::vector<u8>& bytes, u32 value)
{
    // The second call passes the whole value because AppendBE16 keeps only the low 16 bits:
    // 0x12345678 appends 12 34, then 56 78.
    AppendBE16(bytes, value >> 16);
    AppendBE16(bytes, value);
}

std::vector<std::string> ListFiles(const std::string& folder, const std::string& suffix)
{
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    // A folder that cannot be opened gives the same empty list as one without matches.
    if (!dir)
        return names;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        // The size test comes first so the subtraction cannot wrap. It is strict, so with ".png"
        // the name "a.png" matches but a file called just ".png" does not.
        if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            names.push_back(name);
    }
    closedir(dir);
    // readdir promises no order, so sorting keeps runs comparable.
    std::sort(names.begin(), names.end());
    return names;
}

namespace {

// Parses one "WIDTH HEIGHT [TOLERANCE]\n" header and its pixels from `at`.
bool ParseRecord(const std::string& output, size_t* at, i32 channels, Pixels* out)
{
    size_t newline = output.find('\n', *at);
    if (newline == std::string::npos)
        return false;
    int w = 0, h = 0, tolerance = 0;
    int fields = sscanf(output.substr(*at, newline - *at).c_str(), "%d %d %d", &w, &h, &tolerance);
    if (fields < 2 || w < 0 || h < 0)
        return false;
    // For "3 2" with 4 channels this is 24 bytes, so the next record starts 28 bytes after this
    // one: 4 for the header line and 24 for the pixels.
    size_t bytes = size_t(w) * size_t(h) * size_t(channels);
    if (output.size() - (newline + 1) < bytes)
        return false;
    // Nothing in `out` or `at` changes until every check above has passed.
    out->width = w;
    out->height = h;
    out->channels = channels;
    out->tolerance = fields == 3 ? tolerance : 0;
    out->bytes.assign(output.begin() + i64(newline) + 1, output.begin() + i64(newline + 1 + bytes));
    *at = newline + 1 + bytes;
    return true;
}

bool ParseHeaded(const std::string& output, i32 channels, Pixels* out)
{
    size_t at = 0;
    // Leftover bytes count as failure, which catches a header that disagrees with the pixel data.
    return ParseRecord(output, &at, channels, out) && at == output.size();
}


std::string ReferenceScript()
{
    return std::string(VELMORA_SOURCE_DIR) + "/tests/Vorlik/Imaging/support/codec_reference.py";
}

} // namespace

bool ReferencePixelsBatch(const std::string& mode, const std::vector<std::string>& paths, std::vector<Pixels>* out)
{
    std::string script = ReferenceScript();
    std::vector<std::string> arguments { mode };
    arguments.insert(arguments.end(), paths.begin(), paths.end());
    int status = 0;
    std::string output = RunCommand(PythonCommand(script, arguments) + " 2>/dev/null", &status);
    if (status != 0)
        return false;
    // A failed command leaves `out` as it was, but a malformed record further on leaves the
    // entries parsed before it.
    out->clear();
    size_t at = 0;
    for (size_t i = 0; i < paths.size(); ++i) {
        Pixels p;
        // The records carry no channel count, so the mode has to supply it.
        if (!ParseRecord(output, &at, mode == "png-grey" ? 1 : 4, &p))
            return false;
        out->push_back(p);
    }
    return at == output.size();
}

bool ReferencePixels(const std::string& mode, const std::string& path, Pixels* out)
{
    std::vector<Pixels> all;
    // One path yields exactly one record when the batch succeeds, so all[0] exists by the time its
    // tolerance is read. A negative tolerance marks an unreadable file.
    if (!ReferencePixelsBatch(mode, { path }, &all) || all[0].tolerance < 0)
        return false;
    *out = all[0];
    return true;
}

bool MagickPixels(const std::string& path, Pixels* out, int frame)
{
    int status = 0;
    // The bracketed index selects one image of the file and goes through Quote with the path,
    // since brackets are pattern characters to the shell.
    std::string image = path + "[" + std::to_string(frame) + "]";
    std::string size = RunCommand("identify -format '%w %h\\n' " + Quote(image) + " 2>/dev/null", &status);
    if (status != 0)
        return false;
    // Raw rgba output has no header, which is why the size is asked for separately and joined on
    // below.
    std::string pixels = RunCommand("convert " + Quote(image) + " -depth 8 rgba:- 2>/dev/null", &status);
    if (status != 0)
        return false;
    return ParseHeaded(size.substr(0, size.find('\n') + 1) + pixels, 4, out);
}

void ExpectOtherReadersSee(const std::string& path, const Pixels& expected, i32 tolerance, int magickFrame)
{
    Pixels pillow, magick;
    if (ReferencePixels("rgba", path, &pillow)) {
        i32 difference = MaxDifference(pillow, expected);
        // A shape mismatch gives -1, which would satisfy the upper bound below, so this lower
        // bound is what reports it.
        EXPECT_GE(difference, 0) << "Pillow reads " << path << " as " << pillow.width << " x " << pillow.height;
        EXPECT_LE(difference, tolerance) << "Pillow's reading of " << path;
    } else {
        ADD_FAILURE() << "Pillow cannot read " << path;
    }
    if (MagickPixels(path, &magick, magickFrame)) {
        i32 difference = MaxDifference(magick, expected);
        EXPECT_GE(difference, 0) << "ImageMagick reads " << path << " as " << magick.width << " x " << magick.height;
        EXPECT_LE(difference, tolerance) << "ImageMagick's reading of " << path;
    } else {
        ADD_FAILURE() << "ImageMagick cannot read " << path;
    }
}

std::string ReferenceInfo(const std::string& path)
{
    return RunPythonScript(ReferenceScript(), { "info", path });
}

// Reads each channel through the pixel accessors, so the bytes come out as R, G, B, A whatever the
// packed layout of CPixel.
Pixels FromImage(const CImage& image)
{
    Pixels p;
    p.width = image.width;
    p.height = image.height;
    p.channels = 4;
    for (i32 y = 0; y < image.height; ++y) {
        const CPixel* row = image.PixelRow(y);
        for (i32 x = 0; x < image.width; ++x) {
            CPixel v = row[x];
            p.bytes.push_back(u8(PixelRed(v)));
            p.bytes.push_back(u8(PixelGreen(v)));
            p.bytes.push_back(u8(PixelBlue(v)));
            p.bytes.push_back(u8(PixelAlpha(v)));
        }
    }
    return p;
}

Pixels FromImage8(const CImage8& image)
{
    Pixels p;
    p.width = image.width;
    p.height = image.height;
    p.channels = 1;
    // Without a buffer the size is still reported but the bytes stay empty.
    if (image.pixels)
        p.bytes.assign(image.pixels, image.pixels + i64(image.width) * image.height);
    return p;
}

i32 MaxDifference(const Pixels& a, const Pixels& b)
{
    // Two sets with equal shapes and no bytes fall through to 0, not -1. The tolerance fields are
    // not compared.
    if (a.width != b.width || a.height != b.height || a.channels != b.channels || a.bytes.size() != b.bytes.size())
        return -1;
    i32 worst = 0;
    for (size_t i = 0; i < a.bytes.size(); ++i)
        worst = std::max(worst, std::abs(i32(a.bytes[i]) - i32(b.bytes[i])));
    return worst;
}

namespace {

template<typename Image, typename Load>
eResult Decode(const std::vector<u8>& bytes, Image* image, Load load)
{
    CMemBlock block(i32(bytes.size()));
    // An empty vector may return a null data pointer, which memcpy must not be given even for zero
    // bytes; the loader still runs on the empty block.
    if (!bytes.empty())
        memcpy(block.data, bytes.data(), bytes.size());
    return load(&block, image);
}

} // namespace

eResult DecodeBytes(const std::vector<u8>& bytes, CImage* image)
{
    return Decode(bytes, image, LoadImageFromBlock);
}

eResult DecodeBytes8(const std::vector<u8>& bytes, CImage8* image)
{
    return Decode(bytes, image, LoadImage8FromBlock);
}

eResult DecodeFile(const std::string& path, CImage* image)
{
    return DecodeBytes(ReadFileBytes(path), image);
}

eResult DecodeFile8(const std::string& path, CImage8* image)
{
    return DecodeBytes8(ReadFileBytes(path), image);
}

// Returns a copy, so the bytes outlive the local streams of the encoders below. The stream's data
// size sets the length.
std::vector<u8> StreamBytes(vCMemFile& stream)
{
    i64 size = stream.GetDataSize();
    if (size <= 0 || !stream.block || !stream.block->data)
        return {};
    return std::vector<u8>(stream.block->data, stream.block->data + size);
}

// Bytes are returned even when saving failed, so check `result` before using them.
std::vector<u8> EncodeImage(CImage* image, i32 type, eResult* result)
{
    vCMemFile stream;
    *result = SaveImageToStream(&stream, image, type);
    return StreamBytes(stream);
}

std::vector<u8> EncodeImage8(CImage8* image, i32 type, eResult* result)
{
    vCMemFile stream;
    *result = SaveImage8ToStream(&stream, image, type);
    return StreamBytes(stream);
}

namespace {

// Checks the encoder's result first, so a failed encoding writes no file. ADD_FAILURE does not end
// the test, hence the empty path for callers to notice.
std::string WriteEncoded(const std::vector<u8>& bytes, eResult result, const TempFolder& folder, const std::string& name)
{
    if (result != eSuccess) {
        ADD_FAILURE() << "encoding " << name << " answered " << result;
        return "";
    }
    std::string path = folder.Path(name);
    if (!WriteFileBytes(path, bytes)) {
        ADD_FAILURE() << "cannot write " << path;
        return "";
    }
    return path;
}

} // namespace

std::string EncodeToFile(CImage* image, i32 type, const TempFolder& folder, const std::string& name)
{
    eResult result;
    // Kept as its own statement so `result` is set before WriteEncoded receives it by value.
    std::vector<u8> bytes = EncodeImage(image, type, &result);
    return WriteEncoded(bytes, result, folder, name);
}

std::string EncodeToFile8(CImage8* image, i32 type, const TempFolder& folder, const std::string& name)
{
    eResult result;
    std::vector<u8> bytes = EncodeImage8(image, type, &result);
    return WriteEncoded(bytes, result, folder, name);
}

eResult RefusingStream::Write(const void* buffer, i32 bytes)
{
    // A write that would cross the limit is refused whole: with limit 100 at position 96, 4 bytes
    // pass and 5 write nothing.
    if (GetPosition() + bytes > limit)
        return eFileIOError;
    return vCMemFile::Write(buffer, bytes);
}

// The current host is saved before this one replaces it, and the destructor puts it back, so
// nested recorders must end in reverse order.
AlertRecorder::AlertRecorder()
    : previous(GetSystemHost())
{
    SetSystemHost(this);
}

AlertRecorder::~AlertRecorder()
{
    SetSystemHost(previous);
}

void AlertRecorder::RunStandardAlert(const char* mainText, const char* informativeText)
{
    // A null text becomes empty but the bar stays, so "Full" with no second text is stored as
    // "Full|".
    alerts.push_back(std::string(mainText ? mainText : "") + "|" + (informativeText ? informativeText : ""));
}

void FillPattern(CImage* image, bool withAlpha)
{
    for (i32 y = 0; y < image->height; ++y) {
        CPixel* row = image->PixelRow(y);
        for (i32 x = 0; x < image->width; ++x) {
            u32 alpha = withAlpha ? u32((x * 37 + y * 11) & 0xFF) : 255;
            // At x 2, y 1 with alpha this gives alpha 85, red 17, green 116 and blue 31, so a
            // swapped pair shows.
            row[x] = MakePixel(alpha, u32(x * 7 + y * 3), u32(x * 13 + 90), u32(y * 29 + x));
        }
    }
}

void FillPattern8(CImage8* image)
{
    for (i32 y = 0; y < image->height; ++y) {
        // The cast wraps modulo 256: x 50, y 1 gives 267, stored as 11.
        for (i32 x = 0; x < image->width; ++x)
            image->pixels[i64(y) * image->width + x] = u8(x * 5 + y * 17);
    }
}

} // namespace codec_test
