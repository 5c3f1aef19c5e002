#pragma once

#include <atomic>

#include "Document/Render/CRenderLight.h"
#include "Vorlik/Core/Types.h"

// The arithmetic the renderer's rows may use; the scalar one is the
// reference the others are tested against, and all of them give its bits.
// Up to AVX the lanes perform the reference's IEEE operations in the same
// order (no fused multiply-adds). The AVX2 lanes take the normal's
// quotients as products with the length's inverse; the AVX-512 lanes with
// an estimate of it, and they round the terms in floats. Each has an error
// bound that settles the reference's result, falling back to its
// operations where the bound cannot (ShadeTermsRow.cpp).
constexpr i32 kShadePathScalar = 0;
constexpr i32 kShadePathSSE2 = 1;
constexpr i32 kShadePathAVX = 2;
// AVX2: eight lanes.
constexpr i32 kShadePathAVX2 = 3;
// AVX-512 with byte permutes (F, BW, DQ, VL and VBMI): sixteen lanes, and
// 256-entry byte tables read from registers instead of memory.
constexpr i32 kShadePathAVX512 = 4;

// The widest path this processor runs, found once; the rows ask for it
// often, so the asking is inline.
i32 DetectShadePath();
inline std::atomic<i32>& BestShadePathSlot()
{
    static std::atomic<i32> best { DetectShadePath() };
    return best;
}
inline i32 BestShadePath()
{
    return BestShadePathSlot().load(std::memory_order_relaxed);
}

// Makes BestShadePath answer at most `most` (and never more than the
// processor runs), so that a processor with AVX-512 can stand in for one
// without it: every row then takes at most that path whatever it is asked
// for, and renderers made afterwards start from it. kShadePathAVX512 lets
// go. For tests and benchmarks, between renders.
void HoldShadePath(i32 most);

// For each of count pixels, the weights its colour is lit with: the normal
// N = NormalFromGradient(dx, dy) and, with g the gloss byte of its packed
// gloss/level entry, over the lights s = round((SpecularTerm(N) × (g + 1))
// (none for g = 0 or a light without specular level) and
// d = round(DiffuseTerm(N) × 256), rounding half away from zero. specular
// receives the sum of the s, weight the sum of all s and d: a channel c is
// lit to c × weight + 768 × specular in 8.16 fixed point.
void ShadeTermsRow(const CRenderLight* lights, i32 lightCount, const f64* dx, const f64* dy, const i32* glossLevel,
    i32 count, i32* weight, i32* specular, i32 path);

// The normals NormalFromGradient gives for count gradients, worked out as
// the path's ShadeTermsRow works them out; the same floats on every path.
void NormalsRow(const f64* dx, const f64* dy, i32 count, CFloatVector3* normals, i32 path);

// round(values[i] × weights[i]) half away from zero, in doubles, for values
// of at least 0 and weights of 1..256, as the path's lanes round the lights'
// terms; the same integers on every path.
void RoundedTimesRow(const f32* values, const i32* weights, i32 count, i32* out, i32 path);
