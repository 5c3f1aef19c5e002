#pragma once

#include "Document/Cells/CPaintCellMap.h"
#include "Document/Cells/CResizeParams.h"
#include "Vorlik/Core/CIntPoint.h"
#include "Vorlik/Core/CIntRect.h"
#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"
#include "Vorlik/Core/vCCmdTarget.h"
#include "Vorlik/Core/vCString.h"
#include "Vorlik/Imaging/Images/CImage.h"

class CCanvasInfo;
class CImNav;
class CImage8;
class CMemBlock;
class CRegion;
class CImWidget;
class vCStream;
class vCProgress;

// The message that reads (isSet 0) or applies (isSet 1) a layer's paper
// settings through the CCanvasInfo carried in the sender position.
constexpr vMessageID kLayerPaperInfoMessage = 0xFF001006;
// Sent to the application target when the layers' look changed.
constexpr vMessageID kLayersChangedMessage = 0xFF001001;

// The tags of the layer record (see Save).
constexpr u32 kLayerRecordTag = 0xFF003086;
constexpr u32 kLayerPropertiesTag = 0xFF003087;
constexpr u32 kLayerPaperImageTag = 0xFF003088;
constexpr u32 kLayerChannelCountTag = 0xFF003089;
constexpr u32 kLayerChannelTag = 0xFF00308A;
constexpr u32 kLayerNegativeDepthTag = 0xFF003200;
constexpr u32 kLayerBlendModeTag = 0xFF003201;
constexpr i64 kLayerPropertiesBytes = 40;

// An image widget that shows a layer's thumbnail: the layer (-1 for the
// active one, picked by the canvas when it passes message 0xFF001024 on),
// whether the whole thumbnail is to be shown again, and the area of the
// widget's image that the update drew.
struct CLayerImageTarget {
    CImWidget* widget { nullptr };
    i32 layerIndex { -1 };
    u32 forceAll { 0 };
    CIntRect drawnRect;
};

// One layer of the canvas: its cells, the paper it is painted on (colour,
// grain image with depth and scale, gloss and level, and how strongly the
// paper shows), its opacity, visibility, blend mode and name, and a small
// display image with the area of cells whose pixels are stale.
class CLayer : public vCCmdTarget {
public:
    CLayer();
    ~CLayer() override;
    CLayer(const CLayer&) = delete;
    CLayer& operator=(const CLayer&) = delete;

    u32 HandleMessage(vMessageID messageID, vCCmdTarget* sender, i64 param, u32 isSet) override;

    // The colour, paper opacity, opacity and visibility setters change the
    // layer's whole look and so set layersChanged; the others do not.
    virtual void SetPaperColour(const u32& colour);
    virtual u32 GetPaperColour() const { return paperColour; }
    virtual void SetPaperGloss(f32 value) { paperGloss = value; }
    virtual f32 GetPaperGloss() const { return paperGloss; }
    virtual void SetPaperValueLevel(f32 value) { paperValueLevel = value; }
    virtual f32 GetPaperValueLevel() const { return paperValueLevel; }
    virtual void SetGrainDepth(f32 value) { grainDepth = value; }
    virtual f32 GetGrainDepth() const { return grainDepth; }
    virtual void SetGrainScale(f32 value) { grainScale = value; }
    virtual f32 GetGrainScale() const { return grainScale; }
    virtual void SetPaperExtra(f32 value) { paperExtra = value; }
    virtual f32 GetPaperExtra() const { return paperExtra; }
    virtual void SetPaperFill(u32 value) { paperFill = value; }
    virtual u32 GetPaperFill() const { return paperFill; }
    virtual void SetPaperOpacity(f32 value);
    virtual f32 GetPaperOpacity() const { return paperOpacity; }
    virtual vCString GetName() const { return name; }
    virtual void SetName(const vCString& text) { name = text; }
    virtual void SetOpacity(f32 value);
    virtual f32 GetOpacity() const { return opacity; }
    virtual void SetVisible(u32 value);
    virtual u32 GetVisible() const { return visible; }
    virtual void SetBlendMode(u32 mode) { blendMode = mode; }
    virtual u32 GetBlendMode() const { return blendMode; }
    virtual CPaintCellMap* GetCellMap() { return &cells; }
    virtual CImage* GetDisplayImage() { return &displayImage; }
    // Sizes the cells (empty afterwards), and the display image to
    // displaySize when that is set.
    virtual eResult ResizeCells(i32 width, i32 height);
    // Deletes the old paper image unless it is pooled or is the one given,
    // and a paper image field kept unshown: the layer has a paper anew.
    virtual void SetPaperImage(CImage8* image);
    virtual CImage8* GetPaperImage() const { return paperImage; }
    virtual i32 GetWidth() const { return cells.rect.Width(); }
    virtual i32 GetHeight() const { return cells.rect.Height(); }
    virtual eResult Clear();
    // Dries every existing cell; makes no tile.
    virtual eResult DryPaint();
    // Wets every non-empty cell.
    virtual eResult WetPaint();
    virtual eResult ResizeContent(const CResizeParams& params);
    virtual void GrowDirtyRect(const CIntRect& area);
    // Marks the whole layer stale for its display image.
    virtual eResult InvalidateAll();
    // Sizes the display image (the same size only clears it); the whole
    // layer is then stale.
    virtual eResult ResizeImage(i32 width, i32 height);
    // Takes the source's size, cells and paper (a private paper image is
    // pooled first, so both layers share it and neither deletes it).
    virtual eResult CopyFrom(const CLayer& source);
    // Takes the source's look (paper settings, opacity, visibility, blend)
    // and its cells resized by the parameters, as ResizeContent would
    // resize them; the source and its paper image stay as they are.
    eResult CopyResized(const CLayer& source, const CResizeParams& params);
    // The paper image of a layer about to be deleted moves over to this
    // one, with a paper image field it kept unshown.
    void TakePaperImage(CLayer& from);
    // Gives a layer fully covered with colour a wet paint body at least
    // baseThickness high, raised over the paper grain; changes nothing on
    // a layer with any uncovered cell.
    virtual eResult RaisePaintRelief(u32 baseThickness);
    // Redraws that area of the display image from the cells, over a
    // centred checkerboard and the paper.
    virtual eResult RenderImage(const CIntRect& displayArea);
    // Brings the display image up to date over those areas of cells: every
    // pixel that takes any of their cells is redrawn as a redraw of the
    // whole image draws it (RenderImage of a part counts its boxes from the
    // part's corner, so its boxes may sit a cell off), the other pixels are
    // left. The stale area grows over them only when it was not empty, so
    // that the update waiting to copy it copies them too.
    eResult RenderImageOver(const CRegion& changed);
    // Brings the widget's picture of the layer up to date: the stale area
    // (all of it after a change of the layers' look) is redrawn and copied
    // into the widget's image, which then redraws it. 5 when an image
    // cannot be locked.
    virtual eResult UpdateImage(CLayerImageTarget& target);
    virtual eResult ApplyCanvasInfo(const CCanvasInfo& info);
    virtual eResult ExchangePaperInfo(CCanvasInfo* info, u32 isSet);

