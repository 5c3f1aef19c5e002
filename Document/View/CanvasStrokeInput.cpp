#include <algorithm>
#include <cmath>
#include <optional>

#include "Document/Canvas/CCanvas.h"
#include "Document/Canvas/vCBackboneServices.h"
#include "Document/Canvas/vCToolServices.h"
#include "Document/Cells/CPaintCellNav.h"
#include "Document/Cells/CPaintRoom.h"
#include "Document/Layers/CLayer.h"
#include "Document/Render/CVL3Renderer.h"
#include "Document/Undo/UndoAlert.h"
#include "Document/View/vCCursorOverlay.h"
#include "Vorlik/App/CAppBase.h"
#include "Vorlik/Core/CStrokeSample.h"
#include "Vorlik/Core/CTimer.h"
#include "Vorlik/Core/vCArray.h"
#include "Vorlik/Core/CStrokePoint.h"
#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Core/MemHooks.h"
#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/Core/vHeartbeatDemand.h"
#include "Vorlik/Imaging/Images/CImNav8.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/TabletIO/CTabletState.h"
#include "Vorlik/TabletIO/PointerQueries.h"
#include "Vorlik/TabletIO/PressureCurve.h"
#include "Vorlik/Platform/vInputRouter.h"
#include "Vorlik/Platform/vPlatform.h"
#include "Vorlik/Widgets/CBackdrop.h"
#include "Vorlik/Widgets/CWidget.h"
#include "Vorlik/Widgets/CWindowBase.h"
#include "Vorlik/Widgets/WidgetTypes.h"

