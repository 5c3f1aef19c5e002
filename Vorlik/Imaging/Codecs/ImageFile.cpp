/*
 * Finds an image's format from its leading bytes and hands the stream to the matching codec, for
 * CImage and CImage8 alike. The public load and save functions are thin wrappers that choose a
 * template by their source or target; loads end in LoadFromStream and saves in SaveToStream. A
 * codec object lives for a single call and is deleted whatever it answers. Loads decode straight
 * from the opened source, while saves to a file are encoded into memory first. ImageFileBytesBound
 * stands apart and only computes a size.
 */
#include "Vorlik/Imaging/Codecs/ImageFile.h"

#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/Core/vCStream.h"
#include "Vorlik/FileIO/eFileType.h"
#include "Vorlik/FileIO/vCFRef.h"
#include "Vorlik/FileIO/vCFRelative.h"
#include "Vorlik/FileIO/vCFile.h"
#include "Vorlik/FileIO/vFileSystem.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImage8.h"
#include "Vorlik/Imaging/Codecs/vCBmpIO.h"
#include "Vorlik/Imaging/Codecs/vCJpgIO.h"
#include "Vorlik/Imaging/Codecs/vCPngIO.h"
#include "Vorlik/Imaging/Codecs/vCPsdIO.h"

namespace {

constexpr i32 kModeRead = 1;

// Reads `bytes` bytes at the stream's position and puts the position back;
// false when the stream does not deliver them all.
bool PeekBytes(vCStream* stream, u8* buffer, i32 bytes)
{
    i64 position = stream->GetPosition();
    bool whole = ReadExact(stream, buffer, bytes) == eSuccess;
    // Seeks back even after a short read, since the next probe must start from the same position.
    stream->Seek(position);
    return whole;
}

// SaveToStream asks this before CreateCodec, so that a null codec there means a failed allocation
// and not an unknown type.
bool IsCodecType(i32 type)
{
    return type == eFileTypeBMP || type == eFileTypeJPEG || type == eFileTypePNG || type == eFileTypePSD;
}

// The caller owns the codec and deletes it. Keep the cases in step with IsCodecType: a type listed
// only there would make SaveToStream answer eOutOfMemory.
vCImageFormat* CreateCodec(i32 type)
{
    switch (type) {
    case eFileTypeBMP:
        return new vCBmpIO;
    case eFileTypeJPEG:
        return new vCJpgIO;
    case eFileTypePNG: {
        vCPngIO* png = new vCPngIO;
        if (png)
            png->gamma = 1.0f;
        return png;
    }
    case eFileTypePSD:
        return new vCPsdIO;
    default:
        return nullptr;
    }
}

// The primary template has no body, so an Image type without a specialisation below fails to build
// instead of reaching the wrong codec method.
template<typename Image>
eResult ReadWith(vCImageFormat* codec, vCStream* stream, Image* image);

template<>
eResult ReadWith<CImage>(vCImageFormat* codec, vCStream* stream, CImage* image)
{
    return codec->ReadImage(stream, image);
}

template<>
eResult ReadWith<CImage8>(vCImageFormat* codec, vCStream* stream, CImage8* image)
{
    return codec->ReadImage8(stream, image);
}

template<typename Image>
eResult WriteWith(vCImageFormat* codec, vCStream* stream, Image* image);

template<>
eResult WriteWith<CImage>(vCImageFormat* codec, vCStream* stream, CImage* image)
{
    return codec->WriteImage(stream, image);
}

template<>
eResult WriteWith<CImage8>(vCImageFormat* codec, vCStream* stream, CImage8* image)
{
    return codec->WriteImage8(stream, image);
}

template<typename Image>
eResult LoadFromStream(vCStream* stream, Image* image)
{
    if (!stream || !image)
        return eBadParameter;
    // Detection puts the stream back, so the codec starts at the signature, wherever in the stream
    // the image begins.
    i32 type = DetectImageFormat(stream);
    if (type == eFileTypeNone)
        return eBadParameter;
    vCImageFormat* codec = CreateCodec(type);
    if (!codec)
        return eOutOfMemory;
    eResult result = ReadWith(codec, stream, image);
    delete codec;
    return result;
}

template<typename Image>
eResult SaveToStream(vCStream* stream, Image* image, i32 type)
{
    if (!stream || !image)
        return eBadParameter;
    // Tested before the type, so a compressed image saved with an unknown type answers
    // eBadParameter, not eCreateFailed.
    if (image->IsCompressed())
        return eBadParameter;
    if (!IsCodecType(type))
        return eCreateFailed;
    vCImageFormat* codec = CreateCodec(type);
    if (!codec)
        return eOutOfMemory;
    eResult result = WriteWith(codec, stream, image);
    delete codec;
    return result;
}

template<typename Image, typename Path>
eResult LoadFromOpened(Path* path, Image* image)
{
    vCFile file;
    eResult result = file.Open(path, kModeRead);
    if (result != eSuccess)
        return result;
    result = LoadFromStream(&file, image);
    // The file is closed on success and failure alike, and the decoder's answer is what goes back.
    file.Close();
    return result;
}

// The image is encoded into memory first, and the file replaced only once
// that succeeded, through a new file beside it that takes the file's name
// when complete: neither a failed encoding nor a full disk touches the old
// file.
template<typename Image>
eResult SaveReplacingFile(const vCFPath* path, Image* image, i32 type)
{
    vCMemFile encoded;
    eResult result = SaveToStream(&encoded, image, type);
    if (result != eSuccess)
        return result;
    return SaveMemFile(encoded, path);
}

template<typename Image>
eResult LoadFromPathText(const vCString& relPath, Image* image)
{
    vCFRelative path(relPath, 0);
    // The text is tested as well as the resolved path, because an empty relative text could still
    // resolve to a folder.
    if (relPath.IsEmpty() || path.GetPath().IsEmpty())
        return eBadParameter;
    // The cast makes Path deduce as vCFPath, so this shares the instantiation that
    // LoadFromPathObject uses for a vCFPath.
    return LoadFromOpened(static_cast<vCFPath*>(&path), image);
}

template<typename Image>
eResult SaveToPathText(const vCString& text, Image* image, i32 type)
{
    vCFRef ref(text);
    if (text.IsEmpty() || ref.GetPath().IsEmpty())
        return eBadParameter;
    return SaveReplacingFile(&ref, image, type);
}

template<typename Image, typename Path>
eResult LoadFromPathObject(Path* path, Image* image)
{
    if (!path || !path->IsValid())
        return eBadParameter;
    return LoadFromOpened(path, image);
}

template<typename Image, typename Path>
eResult SaveToPathObject(Path* path, Image* image, i32 type)
{
    // The null test must come first, as IsValid is called through the pointer.
    if (!path || !path->IsValid())
        return eBadParameter;
    return SaveReplacingFile(path, image, type);
}

template<typename Image>
eResult LoadFromBlock(CMemBlock* block, Image* image)
{
    if (!block)
        return eBadParameter;
    vCMemFile stream(block);
    return LoadFromStream(&stream, image);
}

template<typename Image>
eResult SaveToBlock(CMemBlock* block, Image* image, i32 type)
{
    if (!block)
        return eBadParameter;
    // Encodes directly through a stream over the caller's block, without the separate buffer
    // SaveReplacingFile uses, so do not rely on the block's contents after a failure.
    vCMemFile stream(block);
    return SaveToStream(&stream, image, type);
}

} // namespace

