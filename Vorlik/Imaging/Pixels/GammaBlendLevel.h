#pragma once

#include "Vorlik/Core/Types.h"

// The instruction sets the linear-light row blends can run with, narrowest
// first. The row forms pick the widest this processor has; every level
// gives exactly the bytes of the per-pixel arithmetic.
enum class GammaBlendLevel : u8 {
    Scalar, // the per-pixel arithmetic alone
    Avx2,   // eight pixels a block
    Avx512, // sixteen pixels a block, with the byte permutes of VBMI
};

namespace gamma_blend_level {

// The widest level this processor and its system run.
GammaBlendLevel Best();

// The level the row forms run with: Best() unless forced lower.
GammaBlendLevel InUse();

// Makes the row forms run with `level` (a level above Best() runs as
// Best()), so that tests and benchmarks can take each level the processor
// has in turn; Force(Best()) restores the default.
void Force(GammaBlendLevel level);

} // namespace gamma_blend_level
