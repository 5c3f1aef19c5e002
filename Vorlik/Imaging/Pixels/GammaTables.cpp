#include "Vorlik/Imaging/Pixels/GammaTables.h"

#include <cmath>

namespace {

// Every value here is zero or positive, but keep the toolkit's symmetric
// rounding so a negative gamma result could never round the wrong way.
u32 RoundTableValue(double value)
{
    return u32(i64(value >= 0.0 ? value + 0.5 : value - 0.5));
}

}

void BuildGammaTables(GammaTables* tables, double gamma)
{
    for (u32 i = 0; i < 256; ++i)
        tables->toLinear[i] = u16(RoundTableValue(std::pow(double(i) / 255.0, gamma) * 4095.0));
    const double inverse = 1.0 / gamma;
    for (u32 j = 0; j < 4096; ++j)
        tables->fromLinear[j] = u8(RoundTableValue(std::pow(double(j) / 4095.0, inverse) * 255.0));
}

GammaTables gGammaTables;

namespace {

// Other static objects (the application object among them) may blend pixels
// while they are constructed, so this runs ahead of the default priority.
struct GammaTablesBuilder {
    GammaTablesBuilder() { BuildGammaTables(&gGammaTables, kDisplayGamma); }
};

__attribute__((init_priority(101))) GammaTablesBuilder gGammaTablesBuilder;

}
