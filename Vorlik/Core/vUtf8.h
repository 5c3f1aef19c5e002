#pragma once

#include "Vorlik/Core/Types.h"

// Conversion between the toolkit's 16-bit text and UTF-8, the encoding of
// every path and text that goes to or comes from the kernel and GTK.
//
// Both directions are total: a surrogate pair becomes one code point, an
// unpaired surrogate becomes U+FFFD, and every ill-formed UTF-8 sequence
// (stray continuation bytes, truncated sequences, overlong forms, encoded
// surrogates, values past U+10FFFF) becomes U+FFFD, one per maximal ill-formed
// subpart as Unicode recommends. Output is bounded by the caller's size; no
// character is ever split at the end of a buffer.

constexpr u16 kReplacementCharacter = 0xFFFD;

// The number of UTF-8 bytes the units encode to (no terminator counted).
u64 Utf8LengthOfUtf16(const u16* units, u64 count);

// Writes the UTF-8 form of `count` units into `out`, which holds `outSize`
// bytes, and terminates it with a 0 byte whenever outSize > 0. Stops before
// the first character that would not fit together with the terminator.
// Answers the length the whole conversion needs (as Utf8LengthOfUtf16), so an
// answer >= outSize tells the caller that the text was cut.
u64 Utf16ToUtf8(const u16* units, u64 count, char* out, u64 outSize);

// The UTF-8 form in a new block from MemHookAlloc, 0-terminated; the caller
// returns it with MemHookFree. Null when memory runs out. `outLength`, when
// given, receives the number of bytes before the terminator.
char* Utf16ToUtf8Alloc(const u16* units, u64 count, u64* outLength = nullptr);

// The number of 16-bit units `byteCount` bytes of UTF-8 decode to.
u64 Utf16LengthOfUtf8(const char* bytes, u64 byteCount);

// Decodes `byteCount` bytes into `out` (room for `outCount` units); writes no
// terminator and never splits a surrogate pair. Answers the number of units
// written.
u64 Utf8ToUtf16(const char* bytes, u64 byteCount, u16* out, u64 outCount);

// The one UTF-8 sequence at the start of `bytes` (`count` >= 1 of them). A
// well-formed sequence answers its length (1 to 4) and sets `codePoint`. An
// ill-formed one answers 0, leaves `codePoint` alone, and puts in `subpart`
// (when given) the length of its maximal ill-formed subpart (1 to 3), the
// bytes the conversions above replace with one U+FFFD.
u32 DecodeUtf8Sequence(const u8* bytes, u64 count, u32& codePoint, u32* subpart = nullptr);

// Writes the 1 to 4 byte UTF-8 form of one code point (at most U+10FFFF) to
// `out`, when given, and answers its length.
u32 EncodeUtf8CodePoint(u32 codePoint, u8* out);
