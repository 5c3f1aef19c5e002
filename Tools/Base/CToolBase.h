#pragma once

#include "Document/Canvas/CCanvas.h"
#include "Document/Canvas/CStrokeContext.h"
#include "Document/Canvas/vCToolServices.h"
#include "Vorlik/Core/CIntRect.h"
#include "Vorlik/Core/CTimer.h"
#include "Vorlik/Core/vCArray.h"
#include "Tools/Base/CHeadState.h"
#include "Tools/Base/CToolProperty.h"

class CCanvas;
class vCStream;
struct CPaintCell;
struct CQuadFrame;

// What a dab paints into: the document's stroke context for the active layer.
using CDabTarget = CStrokeContext;

enum eToolID : i32 {
    kToolOil = 4900,
    kToolPencil = 4901,
    kToolCrayon = 4902,
    kToolChalk = 4903,
    kToolPen = 4904,
    kToolPaletteKnife = 4905,
    kToolEraser = 4906,
    kToolSmudge = 4907,
    kToolTube = 4908,
    kToolSampler = 4909,
    kToolMove = 4910,
    kToolRotate = 4911,
    kToolZoom = 4912,
    kToolGlitter = 4913,
    kToolAirbrush = 4914,
    kToolRoller = 4915,
};

enum eDabKind : i32 {
    kDabOrdinary = -1,
    kDabFirst = 0,
    kDabLast = 1,
    kDabCornerOut = 2,
    kDabCornerIn = 3,
    kDabSingle = 4,
};

// Messages a tool answers after the controller (the colour change,
// kColourChangedMessage, is the canvas's own).
constexpr vMessageID kMinSizeMessage = 0xFF000015;
constexpr vMessageID kMaxSizeMessage = 0xFF000016;
constexpr vMessageID kToolSizeMessage = 0xFF000029;
constexpr vMessageID kPropertyListMessage = 0xFF001040;
constexpr vMessageID kPropertyValueMessage = 0xFF001041;
constexpr vMessageID kResetToolMessage = 0xFF001042;

// The data of kPropertyValueMessage.
struct CToolPropertyValue {
    u32 id;
    f32 value;
};

struct CTipEntry {
    f32 coverage;
    f32 pickUp;
};

constexpr i32 kFalloffEntries = 10000;
constexpr i32 kPathHistoryLimit = 40;
// The path entries a walk looks at: a segment and one beyond each end.
constexpr i32 kWalkEntries = 4;
// Falloff by squared distance on a scale where the dab radius is 100.
extern f32 FalloffTable[kFalloffEntries];
// Each entry's weight on a scale of 256, RoundFloatToInt(256 × entry), as
// the grain range takes it: built with the table, so that widening the
// range is a look-up rather than a conversion.
extern u16 FalloffWeights[kFalloffEntries];
f32 GaussianWeight(f32 radius, f32 distance);

// The base of every paint and view tool: the shared settings and their
// block, the stroke engine that turns pointer samples into dab positions,
// the 120-entry brush head with its paint load, and the scan conversion of
// each dab into calls of the tool's PaintCell.
class CToolBase : public vCToolServices {
public:
    CToolBase();
    ~CToolBase() override;

    u32 HandleMessage(vMessageID message, vCCmdTarget* sender, i64 param, u32 isSet) override;

    // Settings.
    virtual u32 ResetDefaults();
    void ResetStrokeCount() override { strokeCount = 0; }
    void MarkDirty() override;
    u32 GetToolID() const override { return u32(toolID); }
    void SetSize(f32 value) override;
    virtual f32 GetSize() const { return size; }
    virtual f32 GetDabSize(f32 pressure);
    virtual void LoadBrush();
    f32 GetPressureResponse() const override { return pressureResponse; }
    void SetPressureResponse(f32 response) override;
    bool IsCleanable() const override { return false; }
    bool GetReloadOnColour() const override { return reloadOnColour != 0; }
    void SetReloadOnColour(bool reload) override;
    virtual f32 GetHeadDepth() { return 1.0f; }
    void SetStrokeCount(u32 count) override { strokeCount = i32(count); }
    virtual i32 GetStrokeCount() const { return strokeCount; }
    u32 GetMirrored() const override { return mirrored; }
    void SetMirrored(u32 value) override { mirrored = value; }
    eResult SaveSettings(vCStream* stream) override;
    virtual eResult SaveOwnSettings(vCStream* stream);
    eResult LoadSettings(vCStream* stream) override;
    // Reads at most `length` bytes of the tool's own part through reader.
    virtual eResult LoadOwnSettings(vCStream* stream, i32 length);

