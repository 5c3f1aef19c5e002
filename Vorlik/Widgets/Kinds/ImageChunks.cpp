/*
 * Reads the image chunks of a widget's block into the fields and names that the caller passes in.
 * IsImageChunk and the switch in ParseImageChunk accept the same six tags, so a new chunk must be
 * added to both. Each case reads one value from the stream and picks its failure text, which is
 * used only if that read fails. No state is kept here between calls.
 */
#include "Vorlik/Widgets/Kinds/ImageChunks.h"

#include "Vorlik/Core/ReportError.h"
#include "Vorlik/Core/vCStream.h"
#include "Vorlik/Core/vCString.h"

const ImageChunkTexts kImWidgetChunkTexts = { { "ImWidget imag.", "ImWidget imls.", "ImWidget imlx.",
    "ImWidget imsh.", "ImWidget stim.", "ImWidget imcm." } };
const ImageChunkTexts kMaskWidgetChunkTexts = { { "MaskWidget imag.", "MaskWidget imls.", "MaskWidget imlx.",
    "MaskWidget imsh.", "MaskWidget stim.", "ImWidget imcm." } };

namespace {

enum : u32 {
    kImag = MakeOSType('i', 'm', 'a', 'g'),
    kImls = MakeOSType('i', 'm', 'l', 's'),
    kImlx = MakeOSType('i', 'm', 'l', 'x'),
    kImsh = MakeOSType('i', 'm', 's', 'h'),
    kStim = MakeOSType('s', 't', 'i', 'm'),
    kImcm = MakeOSType('i', 'm', 'c', 'm'),
};

// The report is filed as eResReadError whatever the code, while the caller gets the stream's own
// code back.
eResult Fail(eResult code, const char* text)
{
    ReportError(eResReadError, text);
    return code;
}

// A flag counts as set only when its word is exactly 1.
eResult ReadFlag(vCStream* block, u32& flag)
{
    u32 word = 0;
    eResult result = block->ReadULong(word);
    // A failed read leaves the caller's flag as it was; a word of 2 clears it.
    if (result == eSuccess)
        flag = word == 1 ? 1 : 0;
    return result;
}

}

bool IsImageChunk(u32 tag)
{
    return tag == kImag || tag == kImls || tag == kImlx || tag == kImsh || tag == kStim || tag == kImcm;
}

eResult ReadWidgetBlockText(vCStream* block, vCString& text)
{
    eResult result = block->ReadString(text);
    // The length test keeps an empty text from a deletion at index -1; a text of five units loses
    // the one at index 4.
    if (result == eSuccess && text.length > 0)
        text.Delete(text.length - 1, 1);
    return result;
}

eResult ParseImageChunk(u32 tag, vCStream* block, ImageChunkFields& fields, vCString& imageName,
    vCString& listName, const ImageChunkTexts& texts)
{
    eResult result = eSuccess;
    const char* text = nullptr;
    switch (tag) {
    case kImag:
        result = ReadWidgetBlockText(block, imageName);
        text = texts.texts[0];
        break;
    case kImls:
        result = ReadWidgetBlockText(block, listName);
        text = texts.texts[1];
        break;
    case kImlx: {
        u32 word = 0;
        result = block->ReadULong(word);
        if (result == eSuccess)
            fields.listIndex = i32(word);
        text = texts.texts[2];
        break;
    }
    case kImsh:
        result = ReadFlag(block, fields.shared);
        text = texts.texts[3];
        break;
    case kStim:
        result = ReadFlag(block, fields.sizeToImage);
        text = texts.texts[4];
        break;
    case kImcm: {
        // Read and dropped: nothing in the program compresses from a block.
        u32 word = 0;
        // The fields stay untouched, but a failed read still fails the chunk.
        result = block->ReadULong(word);
        text = texts.texts[5];
        break;
    }
    default:
        // An unknown tag returns before anything is read or reported.
        return eBadParameter;
    }
    return result == eSuccess ? eSuccess : Fail(result, text);
}
