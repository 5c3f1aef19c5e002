#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "Vorlik/Core/CMemBlock.h"
#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/FileIO/vCFPath.h"
#include "Vorlik/FileIO/vCFRef.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/CImage8.h"
#include "Vorlik/Imaging/Codecs/ImageFile.h"
#include "support/CodecTestSupport.h"
#include "support/FileSizeLimit.h"
#include "support/Oracles.h"

using namespace codec_test;

namespace {

// A memory stream holding `prefix` junk bytes, then `bytes`.
struct OffsetStream {
    OffsetStream(const std::vector<u8>& bytes, size_t prefix)
        : block(i32(bytes.size() + prefix))
        , stream(&block)
    {
        memset(block.data, 0x5A, prefix);
        if (!bytes.empty())
            memcpy(block.data + prefix, bytes.data(), bytes.size());
        stream.Seek(i64(prefix));
    }
    CMemBlock block;
    vCMemFile stream;
};

std::vector<u8> Encoded(i32 type, bool grey)
{
    eResult result;
    if (grey) {
        CImage8 image(13, 9);
        FillPattern8(&image);
        return EncodeImage8(&image, type, &result);
    }
    CImage image(13, 9);
    FillPattern(&image, false);
    return EncodeImage(&image, type, &result);
}

} // namespace

TEST(ImageFile, DetectionByContentAtAnyPosition)
{
    for (i32 type : { kBMP, kJPEG, kPNG, kPSD }) {
        std::vector<u8> file = Encoded(type, false);
        for (size_t prefix : { size_t(0), size_t(5), size_t(1000) }) {
            SCOPED_TRACE(std::to_string(type) + " after " + std::to_string(prefix));
            OffsetStream s(file, prefix);
            EXPECT_EQ(DetectImageFormat(&s.stream), type);
            EXPECT_EQ(s.stream.GetPosition(), i64(prefix));
            EXPECT_EQ(IsImageStream(&s.stream), 1u);
            // The image inside a larger stream is read from the position.
            CImage image;
            EXPECT_EQ(LoadImageFromStream(&s.stream, &image), eSuccess);
            EXPECT_EQ(image.width, 13);
            EXPECT_EQ(image.height, 9);
        }
    }
}

