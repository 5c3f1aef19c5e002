#pragma once

#include "Vorlik/Core/eResult.h"
#include "Vorlik/Widgets/Transitions/TransitionPixels.h"

class CImage16;

// The dissolve's two halves: its noise map and its frame. Each comes in a
// row form, which the effect runs, and a plain form that works pixel by
// pixel through the shared noise and sampling functions; the tests hold the
// row forms to the plain ones bit for bit.
namespace DissolveDrawing {

enum class eForm { kRows, kPlain };

// Fills the even rows' even columns with three octaves of the value noise,
// with lattices seeded by seed, starting at (r1 × 3096, r2 × 3096) in 16.16
// and stepping 6192 per two pixels, then averages the pixels between. The
// map must be locked.
void GenerateNoise(CImage16* noise, u32 r1, u32 r2, u32 seed, eForm form = eForm::kRows);

// Draws the frame at progress p into every pixel of the target but its
// outermost ring, from whichever snapshots are present, each sample pushed
// along the noise's slope. The noise map has the target's size.
void DrawFrame(CImage* target, const CImage16* noise, const TransitionPixels::Snapshot& from,
    const TransitionPixels::Snapshot& to, f32 p, eForm form = eForm::kRows);

}
