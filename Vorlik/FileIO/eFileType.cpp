/*
 * Maps extensions to file types and Mac type codes, and types back to their texts, through three
 * tables that share one index, the eFileType value. A lookup first brings the caller's text into
 * one form, a leading dot and upper-case ASCII letters, then scans the table from type 0 upwards.
 * Less usual spellings sit in a list of their own, which expects text already in that form and so
 * is asked after a table lookup.
 */
#include "Vorlik/FileIO/eFileType.h"

// Row n belongs to eFileType value n, so a new type needs a row at the same place in all three
// tables.
const char16_t* const vFileTypeExtensions[kFileTypeTableSize] = {
    u"",
    u".*",
    u"",
    u".bmp",
    u".jpg",
    u".png",
    u".psd",
    u"",
    u"",
    u".txt",
    u".h",
    u".pdf",
    u"",
    u"",
    u".vrf",
    u".txt",
    u"",
    u"",
    u".wav",
    u"",
    u"",
    u".bmp,.jpg,.png,.psd",
    u"",
    u"",
    u"Last Type Index.",
    u"Num Types Index.",
};

const char16_t* const vFileTypeNames[kFileTypeTableSize] = {
    u"",
    u"All Files (*.*)",
    u"Image Files Flag.",
    u"BMP Image (*.bmp)",
    u"JPEG Image (*.jpg)",
    u"PNG Image (*.png)",
    u"Photoshop PSD (*.psd)",
    u"Last Image File Flag.",
    u"Text Files Flag",
    u"Text File (*.txt)",
    u"Header File (*.h)",
    u"PDF File (*.pdf)",
    u"Last Text File Flag.",
    u"Vorlik Files Flag.",
    u"Vorlik Res File (*.vrf)",
    u"Vorlik Res Script (*.txt)",
    u"Last Vorlik File Flag.",
    u"Audio Files Flag",
    u"WAV Audio (*.wav)",
    u"Last Audio File Flag.",
    u"Group Types Flag",
    u"All Image Files.",
    u"Last Group Types Flag",
    u"Unknown File Type.",
    u"Last Type Index.",
    u"Num Types Index.",
};

// Codes are not unique: types 9, 10 and 15 share 'TEXT', and 4 and 21 share 'JPEG', so a search by
// code answers the lowest of them.
const OSType vFileTypeMacTypes[kFileTypeTableSize] = {
    MakeOSType('?', '?', '?', '?'),
    MakeOSType('?', '?', '?', '?'),
    0,
    MakeOSType('B', 'M', 'P', ' '),
    MakeOSType('J', 'P', 'E', 'G'),
    MakeOSType('P', 'N', 'G', 'f'),
    MakeOSType('8', 'B', 'P', 'S'),
    0,
    0,
    MakeOSType('T', 'E', 'X', 'T'),
    MakeOSType('T', 'E', 'X', 'T'),
    MakeOSType('P', 'D', 'F', ' '),
    0,
    0,
    MakeOSType('V', 'R', 'E', 'S'),
    MakeOSType('T', 'E', 'X', 'T'),
    0,
    0,
    MakeOSType('.', 'W', 'A', 'V'),
    0,
    0,
    MakeOSType('J', 'P', 'E', 'G'),
    0,
    MakeOSType('?', '?', '?', '?'),
    0,
    0,
};

namespace {

void NormaliseExtension(vCString& ext)
{
    if (ext.length == 0 || ext.chars[0] != '.') {
        vCString dotted(".");
        dotted += ext;
        ext = dotted;
    }
    for (i32 i = 0; i < ext.length; ++i) {
        if (ext.chars[i] >= 'a' && ext.chars[i] <= 'z')
            ext.chars[i] = u16(ext.chars[i] - 'a' + 'A');
    }
}

// Only the table entry is folded here; `ext` must be upper-case already, or equal letters would
// count as different.
bool EqualsUpperCased(const vCString& ext, const char16_t* entry)
{
    i32 i = 0;
    for (; entry[i]; ++i) {
        if (i >= ext.length)
            return false;
        u16 unit = u16(entry[i]);
        if (unit >= 'a' && unit <= 'z')
            unit = u16(unit - 'a' + 'A');
        if (unit != ext.chars[i])
            return false;
    }
    // The entry has ended, so the texts are equal only if `ext` ends here too: ".JPGX" matches all
    // 4 units of ".jpg" but has length 5.
    return i == ext.length;
}

// Types 23 to 25 are never matched.
i32 FindExtension(vCString& ext)
{
    // Even an empty text becomes "." here, so the empty table entries of the markers cannot match.
    NormaliseExtension(ext);
    // The lowest type wins: ".txt" answers 9, not 15.
    for (i32 type = 0; type <= eFileTypeLastGroupFlag; ++type) {
        if (EqualsUpperCased(ext, vFileTypeExtensions[type]))
            return type;
    }
    return -1;
}

struct OtherSpelling {
    eFileType type;
    const char16_t* extension;
};

const OtherSpelling kOtherSpellings[] = {
    { eFileTypeJPEG, u".jpeg" },
    { eFileTypeJPEG, u".jpe" },
    { eFileTypeJPEG, u".jfif" },
    { eFileTypeJPEG, u".jif" },
    { eFileTypeBMP, u".dib" },
};

}

eFileType GetTypeOfOtherSpelling(const vCString& upperExtension)
{
    for (const OtherSpelling& spelling : kOtherSpellings) {
        if (EqualsUpperCased(upperExtension, spelling.extension))
            return spelling.type;
    }
    return eFileTypeNone;
}

OSType GetMacTypeFromExtension(vCString& ext)
{
    i32 type = FindExtension(ext);
    // The -1 of a failed search must not reach the table as an index.
    return type < 0 ? kNoOSType : vFileTypeMacTypes[type];
}

eFileType GetFileTypeFromExtension(vCString& ext)
{
    i32 type = FindExtension(ext);
    return type < 0 ? eFileTypeNone : eFileType(type);
}

vCString GetFileTypeExtension(i32 type)
{
    if (type < 0 || type >= kFileTypeTableSize)
        return vCString("");
    return vCString(reinterpret_cast<const u16*>(vFileTypeExtensions[type]));
}

vCString GetFileTypeName(i32 type)
{
    if (type < 0 || type >= kFileTypeTableSize)
        return vCString("");
    return vCString(reinterpret_cast<const u16*>(vFileTypeNames[type]));
}
