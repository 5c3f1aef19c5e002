#pragma once

#include "Vorlik/Imaging/Pixels/CPixel.h"

// The mix of two straight-alpha pixels by t in 0..255, the weight of s, done
// on premultiplied colour so that a transparent end lends no colour. t = 0
// answers d and t = 255 answers s exactly; between them the weight is
// m = 257 t + 1 in 1/65536, the alpha and the premultiplied channels are
// mixed with shifts toward minus infinity, and the colour is divided back by
// the mixed alpha through a 16.16 reciprocal. Shapes and transitions rely on
// every bit of it.
CPixel LerpPixelPremultiplied(CPixel d, CPixel s, u32 t);