TEST(ImageFile, ShortAndUnknownStreamsAreNoImage)
{
    const u8 pngStart[7] = { 137, 80, 78, 71, 13, 10, 26 };
    const std::vector<std::vector<u8>> cases = {
        {},
        std::vector<u8>(pngStart, pngStart + 7),
        { 0xFF, 0xD8, 0xFF },
        { 'B', 'M', 0 },
        { '8', 'B', 'P' },
        { 'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0 },
    };
    for (const std::vector<u8>& bytes : cases) {
        SCOPED_TRACE(bytes.size());
        OffsetStream s(bytes, 3);
        EXPECT_EQ(DetectImageFormat(&s.stream), 0);
        EXPECT_EQ(s.stream.GetPosition(), 3);
        CImage image;
        EXPECT_EQ(LoadImageFromStream(&s.stream, &image), eBadParameter);
        CImage8 grey;
        EXPECT_EQ(LoadImage8FromStream(&s.stream, &grey), eBadParameter);
        EXPECT_EQ(s.stream.GetPosition(), 3);
    }
}

TEST(ImageFile, SaveRefusesUnknownTypesAndCompressedImages)
{
    CImage image(20, 20);
    FillPattern(&image, false);
    for (i32 type : { 0, 1, 2, 7, 23 }) {
        vCMemFile stream;
        EXPECT_EQ(SaveImageToStream(&stream, &image, type), eCreateFailed) << type;
        EXPECT_EQ(stream.GetDataSize(), 0) << type;
    }
    CImage flat(100, 100);
    flat.Clear();
    ASSERT_EQ(flat.Compress(), eSuccess);
    ASSERT_TRUE(flat.IsCompressed());
    vCMemFile stream;
    EXPECT_EQ(SaveImageToStream(&stream, &flat, kPNG), eBadParameter);
    EXPECT_EQ(stream.GetDataSize(), 0);
}

// Every format keeps an image through a write and a read, in both depths:
// exactly for the lossless ones, closely for JPEG.
TEST(ImageFile, RoundTripsThroughEveryFormat)
{
    for (i32 type : { kBMP, kJPEG, kPNG, kPSD }) {
        SCOPED_TRACE(type);
        CImage image(23, 17);
        for (i32 y = 0; y < 17; ++y) {
            for (i32 x = 0; x < 23; ++x)
                image.PixelRow(y)[x] = MakePixel(255, u32(x * 10), u32(y * 14), u32(128 + x - y));
        }
        CMemBlock block(0);
        ASSERT_EQ(SaveImageToBlock(&block, &image, type), eSuccess);
        CImage back;
        ASSERT_EQ(LoadImageFromBlock(&block, &back), eSuccess);
        i32 difference = MaxDifference(FromImage(back), FromImage(image));
        EXPECT_GE(difference, 0);
        EXPECT_LE(difference, type == kJPEG ? 12 : 0);

        CImage8 grey(23, 17);
        for (i32 i = 0; i < 23 * 17; ++i)
            grey.pixels[i] = u8(i / 2);
        CMemBlock greyBlock(0);
        ASSERT_EQ(SaveImage8ToBlock(&greyBlock, &grey, type), eSuccess);
        CImage8 greyBack;
        ASSERT_EQ(LoadImage8FromBlock(&greyBlock, &greyBack), eSuccess);
        difference = MaxDifference(FromImage8(greyBack), FromImage8(grey));
        EXPECT_GE(difference, 0);
        EXPECT_LE(difference, type == kJPEG ? 6 : 0);
    }
}

TEST(ImageFile, FilesAreFoundByContentNotName)
{
    TempFolder folder;
    std::string path = folder.Path("really-a-png.bmp");
    ASSERT_TRUE(WriteFileBytes(path, Encoded(kPNG, false)));
    vCString text;
    ASSERT_EQ(text.SetFromUtf8(path.c_str()), eSuccess);
    vCFRef ref(text);
    CImage image;
    EXPECT_EQ(LoadImageFromRef(&ref, &image), eSuccess);
    EXPECT_EQ(image.width, 13);
    CImage8 grey;
    EXPECT_EQ(LoadImage8FromFile(&ref, &grey), eSuccess);
    EXPECT_EQ(grey.height, 9);

    vCFRef missing(vCString(folder.Path("missing.png").c_str()));
    EXPECT_NE(LoadImageFromRef(&missing, &image), eSuccess);
    vCFRef empty;
    EXPECT_EQ(LoadImageFromRef(&empty, &image), eBadParameter);
    EXPECT_EQ(LoadImageFromPath(vCString(), &image), eBadParameter);
}

namespace {

// The three roads to a file, each in both depths.
enum class Road { Path, File, Ref };
const Road kRoads[] = { Road::Path, Road::File, Road::Ref };

const char* RoadName(Road road)
{
    return road == Road::Path ? "path" : road == Road::File ? "file" : "ref";
}

constexpr OSType kPathType = MakeOSType('P', 'N', 'G', 'f');

eResult SaveByRoad(Road road, const std::string& path, CImage* image, CImage8* grey, i32 type)
{
    vCString text;
    if (text.SetFromUtf8(path.c_str()) != eSuccess)
        return eOutOfMemory;
    vCFRef ref(text);
    vCFPath file(text, ePathKindFile, kPathType, kNoOSType);
    switch (road) {
    case Road::Path:
        return image ? SaveImageToPath(text, image, type) : SaveImage8ToPath(text, grey, type);
    case Road::File:
        return image ? SaveImageToFile(&file, image, type) : SaveImage8ToFile(&file, grey, type);
    case Road::Ref:
        return image ? SaveImageToRef(&ref, image, type) : SaveImage8ToRef(&ref, grey, type);
    }
    return eGenericFailure;
}

// What a folder holds besides "." and "..".
std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const std::string& name : ListFiles(folder, "")) {
        if (name != "." && name != "..")
            names.push_back(name);
    }
    return names;
}

std::string FinderInfo(const std::string& path)
{
    char info[8] = {};
    ssize_t got = getxattr(path.c_str(), "user.vorlik.finderinfo", info, sizeof info);
    return got == 8 ? std::string(info, 8) : std::string();
}

// Whether the file system of `path` can keep user attributes at all.
bool KeepsUserAttributes(const std::string& path)
{
    char probe[1];
    return getxattr(path.c_str(), "user.velmora.probe", probe, sizeof probe) >= 0 || errno != ENOTSUP;
}

} // namespace

