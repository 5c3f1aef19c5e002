#pragma once

#include "Document/Render/CRenderLight.h"
#include <atomic>

#include "Vorlik/Core/CFloatPoint.h"
#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"
#include "Vorlik/Core/vCArray.h"
#include "Vorlik/Core/vCCmdTarget.h"
#include "Vorlik/Core/vCWorkerPool.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Pixels/CPaintCell.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"

class CCanvas;
class CImage8;
class CLayer;
class CPaintCellMap;

// The two squares of the checkerboard under transparent paint.
extern u32 DarkCheckerGrey;
extern u32 LightCheckerGrey;

// The renderer's paper grain image in the resource file.
constexpr u32 kRendererPaperImageID = 10;

// Lights the canvas's cells into its display image: for every pixel the
// layers' paper and paint colours are composited through their blend modes,
// a height is built from the paint thickness and the paper grain, and the
// colour is lit by two lights from the normal of the heights around it, the
// specular strength following the paint's gloss. Heights live in a ring of
// three rows so that each row is built once; only the dirty rows and, per
// row, the dirty span are relit.
//
// A render big enough is cut into bands of rows lit at once by the worker
// pool's threads, each band with work rows of its own and its height ring
// started at the row above its first: the pixels are those of one thread.
// A thread done with its bands takes over the later rows of a band not yet
// done, the same way. A render too small to be worth waking a worker is
// shared only among the workers awake when it starts. The row code reads the cells, the paper and the
// canvas's spans and writes only its band's target rows and work rows;
// whatever the layers share (their blends, their paper locks) is set up
// before the threads start. Dissolve takes its seed from one global, so a
// render through it stays on the calling thread.
class CVL3Renderer : public vCCmdTarget {
public:
    CVL3Renderer();
    ~CVL3Renderer() override;

    // Two standard lights, and the paper image from the image pool.
    virtual eResult SetupLights();
    // whole 0 renders only the canvas's dirty rows and spans. layer -1: all
    // layers over the checkerboard where layer 0 is not an opaque base; -2:
    // all layers without it; 0 or more: that layer on top of the relief
    // below it. query (with lighting off) receives the unlit colour and
    // level of the first pixel of the last row.
    virtual eResult RenderRegion(CImage* target, CCanvas* canvas, bool whole, i32 layer, CPaintCell* query);

    // The lit colour of one pixel; the cursor overlay calls it with gloss 255.
    CPixel ShadeCell(const CFloatVector3& normal, const CPixel& colour, u32 gloss) const;
    // The cell the colour sampler picks at the point; the target is left
    // as it was.
    CPaintCell SampleCell(CImage* target, CCanvas* canvas, const CFloatPoint& point, bool activeLayerOnly, bool lit);

    u32 disabled { 0 };
    u32 lighting { 1 };
    vCArray<CRenderLight> lights;
    u32 ownsPaper { 1 };
    u32 paperColour { 0 };
    CImage8* paper { nullptr };
    // Pixels lit since construction; tests compare it with the dirty area.
    u64 litPixels { 0 };
    // Rows one thread took over from another's band since construction.
    u64 stolenRows { 0 };
    // The threads a render is shared among; a count of 1 renders on the
    // calling thread alone, which is the reference the bands match.
    vCWorkerPool workers;
    // The least work (cells composited, layers × pixels, and a little for
    // each row) worth waking the workers for. A smaller render, such as a
    // 64-pixel dab's, is shared only with the workers awake when it starts
    // (after a render just before, as in a drag), and only from
    // awakeSplitWork on; with none awake it stays on the calling thread.
    u64 splitWork { kSplitWork };
    static constexpr u64 kSplitWork = 40000;
    u64 awakeSplitWork { kAwakeSplitWork };
    static constexpr u64 kAwakeSplitWork = 4000;
    // Bands a render is cut into for each thread taking part.
    static constexpr i32 kBandsPerWorker = 2;
    // Renders shared among threads since construction.
    u64 sharedRenders { 0 };

    // What one layer brings to a render, worked out once per render.
    struct CLayerSetup {
        CLayer* layer { nullptr };
        const CPaintCellMap* cells { nullptr };
        // The layer's blend, as CellBlendModes installs it for the render.
        PixelCompositeFunc blend { nullptr };
        u32 skip { 0 };
        i32 op { 0 };
        i32 pa { 0 };
        i32 keep { 256 };
        i32 heightWeight { 0 };
        i32 depth { 0 };
        i64 grainStep { 0x10000 };
        CPixel paperTint { 0 };
        i32 paperGL { 0 };
        u32 mode { 0 };
        u32 seed { 0 };
        const u8* paperPixels { nullptr };
        CImage8* paperImage { nullptr };
        i32 paperWidth { 0 };
        i32 paperHeight { 0 };
        i32 paperRowBytes { 0 };
        // Per cell alpha byte: the cell's gloss weight a' and the parts in
        // 256 its gloss/level pair moves by, as the row loop works them out.
        i32 glossWeight[256] {};
        i32 glossParts[256] {};
        // The opacity, keep and paper part the two tables were made for
        // (-1: none yet).
        i32 tableOp { -1 };
        i32 tableKeep { -1 };
        i32 tablePa { -1 };
        // Whether CellGlossRow may take the gloss in lanes, and the two
        // tables above as its lanes read them.
        bool glossLanes { false };
        u16 glossWeightWords[256] {};
        u16 glossPartWords[256] {};
        bool glossStandard { false };
        i32 glossPa { 0 };

