#pragma once

#include "Vorlik/Widgets/Transitions/CTransitionWidget.h"

// The effect procedures of the transition widget. Each draws the widget's
// image from its snapshots at progress p (0 the from snapshot whole, 1 the
// to snapshot whole) and reports the area it changed through AddDirtyRect.
// Panes take the dissolve or the spin for a show and the fade for a hide.

// A cross-fade; with one snapshot, its alpha follows the progress.
eResult TransitionFade(u32 context, CTransitionWidget* widget, f32 p);
// The picture melts through a noise pattern, pushed along the noise's
// slope; the outermost ring of the image is never written.
eResult TransitionDissolve(u32 context, CTransitionWidget* widget, f32 p);
// The pictures spin and shrink or grow about a centre.
eResult TransitionSpinSwap(u32 context, CTransitionWidget* widget, f32 p);

// The two-word generator the noise effects advance, so that successive
// transitions show different patterns.
struct CTransitionRandom {
    u32 z { 0 };
    u32 w { 0 };

    // One step of both multiply-with-carry words; answers (z ^ w) & 0xFFFF.
    u32 Step();
};
extern CTransitionRandom TransitionRandom;

// The value noise of the dissolve at 16.16 coordinates, with its lattice
// seeded by seed; exposed for the tests.
u32 TransitionValueNoise(i32 x, i32 y, u32 seed);

// Further effects that no pane installs. The slide scales the pictures about
// their centres and moves two of them apart; the wipe sweeps a straight
// soft edge across in the direction of the widget's wipe angle; the noise
// dissolve burns the picture away through normalised turbulence. The wipe
// and the noise dissolve glow in the widget's colour along their edge.
eResult TransitionSlide(u32 context, CTransitionWidget* widget, f32 p);
eResult TransitionWipe(u32 context, CTransitionWidget* widget, f32 p);
eResult TransitionNoiseDissolve(u32 context, CTransitionWidget* widget, f32 p);
