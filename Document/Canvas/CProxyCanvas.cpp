/*
 * Paints a fixed sample stroke with the real tools on a one-layer canvas and shows the result in
 * an image widget. AttachView sizes the canvas and installs DrawPreview as the widget's render
 * procedure. A preview then refills layer 0, runs the samples through a tool, renders into
 * displayImage and has the widget redrawn, which blends that image in. The controller's colour,
 * the pressure response and the current tool are shared with the main painting, so scoped guards
 * change them for the stroke and put them back.
 */
#include "Document/Canvas/CProxyCanvas.h"

#include <algorithm>
#include <cmath>

#include "Document/Canvas/CProjectInfo.h"
#include "Document/Canvas/ScaleZoom.h"
#include "Document/Canvas/ToolFactory.h"
#include "Document/Canvas/vCBackboneServices.h"
#include "Document/Canvas/vCToolServices.h"
#include "Document/Cells/CPaintCellMap.h"
#include "Document/Cells/CPaintCellNav.h"
#include "Document/Cells/CellTransfer.h"
#include "Document/Layers/CLayer.h"
#include "Vorlik/App/CAppBase.h"
#include "Vorlik/Core/CBackdropLocker.h"
#include "Vorlik/Core/CStrokePoint.h"
#include "Vorlik/Core/ReportError.h"
#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImNav8.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/ImageCopy.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"
#include "Vorlik/TabletIO/PressureCurve.h"
#include "Vorlik/Widgets/CBackdrop.h"
#include "Vorlik/Widgets/CWindowBase.h"
#include "Vorlik/Widgets/Kinds/CImWidget.h"

// Read by sample number together with kSampleFactors. The first two entries are both 0, so the
// stroke continues once on its starting spot before it moves.
const f32 CProxyCanvas::kSampleSteps[kSampleCount] = { 0, 0, 3, 7, 15, 20, 50, 77, 94, 98, 100, 102 };
// Full pressure for six samples, up to t = 20, then a fall to a tenth: a base of 1.0 gives 0.6 at
// t = 77, before the pressure curve.
const f32 CProxyCanvas::kSampleFactors[kSampleCount] = { 1, 1, 1, 1, 1, 1, 0.8f, 0.6f, 0.4f, 0.25f, 0.1f, 0.1f };