u32 IsPngStream(vCStream* stream)
{
    static const u8 signature[8] = { 137, 80, 78, 71, 13, 10, 26, 10 };
    // GetLength covers the whole stream, not what is left of it; a long stream positioned near its
    // end passes here and is refused by PeekBytes.
    if (!stream || stream->GetLength() < 8)
        return 0;
    u8 bytes[8];
    if (!PeekBytes(stream, bytes, 8))
        return 0;
    for (i32 i = 0; i < 8; ++i) {
        if (bytes[i] != signature[i])
            return 0;
    }
    return 1;
}

u32 IsJpegStream(vCStream* stream)
{
    // Ten bytes must be readable though two are compared, so a shorter stream is not taken for a
    // JPEG even if it starts with FF D8.
    u8 bytes[10];
    if (!stream || !PeekBytes(stream, bytes, 10))
        return 0;
    return bytes[0] == 0xFF && bytes[1] == 0xD8;
}

u32 IsBmpStream(vCStream* stream)
{
    u8 bytes[10];
    if (!stream || !PeekBytes(stream, bytes, 10))
        return 0;
    return bytes[0] == 'B' && bytes[1] == 'M';
}

u32 IsPsdStream(vCStream* stream)
{
    u8 bytes[4];
    if (!stream || !PeekBytes(stream, bytes, 4))
        return 0;
    return bytes[0] == '8' && bytes[1] == 'B' && bytes[2] == 'P' && bytes[3] == 'S';
}

// The order of the probes does not change the answer, because the four signatures differ in their
// first byte. A null stream fails each probe and gives eFileTypeNone.
i32 DetectImageFormat(vCStream* stream)
{
    if (IsPngStream(stream))
        return eFileTypePNG;
    if (IsJpegStream(stream))
        return eFileTypeJPEG;
    if (IsBmpStream(stream))
        return eFileTypeBMP;
    if (IsPsdStream(stream))
        return eFileTypePSD;
    return eFileTypeNone;
}

i32 DetectImageFormatInBlock(CMemBlock* block)
{
    if (!block)
        return eFileTypeNone;
    vCMemFile stream(block);
    return DetectImageFormat(&stream);
}