namespace {

constexpr i32 kSpaceKey = 143;
// Half-way steps that bring a mouse stroke's path to the release of a burst
// (within 1/256 of the last gap).
constexpr i32 kReleaseLooks = 8;
constexpr u32 kMainDisplayWidgetID = 5;

// The main window's canvas display, which a canvas attached without a
// widget of its own shows in.
CWidget* MainDisplayWidget()
{
    CWindowBase* window = CAppBase::GetMainWindow();
    CWidget* root = window ? window->GetRootWidget() : nullptr;
    return root ? root->FindByID(kMainDisplayWidgetID) : nullptr;
}

constexpr u32 kOilBrushID = 4900;
constexpr u32 kPencilID = 4901;
constexpr u32 kSamplerID = 4909;
constexpr u32 kMoveToolID = 4910;
constexpr u32 kRotateToolID = 4911;
constexpr u32 kZoomToolID = 4912;
constexpr vMessageID kToolListQuery = 0xFF00103F;
constexpr vMessageID kColourValueMessage = 0xFF001045;
constexpr u32 kSamplerLayerOnly = 3000000183u;
// Shown under the memory's own message when a stroke ran out of memory.
constexpr u32 kStrokeNotPaintedText = 3000000380u;
constexpr u32 kStrokeCutShortText = 3000000381u;
constexpr u32 kSamplerLit = 3000000184u;
// The root widget's two cross pointers (its pointer images by id).
constexpr u32 kCrossPointer = 34;
constexpr u32 kCrossPointerAlt = 41;

// Puts a flag back however the scope is left.
class CFlagGuard {
public:
    CFlagGuard(u32& flag, u32 during)
        : m_flag(flag)
        , m_old(flag)
    {
        flag = during;
    }
    ~CFlagGuard() { m_flag = m_old; }
    // Gives the flag back early, before the scope ends.
    void Restore() { m_flag = m_old; }
    CFlagGuard(const CFlagGuard&) = delete;
    CFlagGuard& operator=(const CFlagGuard&) = delete;

private:
    u32& m_flag;
    u32 m_old;
};

vCAppServices* App()
{
    return GetAppServices();
}

u32 LeftDown()
{
    return IsPenButtonDown();
}

eResult YieldToApp()
{
    vCAppServices* app = App();
    return app ? app->Yield() : eSuccess;
}

// A tracking loop's pass with nothing left to act on: the loop sleeps until
// input arrives or the next heartbeat is due. A pointer held still must not
// keep a core busy going round.
eResult WaitForApp()
{
    vCAppServices* app = App();
    return app ? app->WaitForInput() : eSuccess;
}

CIntPoint MousePosition()
{
    vCAppServices* app = App();
    return app ? app->GetMousePosition() : CIntPoint();
}

bool KeyDown(i32 code)
{
    vCAppServices* app = App();
    return app && app->IsKeyDown(code);
}

bool OptionDown()
{
    vCAppServices* app = App();
    return app && app->IsOptionDown();
}

// The root widget of the tree the widget hangs in, or of the main window.
CBackdrop* RootOf(CWidget* widget)
{
    CBackdrop* root = widget ? dynamic_cast<CBackdrop*>(widget->GetRoot()) : nullptr;
    if (!root) {
        CWindowBase* window = CAppBase::GetMainWindow();
        root = window ? window->GetRootWidget() : nullptr;
    }
    return root;
}

// The drags take all input for their widget, and give it back however
// they end.
class CModalGuard {
public:
    CModalGuard(CWidget* widget)
        : m_root(widget ? RootOf(widget) : nullptr)
    {
        if (m_root && m_root->PushModalWidget(widget) != eSuccess)
            m_root = nullptr;
    }
    ~CModalGuard()
    {
        if (m_root)
            m_root->PopModalWidget();
    }
    CModalGuard(const CModalGuard&) = delete;
    CModalGuard& operator=(const CModalGuard&) = delete;

private:
    CBackdrop* m_root;
};

void UpdateOverlay(CWidget* widget, const CStrokeSample* sample, u32 blit)
{
    if (vCCursorOverlay* overlay = GetCursorOverlay())
        overlay->UpdateCursor(widget, sample, blit);
}

bool Finite(f32 v)
{
    return std::isfinite(v);
}

void StorePointer(CTabletState* state, const vPointerSample& pointer)
{
    if (pointer.hasPen) {
        StoreTabletSample(state, MakePenSample(pointer.localX, pointer.localY, pointer.pressure, pointer.tiltX, pointer.tiltY));
        SetEraserInProximity(pointer.eraser ? 1 : 0);
    } else {
        StoreTabletSample(state, MakeMouseSample(pointer.screenX, pointer.screenY));
    }
}

// Inside a modal loop the window's events wait in the router's queue, so
// the pointer state they would set is stale; the router keeps the latest
// pointer as it arrived, and the state is brought up to it here. While
// pointer events still wait, the state is where the last one taken (or
// delivered) left it: jumping to the latest would skip the samples between.
void CatchUpPointerState(CTabletState* state)
{
    if (!state || !vPlatform::Get() || vInputRouter::Get().HasQueuedPointer())
        return;
    StorePointer(state, vInputRouter::Get().State().GetPointer());
}

enum class eQueuedPointer { kNone, kMotion, kRelease };

// The next motion, or the left button's release, that queued while the
// stroke pumped, left in the pointer state. A burst of input (a fast
// flick) can bring the release together with the motions before it; each
// of them is a sample of the stroke, and the held button, already up,
// must not end the stroke before they are painted.
eQueuedPointer TakeQueuedPointer(CTabletState* state)
{
    vInputEvent event;
    while (vInputRouter::Get().TakeQueuedPointer(event)) {
        bool release = event.kind == eInputKind::kButtonUp && event.hostButton == 1;
        if (event.kind != eInputKind::kMotion && !release)
            continue;
        if (state)
            StorePointer(state, event.pointer);
        return release ? eQueuedPointer::kRelease : eQueuedPointer::kMotion;
    }
    return eQueuedPointer::kNone;
}

}

f32 CCanvas::MousePressure(u32 toolID, bool first)
{
    f32 b = CurrentPressureCurveValue();
    if (toolID == kOilBrushID)
        return b < 0.5f ? 1.4f * b + 0.05f : std::min(1.0f, 0.25f * (2.0f * b - 1.0f) + 0.75f);
    if (toolID == kPencilID)
        return b < 0.5f ? 1.8f * b + 0.075f : std::min(1.224f, 0.274f * (2.0f * b - 1.0f) + 0.975f);
    if (b >= 0.5f)
        return std::min(1.224f, 2.74f * (2.0f * b - 1.0f) + 1.0f);
    return first ? 1.9f * b + 0.05f : 1.96f * b + 0.02f;
}

CTabletState* CCanvas::PointerState() const
{
    CTabletState* state = backbone ? backbone->GetPointerState() : nullptr;
    if (!state && App())
        state = App()->GetTabletState();
    return state;
}

