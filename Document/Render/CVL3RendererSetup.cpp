// The relight's set-up: the lights, the work rows and images sized for the
// render, and each layer's paper, grain step, blend and cells made ready
// before the bands start (and let go after).
#include "Document/Render/CVL3Renderer.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Document/Canvas/CCanvas.h"
#include "Document/Layers/CLayer.h"
#include "Document/Layers/CellBlendModes.h"
#include "Document/Render/CVL3RenderPass.h"
#include "Document/Render/CellGlossRow.h"
#include "Document/Render/ShadeTermsRow.h"
#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Imaging/Images/CImage8.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"

i64 GrainStepForScale(f32 grainScale)
{
    f32 q = grainScale * grainScale;
    f32 zoom = q >= 0.25f ? (q - 0.25f) / 0.75f * 3.0f + 1.0f : 2.0f * q + 0.5f;
    return RoundFloatToInt(65536.0f / zoom);
}

CVL3Renderer::CVL3Renderer()
    : shadePath(BestShadePath())
{
}

CVL3Renderer::~CVL3Renderer()
{
    if (paper && ownsPaper)
        delete paper;
    paper = nullptr;
    for (CWorkRows* rows : workRows)
        delete rows;
    if (ranges)
        MemHookFree(ranges);
}

eResult CVL3Renderer::SetupLights()
{
    lights.RemoveAll();
    struct Standard {
        u32 colour;
        f32 x, y, z;
        u32 shininess;
        u32 level;
    };
    static const Standard standard[] = { { 0xFFFFFFFF, -50.0f, 50.0f, 65.0f, 208, 144 },
        { 0xB0FFFFFF, 40.0f, 0.0f, 20.0f, 255, 88 } };
    for (const Standard& s : standard) {
        CRenderLight light;
        light.colour = s.colour;
        light.SetDirection(s.x, s.y, s.z);
        light.shininess = s.shininess;
        light.shininessF = f32(s.shininess);
        light.specularLevel = s.level;
        light.specularScale = f32(s.level) / 4.0f;
        if (lights.Add(light) != eSuccess)
            return eOutOfMemory;
    }
    paperColour = 0xFFFFFF;
    if (paper && ownsPaper)
        delete paper;
    paper = nullptr;
    // A missing paper image is tolerated: the layers bring their own.
    if (CImage8* pooled = CImage8::GetPooledFromRes(kRendererPaperImageID)) {
        paper = pooled;
        ownsPaper = 0;
    }
    return eSuccess;
}


// A work image of the size, cleared. One that an earlier failed sizing left
// at the size without pixels is made again: sizing to the same size would
// only clear it.
static eResult SizeWorkImage(CImage* image, i32 width, i32 height)
{
    eResult result = image->SetSizeUncleared(width, height);
    if (result == eSuccess)
        image->Clear();
    return result;
}

eResult CVL3Renderer::SizeRows(CWorkRows* rows, i32 width)
{
    // Every row is checked: a failed sizing may stop at any of them.
    if (rows->heightRows.width == width && rows->heightRows.pixels && rows->grainRows.width == width
        && rows->grainRows.pixels && rows->glossRow.width == width && rows->glossRow.pixels
        && rows->gradientX.count == width && rows->gradientY.count == width && rows->lightWeights.count == width
        && rows->specularWeights.count == width && rows->colourRow.count == width && rows->underRow.count == width)
        return eSuccess;
    eResult result = SizeWorkImage(&rows->heightRows, width, 3);
    if (result == eSuccess)
        result = SizeWorkImage(&rows->grainRows, width, 3);
    if (result == eSuccess)
        result = SizeWorkImage(&rows->glossRow, width, 1);
    if (result == eSuccess)
        result = rows->gradientX.SetSize(width);
    if (result == eSuccess)
        result = rows->gradientY.SetSize(width);
    if (result == eSuccess)
        result = rows->lightWeights.SetSize(width);
    if (result == eSuccess)
        result = rows->specularWeights.SetSize(width);
    if (result == eSuccess)
        result = rows->colourRow.SetSize(width);
    if (result == eSuccess)
        result = rows->underRow.SetSize(width);
    return result;
}

eResult CVL3Renderer::SizeWorkRows(i32 sets, i32 width)
{
    while (workRows.count < sets) {
        CWorkRows* rows = new CWorkRows;
        if (!rows)
            return eOutOfMemory;
        if (workRows.Add(rows) != eSuccess) {
            delete rows;
            return eOutOfMemory;
        }
    }
    for (i32 i = 0; i < sets; ++i) {
        eResult result = SizeRows(workRows.data[i], width);
        if (result != eSuccess)
            return result;
    }
    return eSuccess;
}