// Every failing save, whether the image cannot be encoded or the disk takes
// only part of it, answers an error and leaves the old file to the byte,
// with no stray file beside it.
TEST(ImageFile, FailedSavesLeaveTheOldFileAsItWas)
{
    TempFolder folder;
    std::string path = folder.Path("picture.png");
    std::vector<u8> old = Encoded(kPNG, false);
    CImage colour(64, 48);
    FillPattern(&colour, true);
    CImage8 grey(64, 48);
    FillPattern8(&grey);
    CImage unlockable;
    CImage8 unlockable8;
    CImage flat(100, 100);
    flat.Clear();
    ASSERT_EQ(flat.Compress(), eSuccess);
    CImage8 flat8(100, 100);
    memset(flat8.pixels, 0, 100 * 100);
    ASSERT_EQ(flat8.Compress(), eSuccess);

    struct Case {
        const char* name;
        CImage* image;
        CImage8* grey;
        i32 type;
        eResult expected;
        bool diskFull;
    };
    const Case cases[] = {
        { "unknown type", &colour, nullptr, 7, eCreateFailed, false },
        { "unknown type, grey", nullptr, &grey, 2, eCreateFailed, false },
        { "no pixels to lock", &unlockable, nullptr, kJPEG, eGenericFailure, false },
        { "no pixels to lock, grey", nullptr, &unlockable8, kJPEG, eGenericFailure, false },
        { "run-length compressed", &flat, nullptr, kPNG, eBadParameter, false },
        { "run-length compressed, grey", nullptr, &flat8, kPNG, eBadParameter, false },
        { "disk full", &colour, nullptr, kBMP, eFileIOError, true },
        { "disk full, grey", nullptr, &grey, kPSD, eFileIOError, true },
    };
    for (Road road : kRoads) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(RoadName(road)) + ": " + c.name);
            ASSERT_TRUE(WriteFileBytes(path, old));
            {
                // The limit lets a little through, so the new file is cut
                // off part-way, as on a disk that fills up.
                std::optional<FileSizeLimit> limit;
                if (c.diskFull) {
                    limit.emplace(1000);
                    ASSERT_TRUE(limit->set);
                }
                EXPECT_EQ(SaveByRoad(road, path, c.image, c.grey, c.type), c.expected);
            }
            EXPECT_EQ(ReadFileBytes(path), old);
            EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string> { "picture.png" });
        }
    }
    CImage image(4, 4);
    EXPECT_EQ(SaveImageToPath(vCString(), &image, kBMP), eBadParameter);
    EXPECT_EQ(SaveImageToRef(nullptr, &image, kBMP), eBadParameter);
    vCFRef nowhere(vCString(folder.Path("missing/picture.png").c_str()));
    EXPECT_EQ(SaveImageToRef(&nowhere, &image, kBMP), eInvalidFile);
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string> { "picture.png" });
}

// A save in every depth and by every road replaces the old file with one
// that Pillow reads back to the saved pixels; the file keeps its permission
// bits, type and creator, and nothing else is left in the folder.
TEST(ImageFile, SavesReplaceTheFileWhole)
{
    TempFolder folder;
    // Opaque, as BMP keeps no alpha.
    CImage colour(37, 21);
    FillPattern(&colour, false);
    CImage8 grey(37, 21);
    FillPattern8(&grey);
    for (Road road : kRoads) {
        for (i32 type : { kPNG, kBMP }) {
            for (bool isGrey : { false, true }) {
                SCOPED_TRACE(std::string(RoadName(road)) + " " + std::to_string(type) + (isGrey ? " grey" : " colour"));
                std::string path = folder.Path("saved");
                // A much larger old file, so leftovers of it would show in
                // the length (Pillow stops reading at the image's end).
                ASSERT_TRUE(WriteFileBytes(path, std::vector<u8>(100000, 0xA5)));
                ASSERT_EQ(chmod(path.c_str(), 0604), 0);
                bool attributes = setxattr(path.c_str(), "user.vorlik.finderinfo", "BMPfOLDC", 8, 0) == 0;
                ASSERT_EQ(SaveByRoad(road, path, isGrey ? nullptr : &colour, isGrey ? &grey : nullptr, type), eSuccess);

                EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string> { "saved" });
                eResult encoded = eGenericFailure;
                std::vector<u8> expected = isGrey ? EncodeImage8(&grey, type, &encoded) : EncodeImage(&colour, type, &encoded);
                ASSERT_EQ(encoded, eSuccess);
                EXPECT_EQ(ReadFileBytes(path), expected);
                struct stat info;
                ASSERT_EQ(stat(path.c_str(), &info), 0);
                EXPECT_EQ(info.st_mode & 07777, 0604u);
                if (attributes) {
                    EXPECT_EQ(FinderInfo(path), "BMPfOLDC");
                }
                Pixels pillow;
                ASSERT_TRUE(ReferencePixels("rgba", path, &pillow)) << "Python 3 with Pillow is needed";
                if (isGrey) {
                    // Pillow gives grey as equal red, green and blue.
                    Pixels red = FromImage8(grey);
                    for (size_t i = 0; i < red.bytes.size(); ++i)
                        red.bytes[i] = pillow.bytes.size() == red.bytes.size() * 4 ? pillow.bytes[4 * i] : 0;
                    EXPECT_EQ(MaxDifference(red, FromImage8(grey)), 0);
                } else {
                    EXPECT_EQ(MaxDifference(pillow, FromImage(colour)), 0);
                }
                unlink(path.c_str());
            }
        }
    }
}