// The current pointer sample in the display widget's coordinates: a mouse
// sample comes in screen coordinates, a pen sample in the window's (the
// root's); each is converted once. Axes that are not numbers count as
// absent. Answers whether it was a mouse sample.
bool CCanvas::ReadViewSample(CStrokePoint& sample, u32 toolID, i32 mouseRow)
{
    sample = CStrokePoint();
    sample.tilt = 1.0f;
    CatchUpPointerState(PointerState());
    bool mouse = GetPointerFilteredSample(PointerState(), sample) != 0;
    if (!Finite(sample.tilt))
        sample.tilt = 1.0f;
    if (!Finite(sample.tiltDirection))
        sample.tiltDirection = 0.0f;
    if (!Finite(sample.pressure))
        mouse = true;
    sample.tiltDirection -= rotation;
    CIntPoint origin(0, 0);
    if (mouse) {
        if (viewWidget)
            viewWidget->ScreenToLocal(origin);
        if (mouseRow >= 0)
            sample.pressure = mouseRow == 2 ? 0.0f : MousePressure(toolID, mouseRow == 0);
    } else if (viewWidget) {
        viewWidget->RootToLocal(origin);
    }
    sample.position += CFloatPoint(origin);
    return mouse;
}

eResult CCanvas::TrackStrokeProc(void* context, CWidget* widget, vHandled* handled, CIntPoint* point)
{
    return static_cast<CCanvas*>(context)->TrackStroke(widget, handled, point);
}

eResult CCanvas::MouseMoveProc(void* context, CWidget*, vHandled*, CIntPoint*)
{
    CCanvas* canvas = static_cast<CCanvas*>(context);
    if (canvas->strokeRunning || !canvas->currentTool)
        return eSuccess;
    CStrokePoint sample;
    canvas->ReadViewSample(sample, canvas->currentTool->GetToolID(), 2);
    canvas->ViewToCanvas(sample);
    u32 result = canvas->currentTool->PrepareStroke(canvas, &sample);
    // The outline follows the pointer while it hovers.
    CStrokeSample hover(sample);
    UpdateOverlay(canvas->viewWidget, &hover, 1);
    return eResult(result);
}

eResult CCanvas::RButtonDownProc(void* context, CWidget* widget, vHandled* handled, CIntPoint*)
{
    CCanvas* canvas = static_cast<CCanvas*>(context);
    if (!canvas->inputEnabled)
        return eSuccess;
    if (handled)
        *handled = uintptr_t(widget);
    return canvas->TrackRightDrag(widget);
}

eResult CCanvas::TrackRightDrag(CWidget* widget)
{
    CFlagGuard rotating(rotateAboutWindow, 1);
    UpdateOverlay(widget, nullptr, 0);
    CIntPoint start = MousePosition();
    CIntPoint stored = start;
    bool moved = false;
    vCAppServices* app = App();
    std::optional<CModalGuard> modal;
    modal.emplace(widget);
    while (app && (app->IsRButtonDown() || ((app->IsLButtonDown() || app->IsRButtonDown()) && app->IsKeyDown(kSpaceKey)))) {
        CIntPoint pos = MousePosition();
        if (!moved && std::abs(pos.x - start.x) <= 3 && std::abs(pos.y - start.y) <= 3) {
            WaitForApp();
            continue;
        }
        moved = true;
        if (pos != stored) {
            if (OptionDown()) {
                UpdateViewArea(false);
                SetRotation(rotation - 0.002f * f32(pos.x - stored.x), true);
            } else {
                ScrollViewTo(CIntPoint(viewRect.left + pos.x - stored.x, viewRect.top + pos.y - stored.y));
            }
            stored = pos;
        }
        WaitForApp();
    }
    if (moved) {
        // The last frame is drawn as any other view is, not in the drag's
        // quick form, which would otherwise stay on the screen.
        rotating.Restore();
        UpdateViewArea(true);
        return eSuccess;
    }
    modal.reset();
    // A click without motion asks for the context menu, only over the canvas.
    CIntPoint local = MousePosition();
    CWidget* root = widget ? widget->GetRoot() : nullptr;
    if (root && widget) {
        root->ScreenToRoot(local);
        CWidget* under = root->GetWidgetAt(local);
        if (under == widget)
            SendToView(kContextClickMessage, this, 0);
    }
    return eSuccess;
}

