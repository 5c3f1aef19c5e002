#pragma once

#include "Vorlik/Core/eResult.h"
#include "Vorlik/Imaging/Pixels/CPixel.h"

class CImNav;
class CImage;

// Compose operations that colour a base with a layer and write the result to
// a destination. The layer's alpha weights the effect; the result always
// keeps the base's alpha, so these colour a base rather than composite
// transparency. The destination may be the base or the layer itself.
//
// The navigator workers take (destination, layer, base), process the area
// that all three have in common and answer 6 when one is missing or not
// locked. The image wrappers lock whole images (6 for a missing image or one
// without pixels, 5 when one cannot be locked, which includes a run-length
// held image). The constant-colour forms use one colour for every layer
// pixel.

enum eColourComposeMode : i32 {
    eComposeNormal = 0,
    eComposeTint = 1,
    eComposeScreenTint = 2,
    eComposeOverlay = 3,
    eComposeScreen = 4,
    eComposeMultiply = 5,
    eComposeSoftLight = 6,
};

eResult NormalNav(CImNav* dst, CImNav* layer, CImNav* base);
eResult TintNav(CImNav* dst, CImNav* layer, CImNav* base);
eResult ScreenTintNav(CImNav* dst, CImNav* layer, CImNav* base);
eResult OverlayNav(CImNav* dst, CImNav* layer, CImNav* base);
eResult ScreenNav(CImNav* dst, CImNav* layer, CImNav* base);
eResult MultiplyNav(CImNav* dst, CImNav* layer, CImNav* base);
eResult SoftLightNav(CImNav* dst, CImNav* layer, CImNav* base);

eResult NormalImage(CImage* dst, CImage* layer, CImage* base);
eResult TintImage(CImage* dst, CImage* layer, CImage* base);
eResult ScreenTintImage(CImage* dst, CImage* layer, CImage* base);
eResult OverlayImage(CImage* dst, CImage* layer, CImage* base);
eResult ScreenImage(CImage* dst, CImage* layer, CImage* base);
eResult MultiplyImage(CImage* dst, CImage* layer, CImage* base);
eResult SoftLightImage(CImage* dst, CImage* layer, CImage* base);

eResult NormalColourNav(CImNav* dst, const CPixel* colour, CImNav* base);
eResult TintColourNav(CImNav* dst, const CPixel* colour, CImNav* base);
eResult ScreenTintColourNav(CImNav* dst, const CPixel* colour, CImNav* base);
eResult OverlayColourNav(CImNav* dst, const CPixel* colour, CImNav* base);
eResult ScreenColourNav(CImNav* dst, const CPixel* colour, CImNav* base);
eResult MultiplyColourNav(CImNav* dst, const CPixel* colour, CImNav* base);
eResult SoftLightColourNav(CImNav* dst, const CPixel* colour, CImNav* base);

// Calls the constant-colour form of the mode; a mode outside 0..6 answers 0
// and writes nothing.
eResult ComposeColourNav(CImNav* dst, const CPixel* colour, CImNav* base, eColourComposeMode mode);

// The per-pixel formulas, for callers that compose single pixels.
CPixel ComposePixel(eColourComposeMode mode, CPixel base, CPixel layer);
