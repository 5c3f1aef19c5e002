#include <algorithm>

#include "Document/Controller/UpdateQuery.h"
#include "Interface/CDVXBackdrop.h"
#include "Interface/InterfaceText.h"
#include "Update/CVL2Update.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/ImageSlice.h"
#include "Vorlik/Widgets/Effects/CWidgetEffectGradient.h"
#include "Vorlik/Widgets/Effects/EffectDrawing.h"
#include "Vorlik/Widgets/Kinds/CImWidget.h"
#include "Vorlik/Widgets/Text/CTxWidget.h"

namespace {

constexpr u32 kProductNameText = 3000000000u;
constexpr u32 kCloseCheckingText = 3000000008u;
constexpr u32 kDefaultAddressText = 3000000028u;
constexpr u32 kNoticeWordText = 3000000266u;
constexpr u32 kNewerTitleText = 3000000267u;
constexpr u32 kCurrentTitleText = 3000000268u;
constexpr u32 kCheckingTitleText = 3000000269u;
constexpr u32 kFailedTitleText = 3000000270u;
constexpr u32 kCheckingText = 3000000271u;
constexpr u32 kFailedText = 3000000272u;
constexpr u32 kCloseResultsText = 3000000273u;
constexpr u32 kNoServerText = 3000000311u;
constexpr u32 kNoServerTitleText = 3000001210u;
constexpr u32 kNoNewsText = 107012u;
constexpr u32 kFrameImageID = 4151u;
// The content box sits in the pane at (10, 70), 82 narrower and 90 shorter.
constexpr i32 kContentLeft = 10;
constexpr i32 kContentTop = 70;
constexpr i32 kContentNarrower = 82;
constexpr i32 kContentShorter = 90;
// Where the pane stands from the window's middle.
constexpr i32 kPaneShiftX = 31;
constexpr i32 kPaneShiftY = -25;
// The tint lies on the title's band, the glow on the close button's.
constexpr i32 kTintTop = 26;
constexpr i32 kTintBottom = 58;
constexpr i32 kGlowHeight = 32;

// A missing text (the table's "%%" answer) shows as nothing.
vCString PaneString(u32 id, i32 field = -1)
{
    vCString text = field < 0 ? InterfaceString(id) : InterfaceString(id, field);
    return IsMissingString(text) ? vCString() : text;
}

vCString UpperAscii(const vCString& text)
{
    vCString upper(text);
    for (i32 i = 0; i < upper.length; ++i) {
        if (upper.chars[i] >= u16('a') && upper.chars[i] <= u16('z'))
            upper.chars[i] = u16(upper.chars[i] - ('a' - 'A'));
    }
    return upper;
}

// Wrapped into lines of the width, as tall as the text is there.
void WrapText(CTxWidget* widget, const vCString& text, i32 width)
{
    widget->SetAutoSize(0);
    widget->SetWrap(1, 0, 0);
    widget->SetText(text, 0, 0);
    widget->SetSize(width, widget->GetTextRenderer().GetTextHeight(text, width), 0);
}

CWidgetEffectGradient* AsGradient(CWidgetEffectBase* effect)
{
    return effect && effect->GetEffectType() == kGradientEffectType ? static_cast<CWidgetEffectGradient*>(effect)
                                                                    : nullptr;
}

}

CTxWidget* CVL2Update::Text(u32 widgetID) const
{
    CWidget* widget = root ? root->FindByID(widgetID) : nullptr;
    return widget && widget->GetWidgetType() == kTxWidgetType ? static_cast<CTxWidget*>(widget) : nullptr;
}

void CVL2Update::SetText(u32 widgetID, const vCString& text)
{
    if (CTxWidget* widget = Text(widgetID))
        widget->SetText(text, 1, 0);
}

