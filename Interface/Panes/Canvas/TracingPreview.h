#pragma once

#include "Vorlik/Core/CFloatPoint.h"
#include "Vorlik/Core/CFloatRect.h"
#include "Vorlik/Core/CIntPoint.h"
#include "Vorlik/Core/CIntRect.h"
#include "Vorlik/Core/eResult.h"

class CImage;

// The tracing controls' preview: the tracing image drawn into a W × H
// preview that stands for the whole painting, the way the canvas places it.

// Where the placed and tiled modes put the image in the preview: its zoom
// in preview pixels per image pixel, and its top-left corner. The image is
// centred at the scale's zoom, then moved by the offset (painting pixels)
// shrunk by the painting's width over the preview's.
struct CTracingPreviewPlace {
    f32 zoom { 1.0f };
    CFloatPoint position;
};

// False when the preview or the painting has no width, or the image no
// pixels: there is then nothing to draw.
bool PlaceTracingPreview(f32 scale, const CIntPoint& offset, i32 paintingWidth, i32 w, i32 h, i32 imageWidth,
    i32 imageHeight, CTracingPreviewPlace& place);

// The fitted (mode 1: inside, aspect kept) or filled (mode 2: covering,
// aspect kept) image's rectangle in a W × H preview, centred; sizes round
// halves away from zero. Empty for an image or preview without pixels.
CIntRect FitTracingPreview(u32 mode, i32 w, i32 h, i32 imageWidth, i32 imageHeight);

// The placed image cut at the preview's edges: the part of the preview it
// covers and the part of the image shown there (each cut edge moves the
// source's by the cut over the zoom). False when nothing of it is inside.
struct CTracingCut {
    CFloatRect destination;
    CFloatRect source;
};
bool CutTracingPreview(const CTracingPreviewPlace& place, i32 w, i32 h, i32 imageWidth, i32 imageHeight,
    CTracingCut& cut);

// The placed mode: the preview cleared, then the cut part of the image
// resampled bilinearly into its part (whole pixels; halving or more goes
// through the box).
eResult DrawPlacedTracing(CImage* preview, CImage* image, const CTracingPreviewPlace& place);

// The tiled mode: each preview pixel (x, y) is the image's bilinear sample,
// wrapping at its edges, at ((x − left) / zoom, (y − top) / zoom), taken in
// 16.16 fixed point rounded half away from zero.
eResult DrawTiledTracing(CImage* preview, CImage* image, const CTracingPreviewPlace& place);
