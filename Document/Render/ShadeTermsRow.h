#pragma once

#include "Document/Render/CRenderLight.h"
#include "Vorlik/Core/Types.h"

// The arithmetic ShadeTermsRow may use. Every path performs the same IEEE
// operations in the same order (no fused multiply-adds), so all of them give
// the same bits; the scalar one is the reference the others are tested
// against.
constexpr i32 kShadePathScalar = 0;
constexpr i32 kShadePathSSE2 = 1;
constexpr i32 kShadePathAVX = 2;

// The widest path this processor runs.
i32 BestShadePath();

// For each of count gradients, the normal NormalFromGradient(dx, dy) and for
// each light its diffuse weight round(DiffuseTerm × 256) and its specular
// term (0 for a light without specular level). The answers are light-major:
// light i's answer for gradient x is at [i × stride + x].
void ShadeTermsRow(const CRenderLight* lights, i32 lightCount, const f64* dx, const f64* dy, i32 count, i32 stride,
    i32* diffuse, f32* specular, i32 path);
