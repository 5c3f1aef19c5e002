#pragma once

#include "Vorlik/Core/Types.h"

// Lookup tables between 8-bit channel values and 12-bit linear light. Blends
// that mix colours "in linear light" go through these instead of calling pow
// per pixel.
struct GammaTables {
    u16 toLinear[256];   // 8-bit value to linear light, 0..4095
    u8 fromLinear[4096]; // linear light back to an 8-bit value
};

static_assert(sizeof(GammaTables) == 256 * 2 + 4096);

constexpr double kDisplayGamma = 1.7;

void BuildGammaTables(GammaTables* tables, double gamma);

// The process's one copy, built with kDisplayGamma before any other static
// object of the program is constructed, and never changed afterwards.
extern GammaTables gGammaTables;