eResult CVL2Update::Refresh(const vCArray<vCString>* results, u32 redraw, u32 failed)
{
    CWidget* content = root ? root->FindByID(kContentID) : nullptr;
    if (!content || content->GetWidgetType() != kImWidgetType)
        return eCreateFailed;
    ClearItems();
    address = vCString();
    CLayout layout;
    if (!results || results->count < 2)
        ShowWithoutResults(failed, layout);
    else
        ShowResults(*results, layout);
    // A link with nowhere to go is not offered: while checking, after a
    // failure, and when neither the server nor the program names a page.
    if (CWidget* link = root->FindByID(kLinkID))
        link->SetVisible(address.IsEmpty() ? 0 : 1, 0);
    if (eResult placed = PlacePane(layout); placed != eSuccess)
        return placed;
    for (u32 id : { kNoticeID, kNoticeTextID }) {
        if (CWidget* notice = root->FindByID(id))
            notice->SetVisible(layout.notice, 0);
    }
    MaskEffects();
    if (eResult refreshed = static_cast<CImWidget*>(content)->RefreshEffects(0); refreshed != eSuccess)
        return refreshed;
    if (redraw) {
        if (CDVXBackdrop* backdrop = Backdrop())
            backdrop->Blit();
    }
    return eSuccess;
}

// The items belong to the tree; one whose click is running is only taken
// out now and freed later.
void CVL2Update::ClearItems()
{
    for (CWidget* item : items) {
        if (CWidget* parent = item->GetParent())
            parent->DeleteChild(item, 0);
        else
            delete item;
    }
    items.RemoveAll();
}

// Without a server no check was made: nothing failed, so the pane says so
// in its plain colours rather than as a failure.
void CVL2Update::ShowWithoutResults(u32 failed, CLayout& layout)
{
    const bool noServer = failed && !HasServer();
    u32 messageText = kCheckingText;
    // Nothing runs that the button could cancel.
    const u32 caption = noServer ? kCloseResultsText : kCloseCheckingText;
    if (noServer) {
        SetText(kTitleID, PaneString(kNoServerTitleText));
        if (CWidgetEffectBase* tint = Effect(kTintSlot))
            tint->SetOpacity(0, 0);
        messageText = kNoServerText;
    } else if (failed) {
        SetText(kTitleID, PaneString(kFailedTitleText));
        SetTint(kFailedTint, kTintOpacity);
        messageText = kFailedText;
    } else {
        SetText(kTitleID, PaneString(kCheckingTitleText));
        if (CWidgetEffectBase* tint = Effect(kTintSlot))
            tint->SetOpacity(0, 0);
    }
    if (message) {
        WrapText(message, PaneString(messageText), kTextWidth);
        message->SetVisible(1, 0);
        layout.contentBottom = message->rect.bottom;
    }
    SetText(kCloseCaptionID, PaneString(caption));
    layout.width = kWidthWithoutResults;
    layout.notice = 0;
}

bool CVL2Update::HasServer()
{
    return NamesUpdateServer(InterfaceString(kUpdateServiceText));
}

void CVL2Update::ShowResults(const vCArray<vCString>& results, CLayout& layout)
{
    const vCString spaces("\t \n\r");
    vCString version;
    vCString status;
    results[0].SplitAt(version, status, vCString(","));
    version.TrimCharacters(spaces);
    status = UpperAscii(status.TrimmedCharacters(spaces));
    ShowTitleForVersion(results[0], version, status);
    CTxWidget* title = Text(kTitleID);
    i32 textWidth = std::max(kTextWidth, title ? title->GetWidth() : 0);
    address = results[1];
    if (address.IsEmpty())
        address = PaneString(kDefaultAddressText);
    if (results.count == 2) {
        if (message) {
            WrapText(message, PaneString(kNoNewsText), textWidth);
            message->SetVisible(1, 0);
        }
        CWidget* link = root->FindByID(kLinkID);
        layout.contentBottom = link ? link->rect.bottom : 0;
        layout.notice = 0;
    } else {
        if (message)
            message->SetVisible(0, 0);
        ShowNews(results, textWidth, layout);
    }
    SetText(kCloseCaptionID, PaneString(kCloseResultsText));
    layout.width = textWidth + kWidthBeyondText;
}

// A product name that ends in the digit the new version begins with ("2"
// before "2.5") loses its last two characters, so the title does not name
// the number twice.
void CVL2Update::ShowTitleForVersion(const vCString& firstEntry, const vCString& version, const vCString& status)
{
    if (status == "YES") {
        SetText(kTitleID, PaneString(kCurrentTitleText));
        if (CWidgetEffectBase* tint = Effect(kTintSlot))
            tint->SetOpacity(0, 0);
        return;
    }
    vCString title = PaneString(kNewerTitleText, 0);
    title += PaneString(kProductNameText);
    if (title.length >= 2 && firstEntry.length > 0 && title.chars[title.length - 1] == firstEntry.chars[0])
        title.Delete(title.length - 2, 2);
    title += vCString(" ");
    title += version;
    title += PaneString(kNewerTitleText, 1);
    SetText(kTitleID, title);
    SetTint(kNewerTint, kTintOpacity);
}