namespace {

constexpr i32 kOilID = 4900;
constexpr i32 kPencilID = 4901;
constexpr i32 kCrayonID = 4902;
constexpr i32 kKnifeID = 4905;
constexpr i32 kEraserID = 4906;
constexpr i32 kSmudgeID = 4907;
constexpr i32 kRidgeRows = 30;
// A value of t, not a distance in pixels: the first six samples keep the knife's starting x.
constexpr f32 kKnifeHoldUntil = 20.0f;

constexpr vMessageID kSetupMessage = 0xFF000002;
constexpr vMessageID kRefreshMessage = 0xFF000021;
constexpr vMessageID kPaperColourMessage = 0xFF000022;
constexpr vMessageID kToolChosenMessage = 0xFF000036;
constexpr vMessageID kToolDroppedMessage = 0xFF000037;
constexpr vMessageID kRedrawMessage = 0xFF001001;

template<typename T>
T* Param(i64 param)
{
    return reinterpret_cast<T*>(intptr_t(param));
}

void ShowError(eResult code, const char* detail)
{
    if (CAppBase* app = CAppBase::Get())
        app->ShowErrorMessage(code, vCString(detail));
    else
        ReportError(code, detail);
}

vCBackdropServices* MainBackdrop()
{
    CWindowBase* window = CAppBase::GetMainWindow();
    return window ? window->GetRootWidget() : nullptr;
}

i32 RoundHalfAway(f64 value)
{
    // 2.5 becomes 3 and -2.5 becomes -3, where a plain floor(value + 0.5) would give -2.
    return i32(value < 0 ? std::ceil(value - 0.5) : std::floor(value + 0.5));
}

// The tool in its repeatable preview state for as long as this lives: its
// mirrored flag, the oil brush's painted length, its random words and its
// last pen sample come back when it goes, whatever happened meanwhile.
class CPreviewToolState {
public:
    // The tool must not be null: its ID is read at once, and the destructor uses it again, so it
    // must also outlive this object.
    explicit CPreviewToolState(vCToolServices* tool)
        : tool(tool)
        , id(i32(tool->GetToolID()))
    {
        mirrored = tool->GetMirrored();
        tool->SetMirrored(id == kPencilID ? 1 : 0);
        if (id == kOilID) {
            paintedLength = tool->GetPaintedLengthWord();
            tool->SetPaintedLengthWord(0);
        }
        tool->GetRandomWords(&words[0], &words[1]);
        // The same words before every stroke make two previews of one tool come out alike.
        tool->SetRandomWords(1, 0);
        hasSample = tool->GetStrokePoint(sample);
        // Left so afterwards: the next real stroke starts these afresh.
        tool->SetTrackingStarted(0);
        tool->SetHeadCentres(CFloatPoint(0, 0), CFloatPoint(0, 0));
    }
    ~CPreviewToolState()
    {
        if (hasSample)
            tool->SetStrokePoint(sample);
        tool->SetMirrored(mirrored);
        if (id == kOilID)
            tool->SetPaintedLengthWord(paintedLength);
        tool->SetRandomWords(words[0], words[1]);
    }
    // A copy would put the saved state back a second time, over whatever had changed since.
    CPreviewToolState(const CPreviewToolState&) = delete;
    CPreviewToolState& operator=(const CPreviewToolState&) = delete;

private:
    vCToolServices* tool;
    i32 id;
    u32 mirrored { 0 };
    u32 paintedLength { 0 };
    u32 words[2] { 0, 0 };
    bool hasSample { false };
    CStrokePoint sample;
};

// The controller's colour and value become the preview's for as long as
// this lives, and the tool hears of it; both come back when it goes, the
// tool told again when `tellBack` is set.
class CPreviewColour {
public:
    CPreviewColour(vCBackboneServices* backbone, vCToolServices* tool, CCanvas* canvas, u32 colour, bool tellBack)
        : backbone(backbone)
        , tool(tool)
        , canvas(canvas)
        , tellBack(tellBack)
    {
        if (backbone) {
            savedColour = backbone->GetColour();
            savedValue = backbone->GetColourValue();
            // The controller changes before the tool is told, so a tool that asks it for the
            // colour while handling the message gets the new one. The destructor keeps the same
            // order.
            backbone->SetColour(CPixel(colour), 0.0f);
        }
        if (tool)
            tool->HandleMessage(kColourChangedMessage, canvas, i64(colour), 1);
    }
    ~CPreviewColour()
    {
        if (backbone)
            backbone->SetColour(savedColour, savedValue);
        if (tool && tellBack)
            tool->HandleMessage(kColourChangedMessage, canvas, i64(u32(savedColour)), 1);
    }
    CPreviewColour(const CPreviewColour&) = delete;
    CPreviewColour& operator=(const CPreviewColour&) = delete;

private:
    vCBackboneServices* backbone;
    vCToolServices* tool;
    CCanvas* canvas;
    // False for the crayon preview, whose tool is made for one stroke and deleted straight after
    // it.
    bool tellBack;
    CPixel savedColour { 0 };
    f32 savedValue { 0.0f };
};

// The program-wide tool pressure response is the previewed tool's while
// this lives, and the painting's tool's again afterwards.
class CPreviewResponse {
public:
    explicit CPreviewResponse(f32 response)
        : saved(ToolPressureResponse)
    {
        SetToolPressureResponse(response);
    }
    ~CPreviewResponse() { SetToolPressureResponse(saved); }
    CPreviewResponse(const CPreviewResponse&) = delete;
    CPreviewResponse& operator=(const CPreviewResponse&) = delete;

private:
    f32 saved;
};

// The stroke context over layer 0: its cells and its paper (the blank
// paper when it has none).
struct CPreviewTarget {
    CPaintCellNav cells;
    CImNav8 paper;
    CStrokeContext context;

    // The context points at this object's own cells and paper, so the target must stay where it is
    // until the stroke is over; a copy's context would still point into the original.
    CPreviewTarget(CLayer* layer, CImage8* blank, i32 grainStep)
        : cells(layer->GetCellMap())
        , paper(layer->GetPaperImage() ? layer->GetPaperImage() : blank)
    {
        context.cells = &cells;
        context.paper = &paper;
        // Fixed point with nine fraction bits: a depth of 0.25 becomes 128.
        context.grainDepth = RoundHalfAway(f64(layer->GetGrainDepth()) * 512.0);
        context.grainStep = grainStep;
    }
    bool Usable() const { return paper.locked != 0; }
};

}

CProxyCanvas::CProxyCanvas()
{
    // SetupFromProject sends no tracing messages for a proxy, and the tool messages below act only
    // while this is set.
    isProxy = 1;
}

CProxyCanvas::~CProxyCanvas() = default;

