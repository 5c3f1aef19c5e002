#pragma once

#include "Vorlik/Widgets/CCoWidget.h"
#include "Vorlik/Widgets/Text/CTxWidget.h"

class CImage;

// An image with a line of text over it: the image (its own, or made at the
// widget's size in the widget's colour) is the background, and an embedded
// text widget, the one and only child, shows the text centred over it. The
// text operations are handed to the text block, after which this widget is
// laid out again (resize) or blitted (redraw).
class CTxImWidget : public CCoWidget {
public:
    class CTxImWidgetDataHolder : public CWidgetDataHolder {
    public:
        vCString imageName;
        vCString imageListName;
        u32 imageListIndex { 0 };
        u32 shared { 0 };
        u32 sizeToImage { 0 };
        i32 textListIndex { 0 };
        vCString textListName;
    };

    CTxImWidget();
    ~CTxImWidget() override;

    eWidgetType GetWidgetType() const override { return kTxImWidgetType; }
    // The text block is the only child: nothing else is added.
    virtual eResult AddChild(CWidget* child, u32 redraw);
    eResult ReadData(vCStream* stream) override;
    eResult ConstructHierarchy(CWidgetDataHolder* holder, vCStream* stream) override;
    eResult OnSizeChanged() override;
    eResult Render(const CIntRect& clip, CImage* target, u32 opacity) override;
    eResult ParseChunk(u32 tag, vCStream* block, CWidgetDataHolder* holder);

    // The background; null until given or made at the first layout.
    CImage* GetImage() const { return m_image; }
    // Adopts the image (owned unless pooled); the widget keeps its size.
    eResult SetImage(CImage* image, u32 redraw);
    eResult SizeToImage(u32 redraw);
    CTxWidget& GetTextBlock() { return m_textBlock; }

    virtual CText* GetTextResource() const { return m_textBlock.GetTextResource(); }
    virtual vCString GetText() const { return m_textBlock.GetText(); }
    virtual eResult SetText(const vCString& text, u32 resize, u32 redraw);
    virtual eResult SetTextResource(CText* text, u32 resize, u32 redraw);
    virtual void SetAutoSize(u32 flag) { m_textBlock.SetAutoSize(flag); }
    virtual u32 GetAutoSize() const { return m_textBlock.GetAutoSize(); }
    virtual eResult SetTextList(CTextList* list) { return m_textBlock.SetTextList(list); }
    virtual eResult SetTextFromList(i32 index, u32 resize, u32 redraw);
    virtual eResult NextTextInList(u32 resize, u32 redraw);
    virtual CPixel GetTextColour() const { return m_textBlock.GetColour(); }
    virtual eResult SetTextColour(const CPixel& value, u32 redraw);
    virtual const vCString& GetFontName() const { return m_textBlock.GetFontName(); }
    virtual eResult SetFontName(const vCString& name, u32 resize, u32 redraw);
    virtual i32 GetPixelSize() const { return m_textBlock.GetPixelSize(); }
    virtual eResult SetPixelSize(i32 pixels, u32 resize, u32 redraw);
    virtual eResult SetPointSize(f32 points, u32 resize, u32 redraw);
    virtual i32 GetJustification() const { return m_textBlock.GetJustification(); }
    virtual eResult SetJustification(i32 justification, u32 resize, u32 redraw);
    virtual eResult SetStyle(u32 bold, u32 italic, u32 underline, u32 resize, u32 redraw);
    virtual eResult SetBold(u32 flag, u32 resize, u32 redraw);
    virtual eResult SetItalic(u32 flag, u32 resize, u32 redraw);
    virtual eResult SetUnderline(u32 flag, u32 resize, u32 redraw);
    virtual f32 GetSpacingScale() const { return m_textBlock.GetSpacingScale(); }
    virtual eResult SetSpacingScale(f32 value, u32 resize, u32 redraw);
    virtual f32 GetLineSpacing() const { return m_textBlock.GetLineSpacing(); }
    virtual eResult SetLineSpacing(f32 value, u32 resize, u32 redraw);
    virtual f32 GetWidthScale() const { return m_textBlock.GetWidthScale(); }
    virtual eResult SetWidthScale(f32 value, u32 resize, u32 redraw);

    static CTxImWidget* CreateFromRes(u32 id, vCStream* stream = nullptr, vCResourceDirectory* directory = nullptr);
    static CTxImWidget* CreateFromRes(const vCString& name, vCStream* stream = nullptr,
        vCResourceDirectory* directory = nullptr);

protected:
    // Steps after a text block operation: lay out again or blit.
    eResult AfterTextChange(eResult result, u32 resize, u32 redraw);
    // The image and text list steps after the chunks; the field adds its
    // colour between them.
    eResult LoadImages(CTxImWidgetDataHolder* holder, vCStream* stream);
    CTextList* LoadTextList(CTxImWidgetDataHolder* holder, vCStream* stream);
    eResult ReadWith(vCStream* stream, ChunkParser parser, CTxImWidgetDataHolder* holder);
    virtual eResult FinishReading(CTxImWidgetDataHolder* holder, vCStream* stream);
    void FitTextBlock();

    CTxWidget m_textBlock;
    CImage* m_image { nullptr };
    CTxImWidgetDataHolder* m_reading { nullptr };
};
