#pragma once

#include "Vorlik/Widgets/CCoWidget.h"
#include "Vorlik/Widgets/Shapes/RoundedRectDrawing.h"

// A panel background: the coloured widget's colour (alpha included) filling
// a rectangle with rounded, anti-aliased corners, an optional border of
// fractional width and an optional top bar in the border colour. It draws
// its own image whenever its size or a setting changes and shows only that
// image; it never takes an image from outside.
class CRoRectWidget : public CCoWidget {
public:
    f32 radius { 20.0f };
    f32 borderWidth { 0.0f };
    f32 topBarHeight { 0.0f };
    CPixel borderColour { 0xFF000000 };
    u32 cornerFlags { eRoRectAllCorners };
    // The drawing, owned; run-length coded once corners are cut.
    CImage* image { nullptr };

    CRoRectWidget();
    ~CRoRectWidget() override;

    eWidgetType GetWidgetType() const override { return kRoRectWidgetType; }
    eResult Render(const CIntRect& clip, CImage* target, u32 opacity) override;
    eResult OnSizeChanged() override;
    eResult ReadData(vCStream* stream) override;
    eResult ParseChunk(u32 tag, vCStream* block, CWidgetDataHolder* holder);

    // Pictures from outside are refused: these answer 0 and change nothing.
    virtual eResult SetImage(CImage* picture, u32 sizeToImage, u32 redraw);
    virtual CImage* GetImage() const { return image; }
    // Draws the shape into the image; 0 without an image.
    virtual eResult UpdateImage();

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