    // The layer record: tagged fields {u32 tag, i64 length, payload}. The
    // 0xFF003086 field's length covers every field after it: properties
    // (0xFF003087, 40 bytes), the paper image as PNG (0xFF003088, when
    // there is one), the channel count 5 (0xFF003089) followed at once by
    // five channel blocks (0xFF00308A), 1 when the grain depth is negative
    // (0xFF003200), the blend mode (0xFF003201). Name, display image and
    // dirty area are not stored. Progress advances 11 units.
    eResult Save(vCStream* stream, vCProgress* progress);
    // Reads fields until the stream ends, `limit` bytes are used up, or the
    // record that starts with 0xFF003086 ends. The cells must have the
    // record's size already. 17 for a length that is not positive or runs
    // past the stream, a channel count other than 5, a non-finite property
    // (nothing of the block is taken); a channel's 16 as it comes. Fields
    // read before a failure stay applied; unknown tags are skipped.
    eResult Load(vCStream* stream, i64 limit, vCProgress* progress);
    // The memory reading the record that starts at `start` into a layer of
    // width × height takes: the tiles its channel blocks make (only where
    // they hold paint; every set of blocks the record holds counts) and its
    // decoded paper images with their fields, from the record alone.
    // A record that does not check out counts what comes before the fault.
    // `tiles`, when given, receives how many tiles the paint makes.
    static eResult MeasureRecord(vCStream* stream, i64 start, i32 width, i32 height, i64* bytes,
        i64* tiles = nullptr);
    // What the layer holds in memory: its slabs of cells, its paper and a
    // paper image field kept unshown.
    i64 GetHeldBytes() const;

    CPaintCellMap cells;
    u32 paperColour { 0xFFFFFFFA };
    f32 paperGloss { 0.2f };
    f32 grainDepth { 0.5f };
    f32 paperValueLevel { 0.0f };
    f32 grainScale { 0.5f };
    f32 paperExtra { 0.0f };
    CImage8* paperImage { nullptr };
    // The payload of a paper image field that could not be shown, and why:
    // the layer shows its paper as it was, but stands for the record
    // whole, so a save writes the field back as it was read.
    CMemBlock* unshownPaper { nullptr };
    eResult unshownPaperWhy { eSuccess };
    f32 opacity { 1.0f };
    f32 paperOpacity { 1.0f };
    u32 visible { 1 };
    u32 paperFill { 1 };
    u32 blendMode { 0 };
    vCString name;
    CImage displayImage;
    CIntRect dirtyRect;

    static CIntPoint displaySize;
    static u32 checkerColourA;
    static u32 checkerColourB;
    static i32 checkerSize;
    static u32 layersChanged;

private:
    class CThumbnailBackground;

    // RenderImage of displayArea with the box positions counted from the
    // corner of frame (null: of the area itself, clipped to the image).
    eResult RenderImageIn(const CIntRect& displayArea, const CIntRect* frame);
    eResult RenderBoxAverages(CImNav& nav, const CIntRect& area, const CIntRect& frame, i64 stepX, i64 stepY,
        CThumbnailBackground& background);
    void RenderInterpolated(CImNav& nav, const CIntRect& area, CThumbnailBackground& background);
    void CopyLookFrom(const CLayer& source);
    eResult LoadProperties(vCStream* stream, i64 length);
    eResult LoadPaperImage(vCStream* stream, i64 length);
    void KeepUnshownPaper(CMemBlock* field, eResult why);
    eResult CopyUnshownPaperOf(const CLayer& source);
    eResult LoadChannels(vCStream* stream, i64 fieldEnd, i64 total, i64* length, vCProgress* progress);
};