    // What each tool supplies.
    virtual void RebuildTip() = 0;
    virtual f32 GetMinSize() = 0;
    virtual f32 GetMaxSize() = 0;
    virtual f32 GetSpacing(f32 dabSize) = 0;
    virtual u32 PaintsWhenStill() { return 0; }
    virtual u32 SkipsStillSamples() { return 0; }
    virtual f32 GetCornerDabLength() { return 1.0f; }
    virtual f32 GetLastDabLength() { return 1.0f; }
    virtual f32 GetFirstDabLength() { return 1.0f; }
    virtual CPixel GetCurrentColour();
    virtual f32 GetColourValue();

    // Brush head and load.
    virtual u32 PicksUpPaint() { return 0; }
    virtual u32 PickUpPaint(CCanvas* canvas, CDabTarget* target);
    virtual u32 MixPickedCell(const CPaintCell* picked, CLoadCell* entry, i32 index);

    // Dab painting.
    virtual u32 PaintFirstDab(CCanvas* canvas, CDabTarget* target, CIntRect* dirty);
    virtual u32 PaintNextDab(CCanvas* canvas, CDabTarget* target, CIntRect* dirty);
    virtual u32 PaintLastDab(CCanvas* canvas, CDabTarget* target, CIntRect* dirty);
    virtual void PaintCell(CPaintCell* cell, i32 grain, const CFloatPoint* uv, f32 headWidth, i32 edgeCoverage)
        = 0;
    virtual void MarkDirtyRect(CCanvas* canvas, const CIntRect* rect);
    virtual void OnPrepareDab() { }
    virtual void PrepareDab(CCanvas* canvas, CDabTarget* target);
    virtual void SmoothLoad();
    virtual void SampleLoad(CPaintCell* out, f32* coverage, f32 u, f32 v, f32 headWidth);
    virtual void SampleTipPair(f32* coverage, f32* pickUp, f32 v, f32 headWidth);
    virtual f32 SampleTipProfile(const f32* profile, f32 v, f32 headWidth);
    virtual u32 PaintDabQuad(CCanvas* canvas, CDabTarget* target, CIntRect* dirty);
    virtual u32 FillDabQuad(CDabTarget* target, i32 crossing, const CFloatPoint* crossPoint);

    // Stroke engine.
    virtual u32 NextDabPosition(CCanvas* canvas);
    virtual f32 GetTurnInertia() { return 3.0f; }
    virtual u32 GetProperties(vCArray<CToolProperty*>* list);
    virtual u32 SetProperty(u32 id, f32 value);
    f32 GetProperty(u32 id) const override;
    // The last input sample, so the controller can carry it to the tool
    // it switches to.
    bool GetStrokePoint(CStrokePoint& point) const override;
    void SetStrokePoint(const CStrokePoint& point) override;
    u32 PrepareStroke(CCanvas* canvas, const CStrokePoint* point) override;
    u32 BeginStroke(CCanvas* canvas, CStrokeContext* target, const CStrokePoint* point) override;
    u32 ContinueStroke(CCanvas* canvas, CStrokeContext* target, const CStrokePoint* point, u32 filter) override;
    u32 EndStroke(CCanvas* canvas, CStrokeContext* target, const CStrokePoint* point) override;

    // The painted length only grows; it is kept as a 32-bit word whose
    // arithmetic wraps.
    f32 GetPaintedLength() const override { return f32(paintedLength); }
    void SetPaintedLength(f32 length) override;
    u32 GetPaintedLengthWord() const override { return paintedLength; }
    void SetPaintedLengthWord(u32 length) override { paintedLength = length; }

    // Builds FalloffTable; the tool library does it when it registers.
    static void BuildFalloffTable();

    // The sampler of a 120-entry profile at across position v for a head
    // of that width, shared by SampleTipProfile and SampleTipPair.
    static f32 SampleProfile(const f32* profile, i32 stride, f32 v, f32 headWidth);

    void GetRandomWords(u32* first, u32* second) const override
    {
        *first = randomState[0];
        *second = randomState[1];
    }
    void SetRandomWords(u32 first, u32 second) override
    {
        randomState[0] = first;
        randomState[1] = second;
    }
    void SetHeadCentres(const CFloatPoint& previous, const CFloatPoint& current) override
    {
        previousCentre = previous;
        currentCentre = current;
    }
    void SetTrackingStarted(u32 started) override { trackingStarted = started; }

