#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"

// Installed fonts, found through fontconfig.

// Room for a font file's path, terminator included.
constexpr i32 kFontPathBytes = 256;

// The file and face index of the installed font named `name` (UTF-8): a
// family name, optionally followed by " Bold", by " Italic", or by both in
// that order for a styled member of the family. A font is found only when one
// of its family names equals the request, ignoring case (fontconfig answers
// every request with its best substitute), and, for a styled request, when
// the match carries that weight or slant. The path goes into `path` (room for
// kFontPathBytes, always terminated); 24 when nothing is found or the path
// would not fit.
eResult FindSystemFontFile(const char* name, char* path, i32* faceIndex = nullptr);

// fontconfig's substitute for `name`, whatever family it belongs to; 24 when
// fontconfig has nothing at all, or the path would not fit.
eResult FindSubstituteFontFile(const char* name, char* path, i32* faceIndex = nullptr);
