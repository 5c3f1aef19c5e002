#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"
#include "Vorlik/Core/vCString.h"

// The text of an update file list. A list that starts with a byte-order mark
// (bytes FF FE or FE FF) is 16-bit text in that order, any other is 8-bit
// text (Mac OS Roman). The text ends at its first zero; zeros may only pad
// the end, since a line cut by a zero cannot be trusted. 16 for a list over
// maxBytes, 17 for a zero followed by text or for a 16-bit list with half a
// unit at its end.
eResult DecodeListText(const u8* bytes, i64 length, i64 maxBytes, vCString& text);

// The decimal value of the digits that begin the text (after spaces and
// tabs); 0 without any; the largest u32 when it would not fit.
u32 ReadDecimal(const vCString& text);
// As ReadDecimal after an optional "-", which makes it negative; the value
// is clamped to the range of i32.
i32 ReadSignedDecimal(const vCString& text);
