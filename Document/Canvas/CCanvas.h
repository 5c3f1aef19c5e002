#pragma once

#include "Document/Canvas/CLayerPair.h"
#include "Document/Canvas/CStrokeContext.h"
#include "Document/Cells/CPaintRoom.h"
#include "Document/View/CCanvasViewState.h"
#include "Vorlik/Core/CIntRect.h"
#include "Vorlik/Core/CMemBlockT.h"
#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"
#include "Vorlik/Core/vCArray.h"
#include "Vorlik/Core/vCCanvasServices.h"
#include "Vorlik/Core/vCCmdTarget.h"
#include "Vorlik/Imaging/Images/CImage8.h"

class CLayer;
class CImage;
class CPaintCellMap;
class CVL3Renderer;
class vCBackboneServices;
class vCToolServices;
class vCStream;
class CRegion;
class CStrokePoint;
class CFloatPoint;
class CTabletState;
class CProjectInfo;
class vCString;
class vCFRef;
struct CResizeParams;
class CIntPoint;
struct MemoryRoomSources;
struct MemoryAmount;

// Marks the painting modified (sent to the application target).
constexpr vMessageID kPaintingModifiedMessage = 0xFF00000D;
// The progress title of an export that renders.
constexpr u32 kExportProgressStringID = 3000000264u;
constexpr i32 kCleanRowMin = 0x7FFFFFFF;
// The view's messages.
constexpr vMessageID kStrokeSampleMessage = 0xFF00000F;
constexpr vMessageID kStrokeBeginsMessage = 0xFF000010;
constexpr vMessageID kStrokeEndedMessage = 0xFF000011;
constexpr vMessageID kContextClickMessage = 0xFF000018;
constexpr vMessageID kColourChangedMessage = 0xF1000002;
constexpr vMessageID kZoomMessage = 0xFF001038;
constexpr vMessageID kViewPositionMessage = 0xFF003024;
constexpr vMessageID kLoadTracingMessage = 0xFF00002B;
constexpr vMessageID kTracingVisibleMessage = 0xFF00002D;
constexpr vMessageID kRemoveTracingMessage = 0xFF000030;
constexpr vMessageID kActiveLayerMessage = 0xFF001003;
constexpr vMessageID kActiveLayerChangedMessage = 0xFF001005;

