#pragma once

#include "Vorlik/Core/vCString.h"
#include "Vorlik/Widgets/CCoWidget.h"
#include "Vorlik/Widgets/Kinds/ImageChunks.h"

class CImage;
class vCImageList;

// The widget that shows a 32-bit image. The image is also the widget's
// surface: whenever the widget's pixel size changes it gets an image of that
// size, which UpdateImage fills (with the opaque colour here; derived widgets
// draw their own content). An image from the resource file shows unchanged
// while the widget keeps the image's size. The image may be shared through
// the image pool, be an entry of an image list, or be held run-length coded,
// in which case drawing, hit testing and the silhouette read the runs.
//
// Pooled and listed images belong to their pool or list: the widget never
// deletes them, and never resizes them either, since every other holder
// shows the same object; a widget that needs another size makes an image of
// its own.
class CImWidget : public CCoWidget {
public:
    // The parse-time holder of one ReadData call.
    class CImWidgetDataHolder : public CWidgetDataHolder, public ImageChunkFields {
    public:
        vCString imageName;
        vCString listName;

        CImWidgetDataHolder() = default;
        ~CImWidgetDataHolder() override;
    };

    CImage* image { nullptr };
    vCImageList* imageList { nullptr };
    i32 imageIndex { 0 };
    u32 imageFlag { 0 };

    CImWidget();
    ~CImWidget() override;

    eWidgetType GetWidgetType() const override { return kImWidgetType; }
    // The node's SetSize, then, for a widget without a parent, the surface
    // rule at once (with a parent the layout applies it).
    eResult SetSize(i32 w, i32 h, u32 redraw);
    eResult SetSize(const CIntPoint& size, u32 redraw) { return SetSize(size.x, size.y, redraw); }
    eResult Render(const CIntRect& clip, CImage* target, u32 opacity) override;
    u32 HitTest(const CIntPoint& point) override;
    eResult RenderMask(CImage8* mask) override;
    eResult UpdateEffect(CWidgetEffectBase* effect, u32 redraw) override;
    eResult OnSizeChanged() override;
    eResult ReadData(vCStream* stream) override;
    eResult ParseChunk(u32 tag, vCStream* block, CImWidgetDataHolder* holder);

    virtual eResult SizeToImage(u32 redraw);
    // 6 for a null image or one without pixels.
    virtual eResult SetImage(CImage* newImage, u32 sizeToImage, u32 redraw);
    virtual eResult SetImageList(vCImageList* list);
    virtual eResult SetImageIndex(i32 index, u32 sizeToImage, u32 redraw);
    virtual eResult NextImage(u32 sizeToImage, u32 redraw);
    virtual eResult UpdateImage();
    virtual eResult CompressImage();
    virtual eResult DecompressImage();
    // Writes the mix of a and b (t from 0 to 1) into the widget's own image.
    virtual eResult SetBlendedImage(CImage* a, CImage* b, f32 t, u32 refreshEffects, u32 redraw);
    virtual eResult SetBlendedImageIndex(i32 indexA, i32 indexB, f32 t, u32 refreshEffects, u32 redraw);
    virtual CImage* GetImage() const { return image; }
    virtual i32 GetImageIndex() const { return imageList ? imageIndex : 0; }
    virtual vCImageList* GetImageList() const { return imageList; }
    virtual u32 GetImageFlag() const { return imageFlag; }
    virtual void SetImageFlag(u32 flag) { imageFlag = flag; }
    virtual u32 IsImageCompressed() const;
    virtual eResult RefreshEffects(u32 redraw);

    static CImWidget* CreateFromRes(u32 id, vCStream* stream = nullptr, vCResourceDirectory* directory = nullptr);
    static CImWidget* CreateFromRes(const vCString& name, vCStream* stream = nullptr,
        vCResourceDirectory* directory = nullptr);

protected:
    // Loads the image or list the holder names, after the block is read.
    eResult LoadNamedImage(CImWidgetDataHolder& holder, vCStream* stream);
    void DropImage();
    // Before the widget draws into its image: a pooled or listed image (which
    // others show too) or a run-length one is replaced by a plain image of
    // the same size that the widget owns.
    eResult MakeImageOwn();
};

// The drawing weight of a pixel of alpha `alpha` at `opacity`.
inline u32 ImageWidgetWeight(u32 alpha, u32 opacity)
{
    return (alpha * (opacity + 1)) >> 8;
}