eResult CCanvas::TrackViewTool(u32 toolID)
{
    CFlagGuard rotating(rotateAboutWindow, 1);
    UpdateOverlay(viewWidget, nullptr, 0);
    if (CTabletState* state = PointerState())
        state->strokeFlag = 1;
    CIntPoint stored = MousePosition();
    std::optional<CModalGuard> modal;
    modal.emplace(viewWidget);
    while (LeftDown()) {
        CIntPoint pos = MousePosition();
        if (pos == stored) {
            if (WaitForApp() != eSuccess)
                break;
            continue;
        }
        f32 dx = f32(pos.x - stored.x);
        if (toolID == kZoomToolID) {
            UpdateViewArea(false);
            f32 z = zoom + dx * (zoom * 0.004f);
            z = z <= 0.05f ? 0.05f : (z >= 8.0f ? 8.0f : z);
            if (z != zoom)
                SendToApp(kZoomMessage, this, i64(reinterpret_cast<intptr_t>(&z)));
        } else if (toolID == kRotateToolID) {
            UpdateViewArea(false);
            SetRotation(rotation - 0.002f * dx, true);
        } else {
            ScrollViewTo(CIntPoint(viewRect.left + pos.x - stored.x, viewRect.top + pos.y - stored.y));
        }
        stored = pos;
        WaitForApp();
    }
    modal.reset();
    rotating.Restore();
    UpdateViewArea(true);
    return eSuccess;
}

eResult CCanvas::TrackColourSampler()
{
    CWidget* root = viewWidget ? viewWidget->GetRoot() : nullptr;
    if (!root || !viewWidget)
        return eSuccess;
    // The pointer is taken into the root once, then into the display widget
    // once: ViewToCanvas works on the widget's own coordinates.
    auto viewPoint = [&](CIntPoint rootPoint) {
        CIntPoint local = rootPoint;
        viewWidget->RootToLocal(local);
        CFloatPoint p { f32(local.x), f32(local.y) };
        ViewToCanvas(p);
        return p;
    };
    auto rootMouse = [&]() {
        CIntPoint p = MousePosition();
        root->ScreenToRoot(p);
        return p;
    };
    CFloatPoint first = viewPoint(rootMouse());
    if (first.x < 0 || first.y < 0 || first.x >= f32(width - 1) || first.y >= f32(height - 1)) {
        backColour = backbone ? CPixel(backbone->GetColour()) : backColour;
        viewWidget->Invalidate(1);
        return eSuccess;
    }
    CVL3Renderer* renderer = GetRenderer();
    if (CTabletState* state = PointerState())
        state->strokeFlag = 1;
    CIntPoint last(-1, -1);
    // The sampler tool says whether to pick from the active layer only and
    // whether to pick the lit colour; without it, the lit painting.
    bool layerOnly = false, lit = true;
    vCArray<vCToolServices*>* tools = nullptr;
    if (vCCmdTarget* target = GetAppTarget())
        target->HandleMessage(kToolListQuery, this, i64(reinterpret_cast<intptr_t>(&tools)), 0);
    for (i32 i = 0; tools && i < tools->count; ++i) {
        vCToolServices* tool = (*tools)[i];
        if (tool && tool->GetToolID() == kSamplerID) {
            layerOnly = tool->GetProperty(kSamplerLayerOnly) != 0.0f;
            lit = tool->GetProperty(kSamplerLit) != 0.0f;
            break;
        }
    }
    CModalGuard modal(viewWidget);
    while (renderer && LeftDown()) {
        CIntPoint pos = rootMouse();
        if (pos != last) {
            CFloatPoint p = viewPoint(pos);
            if (p.x >= 0 && p.y >= 0 && p.x < f32(width - 1) && p.y < f32(height - 1) && root->GetWidgetAt(pos) == viewWidget) {
                CPaintCell cell = renderer->SampleCell(displayImage, this, p, layerOnly, lit);
                if (PixelAlpha(cell.colour) != 0) {
                    CPixel opaque = cell.colour | 0xFF000000u;
                    SendToApp(kColourChangedMessage, this, i64(opaque));
                    if (!lit) {
                        f32 value = f32(cell.valueLevel) / 255.0f;
                        SendToApp(kColourValueMessage, this, i64(reinterpret_cast<intptr_t>(&value)));
                    }
                }
            } else if (CBackdrop* backdrop = RootOf(viewWidget)) {
                // Off the painting the colour on the screen is picked.
                SendToApp(kColourChangedMessage, this, i64(backdrop->GetPixel(pos)));
            }
            last = pos;
        }
        if (WaitForApp() != eSuccess)
            break;
    }
    return eSuccess;
}

