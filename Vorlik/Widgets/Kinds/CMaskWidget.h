#pragma once

#include "Vorlik/Core/vCString.h"
#include "Vorlik/Widgets/CCoWidget.h"
#include "Vorlik/Widgets/Kinds/ImageChunks.h"

class CImage8;
class vCImageList8;

// The widget that draws its colour through an 8-bit mask: each byte says how
// much of the colour covers its pixel, so a new colour recolours the widget
// without touching the mask. The 8-bit twin of the image widget: the same
// ownership, chunks, loading and surface rule, with masks and 8-bit lists. A
// fresh mask holds the colour's alpha, which the drawing applies once more.
class CMaskWidget : public CCoWidget {
public:
    class CMaskWidgetDataHolder : public CWidgetDataHolder, public ImageChunkFields {
    public:
        vCString imageName;
        vCString listName;

        CMaskWidgetDataHolder() = default;
        ~CMaskWidgetDataHolder() override;
    };

    CImage8* mask { nullptr };
    vCImageList8* imageList { nullptr };
    u32 imageFlag { 0 };

    CMaskWidget();
    ~CMaskWidget() override;

    eWidgetType GetWidgetType() const override { return kMaskWidgetType; }
    eResult Render(const CIntRect& clip, CImage* target, u32 opacity) override;
    u32 HitTest(const CIntPoint& point) override;
    eResult RenderMask(CImage8* into) override;
    eResult UpdateEffect(CWidgetEffectBase* effect, u32 redraw) override;
    eResult OnSizeChanged() override;
    eResult ReadData(vCStream* stream) override;
    eResult ParseChunk(u32 tag, vCStream* block, CMaskWidgetDataHolder* holder);

    virtual eResult SizeToImage(u32 redraw);
    virtual eResult SetImage(CImage8* newMask, u32 sizeToImage, u32 redraw);
    virtual eResult SetImageList(vCImageList8* list);
    // The index lives in the list only.
    virtual eResult SetImageIndex(i32 index, u32 sizeToImage, u32 redraw);
    virtual eResult NextImage(u32 sizeToImage, u32 redraw);
    virtual eResult UpdateImage();
    virtual eResult CompressImage();
    virtual eResult DecompressImage();
    virtual CImage8* GetImage() const { return mask; }
    virtual i32 GetImageIndex() const;
    virtual vCImageList8* GetImageList() const { return imageList; }
    virtual u32 GetImageFlag() const { return imageFlag; }
    virtual void SetImageFlag(u32 flag) { imageFlag = flag; }
    virtual u32 IsImageCompressed() const;
    virtual eResult RefreshEffects(u32 redraw);

    static CMaskWidget* CreateFromRes(u32 id, vCStream* stream = nullptr, vCResourceDirectory* directory = nullptr);
    static CMaskWidget* CreateFromRes(const vCString& name, vCStream* stream = nullptr,
        vCResourceDirectory* directory = nullptr);
};