        // Every field back to its start but the tables, which a render
        // writes wholly before reading them (the words only where it
        // reads them) unless they were made for the same settings:
        // clearing and remaking their 3 KB for every layer of every render
        // is wasted on a small dab.
        void Reset()
        {
            layer = nullptr;
            cells = nullptr;
            blend = nullptr;
            skip = 0;
            op = 0;
            pa = 0;
            keep = 256;
            heightWeight = 0;
            depth = 0;
            grainStep = 0x10000;
            paperTint = 0;
            paperGL = 0;
            mode = 0;
            seed = 0;
            paperPixels = nullptr;
            paperImage = nullptr;
            paperWidth = 0;
            paperHeight = 0;
            paperRowBytes = 0;
            glossLanes = false;
            glossStandard = false;
            glossPa = 0;
        }
    };

    // The arithmetic a render uses (kShadePath… in ShadeTermsRow.h): the
    // scalar path runs the per-pixel forms (ShadeCell, the gamma blends)
    // and is the reference; the others work rows in lanes and give the
    // same bits. The fastest this processor runs is the default.
    i32 shadePath;

private:
    // The rows one band works in: the height and grain rings, the gloss
    // row, and one row's gradients, light weights and layer colours; what
    // it lit, and what a query asked of its last row.
    struct CWorkRows : public vCBaseObject {
        CImage heightRows;
        CImage grainRows;
        CImage glossRow;
        vCArray<f64> gradientX;
        vCArray<f64> gradientY;
        vCArray<i32> lightWeights;
        vCArray<i32> specularWeights;
        vCArray<CPixel> colourRow;
        vCArray<CPixel> underRow;
        u64 litPixels { 0 };
        u64 stolenRows { 0 };
        // The last row whose first colour pixel a query took (-1: none).
        i32 queryRow { -1 };
        CPaintCell query {};
    };

    struct CRenderPass;
    eResult SizeWorkRows(i32 sets, i32 width);
    static eResult SizeRows(CWorkRows* rows, i32 width);
    eResult PrepareLayers(CCanvas* canvas, i32 top, bool allLayers, u32 compositeKind);
    void ReleaseLayers();
    // How many bands the render takes (1: the caller alone), their first
    // rows in bandStarts; *wake false when they are for the workers awake
    // now only, *alone true when it would have been shared with awake
    // workers had there been any.
    i32 PlanBands(const CRenderPass& pass, bool* wake, bool* alone);
    // The band's rows, in its own work rows. It and the row functions below
    // run on several threads at once: they change nothing but the band's
    // rows of the target and its work rows.
    // With a range, the band takes each row from it first and stops at its
    // end, which another thread may have pulled in (StealRows).
    void RenderBand(const CRenderPass& shared, CWorkRows* rows, i32 bandFirst, i32 bandLast,
        std::atomic<u64>* range) const;
    // Sets up the bands' ranges; false when there is no room for them.
    bool PrepareRanges(i32 bands);
    // Once a thread's band is done: takes the later half of the rows some
    // band has not yet reached, and renders them as a band of its own,
    // until no band has enough left. A thread held up in its band then
    // holds up the render by a row or two, not by the band.
    void StealRows(const CRenderPass& pass, CWorkRows* rows);
    void BuildHeights(const CRenderPass& pass, const CLayerSetup& setup, i32 row) const;
    void CompositeRow(const CRenderPass& pass, const CLayerSetup& setup, i32 index, i32 row, i32 x0, i32 x1) const;
    // CompositeRow with the put of the colour chosen once per row and the
    // paper tint's linear light worked out once; the same bits.
    void CompositeRowFast(const CRenderPass& pass, const CLayerSetup& setup, i32 index, i32 row, i32 x0,
        i32 x1) const;
    void LightRow(const CRenderPass& pass, i32 row, i32 x0, i32 x1) const;

    vCArray<CLayerSetup> setups;
    // One set for each thread that may take part, the caller's first; kept
    // from render to render.
    vCArray<CWorkRows*> workRows;
    // The bands' first rows, and the end after the last.
    vCArray<i32> bandStarts;
    // Each band's rows still to come: the next row in the high half, the
    // end in the low, so that the band's claim of a row and a thief's cut
    // of the end are one exchange. The bands come first, then the ranges
    // thieves took.
    std::atomic<u64>* ranges { nullptr };
    i32 rangeCapacity { 0 };
    std::atomic<i32> rangeCount { 0 };
};

// The grain step of a layer's grain scale: 16.16 paper pixels per cell.
i64 GrainStepForScale(f32 grainScale);