    // The cursor overlay and the preview canvas read and restore these.
    const CHeadState& CurrentHead() const { return currentHead; }
    const CHeadState& PreviousHead() const { return previousHead; }
    i32 GetDabCount() const { return dabCount; }
    f32 GetHeadTravel() const { return headTravel; }
    i32 GetDabKind() const { return dabKind; }
    CTipEntry* Tip() { return tip; }

    i32 toolID { 0 };
    f32 size { 0.5f };
    u32 mirrored { 0 };
    f32 pressureResponse { 0.5f };
    CTipEntry tip[kHeadEntries] {};
    u32 reloadOnColour { 1 };
    i32 dabCount { 0 };
    i32 strokeCount { 0 };
    u32 trackingStarted { 0 };
    u32 dirty { 0 };
    f32 peakPressure { -10000.0f };
    CHeadState previousHead;
    CHeadState currentHead;
    CStrokeSample lastInput;
    CStrokeSample previousInput;
    i32 continueCount { 0 };
    f32 pathPosition { 0.0f };
    f32 distanceSinceDab { 0.0f };
    f32 headTravel { 0.0f };
    CTimer sampleTimer;
    CTimer dabTimer;
    i32 dabKind { kDabOrdinary };
    vCArray<CStrokeSample> history;
    CStrokeSample dabSamples[3];
    u32 randomState[2] { 0, 0 };
    u32 paintedLength { 0 };
    f32 headStep { 0.0f };
    CFloatPoint previousCentre;
    CFloatPoint currentCentre;

protected:
    // The half width of the head at pressure p.
    f32 HalfWidth(f32 pressure);
    // The paper grain under cell (x, y) as PaintCell receives it.
    static i32 GrainAt(const CDabTarget* target, i32 x, i32 y);
    static i32 GrainSample(const CDabTarget* target, i64 gx, i64 gy);

public:
    // With this set, the dab fill and the grain range go the plain per-cell
    // way (every grain sample looked up on its own, every cell of the
    // range's box visited) that the faster row forms must match bit for
    // bit; for tests and benchmarks.
    static bool useReferencePaths;
    // Whether quads of a few cells take their own short way
    // (CSmallQuadPainter); tests turn it off to hold it to the row painter.
    static bool allowSmallQuads;

private:
    void MeasureGrainRange(CCanvas* canvas, CDabTarget* target, f32 w);
    void FinishTubeDab();
    bool FrameQuad(const CDabTarget* target, i32 crossing, CQuadFrame* frame) const;
    // Boxes up to this many cells each way take the small grain range.
    static constexpr i32 kSmallReach = 12;
    void MeasureSmallGrainRange(const CDabTarget* target, const CFloatPoint& p, f32 scale, i32 x0, i32 x1, i32 y0,
        i32 y1, i32* low, i32* high);
    void MeasureTinyGrainRange(const CDabTarget* target, const CFloatPoint& p, i32 x0, i32 x1, i32 y0, i32 y1,
        i32* low, i32* high);
    static void SquaredAcross(i32 x0, f32 px, f32 scale, i32 n, f32* across);
    static u32 CellsWithinReach(const f32* across, i32 n, f32 down, i32* index);
    static void GrowGrainRange(i32 grain, i32 falloffIndex, i32* low, i32* high);
    void TrackAirbrush(CCanvas* canvas, const CStrokeSample& sample);
    void RenewDirections();
    bool FilterSample(CCanvas* canvas, CStrokeSample* sample, u32 filter);
    u32 PaintFan(CCanvas* canvas, CDabTarget* target, CIntRect* dirty, f32 s2);
    bool LeftItsStart(CCanvas* canvas, const CStrokeSample& release) const;
    u32 PaintTail(CCanvas* canvas, CDabTarget* target, CIntRect* accumulated, f32* fade);
    u32 QuadInto(CCanvas* canvas, CDabTarget* target, CIntRect* dirty);
    void ShiftDabSamples(const CStrokeSample& next, i32 chordMode);
    void SetHeadDirection(bool chordMode);
    void UpdateCursor(CCanvas* canvas, const CStrokeSample& sample, u32 blit);
};

// Merges r into dirty: replaces an empty one, unites two non-empty ones.
void MergeDirty(CIntRect* dirty, const CIntRect& r);
