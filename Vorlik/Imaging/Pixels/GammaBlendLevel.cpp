/*
 * Probes the processor once for the widest row-blend level, then caps that answer with a shared
 * forced level on each query.
 */
#include "Vorlik/Imaging/Pixels/GammaBlendLevel.h"

#include "Vorlik/Imaging/Pixels/GammaBlendRowsAvx2.h"
#include "Vorlik/Imaging/Pixels/GammaBlendRowsWide.h"

namespace gamma_blend_level {

namespace {
// Starting at the top value leaves the cap without effect until Force lowers it.
GammaBlendLevel gForced = GammaBlendLevel::Avx512;
}

GammaBlendLevel Best()
{
    static const GammaBlendLevel best = gamma_blend_wide::Available() ? GammaBlendLevel::Avx512
        : gamma_blend_avx2::Available()                              ? GammaBlendLevel::Avx2
                                                                     : GammaBlendLevel::Scalar;
    return best;
}

GammaBlendLevel InUse()
{
    GammaBlendLevel best = Best();
    // Relies on the enum running narrowest first: Avx512 forced where Best() is Avx2 gives Avx2.
    return u8(gForced) < u8(best) ? gForced : best;
}

void Force(GammaBlendLevel level)
{
    gForced = level;
}

} // namespace gamma_blend_level