// A file made by a save carries the path's type and the application's
// creator, as every file the program creates does.
TEST(ImageFile, NewFilesCarryTypeAndCreator)
{
    TempFolder folder;
    std::string path = folder.Path("new.png");
    CImage image(5, 5);
    FillPattern(&image, false);
    ASSERT_EQ(SaveByRoad(Road::File, path, &image, nullptr, kPNG), eSuccess);
    SKIP_IF_MISSING(KeepsUserAttributes(path) ? "" : "user attributes on the file system of the temporary folders");
    std::string info = FinderInfo(path);
    EXPECT_EQ(info, "PNGf????");
    CImage back;
    vCFRef ref(vCString(path.c_str()));
    ASSERT_EQ(LoadImageFromRef(&ref, &back), eSuccess);
    EXPECT_EQ(MaxDifference(FromImage(back), FromImage(image)), 0);
}

// What a BMP or PSD writer puts in a file is known before it writes: the
// BMP's size exactly, the PSD's at most (every channel raw, a layer only
// for an image with transparency, a megabyte for the header and resources),
// for images that pack well and images that do not, colour and grey.
TEST(ImageFile, TheFileBoundHoldsWhatTheWriterWrites)
{
    struct Case {
        const char* what;
        i32 width, height;
        bool grey, noise, transparent;
    };
    const Case cases[] = {
        { "uniform colour", 301, 203, false, false, false },
        { "noise", 301, 203, false, true, false },
        { "noise with transparency", 701, 503, false, true, true },
        { "uniform with transparency", 64, 48, false, false, true },
        { "grey", 157, 91, true, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CImage colour(c.width, c.height);
        CImage8 grey(c.width, c.height);
        u32 seed = 11;
        for (i32 y = 0; y < c.height; ++y)
            for (i32 x = 0; x < c.width; ++x) {
                seed = seed * 1664525u + 1013904223u;
                const u32 value = c.noise ? seed >> 8 : 0x405080u;
                colour.PixelRow(y)[x] = (value & 0xFFFFFFu) | (c.transparent && (x + y) % 3 == 0 ? 0x80000000u : 0xFF000000u);
                grey.pixels[ptrdiff_t(y) * grey.rowBytes + x] = u8(value);
            }
        CImageBase* image = c.grey ? static_cast<CImageBase*>(&grey) : static_cast<CImageBase*>(&colour);
        for (i32 type : { 3, 6 }) {
            SCOPED_TRACE(type);
            vCMemFile written;
            const eResult saved = c.grey ? SaveImage8ToStream(&written, &grey, type) : SaveImageToStream(&written, &colour, type);
            ASSERT_EQ(saved, eSuccess);
            const u64 bytes = u64(written.GetDataSize()), bound = ImageFileBytesBound(image, type);
            if (type == 3) {
                EXPECT_EQ(bound, bytes);
            } else {
                EXPECT_GE(bound, bytes);
                // Raw channels leave no more than the room kept for the
                // header and resources, and the packed run counts.
                if (c.noise) {
                    EXPECT_LE(bound - bytes, u64(1) << 20);
                }
            }
        }
        EXPECT_EQ(ImageFileBytesBound(image, 5), 0u);
        EXPECT_EQ(ImageFileBytesBound(image, 4), 0u);
    }
}
