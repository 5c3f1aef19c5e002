#pragma once

#include "Tools/Paint/CSmudgeNew.h"

// The palette knife: the smudge tool under its own id, which the stroke
// engine's zoomed spacing and the cursor overlay's ring and blade know. It
// is the one the program makes at start-up.
class CPaletteKnifeNew final : public CSmudgeNew {
public:
    CPaletteKnifeNew();
};
