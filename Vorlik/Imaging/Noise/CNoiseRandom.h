#pragma once

#include "Vorlik/Core/Types.h"

// The two-word state of the noise code's small random generator. The lattice
// hash of the value noise reads only z, as its seed.
struct CNoiseRandom {
    u32 z = 0;
    u32 w = 0;
};
