#pragma once

#include "Vorlik/Core/vCString.h"
#include "Vorlik/Text/CTextRenderer.h"
#include "Vorlik/Widgets/CCoWidget.h"

class CImage8;
class CText;
class CTextList;

// A label: its text is rendered into an 8-bit mask of its own, and the
// widget paints its colour through that mask. Every setter that changes the
// look re-renders; with auto size on, the widget takes the rendered text's
// size. The text always lives in a CText object, owned unless pooled, and
// may come from an entry of a text list.
class CTxWidget : public CCoWidget {
public:
    // What the chunks leave for the end of the reading.
    class CTxWidgetDataHolder : public CWidgetDataHolder {
    public:
        i32 textListIndex { 0 };
        vCString textListName;
    };

    static constexpr u32 kRotateNone = 0;
    static constexpr u32 kRotateLeft = 1;
    static constexpr u32 kRotateHalf = 2;
    static constexpr u32 kRotateRight = 3;

    CTxWidget();
    ~CTxWidget() override;

    eWidgetType GetWidgetType() const override { return kTxWidgetType; }
    eResult OnSizeChanged() override;
    eResult ReadData(vCStream* stream) override;
    eResult ConstructHierarchy(CWidgetDataHolder* holder, vCStream* stream) override;
    void SetColour(const CPixel& value, u32 redraw) override;
    eResult Render(const CIntRect& clip, CImage* target, u32 opacity) override;
    eResult RenderMask(CImage8* mask) override;
    eResult ParseChunk(u32 tag, vCStream* block, CWidgetDataHolder* holder);

    // The mask; null until the first text.
    CImage8* GetMaskImage() const { return m_mask; }

    virtual CText* GetTextResource() const { return m_text; }
    virtual vCString GetText() const;
    virtual eResult SetText(const vCString& text, u32 resize, u32 redraw);
    virtual eResult SetTextResource(CText* text, u32 resize, u32 redraw);
    virtual void SetAutoSize(u32 flag) { m_autoSize = flag; }
    virtual u32 GetAutoSize() const { return m_autoSize; }
    virtual CTextRenderer& GetTextRenderer() { return m_renderer; }
    virtual eResult SetTextList(CTextList* list);
    virtual eResult SetTextFromList(i32 index, u32 resize, u32 redraw);
    virtual eResult NextTextInList(u32 resize, u32 redraw);
    virtual i32 GetTextListIndex() const;
    virtual const vCString& GetFontName() const { return m_renderer.fontName; }
    virtual eResult SetFontName(const vCString& name, u32 resize, u32 redraw);
    virtual i32 GetPixelSize() const { return m_renderer.pixelSize; }
    virtual eResult SetPixelSize(i32 pixels, u32 resize, u32 redraw);
    virtual f32 GetPointSize() const { return m_renderer.pointSize; }
    virtual eResult SetPointSize(f32 points, u32 resize, u32 redraw);
    virtual i32 GetJustification() const { return m_renderer.justification; }
    virtual eResult SetJustification(i32 justification, u32 resize, u32 redraw);
    virtual eResult SetStyle(u32 bold, u32 italic, u32 underline, u32 resize, u32 redraw);
    virtual eResult SetBold(u32 flag, u32 resize, u32 redraw);
    virtual eResult SetItalic(u32 flag, u32 resize, u32 redraw);
    virtual eResult SetUnderline(u32 flag, u32 resize, u32 redraw);
    virtual u32 GetBold() const { return m_renderer.bold; }
    virtual u32 GetItalic() const { return m_renderer.italic; }
    virtual u32 GetUnderline() const { return m_renderer.underline; }
    virtual eResult SetWrap(u32 flag, u32 resize, u32 redraw);
    virtual u32 GetWrap() const { return m_renderer.wrap; }
    virtual eResult SetRotation(u32 rotation, u32 resize, u32 redraw);
    virtual u32 GetRotation() const { return m_rotation; }
    virtual f32 GetSpacingScale() const { return m_renderer.spacingScale; }
    virtual eResult SetSpacingScale(f32 value, u32 resize, u32 redraw);
    virtual f32 GetLineSpacing() const { return m_renderer.lineSpacing; }
    virtual eResult SetLineSpacing(f32 value, u32 resize, u32 redraw);
    virtual f32 GetWidthScale() const { return m_renderer.widthScale; }
    virtual eResult SetWidthScale(f32 value, u32 resize, u32 redraw);
    virtual eResult RenderText(u32 resize, u32 redraw);

    static CTxWidget* CreateFromRes(u32 id, vCStream* stream = nullptr, vCResourceDirectory* directory = nullptr);
    static CTxWidget* CreateFromRes(const vCString& name, vCStream* stream = nullptr,
        vCResourceDirectory* directory = nullptr);

    // The justification a 'fjst' text names: "left" 0, "right" 1, "centre"
    // or "center" 2, anything else 0.
    static i32 JustificationFromText(const vCString& text);

private:
    // One setting of the text's look changed, then the text rendered anew.
    template<typename Field, typename Value>
    eResult SetAndRender(Field& field, const Value& value, u32 resize, u32 redraw)
    {
        field = value;
        return RenderText(resize, redraw);
    }

    eResult RenderRotated(const vCString& text);
    eResult EnsureMask();
    eResult FinishReading(CTxWidgetDataHolder* holder, vCStream* stream);

    CTextRenderer m_renderer;
    CText* m_text { nullptr };
    CTextList* m_textList { nullptr };
    CImage8* m_mask { nullptr };
    u32 m_autoSize { 1 };
    u32 m_rotation { kRotateNone };
    u32 m_renderSuspended { 0 };
    // The holder of the ReadData call in progress, if any.
    CTxWidgetDataHolder* m_reading { nullptr };
    eResult m_finishResult { eSuccess };
};

// Reads a 16-bit text payload of a widget block: the stream's string read,
// with the one character a writer adds before the NUL dropped.
eResult ReadWidgetText(vCStream* block, vCString& text);