// The crayon shows the paper at the layer's own grain scale.
i32 CProxyCanvas::GrainStep(f32 grainScale)
{
    // 65536 is one paper pixel per cell, so a zoom of 2 gives 32768: half a paper pixel per cell,
    // the grain drawn twice as large.
    return RoundFloatToInt(65536.0f / ZoomOfScale(grainScale));
}

eResult CProxyCanvas::Init()
{
    return CCanvas::Init();
}

bool CProxyCanvas::CanShow() const
{
    // False until AttachView has set the widget, so a redraw message that comes earlier succeeds
    // without drawing.
    return displayImage && previewWidget && backbone && backbone->GetRenderer();
}

eResult CProxyCanvas::RenderWhole()
{
    return Render(displayImage, true, -1);
}

eResult CProxyCanvas::AttachView(CImWidget* widget)
{
    if (!widget)
        return eBadParameter;
    CProjectInfo project(widget->GetWidth(), widget->GetHeight(), vCString(), vCString(), nullptr);
    // A widget too small for a painting leaves the canvas without a layer,
    // and every preview then draws nothing.
    (void)SetupFromProject(&project);
    // Set after the set-up, which centres the view in whatever viewWidget it finds.
    viewWidget = widget;
    previewWidget = widget;
    // DrawPreview casts this context back to the canvas, so the canvas must live for as long as
    // the widget can draw through it.
    widget->SetRenderProc(&CProxyCanvas::DrawPreview, this);
    if (CanShow()) {
        eResult result = RenderWhole();
        if (result != eSuccess)
            return result;
    }
    widget->Invalidate(0);
    return eSuccess;
}

u32 CProxyCanvas::HandleMessage(vMessageID id, vCCmdTarget*, i64 param, u32 isSet)
{
    switch (id) {
    case kSetupMessage: {
        // A null param is refused by SetupFromProject as a bad parameter, and so is shown as an
        // error too.
        eResult result = SetupFromProject(Param<CProjectInfo>(param));
        if (result != eSuccess)
            ShowError(result, "CProxyCanvas Failed to set up a new project.");
        return result;
    }
    case kRefreshMessage:
        // Nothing is stored here: a set redraws at once, and a get reads back 0.
        if (isSet)
            return HandleMessage(kRedrawMessage, this, param, 1);
        if (param)
            *Param<u32>(param) = 0;
        return eSuccess;
    case kPaperColourMessage: {
        CLayer* layer = GetLayer(0);
        if (!layer || !param)
            return eSuccess;
        if (isSet)
            layer->SetPaperColour(*Param<u32>(param));
        else
            *Param<u32>(param) = layer->GetPaperColour();
        return eSuccess;
    }
    case kToolChosenMessage:
        // The tool is asked of the controller, not taken from param. Without a controller there is
        // no tool, and DrawToolPreview returns early.
        if (isProxy)
            currentTool = backbone ? backbone->GetCurrentTool() : nullptr;
        return eSuccess;
    case kToolDroppedMessage:
        // Clearing the pointer keeps later previews from using a tool that has been dropped.
        if (isProxy)
            currentTool = nullptr;
        return eSuccess;
    case kRedrawMessage:
        if (CanShow()) {
            eResult result = RenderWhole();
            if (result != eSuccess)
                return result;
            previewWidget->Invalidate(1);
        }
        return eSuccess;
    default:
        return eSuccess;
    }
}

eResult CProxyCanvas::PrefillPreview()
{
    CLayer* layer = GetLayer(0);
    if (!layer)
        return eSuccess;
    CPaintCellMap* map = layer->GetCellMap();
    // Each preview starts from an empty layer, so strokes do not pile up. Tools other than the
    // three below leave it empty.
    map->DeleteAllTiles();
    i32 id = currentTool ? i32(currentTool->GetToolID()) : 0;
    if (id == kKnifeID || id == kSmudgeID) {
        CPaintCellNav cells(map);
        i32 rows = std::min(kRidgeRows, height);
        for (i32 row = 0; row < rows; ++row) {
            // Half a sine wave across the rows: 0 at row 0, 8 at row 5 and the full 16 at row 15.
            // A canvas lower than 30 rows gets only the upper part of it.
            i32 ridge = RoundHalfAway(16.0 * std::sin(M_PI * f64(row) / f64(kRidgeRows)));
            CPaintCell cell { CPixel(kPreviewColour), u16(ridge), 65535, 255, 0 };
            // The navigator is placed once per row; the loop relies on SetCell to step to the next
            // cell.
            cells.MoveTo(0, row);
            for (i32 x = 0; x < width; ++x)
                cells.SetCell(&cell);
        }
    } else if (id == kEraserID) {
        CPaintCellNav cells(map);
        FillCells(cells, CPaintCell { CPixel(kEraserTint), 0, 0, 0, 0 });
    }
    if (CanShow()) {
        eResult result = RenderWhole();
        if (result != eSuccess)
            return result;
        previewWidget->Invalidate(0);
    }
    return eSuccess;
}