// From the message's place down, each item 10 below the one before; the
// content reaches at least 92.
void CVL2Update::ShowNews(const vCArray<vCString>& results, i32 textWidth, CLayout& layout)
{
    i32 top = message ? message->rect.top : kNewsTop;
    layout.contentBottom = kNewsTop;
    for (i32 i = 2; i < results.count; ++i) {
        CTxWidget* item = AddNewsItem(results[i], textWidth, top, layout.notice);
        if (!item)
            continue;
        layout.contentBottom = std::max(layout.contentBottom, item->rect.bottom);
        top = item->rect.bottom + kNewsGap;
    }
}

// "Text {address}" shows the text and opens the address; the item's name
// keeps it.
CTxWidget* CVL2Update::AddNewsItem(const vCString& entry, i32 textWidth, i32 top, u32& notice)
{
    CWidget* content = root->FindByID(kContentID);
    CTxWidget* item = CTxWidget::CreateFromRes(kMessageID);
    if (!item)
        return nullptr;
    if (content->AddChild(item, 0) != eSuccess) {
        content->RemoveChild(item, 0);
        delete item;
        return nullptr;
    }
    if (items.Add(item) != eSuccess) {
        content->DeleteChild(item, 0);
        return nullptr;
    }
    vCString text = entry;
    i32 brace = text.Find(vCString("{"));
    if (brace > 0) {
        item->name = text.Mid(brace + 1);
        if (item->name.length > 0)
            item->name.Delete(item->name.length - 1, 1);
        text = text.Left(brace);
        item->SetLButtonDownProc(OnNewsClick, this);
        item->SetColour(CPixel(kNewsLinkColour), 0);
        item->SetActive(1);
    }
    WrapText(item, text, textWidth);
    item->SetPosition(message ? message->rect.left : kContentLeft, top, 0);
    vCString word = PaneString(kNoticeWordText);
    if (UpperAscii(text).Find(word) >= 0)
        notice = 1;
    return item;
}

// Sized, centred in the window and framed again only when its size
// changes.
eResult CVL2Update::PlacePane(const CLayout& layout)
{
    const i32 w = layout.width;
    const i32 h = layout.contentBottom + kHeightBeyondContent;
    if (root->GetWidth() == w && root->GetHeight() == h)
        return eSuccess;
    root->SetSize(w, h, 0);
    if (CDVXBackdrop* backdrop = Backdrop()) {
        root->SetPosition(backdrop->GetWidth() / 2 - w / 2 + kPaneShiftX,
            backdrop->GetHeight() / 2 - h / 2 + kPaneShiftY, 0);
    }
    auto* content = static_cast<CImWidget*>(root->FindByID(kContentID));
    content->SetSize(w - kContentNarrower, h - kContentShorter, 0);
    content->SetPosition(kContentLeft, kContentTop, 0);
    CImage* frame = CImage::GetPooledFromRes(kFrameImageID);
    if (!frame || !content->image)
        return eCreateFailed;
    return StretchNineSlice(content->image, frame, 1);
}

// Both ends of the tint's gradient take the colour.
void CVL2Update::SetTint(u32 colour, u32 opacity)
{
    CWidgetEffectBase* effect = Effect(kTintSlot);
    if (CWidgetEffectGradient* tint = AsGradient(effect)) {
        tint->gradient.SetPoint(CPixel(colour), 0.0f);
        tint->gradient.SetPoint(CPixel(colour), 1.0f);
    }
    if (effect)
        effect->SetOpacity(opacity, 0);
}

void CVL2Update::MaskEffects()
{
    CWidget* content = root->FindByID(kContentID);
    const i32 w = content->GetWidth();
    const i32 h = content->GetHeight();
    if (CWidgetEffectBase* tint = Effect(kTintSlot)) {
        tint->Refresh(0);
        tint->MaskRect(CIntRect(0, 0, w, kTintTop), 0);
        tint->MaskRect(CIntRect(0, kTintBottom, w, h), 0);
    }
    if (CWidgetEffectBase* glow = Effect(kGlowSlot)) {
        glow->Refresh(0);
        glow->MaskRect(CIntRect(0, 0, w, h - kGlowHeight), 0);
    }
}
