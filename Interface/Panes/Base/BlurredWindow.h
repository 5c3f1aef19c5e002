#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"

class CImage;

// How far the window's picture is spread behind a full-window pane, in the
// reduced picture's pixels.
constexpr f32 kWindowBlurRadius = 40.0f;

// The window's picture, softened, as the picture of a pane that covers the
// window: the window is shrunk (box reduction where it halves or more) into
// a picture of half `into`'s width and a third of its height, blurred there
// in all four channels at kWindowBlurRadius, and stretched bilinearly over
// the whole of `into`. Reducing first makes the spread wide for a fraction
// of the cost of blurring the full window.
//
// Answers 0; 6 without images or when `into` is too small to hold a
// reduced picture (under 2 × 3); 5 when memory or a navigator cannot be
// had, leaving `into` untouched when the reduction or the blur failed.
eResult DrawBlurredWindow(CImage* into, CImage* window);