u32 CProxyCanvas::RunSampleStroke(vCToolServices* tool, CCanvas* canvas, CStrokeContext* context,
    const CFloatPoint& start, const CFloatPoint& step, f32 basePressure, bool holdX)
{
    for (i32 i = 0; i < kSampleCount; ++i) {
        f32 t = kSampleSteps[i];
        CStrokePoint sample;
        // With the knife's start of 40 and step of -0.1, x stays 40 up to t = 20 and is 35 at t =
        // 50, while y moves from the first step on.
        sample.position.x = holdX && t <= kKnifeHoldUntil ? start.x : start.x + t * step.x;
        sample.position.y = start.y + t * step.y;
        sample.pressure = ApplyPressureCurve(basePressure * kSampleFactors[i]);
        sample.tilt = 1.0f;
        u32 answer = 0;
        // One BeginStroke, ten ContinueStroke calls and one EndStroke make up the stroke; a
        // non-zero answer ends it there, with no further calls to the tool.
        if (i == 0)
            answer = tool->BeginStroke(canvas, context, &sample);
        else if (i == kSampleCount - 1)
            answer = tool->EndStroke(canvas, context, &sample);
        else
            answer = tool->ContinueStroke(canvas, context, &sample, 0);
        if (answer != 0)
            return answer;
    }
    return 0;
}

eResult CProxyCanvas::DrawToolPreview(u32 redraw)
{
    strokePressure = 0.0f;
    CLayer* layer = GetLayer(0);
    vCToolServices* tool = currentTool;
    if (!layer || !tool)
        return eSuccess;
    PrefillPreview();
    f32 response = tool->GetPressureResponse();
    // A response of 0.5 gives 0.95. The sum may pass 1, up to 1.2, before the sample factors and
    // the curve are applied.
    f32 basePressure = std::min(1.0f, 1.5f * response) + 0.2f;
    // Made after PrefillPreview, which deletes the layer's tiles, so the navigator starts on the
    // refilled cells. The step lays one paper pixel under each cell, whatever the layer's grain
    // scale.
    CPreviewTarget target(layer, &blankPaperImage, 0x10000);
    if (!target.Usable())
        return eOutOfMemory;
    i32 id = i32(tool->GetToolID());
    eResult result = eSuccess;
    {
        CPreviewResponse pressure(response);
        CBackdropLocker frozen(MainBackdrop());
        CPreviewToolState state(tool);
        // Declared after the tool state, so it is undone first: the tool hears of the old colour,
        // and only then are its random words and sample put back.
        CPreviewColour colour(backbone, tool, this, id == kPencilID ? kPencilColour : kPreviewColour, true);
        bool knife = id == kKnifeID;
        // Most tools run from (68, 25) down and to the left, to about (9, 122) at t = 102.
        CFloatPoint start = knife ? CFloatPoint(40.0f, 0.0f) : CFloatPoint(68.0f, 25.0f);
        CFloatPoint step = knife ? CFloatPoint(-0.1f, 1.2f) : CFloatPoint(-0.58f, 0.95f);
        result = eResult(RunSampleStroke(tool, this, &target.context, start, step, basePressure, knife));
        // PrefillPreview has already rendered the whole layer if it could be shown, so only what
        // the stroke changed is asked for.
        if (result == eSuccess && displayImage && GetRenderer())
            result = Render(displayImage, false, -1);
    }
    // Outside the block, so the redraw is asked for once the shared state is back, and also after
    // a failed stroke.
    if (previewWidget)
        previewWidget->Invalidate(redraw);
    return result;
}