eResult CVL3Renderer::PrepareLayers(CCanvas* canvas, i32 top, bool allLayers, u32 compositeKind)
{
    eResult result = setups.SetSize(top + 1);
    if (result != eSuccess)
        return result;
    for (i32 i = 0; i <= top; ++i) {
        CLayerSetup& s = setups.data[i];
        s.Reset();
        CLayer* layer = canvas->layers.data[i];
        s.layer = layer;
        s.skip = allLayers && (!layer->visible || layer->opacity == 0.0f);
        if (s.skip)
            continue;
        s.cells = layer->GetCellMap();
        // The blend is installed here, before any band runs, and each
        // layer's taken from the hook: the bands call it without the hook,
        // so no band changes what another is blending with. The composite
        // hook the modes lay their colour through is the same for every
        // layer of a render.
        CellBlendModes(layer->blendMode, compositeKind);
        s.blend = PixelBlendHook;
        s.op = RoundFloatToInt(layer->opacity * 256.0f);
        s.pa = RoundFloatToInt(layer->paperOpacity * 255.0f);
        s.keep = 256 - s.pa;
        s.heightWeight = RoundFloatToInt(layer->opacity * layer->paperOpacity * 255.0f);
        s.depth = RoundFloatToInt(layer->grainDepth * 512.0f);
        s.grainStep = GrainStepForScale(layer->grainScale);
        u32 tintAlpha = (PixelAlpha(layer->paperColour) * u32(s.pa + 1)) >> 8;
        s.paperTint = PixelWithAlpha(layer->paperColour, tintAlpha);
        i32 pg = RoundFloatToInt(layer->paperGloss * f32(s.pa));
        i32 pl = RoundFloatToInt(layer->paperValueLevel * f32(s.pa));
        s.paperGL = (pg << 16) + pl;
        s.mode = layer->blendMode;
        s.seed = u32(i) * 0x9E3779B9u;
        // The tables follow from the opacity and the paper's part alone:
        // a layer rendered as before keeps them.
        if (s.tableOp != s.op || s.tableKeep != s.keep || s.tablePa != s.pa) {
            for (u32 alpha = 0; alpha < 256; ++alpha) {
                i32 a = i32((alpha * u32(s.op)) >> 8);
                i32 a2 = (a * 257 + (a >> 1)) >> 8;
                s.glossWeight[alpha] = a2;
                s.glossParts[alpha] = i32(((i64(s.keep) * a2 * s.op) >> 16) + s.pa);
            }
            s.tableOp = s.op;
            s.tableKeep = s.keep;
            s.tablePa = s.pa;
        }
        CCellGlossLayer gloss { s.glossWeight, s.glossParts, s.paperGL, u32(s.op), false };
        // The tables above are the standard form by construction, with
        // keep = 256 - pa: every weight then lies in 0…256 and every part in
        // pa…256, so only the paper's pair decides whether the lanes can
        // take them, without a look at each entry.
        bool standard = s.pa >= 0 && s.pa <= 255 && s.op >= 0 && s.op <= 256;
        s.glossLanes = standard ? CellGlossPairFits(s.paperGL) : CellGlossLanesFit(gloss);
        s.glossStandard = s.glossLanes && standard;
        s.glossPa = s.pa;
        if (s.glossLanes && !s.glossStandard)
            CellGlossWords(gloss, s.glossWeightWords, s.glossPartWords);
        if (lighting && s.pa > 0) {
            CImage8* image = layer->GetPaperImage() ? layer->GetPaperImage() : &canvas->blankPaperImage;
            void* base = nullptr;
            if (image->width < 1 || image->height < 1 || image->Lock(&base) != eSuccess || !base)
                return eOutOfMemory;
            s.paperImage = image;
            s.paperPixels = static_cast<const u8*>(base);
            s.paperWidth = image->width;
            s.paperHeight = image->height;
            s.paperRowBytes = image->rowBytes;
        }
    }
    return eSuccess;
}

void CVL3Renderer::ReleaseLayers()
{
    for (CLayerSetup& s : setups) {
        if (s.paperImage)
            s.paperImage->Unlock();
        s.paperImage = nullptr;
        s.paperPixels = nullptr;
    }
}