CPixel CCanvas::SampleTracingColour(const CIntPoint& viewPoint)
{
    if (!tracingImage || !tracingOption || !tracingImage->pixels)
        return 0;
    CFloatPoint p { f32(viewPoint.x), f32(viewPoint.y) };
    ViewToCanvas(p);
    return SampleTracing(PlaceTracing(tracingImage->width, tracingImage->height), p, false);
}

eResult CCanvas::PickTracingColour(const CIntPoint& viewPoint)
{
    CPixel colour = SampleTracingColour(viewPoint);
    if (PixelAlpha(colour) != 0 && GetAppTarget())
        GetAppTarget()->HandleMessage(kColourChangedMessage, this, i64(colour), 1);
    return eSuccess;
}

// The paint tools' stroke: the context over the active layer, samples
// until the button is up, the undo record committed on every way out.
eResult CCanvas::TrackStroke(CWidget* widget, vHandled* handled, CIntPoint* point)
{
    strokePressure = 0.0f;
    vCToolServices* tool = currentTool;
    if (CBackdrop* root = RootOf(widget ? widget : viewWidget)) {
        vCCursorOverlay* overlay = GetCursorOverlay();
        root->SetCursorByID(overlay && overlay->GetPointerShape() ? kCrossPointerAlt : kCrossPointer);
    }
    if (handled)
        *handled = uintptr_t(widget);
    CFlagGuard input(inputEnabled, 0);
    if (KeyDown(kSpaceKey)) {
        inputEnabled = 1;
        return TrackRightDrag(widget);
    }
    if (OptionDown())
        return TrackColourSampler();
    u32 toolID = tool ? tool->GetToolID() : 0;
    if (tool && (toolID == kMoveToolID || toolID == kRotateToolID || toolID == kZoomToolID))
        return TrackViewTool(toolID);
    if (tool && toolID == kSamplerID)
        return TrackColourSampler();
    if (tool) {
        if (EraserInProximity && eraserTool)
            tool = eraserTool;
        toolID = tool->GetToolID();
        SetToolPressureResponse(tool->GetPressureResponse());
    }
    if (layers.count == 0)
        return eOutOfMemory;
    if (activeLayer >= layers.count)
        activeLayer = 0;
    CLayer* layer = GetLayer(activeLayer);
    if (!layer || !displayImage || !displayImage->pixels || displayImage->width != width || displayImage->height != height)
        return eSuccess;
    CPaintCellNav cells(layer->GetCellMap());
    CImage8* paperImage = nullptr;
    for (i32 i = activeLayer; i >= 0 && !paperImage; --i)
        paperImage = GetLayer(i)->GetPaperImage();
    if (!paperImage)
        paperImage = &blankPaperImage;
    CImNav8 paper(paperImage);
    if (!paperImage->pixels)
        return eOutOfMemory;
    CStrokeContext context;
    context.cells = &cells;
    context.paper = &paper;
    f32 s = layer->GetGrainScale();
    f32 q = s * s;
    f32 f = q < 0.25f ? 2.0f * q + 0.5f : (q - 0.25f) / 0.75f * 3.0f + 1.0f;
    context.grainStep = RoundFloatToInt(65536.0f / f);
    context.grainDepth = RoundFloatToInt(layer->GetGrainDepth() * 512.0f);
    if (point) {
        eResult picked = PickTracingColour(*point);
        if (picked != eSuccess)
            return picked;
    }
    if (CTabletState* state = PointerState())
        state->strokeFlag = 1;
    CStrokePoint sample;
    ReadViewSample(sample, toolID, 0);
    ViewToCanvas(sample);
    if (!tool)
        return eSuccess;
    return RunStroke(tool, context, sample);
}

