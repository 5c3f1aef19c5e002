#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"

// The one FreeType library of the process. It takes its memory through the
// toolkit's allocation hooks, like everything else.

// Starts the library; 0 at once when it is already started, 24 when
// FreeType refuses.
eResult InitFontLibrary();
// Stops the library when it was started; every face must be closed first.
void DoneFontLibrary();
// The started library, or null.
FT_Library GetFontLibrary();
// Counts the starts of the library: a face opened under another start was
// closed by the stop that ended it.
u32 GetFontLibraryGeneration();
