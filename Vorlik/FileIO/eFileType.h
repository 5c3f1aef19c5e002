#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/vCString.h"

// The fixed set of file types the toolkit knows. Values 2..7, 8..12, 13..16,
// 17..19 and 20..22 open and close groups (markers are never real types);
// 24 ends a list of types and 25 counts the values before it.
enum eFileType : i32 {
    eFileTypeNone = 0,
    eFileTypeAll = 1,
    eFileTypeImageFlag = 2,
    eFileTypeBMP = 3,
    eFileTypeJPEG = 4,
    eFileTypePNG = 5,
    eFileTypePSD = 6,
    eFileTypeLastImageFlag = 7,
    eFileTypeTextFlag = 8,
    eFileTypeText = 9,
    eFileTypeHeader = 10,
    eFileTypePDF = 11,
    eFileTypeLastTextFlag = 12,
    eFileTypeVorlikFlag = 13,
    eFileTypeVorlikRes = 14,
    eFileTypeVorlikScript = 15,
    eFileTypeLastVorlikFlag = 16,
    eFileTypeAudioFlag = 17,
    eFileTypeWAV = 18,
    eFileTypeLastAudioFlag = 19,
    eFileTypeGroupFlag = 20,
    eFileTypeAllImages = 21,
    eFileTypeLastGroupFlag = 22,
    eFileTypeUnknown = 23,
    eFileTypeLastIndex = 24,
    eFileTypeNumTypes = 25,
};

constexpr i32 kFileTypeTableSize = 26;

// Indexed by eFileType, 0 to 25. Texts are 0-terminated UTF-16, held as
// char16_t so the tables are constant-initialised and readable from any
// static constructor; GetFileTypeExtension and GetFileTypeName give them as
// strings.
extern const char16_t* const vFileTypeExtensions[kFileTypeTableSize];
extern const char16_t* const vFileTypeNames[kFileTypeTableSize];
extern const OSType vFileTypeMacTypes[kFileTypeTableSize];

// Both put a "." in front of `ext` when it has none and upper-case its ASCII
// letters, in place (the caller sees both changes), then look for the first
// type from 0 to 22 whose extension text is equal.
OSType GetMacTypeFromExtension(vCString& ext);
eFileType GetFileTypeFromExtension(vCString& ext);

// The type whose extension `upperExtension` (with its ".", upper-cased)
// spells otherwise than the table: ".JPEG", ".JPE", ".JFIF" and ".JIF" for
// JPEG, ".DIB" for BMP; eFileTypeNone for any other. A name typed with one
// of them means that type as surely as with the table's own.
eFileType GetTypeOfOtherSpelling(const vCString& upperExtension);

// The table texts of a type as strings; empty outside 0 to 25.
vCString GetFileTypeExtension(i32 type);
vCString GetFileTypeName(i32 type);