// Memory the stroke needed was refused: a tile for its paint (the layer
// then makes none until the stroke ends, and what would have been painted
// there is dropped), or room in its undo record (the dab was not painted).
bool CCanvas::StrokeRanShort(const CStrokeContext& context, u32 answer)
{
    return answer == eOutOfMemory || (context.cells && context.cells->map && context.cells->map->IsRefusing());
}

// A stroke that ran out of memory part way is not left half painted: its
// own undo record holds what its blocks were, and puts them back, so the
// painting and the history are as they were before it. Where the record no
// longer holds it (the disk refused it), what was painted stays. The rest
// of the drag paints nothing; once the button is up the painter hears why,
// once a spell of running short, not at every stroke that meets it.
eResult CCanvas::EndShortStroke(CStrokeContext& context)
{
    CPaintRoom::NoteRefused();
    const bool takenBack = backbone && !IsProxy() && backbone->TakeBackPaintRecord(context.cells) == eSuccess;
    CTabletState* state = PointerState();
    for (eQueuedPointer next = TakeQueuedPointer(state); next != eQueuedPointer::kRelease;
         next = TakeQueuedPointer(state)) {
        if (next == eQueuedPointer::kNone && (!LeftDown() || WaitForApp() != eSuccess))
            break;
    }
    FlushMouseEvents();
    // The tiles the stroke made went back with it; their memory goes back
    // to the system, which counts it as room again.
    MemHookGiveBack();
    if (CPaintRoom::TakeTelling())
        ReportShortOfMemory(takenBack ? kStrokeNotPaintedText : kStrokeCutShortText);
    // A stroke taken back changed nothing: only the view hears that it
    // ended (the panes it put away come back), not the controller, which
    // would mark the painting changed.
    if (takenBack)
        SendToView(kStrokeEndedMessage, this, -1);
    else
        SendToApp(kStrokeEndedMessage, this, -1);
    return eSuccess;
}

eResult CCanvas::RunStroke(vCToolServices* tool, CStrokeContext& context, CStrokePoint sample)
{
    CFlagGuard running(strokeRunning, 1);
    // From the first tile the layer cannot make, it tries no other while
    // the stroke runs: each try would cost a look at the memory left, and
    // a cell painter tries again at every cell.
    std::optional<CPaintCellMap::CFillWatch> shortage;
    if (context.cells && context.cells->map)
        shortage.emplace(*context.cells->map);
    u32 toolID = tool->GetToolID();
    if (toolID == kPencilID)
        tool->SetMirrored(0);
    u32 answer = SendToView(kStrokeBeginsMessage, this, 0);
    if (answer != 0)
        return eResult(answer);
    // The record is committed whichever way the stroke ends.
    struct CCommitGuard {
        CCanvas* canvas;
        ~CCommitGuard()
        {
            if (canvas)
                canvas->CommitUndo();
        }
    } commit { this };
    BeginPaintUndo();
    u32 result = tool->BeginStroke(this, &context, &sample);
    if (StrokeRanShort(context, result))
        return EndShortStroke(context);
    if (result != 0)
        return eResult(result);
    // One sample of the stroke: read, shown to the view, painted.
    auto paintSample = [&](u32 filter, bool& mouse) {
        mouse = ReadViewSample(sample, toolID, 1);
        SendToView(kStrokeSampleMessage, this, i64(reinterpret_cast<intptr_t>(&sample)));
        ViewToCanvas(sample);
        strokePressure = sample.pressure;
        return tool->ContinueStroke(this, &context, &sample, filter);
    };
    // The queued samples are taken in order; the held button is asked only
    // once none waits, so a release that came with them ends the stroke at
    // its own place, after them.
    eQueuedPointer next = eQueuedPointer::kNone;
    u32 filter = 1;
    bool burst = false;
    bool mouse = false;
    CTimer sinceMotion;
    do {
        u32 rendered = renderedRects;
        result = paintSample(filter, mouse);
        if (StrokeRanShort(context, result))
            return EndShortStroke(context);
        if (result != 0)
            return eResult(result);
        // A new sample, or a pass that painted, is followed by more painting
        // without new input (a mouse path closing in on the pointer, a
        // spray): the loop must wake at the beats until there is none.
        if (next == eQueuedPointer::kMotion || renderedRects != rendered)
            vHeartbeatDemand::Keep();
        // Samples that queued meanwhile are taken at once; with none the
        // loop sleeps until the next comes, or the next beat.
        if (vInputRouter::Get().HasQueuedPointer())
            YieldToApp();
        else
            WaitForApp();
        next = TakeQueuedPointer(PointerState());
        // A sample with more queued behind it came in a burst: it is one of
        // the host's own samples, not a repeated look at a pointer standing
        // still, so the tool's thinning of samples that come too soon after
        // the last one must not drop it. Nor may the loop's own looks
        // between two motions far enough apart hold the later one back
        // until the next look: it is painted as it comes.
        bool queued = vInputRouter::Get().HasQueuedPointer();
        bool motion = next == eQueuedPointer::kMotion;
        filter = motion && (queued || sinceMotion.GetElapsedMilliseconds() >= kSampleThinningMs) ? 0 : 1;
        burst = burst || (motion && queued);
        if (motion)
            sinceMotion.Start();
    } while (next == eQueuedPointer::kMotion || (next == eQueuedPointer::kNone && LeftDown()));
    // A mouse stroke's path runs half-way to each new sample; a held button
    // closes the gap to where the pointer stands, one look after another.
    // A burst's release came at once, so its place is given the same looks
    // here, and the stroke ends where the button was let go. A pen's path
    // reaches each sample as it is.
    for (i32 i = 0; burst && mouse && next == eQueuedPointer::kRelease && i < kReleaseLooks; ++i) {
        result = paintSample(0, mouse);
        if (StrokeRanShort(context, result))
            return EndShortStroke(context);
        if (result != 0)
            return eResult(result);
    }
    mouse = ReadViewSample(sample, toolID, 1);
    if (mouse || toolID == kPencilID)
        sample.pressure = strokePressure;
    ViewToCanvas(sample);
    strokePressure = sample.pressure;
    result = tool->EndStroke(this, &context, &sample);
    if (StrokeRanShort(context, result))
        return EndShortStroke(context);
    if (result != 0)
        return eResult(result);
    FlushMouseEvents();
    commit.canvas->CommitUndo();
    commit.canvas = nullptr;
    // A stroke painted whole ends a spell of running short: the next that
    // meets the shortage is told again.
    CPaintRoom::NoteMade();
    SendToApp(kStrokeEndedMessage, this, -1);
    return eSuccess;
}

