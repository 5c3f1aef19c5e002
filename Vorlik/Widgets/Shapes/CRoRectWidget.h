#pragma once

#include "Vorlik/Widgets/Kinds/CImWidget.h"
#include "Vorlik/Widgets/Shapes/RoundedRectDrawing.h"

// A panel background: the coloured widget's colour (alpha included) filling
// a rectangle with rounded, anti-aliased corners, an optional border of
// fractional width and an optional top bar in the border colour. An image
// widget that draws its own image whenever its size or a setting changes
// and shows only that image (run-length coded once corners are cut); it
// never takes an image or a list from outside.
class CRoRectWidget : public CImWidget {
public:
    f32 radius { 20.0f };
    f32 borderWidth { 0.0f };
    f32 topBarHeight { 0.0f };
    CPixel borderColour { 0xFF000000 };
    u32 cornerFlags { eRoRectAllCorners };

    CRoRectWidget();
    ~CRoRectWidget() override;

    eWidgetType GetWidgetType() const override { return kRoRectWidgetType; }
    eResult OnSizeChanged() override;
    eResult ReadData(vCStream* stream) override;
    eResult ParseChunk(u32 tag, vCStream* block, CWidgetDataHolder* holder);

    // Pictures and lists from outside are refused: these answer 0 and
    // change nothing.
    eResult SetImage(CImage* picture, u32 sizeToImage, u32 redraw) override;
    eResult SetImageList(vCImageList* list) override;
    eResult SetImageIndex(i32 index, u32 sizeToImage, u32 redraw) override;
    eResult NextImage(u32 sizeToImage, u32 redraw) override;
    // Draws the shape into the image; 0 without an image.
    eResult UpdateImage() override;

    // Each setter stores its value and ends in Rebuild(rebuild, redraw).
    virtual f32 GetRadius() const { return radius; }
    virtual eResult SetRadius(f32 value, u32 rebuild, u32 redraw);
    virtual f32 GetBorderWidth() const { return borderWidth; }
    virtual eResult SetBorderWidth(f32 value, u32 rebuild, u32 redraw);
    virtual f32 GetTopBarHeight() const { return topBarHeight; }
    virtual eResult SetTopBarHeight(f32 value, u32 rebuild, u32 redraw);
    virtual CPixel GetBorderColour() const { return borderColour; }
    virtual eResult SetBorderColour(const CPixel& value, u32 rebuild, u32 redraw);
    virtual u32 GetCornerFlags() const { return cornerFlags; }
    virtual eResult SetCornerFlags(u32 value, u32 rebuild, u32 redraw);
    virtual eResult AddCornerFlags(u32 mask, u32 rebuild, u32 redraw);
    virtual eResult RemoveCornerFlags(u32 mask, u32 rebuild, u32 redraw);
    virtual eResult SetFillColour(const CPixel& value, u32 rebuild, u32 redraw);

    // With rebuild, a fresh image of the current size is drawn and the
    // effects refreshed; then the widget is invalidated and, with redraw,
    // blitted.
    eResult Rebuild(u32 rebuild, u32 redraw);

    static CRoRectWidget* CreateFromRes(u32 id, vCStream* stream = nullptr, vCResourceDirectory* directory = nullptr);
    static CRoRectWidget* CreateFromRes(const vCString& name, vCStream* stream = nullptr,
        vCResourceDirectory* directory = nullptr);

private:
    eResult ReadFloatChunk(vCStream* block, const char* failText, f32& value);
};