// The painting as a stack of layers (index 0 at the bottom): its size in
// cells, the active and second layers, the lit display image and the record
// of which rows and columns changed since the last render. It reaches the
// controller through vCBackboneServices and the rest of the program through
// messages.
class CCanvas : public vCCmdTarget,
                public vCCanvasServices,
                public CCanvasViewState,
                public CCanvasTracingState {
public:
    CCanvas();
    ~CCanvas() override;

    virtual eResult Init();
    virtual void SetEraserTool(vCToolServices* tool) { eraserTool = tool; }
    virtual CVL3Renderer* GetRenderer();
    virtual eResult ClearLayer(i32 index);
    virtual eResult RenderLayer(i32 index);
    virtual eResult RenderLayerToImage(CLayerImageRequest* request);
    // Type 3 BMP, 4 JPEG, 5 PNG, 6 PSD.
    virtual eResult ExportImage(vCStream* stream, i32 type);
    virtual eResult SaveUndoRect(const CStrokeContext* target, const CIntRect* rect);
    eResult BeginPaintUndo() override;
    eResult CommitUndo() override;
    // Renders the dirty spans inside rect into the display image; the tools
    // pass flag 1 after each stroke step.
    virtual eResult RenderRect(const CIntRect* rect, u32 flag);
    virtual u32 IsProxy() const { return isProxy; }
    virtual void SetProxy(u32 flag) { isProxy = flag; }

    void SetBackbone(vCBackboneServices* services) { backbone = services; }
    // Sizes the painting: the display image and one dirty-span entry per
    // row. The layers are sized by whoever sets the canvas up.
    eResult SetSize(i32 newWidth, i32 newHeight);

    CLayer* GetLayer(i32 index) const;
    i32 LayerCount() const { return layers.count; }
    void SetActiveLayer(i32 index) { activeLayer = ClampIndex(index); }
    void SetSecondLayerIndex(i32 index) { secondLayer = ClampIndex(index); }

    // The layer edits. Those that record refuse, answering the code, when
    // their undo record cannot be written; a merge or flatten that fails
    // takes its record back.
    eResult InsertLayer(i32 index);
    eResult AddLayerAbove(bool makeActive, bool recordUndo);
    void RemoveLayer(i32 index);
    eResult DuplicateLayer(CLayerPair* pair, bool recordUndo);
    eResult MoveLayer(CLayerPair* pair, bool recordUndo);
    eResult MergeLayers(CLayerPair* pair, bool recordUndo);
    eResult FlattenLayers(bool recordUndo);
    // A layer made elsewhere (at the painting's size) put into the list at
    // `index`, clamped to 0 .. count, the second layer following as for
    // InsertLayer; 5 when the list cannot grow (the layer stays the
    // caller's). Makes nothing else, so a list with room cannot refuse it.
    eResult PutLayer(i32 index, CLayer* layer);
    // Puts `layer` in the place of layer `index` (it keeps that place's
    // name) and hands back the layer it replaces, for the caller to
    // delete; null for an index outside the list.
    CLayer* ReplaceLayer(i32 index, CLayer* layer);

    void ResetDirtySpans();
    void ExtendDirtyColumns(i32 minX, i32 maxX);
    void ExtendRowSpan(i32 row, i32 minX, i32 maxX);

    // Renders through the controller's renderer (6 without one).
    eResult Render(CImage* target, bool wholeImage, i32 layerIndex);

    u32 isProxy { 0 };
    vCToolServices* currentTool { nullptr };
    vCToolServices* eraserTool { nullptr };
    f32 strokePressure { 0.0f };
    // View pixels per canvas cell, which the tools space their dabs by.
    f32 zoom { 1.0f };
    i32 width { 0 };
    i32 height { 0 };
    vCArray<CLayer*> layers;
    i32 activeLayer { 0 };
    i32 secondLayer { 0 };
    CImage* displayImage { nullptr };
    u32 strokeRunning { 0 };
    // Cell rectangles rendered so far: a stroke's pass that rendered one
    // may paint again at the next beat without new input.
    u32 renderedRects { 0 };
    CMemBlockT<i32> rowMinX;
    CMemBlockT<i32> rowMaxX;
    i32 dirtyRowMin { kCleanRowMin };
    i32 dirtyRowMax { -1 };
    i32 dirtyColMin { kCleanRowMin };
    i32 dirtyColMax { -1 };
    CImage8 blankPaperImage;
    vCBackboneServices* backbone { nullptr };

    // The view (Document/View). Points given to ViewToCanvas are in the
    // display widget's own coordinates; CanvasToView answers the same.
    void ViewToCanvas(CFloatPoint& p) const;
    void ViewToCanvas(CStrokePoint& sample) const;
    void CanvasToView(CFloatPoint& p) const;
    void SetZoom(f32 newZoom, bool blit);
    void SetRotation(f32 turns, bool blit);
    void SetViewPosition(i32 x, i32 y, bool blit);
    void ClampViewPosition(bool blit);
    void ScrollViewTo(const CIntPoint& topLeft);
    void UpdateViewArea(bool blit);
    eResult GetViewRegion(const CIntRect& rect, CRegion& out, bool cover) const;
    void RedrawViewRect(const CIntRect& rect, bool blit);
    void InvalidateCanvasRect(const CIntRect& zoomedRect, bool blit);
    // The view pixels that read the cells of a rectangle, in the unturned,
    // unmirrored view's own pixels: what InvalidateCanvasRect takes.
    CIntRect ViewPixelsReading(const CIntRect& cells) const;
    // cellRect is inclusive; a copy is grown by one on the right and bottom.
    eResult RenderRect(CIntRect cellRect, bool blit);
    void BlitView();

    // With reference set, every pixel goes the plain per-pixel way that the
    // faster row forms must match bit for bit.
    eResult RenderViewAligned(const CIntRect& clip, CImage* target, bool reference = false);
    // The tracing image over the drawn view: a row form for the unturned
    // view and a per-pixel form, which the turned view takes and which is
    // the row form's reference.
    eResult RenderTracingOverlay(const CIntRect& clip, CImage* target, bool reference = false);
    eResult RenderViewRotated(const CIntRect& clip, CImage* target);
    // Whatever writes display pixels other than through Render and SetSize
    // says where, so the small-zoom view's sums follow.
    void DisplayImageChanged(const CIntRect& area);
    // Commands and set-up (CCanvasCommands.cpp).
    u32 HandleMessage(vMessageID id, vCCmdTarget* sender, i64 param, u32 isSet) override;
    eResult SetupFromProject(CProjectInfo* project);
    // The painting's size for a resize or its undo: the display image of
    // that size is made before anything changes, so one that cannot be
    // had leaves the painting as it was. Layers are the caller's.
    eResult SetupSize(i32 w, i32 h);
    eResult ResizeCanvas(const CResizeParams* params, bool recordUndo);
    void Refresh(bool blit);
    eResult SetTracingImage(CImage* image);
    void ClearTracingImage(bool blit);
    // The canvas takes a tracing image field it could not show (null drops
    // the one it kept).
    void KeepUnshownTracing(CMemBlock* field);
    eResult StepZoom(bool zoomIn);
    eResult PasteImageIntoLayer(const CImage* image, u32 fitMode);
    eResult PaintImageIntoLayer(const CImage* image, u32 mode, f32 scale, const CIntPoint* offset);
    eResult DeleteLayerWithUndo(i32 index);
    eResult FitView();
    eResult LoadTracingImage(vCFRef* path);
    eResult StartStrokeAtPen();
    eResult RenderLayerIntoNewImage(CLayerImageRequest* request);
    eResult SetThumbnailSize(CIntPoint* size, u32 isSet);
    // A paper file name without a folder part or anything that climbs.
    static bool IsBarePaperName(const vCString& name);
    // The largest painting in cells, by default what physical memory can
    // hold; sizes over it are refused with 5 and the painting kept.
    static i64 GetMaxCanvasArea();
    static void SetMaxCanvasArea(i64 cells);
    static eResult CheckCanvasSize(i32 w, i32 h);
    // The bytes the layers of a w × h painting may take in paint cells and
    // paper images: what the largest painting takes in all, less what the
    // painting itself holds for each of its cells besides its first layer's
    // paint (display, undo, renderer). A layer takes only the tiles that
    // hold paint, so the count of layers alone says nothing. 0 for a size
    // CheckCanvasSize refuses.
    static i64 GetMaxPaintBytes(i32 w, i32 h);
    // What the layers hold in memory (cells and papers).
    i64 GetHeldBytes() const;
    // What a w × h painting takes for its cells besides its layers' paint
    // (display, undo, renderer): in address space, with the undo record of
    // every cell it may grow to; in memory, what its display and the
    // small-zoom view's sums of it take once written (the undo record's
    // growth asks for its own room as it comes).
    static i64 GetPaintingBytes(i32 w, i32 h);
    static i64 GetPaintingTouchedBytes(i32 w, i32 h);
    // What new paint may take now of each kind: what the program can still
    // get (GetMemoryRooms) and what giving up `freed` gives back, less a
    // reserve the program keeps for itself. Where the room is read from
    // may be changed (null: the running system).
    static constexpr i64 kProgramReserveBytes = CPaintRoom::kReserveBytes;
    static MemoryAmount GetRoomForPaint(const MemoryAmount& freed);
    static void SetMemoryRoomSources(const MemoryRoomSources* sources);

    // Stroke input (Document/View/CanvasStrokeInput.cpp).
    eResult AttachView(CWidget* widget);
    eResult TrackStroke(CWidget* widget, uintptr_t* handled, CIntPoint* point);
    eResult TrackViewTool(u32 toolID);
    eResult TrackColourSampler();
    CPixel SampleTracingColour(const CIntPoint& viewPoint);
    eResult PickTracingColour(const CIntPoint& viewPoint);
    // A mouse sample's pressure for the tool: the first sample of a stroke
    // has its own row for the tools without one of their own.
    static f32 MousePressure(u32 toolID, bool first);
    static eResult TrackStrokeProc(void* context, CWidget* widget, uintptr_t* handled, CIntPoint* point);
    static eResult MouseMoveProc(void* context, CWidget* widget, uintptr_t* handled, CIntPoint* point);
    static eResult RButtonDownProc(void* context, CWidget* widget, uintptr_t* handled, CIntPoint* point);
    static eResult ViewRenderProc(void* context, CWidget* widget, const CIntRect& clip, CImage* target, u32 opacity);

private:
    // Layer `index` whole (its cells in `target`) into one paint record,
    // before a change that could not be taken back without it. 0 when the
    // change may be made: its record was kept, undo is off for the session,
    // or the layer holds no paint and nothing could be undone before it
    // (the change is then made without its record, as a stroke is).
    // Otherwise the change is not made, the history stays whole and the
    // painter hears it in the text `refusedText` (its form for no history
    // when there is none), with the system's reason, at every refusal.
    eResult RecordWholeLayer(i32 index, CStrokeContext& target, u32 refusedText);
    // A display image of that size, and row tables long enough, made
    // beside the ones in use; TakeSize then sets the size, the spans clean.
    eResult MakeSizeRoom(i32 newWidth, i32 newHeight, CImage*& image);
    void TakeSize(i32 newWidth, i32 newHeight);
    void PlaceShadowRect();
    bool RebuildShadowTables();
    void ClampViewRect();
    void MarkModified();
    eResult RenderWholeAndRefresh();
    u32 HandleTracingMessage(vMessageID id, i64 param, u32 isSet);
    u32 HandleLayerMessage(vMessageID id, i64 param, u32 isSet);
    u32 HandleViewMessage(vMessageID id, i64 param, u32 isSet);
    CTabletState* PointerState() const;
    bool ReadViewSample(CStrokePoint& sample, u32 toolID, i32 mouseRow);
    eResult TrackRightDrag(CWidget* widget);
    eResult RunStroke(vCToolServices* tool, CStrokeContext& context, CStrokePoint sample);
    static bool StrokeRanShort(const CStrokeContext& context, u32 answer);
    eResult EndShortStroke(CStrokeContext& context);
    CPixel ViewGroundAt(i32 x, i32 y) const;
    u32 ShadowAmountAt(i32 x, i32 y) const;
    u32 ShadowAmountBetween(i64 px, i64 py) const;
    void FillViewGround(const CIntRect& area, CImage* target) const;
    CPixel SampleTurned(i64 u, i64 v, bool smooth) const;
    bool RenderBlocksFromLevel(const CIntRect& inside, CImage* target, i64 step, const i32* x0s, const i32* x1s);
    // The tracing image's place over the painting in 16.16: image position
    // of cell (x, y) is (ox + sx·x, oy + sy·y).
    struct CTracingPlacement {
        i64 sx { 0x10000 };
        i64 sy { 0x10000 };
        i64 ox { 0 };
        i64 oy { 0 };
        bool wrap { false };
    };
    CTracingPlacement PlaceTracing(i32 imageWidth, i32 imageHeight) const;
    static CTracingPlacement PlaceImage(u32 mode, f32 scale, const CIntPoint& offset, i32 imageWidth, i32 imageHeight,
        i32 canvasWidth, i32 canvasHeight);
    // The image's sample for cell (x, y) as wet paint is laid: bilinear
    // inside, fading across the one-pixel band around it, 0 beyond.
    static CPixel SampleForPaint(const CImage* image, const CTracingPlacement& place, i32 x, i32 y);
    static eResult MakeTilesToPaint(
        CPaintCellMap& map, const CImage* image, const CTracingPlacement& place, CMemBlockT<u8>& early);
    CPixel SampleTracing(const CTracingPlacement& place, const CFloatPoint& p, bool fade) const;
    void RenderTracingPixels(const CIntRect& clip, CImage* target, const CTracingPlacement& place, u32 strength);
    void RenderTracingRows(const CIntRect& clip, CImage* target, const CTracingPlacement& place, u32 strength);

    i32 ClampIndex(i32 index) const;
    void NotifyLayersChanged();
    eResult ExportOverOpaquePaper(CLayer* base);
    eResult WriteDisplayImage(vCStream* stream, i32 type);
};

// Message 0xFF00100A carries its result slot in the sender position; these
// are the one way in and out of that slot.
inline CImage8** PaperImageSlotFromSender(vCCmdTarget* sender)
{
    return reinterpret_cast<CImage8**>(sender);
}
inline vCCmdTarget* PaperImageSlotAsSender(CImage8** slot)
{
    return reinterpret_cast<vCCmdTarget*>(slot);
}

// The pen pressure after the user's bias and the current tool's response,
// which live in the tablet library and which the canvas forwards to.
f32 ApplyPressureCurve(f32 pressure);