u32 IsImageStream(vCStream* stream)
{
    return DetectImageFormat(stream) != eFileTypeNone ? 1 : 0;
}

// The pointer types select the template instance: CImage leads to ReadImage and CImage8 to
// ReadImage8.
eResult LoadImageFromStream(vCStream* stream, CImage* image) { return LoadFromStream(stream, image); }
eResult LoadImage8FromStream(vCStream* stream, CImage8* image) { return LoadFromStream(stream, image); }
eResult LoadImageFromPath(const vCString& relPath, CImage* image) { return LoadFromPathText(relPath, image); }
eResult LoadImage8FromPath(const vCString& relPath, CImage8* image) { return LoadFromPathText(relPath, image); }
eResult LoadImageFromFile(vCFPath* path, CImage* image) { return LoadFromPathObject(path, image); }
eResult LoadImage8FromFile(vCFPath* path, CImage8* image) { return LoadFromPathObject(path, image); }
eResult LoadImageFromRef(vCFRef* ref, CImage* image) { return LoadFromPathObject(ref, image); }
eResult LoadImage8FromRef(vCFRef* ref, CImage8* image) { return LoadFromPathObject(ref, image); }
eResult LoadImageFromBlock(CMemBlock* block, CImage* image) { return LoadFromBlock(block, image); }
eResult LoadImage8FromBlock(CMemBlock* block, CImage8* image) { return LoadFromBlock(block, image); }

// The stream and block forms write to their target as they encode; the path, file and ref forms go
// through SaveReplacingFile.
eResult SaveImageToStream(vCStream* stream, CImage* image, i32 type) { return SaveToStream(stream, image, type); }
eResult SaveImage8ToStream(vCStream* stream, CImage8* image, i32 type) { return SaveToStream(stream, image, type); }
eResult SaveImageToPath(const vCString& path, CImage* image, i32 type) { return SaveToPathText(path, image, type); }
eResult SaveImage8ToPath(const vCString& path, CImage8* image, i32 type) { return SaveToPathText(path, image, type); }
eResult SaveImageToFile(vCFPath* path, CImage* image, i32 type) { return SaveToPathObject(path, image, type); }
eResult SaveImage8ToFile(vCFPath* path, CImage8* image, i32 type) { return SaveToPathObject(path, image, type); }
eResult SaveImageToRef(vCFRef* ref, CImage* image, i32 type) { return SaveToPathObject(ref, image, type); }
eResult SaveImage8ToRef(vCFRef* ref, CImage8* image, i32 type) { return SaveToPathObject(ref, image, type); }
eResult SaveImageToBlock(CMemBlock* block, CImage* image, i32 type) { return SaveToBlock(block, image, type); }
eResult SaveImage8ToBlock(CMemBlock* block, CImage8* image, i32 type) { return SaveToBlock(block, image, type); }

// Works from the dimensions and transparency alone, without encoding. A caller must not read 0 as
// an empty file: it stands both for an image without pixels and for a type that has no bound.
u64 ImageFileBytesBound(CImageBase* image, i32 type)
{
    if (!image || !image->hasPixels || image->width < 1 || image->height < 1)
        return 0;
    // The sides are widened before they are multiplied, so the product is formed in 64 bits.
    const u64 width = u64(image->width), height = u64(image->height), pixels = width * height;
    const bool colour = image->bitsPerPixel == 32;
    if (type == eFileTypeBMP) {
        // Rows padded to four bytes; the grey file carries a 256-entry palette.
        const u64 bits = colour ? 24 : 8;
        // The division rounds each row up to whole 32-bit words. A colour image 5 wide and 3 high
        // has 120 bits a row, (120 + 31) / 32 = 4 words or 16 bytes, and 54 + 48 = 102 bytes in
        // all; the same size in grey takes 8 bytes a row and 1078 + 24 = 1102.
        return (colour ? 54 : 1078) + (bits * width + 31) / 32 * 4 * height;
    }
    if (type != eFileTypePSD)
        return 0;
    // The header, the resources with their thumbnail, and the merged image;
    // an image with transparency adds a layer of four channels.
    constexpr u64 kHeaderAndResources = u64(1) << 20;
    bool transparency = false;
    // An image that is not 32-bit is never asked about transparency and counts as one channel.
    if (colour) {
        CImNav nav(image);
        transparency = nav.HasTransparency() != 0;
    }
    const u64 channels = colour ? (transparency ? 4 : 3) : 1;
    // The layer comes on top of the merged image, so transparency roughly doubles the pixel bytes.
    // For 10 × 10 pixels the layer is 4 × 102 + 256 = 664 and the merged part 2 + 400 = 402;
    // without transparency the layer is 0 and the merged part 2 + 300 = 302.
    const u64 layer = transparency ? 4 * (2 + pixels) + 256 : 0;
    return kHeaderAndResources + layer + 2 + channels * pixels;
}
