#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"
#include "Vorlik/Core/vCArray.h"
#include "Vorlik/Imaging/Pixels/CPixel.h"

class vCStream;

// The swatch list on disk. One tagged field serves the project file and the
// swatch file of its own: tag 0xFF00308F, length 4 + 4 × count, the count,
// then the colours (0x00FFFFFF marks an empty slot). A swatch file is the
// header line (string 3000000070 in UTF-16 units, then LF CR) and that
// field, nothing else.

constexpr u32 kSwatchFieldTag = 0xFF00308F;
constexpr u32 kSwatchHeaderText = 3000000070u;
// No list holds more entries than the controller's swatch limit, whatever a
// file's count says.
constexpr i32 kSwatchListLimit = 4096;

// Nothing written for an empty list or without a stream (answer 0).
eResult WriteSwatchField(const vCArray<CPixel>& swatches, vCStream* stream);
// Reads the count and the colours that follow it (the stream stands after a
// field's tag and length, or at the start of its payload). At the stream's
// end already: 0, the list unchanged. A negative count: 17, unchanged.
// Otherwise the list is emptied and takes up to count colours, at most
// kSwatchListLimit, stopping early at the stream's end; a failed read is
// answered and the colours read so far stay.
eResult ReadSwatchList(vCArray<CPixel>& swatches, vCStream* stream);
// From the stream's start: the header line and the field. An empty list
// writes nothing (0); a header text missing from the string table answers
// 24 and writes nothing.
eResult WriteSwatchFile(const vCArray<CPixel>& swatches, vCStream* stream);
// Another header line or another tag answers 17 with the list as it was.
eResult ReadSwatchFile(vCArray<CPixel>& swatches, vCStream* stream);
