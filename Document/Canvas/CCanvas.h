#pragma once

#include "Document/Canvas/CLayerPair.h"
#include "Document/Canvas/CStrokeContext.h"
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
class CVL3Renderer;
class vCBackboneServices;
class vCToolServices;
class vCStream;

// Marks the painting modified (sent to the application target).
constexpr vMessageID kPaintingModifiedMessage = 0xFF00000D;
// The progress title of an export that renders.
constexpr u32 kExportProgressStringID = 3000000264u;
constexpr i32 kCleanRowMin = 0x7FFFFFFF;

// The painting as a stack of layers (index 0 at the bottom): its size in
// cells, the active and second layers, the lit display image and the record
// of which rows and columns changed since the last render. It reaches the
// controller through vCBackboneServices and the rest of the program through
// messages.
class CCanvas : public vCCmdTarget, public vCCanvasServices {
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

    void ResetDirtySpans();
    void ExtendDirtyColumns(i32 minX, i32 maxX);
    void ExtendRowSpan(i32 row, i32 minX, i32 maxX);

    // Renders through the controller's renderer (6 without one).
    eResult Render(CImage* target, bool wholeImage, i32 layerIndex);

    u32 isProxy { 0 };
    vCToolServices* currentTool { nullptr };
    vCToolServices* eraserTool { nullptr };
    f32 strokePressure { 0.0f };
    i32 width { 0 };
    i32 height { 0 };
    vCArray<CLayer*> layers;
    i32 activeLayer { 0 };
    i32 secondLayer { 0 };
    CImage* displayImage { nullptr };
    u32 strokeRunning { 0 };
    CMemBlockT<i32> rowMinX;
    CMemBlockT<i32> rowMaxX;
    i32 dirtyRowMin { kCleanRowMin };
    i32 dirtyRowMax { -1 };
    i32 dirtyColMin { kCleanRowMin };
    i32 dirtyColMax { -1 };
    CImage8 blankPaperImage;
    vCBackboneServices* backbone { nullptr };

private:
    i32 ClampIndex(i32 index) const;
    void NotifyLayersChanged();
    eResult ExportOverOpaquePaper(CLayer* base);
};

// The pen pressure after the user's bias and the current tool's response,
// which live in the tablet library and which the canvas forwards to.
f32 ApplyPressureCurve(f32 pressure);