eResult CCanvas::AttachView(CWidget* widget)
{
    if (viewWidget) {
        CWidget* parent = viewWidget->GetParent();
        if (!parent || !displayImage || displayImage->width < 1 || displayImage->height < 1)
            return eSuccess;
        f32 z = std::min({ f32(viewWidget->GetHeight()) / f32(displayImage->height),
            f32(viewWidget->GetWidth()) / f32(displayImage->width), 1.0f });
        SetRotation(0.0f, false);
        CIntPoint p(parent->GetWidth() / 2 - displayImage->width / 2, parent->GetHeight() / 2 - displayImage->height / 2);
        flipHorizontal = flipVertical = 0;
        SendToApp(kViewPositionMessage, this, i64(reinterpret_cast<intptr_t>(&p)));
        SendToApp(kZoomMessage, this, i64(reinterpret_cast<intptr_t>(&z)));
        return eSuccess;
    }
    if (!widget)
        widget = MainDisplayWidget();
    if (!widget)
        return eBadParameter;
    CTabletState* state = PointerState();
    if (state && state->reserved0)
        widget->EnableEvents(16, 0);
    else
        widget->SetLButtonDownProc(&CCanvas::TrackStrokeProc, this);
    viewWidget = widget;
    widget->SetMouseMoveProc(&CCanvas::MouseMoveProc, this);
    widget->SetRButtonDownProc(&CCanvas::RButtonDownProc, this);
    widget->SetRenderProc(&CCanvas::ViewRenderProc, this);
    // The pointer must reach the widget through the panes that hold it.
    widget->EnableEvents(eLButtonEvent | eRButtonEvent | eMouseMoveEvent, 1);
    widget->SetVisible(1, 0);
    // The painting is what lies under the pointer here.
    widget->SetOpaqueThreshold(1);
    if (displayImage && GetRenderer()) {
        eResult result = Render(displayImage, true, -1);
        if (result != eSuccess)
            return result;
    }
    widget->Invalidate(0);
    return eSuccess;
}
