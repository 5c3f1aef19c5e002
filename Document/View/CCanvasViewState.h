#pragma once

#include "Document/View/CCanvasViewLevel.h"
#include "Vorlik/Core/CIntPoint.h"
#include "Vorlik/Core/CIntRect.h"
#include "Vorlik/Core/CMemBlockT.h"
#include "Vorlik/Core/Types.h"
#include "Vorlik/Imaging/Pixels/CPixel.h"

class CWidget;
class CImage;
class CMemBlock;

// Where the painting sits in its display widget: zoom, rotation in turns,
// mirroring, the unrotated painting rectangle in the widget's coordinates
// and the soft shadow it casts there. The canvas holds these as its view
// fields.
struct CCanvasViewState {
    CWidget* viewWidget { nullptr };
    f32 zoom { 1.0f };
    f32 rotation { 0.0f };
    u32 inputEnabled { 1 };
    CIntRect viewRect;
    CIntRect viewArea;
    u32 rotateAboutWindow { 0 };
    u32 flipHorizontal { 0 };
    u32 flipVertical { 0 };
    u32 shadowColour { 0x60000000 };
    f32 shadowRadius { 4.0f };
    CIntPoint shadowOffset { 2, 2 };
    // One weight per column of shadowRect (65536 full) and per row (full
    // is the shadow alpha × 257).
    CMemBlockT<u32> shadowColumnFalloff;
    CMemBlockT<u32> shadowRowFalloff;
    u32 shadowTablesDirty { 1 };
    CIntRect shadowRect;
    // The window ground around the painting: the image (not owned) tiled
    // from the widget's origin and tinted by the colour, or the colour alone.
    CPixel backColour { 0xFF808080 };
    CImage* backImage { nullptr };
    // The display image's sums by 4 × 4 cells, which small zooms draw from.
    CCanvasViewLevel viewLevel;
};

// The tracing image laid over the view, and how it is placed: 0 stretched,
// 1 fitted whole, 2 filling, 3 centred at the scale, 4 tiled at the scale.
struct CCanvasTracingState {
    CImage* tracingImage { nullptr };
    // A tracing image field read from the painting's file that could not be
    // shown, as the file held it, so a save writes it back unchanged; gone
    // once the tracing image is set or removed.
    CMemBlock* unshownTracing { nullptr };
    u32 tracingVisible { 0 };
    u32 tracingOption { 0 };
    u32 tracingMode { 1 };
    f32 tracingOpacity { 0.5f };
    f32 tracingScale { 0.5f };
    f32 tracingValue { 0.0f };
    CIntPoint tracingOffset;
};
