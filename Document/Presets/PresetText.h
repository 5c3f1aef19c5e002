#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"

class vCStream;
class vCString;

// The text lines of preset files: UTF-16 code units, little-endian, ended by
// LF CR, on any stream (a memory stream's own text form knows no line
// ends).

// The units, then LF CR.
eResult WritePresetLine(vCStream* stream, const vCString& text);
// Bytes WritePresetLine takes for the text.
i64 PresetLineBytes(const vCString& text);
// Reads units up to a CR or `maxBytes`, whichever comes first, and drops
// the LF before the CR. 16 when not even one unit can be read.
eResult ReadPresetLine(vCStream* stream, i64 maxBytes, vCString& text);