eResult CProxyCanvas::DrawCrayonPreview(const CFloatPoint& start, CImage* out, const u32* colour)
{
    strokePressure = 0.0f;
    CLayer* layer = GetLayer(0);
    if (!layer)
        return eSuccess;
    PrefillPreview();
    // A crayon of its own, so the current tool is not painted with. It belongs to this method and
    // must be deleted on every path below.
    vCToolServices* crayon = CreateTool(kCrayonID);
    if (!crayon)
        return eCreateFailed;
    f32 response = crayon->GetPressureResponse();
    f32 basePressure = std::min(1.0f, 1.5f * response);
    i32 grainStep = GrainStep(layer->GetGrainScale());
    CPreviewTarget target(layer, &blankPaperImage, grainStep);
    eResult result = eSuccess;
    // Kept in result rather than returned, since the crayon has still to be deleted and the image
    // copied out.
    if (!target.Usable())
        result = eOutOfMemory;
    if (result == eSuccess) {
        CPreviewResponse pressure(response);
        CBackdropLocker frozen(MainBackdrop());
        // Reset by hand without CPreviewToolState: nothing of a throwaway tool needs putting back.
        crayon->SetHeadCentres(CFloatPoint(0, 0), CFloatPoint(0, 0));
        crayon->SetTrackingStarted(0);
        CPreviewColour painted(backbone, crayon, this, colour ? *colour : kPreviewColour, false);
        // Reaches 50 cells below the bottom edge at t = 100: a height of 100 and a start.y of 20
        // give a step of 1.3, so y = 150.
        CFloatPoint step(-0.58f, f32(height + 50 - start.y) / 100.0f);
        result = eResult(RunSampleStroke(crayon, this, &target.context, start, step, basePressure, false));
        if (result == eSuccess && displayImage && GetRenderer())
            result = Render(displayImage, true, -1);
    }
    delete crayon;
    if (out && displayImage) {
        // Copied even after a failed stroke; the earlier error is the one answered.
        eResult copied = CopyImage(out, displayImage);
        if (result == eSuccess)
            result = copied;
    }
    return result;
}

eResult CProxyCanvas::RenderPreview(CIntRect* rect)
{
    if (!rect)
        return eBadParameter;
    if (displayImage && GetRenderer()) {
        eResult result = Render(displayImage, false, -1);
        if (result != eSuccess)
            return result;
    }
    // The rect names its last cells; the redraw runs to the edge after them.
    rect->right += 1;
    rect->bottom += 1;
    // The caller's own rect has been widened, so handing in the same one again would widen it once
    // more.
    if (previewWidget)
        previewWidget->RedrawRect(*rect, 1);
    return eSuccess;
}

eResult CProxyCanvas::DrawPreview(void* context, CWidget* widget, const CIntRect& clip, CImage* target, u32 opacity)
{
    CProxyCanvas* canvas = static_cast<CProxyCanvas*>(context);
    CImage* display = canvas ? canvas->displayImage : nullptr;
    if (!display || !display->pixels)
        return widget ? widget->Render(clip, target, opacity) : eSuccess;
    CImage* mask = canvas->previewWidget ? canvas->previewWidget->GetImage() : nullptr;
    if (!target || !target->pixels || !mask || !mask->pixels)
        return eOutOfMemory;
    CIntRect area = clip;
    // The target's bounds in widget coordinates: an offset of 10 and a width of 100 give -10 to
    // 90.
    CIntRect onTarget(-target->offsetX, -target->offsetY, target->width - target->offsetX,
        target->height - target->offsetY);
    // Cut to all three images, so the row loops need no bounds checks; an empty overlap is a
    // success with nothing to draw.
    if (!area.Intersect(CIntRect(0, 0, display->width, display->height))
        || !area.Intersect(CIntRect(0, 0, mask->width, mask->height)) || !area.Intersect(onTarget))
        return eSuccess;
    // Both sources are read in the widget's own coordinates.
    i32 savedX = mask->offsetX, savedY = mask->offsetY;
    // The widget's own image is changed for a moment, so no path may return before its offsets are
    // put back below.
    mask->offsetX = mask->offsetY = 0;
    eResult result = eSuccess;
    {
        CImNav to(target, &area);
        CImNav from(display, &area);
        CImNav through(mask, &area);
        if (!to.locked || !from.locked || !through.locked)
            result = eOutOfMemory;
        // A failed lock skips the loop through its condition instead of returning, so the offsets
        // are still restored.
        for (i32 y = 0; result == eSuccess && y < to.height; ++y) {
            CPixel* d = to.Row32(y);
            const CPixel* s = from.Row32(y);
            const CPixel* m = through.Row32(y);
            // Only the mask's top byte counts: 0x80FFFFFF blends with 128, whatever its colour.
            for (i32 x = 0; x < to.width; ++x)
                BlendPixel(d + x, u32(m[x]) >> 24, s + x);
        }
    }
    mask->offsetX = savedX;
    mask->offsetY = savedY;
    return result;
}
