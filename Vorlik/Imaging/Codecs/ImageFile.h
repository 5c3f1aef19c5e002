#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"

class vCStream;
class vCString;
class vCFPath;
class vCFRef;
class CMemBlock;
class CImage;
class CImage8;
class CImageBase;

// The one road by which images are read from and written to files. The
// format of a file is always found from its first bytes, never from its
// name; only the writers take the format, as an eFileType: 3 BMP, 4 JPEG,
// 5 PNG, 6 PSD.

// Detection leaves the stream where it was and works at any position, so an
// image file inside a larger stream is found too. Answers 5 (PNG), 4 (JPEG),
// 3 (BMP), 6 (PSD) or 0.
i32 DetectImageFormat(vCStream* stream);
i32 DetectImageFormatInBlock(CMemBlock* block);
u32 IsImageStream(vCStream* stream);
u32 IsPngStream(vCStream* stream);
u32 IsJpegStream(vCStream* stream);
u32 IsBmpStream(vCStream* stream);
u32 IsPsdStream(vCStream* stream);

// Readers: 6 when no format is found, 5 when the codec cannot be made for
// want of memory, else the codec's answer (5 too wherever memory runs out). The codec sizes the image. The path text is
// relative to the application's contents folder.
eResult LoadImageFromStream(vCStream* stream, CImage* image);
eResult LoadImageFromPath(const vCString& relPath, CImage* image);
eResult LoadImageFromFile(vCFPath* path, CImage* image);
eResult LoadImageFromRef(vCFRef* ref, CImage* image);
eResult LoadImageFromBlock(CMemBlock* block, CImage* image);
eResult LoadImage8FromStream(vCStream* stream, CImage8* image);
eResult LoadImage8FromPath(const vCString& relPath, CImage8* image);
eResult LoadImage8FromFile(vCFPath* path, CImage8* image);
eResult LoadImage8FromRef(vCFRef* ref, CImage8* image);
eResult LoadImage8FromBlock(CMemBlock* block, CImage8* image);

// Writers: 6 for an image held run-length compressed, 24 for a type other
// than 3 to 6, 5 when the codec cannot be made for want of memory, else the
// codec's answer (5 too wherever memory runs out); the file writers then
// answer as SaveMemFile does (16 when the file cannot be written). The path
// text is a full path. A file is replaced only once the whole image has been encoded
// and written beside it, so a failed save leaves an existing file as it was.
eResult SaveImageToStream(vCStream* stream, CImage* image, i32 type);
eResult SaveImageToPath(const vCString& path, CImage* image, i32 type);
eResult SaveImageToFile(vCFPath* path, CImage* image, i32 type);
eResult SaveImageToRef(vCFRef* ref, CImage* image, i32 type);
eResult SaveImageToBlock(CMemBlock* block, CImage* image, i32 type);
eResult SaveImage8ToStream(vCStream* stream, CImage8* image, i32 type);
eResult SaveImage8ToPath(const vCString& path, CImage8* image, i32 type);
eResult SaveImage8ToFile(vCFPath* path, CImage8* image, i32 type);
eResult SaveImage8ToRef(vCFRef* ref, CImage8* image, i32 type);
eResult SaveImage8ToBlock(CMemBlock* block, CImage8* image, i32 type);

// The most bytes the writer of `type` puts in a file for the image, for a
// caller that holds the file in memory before writing it: exact for BMP, at
// most each channel raw for PSD (a transparency channel and the layer that
// carries it only for an image that has transparency). 0 for the
// compressing types (PNG, JPEG), whose size only encoding tells.
u64 ImageFileBytesBound(CImageBase* image, i32 type);
