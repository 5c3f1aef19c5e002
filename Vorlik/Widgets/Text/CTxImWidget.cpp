/*
 * Shows a block of text over an image, blending the image into the target itself and leaving the
 * text to an embedded child block. Most text setters change that block with its redraw turned off
 * and then pass through one shared step that lays out or blits once. Reading from a stream works
 * in two stages: the chunks only fill a holder, and when the hierarchy is constructed the image,
 * the text list and the final fit are applied in that order. The image belongs to the widget
 * unless it is marked as pooled, a rule that replacing, resizing and destroying it all follow.
 */
#include "Vorlik/Widgets/Text/CTxImWidget.h"

#include <algorithm>

#include "Vorlik/Core/CResourcePool.h"
#include "Vorlik/Core/CTextList.h"
#include "Vorlik/Core/ReportError.h"
#include "Vorlik/Core/ResourceFactories.h"
#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/Core/vCStream.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"
#include "Vorlik/Imaging/Pixels/WidgetBlendHooks.h"
#include "Vorlik/Imaging/Resources/vCImageList.h"
#include "Vorlik/Widgets/Text/TextChunks.h"

namespace {

using text_chunks::Fail;
using text_chunks::Tag;

// Adapts the member function to the plain function pointer that ReadBlock takes. The downcast
// relies on ReadData handing this parser over only from a CTxImWidget.
eResult ParseTextImageChunk(CWidget* widget, u32 tag, vCStream* block, CWidget::CWidgetDataHolder* holder)
{
    return static_cast<CTxImWidget*>(widget)->ParseChunk(tag, block, holder);
}

}

CTxImWidget::CTxImWidget()
{
    type = kTxImWidgetType;
    // The base version is named explicitly because this class's own AddChild accepts nothing.
    CWidget::AddChild(&m_textBlock, 1);
    m_textBlock.axisX.centre = 1;
    m_textBlock.axisY.centre = 1;
    m_textBlock.SetAutoSize(1);
    m_textBlock.SetVisible(1, 0);
}

// The text block is a member: it leaves the child list before the base
// destructor would delete the children.
CTxImWidget::~CTxImWidget()
{
    children.RemoveAt(0, children.count);
    // The member block is destroyed after this body has run, so it must not keep a parent that is
    // already being torn down.
    m_textBlock.SetParent(nullptr);
    // A pooled image may have other users and is left to the pool.
    if (m_image && !m_image->pooled)
        delete m_image;
}

// Reports success but attaches nothing, which keeps the text block the one child added here. The
// caller still owns the widget it passed.
eResult CTxImWidget::AddChild(CWidget*, u32)
{
    return eSuccess;
}

eResult CTxImWidget::SetImage(CImage* image, u32 redraw)
{
    // Setting the same image again must not delete it. An image that is not pooled passes into
    // this widget's ownership, and null simply leaves it without one.
    if (image != m_image && m_image && !m_image->pooled)
        delete m_image;
    m_image = image;
    Invalidate(0);
    if (redraw)
        Blit();
    return eSuccess;
}

eResult CTxImWidget::SizeToImage(u32 redraw)
{
    if (!m_image)
        return eSuccess;
    // With the widget at the image's own size, the first test in OnSizeChanged lets the picture
    // stand instead of refilling it.
    return SetSize(m_image->width, m_image->height, redraw);
}

// An image of another size than the widget is replaced by one of the
// widget's size in the widget's colour, opaque; so a field given only a size
// has a background to draw its caret into.
eResult CTxImWidget::OnSizeChanged()
{
    i32 w = std::max(GetWidth(), 0);
    i32 h = std::max(GetHeight(), 0);
    if (m_image && m_image->width == w && m_image->height == h)
        return eSuccess;
    // A pooled image keeps its size and pixels, since resizing or filling it would change it for
    // its other users. Render copes with the difference in size by drawing only the common part.
    if (m_image && m_image->pooled)
        return eSuccess;
    if (!m_image) {
        m_image = new CImage;
        if (!m_image)
            return eOutOfMemory;
    }
    eResult result = m_image->SetSize(w, h);
    // A side of zero leaves no pixels to lock or fill, so the result of SetSize is already the
    // answer.
    if (result != eSuccess || w == 0 || h == 0)
        return result;
    CImNav nav(m_image);
    if (!nav.locked)
        return eOutOfMemory;
    nav.Fill(PixelWithAlpha(colour, 255));
    return eSuccess;
}

eResult CTxImWidget::Render(const CIntRect& clip, CImage* target, u32 incoming)
{
    // Without pixels there is nothing to blend, and the base class draws instead.
    if (!m_image || !m_image->hasPixels)
        return CCoWidget::Render(clip, target, incoming);
    if (incoming == 0)
        return eSuccess;
    if (!target || !target->hasPixels)
        return eOutOfMemory;
    // The image is never scaled: the smaller of image and widget decides each side, so the source
    // is not read beyond its edge.
    CIntRect area(0, 0, std::min(m_image->width, GetWidth()), std::min(m_image->height, GetHeight()));
    if (!area.Intersect(clip))
        return eSuccess;
    CIntPoint offset(target->offsetX, target->offsetY);
    // Clipping against the target needs target coordinates, while the source needs local ones, so
    // the offset is added and then removed. With an offset of 100, an area from 0 to 50 and a
    // target 120 wide, 100 to 150 is cut to 100 to 120 and comes back as 0 to 20.
    CIntRect onImage = area + offset;
    if (!onImage.Intersect(CIntRect(0, 0, target->width, target->height)))
        return eSuccess;
    area = onImage - offset;
    CImNav nav(target, &area);
    CIntRect sourceArea = area;
    CImNav from(m_image, &sourceArea);
    if (!nav.locked || !from.locked)
        return eOutOfMemory;
    for (i32 y = 0; y < nav.height; ++y) {
        CPixel* row = nav.Row32(y);
        const CPixel* source = from.Row32(y);
        for (i32 x = 0; x < nav.width; ++x) {
            // Adding 1 makes an incoming 255 a factor of exactly 256/256, so full strength keeps
            // the pixel's alpha. An alpha of 200 with incoming 127 gives 200 * 128 >> 8 = 100. An
            // opaque blit ignores the result and uses 255.
            u32 alpha = (PixelAlpha(source[x]) * (incoming + 1)) >> 8;
            CPixel pixel = PixelWithAlpha(source[x], opaqueBlit ? 255 : alpha);
            WidgetBlendAlphaHook(row + x, &pixel);
        }
    }
    return eSuccess;
}

// Common end of the text setters. A failed change is handed back with no layout or drawing; a
// resize leaves the redraw to UpdateLayout, and Blit is called only when no layout was asked for.
eResult CTxImWidget::AfterTextChange(eResult result, u32 resize, u32 redraw)
{
    if (result != eSuccess)
        return result;
    if (resize)
        return UpdateLayout(redraw);
    if (redraw)
        Blit();
    return eSuccess;
}

eResult CTxImWidget::SetText(const vCString& text, u32 resize, u32 redraw)
{
    // The block's change is an argument, so it is complete before AfterTextChange starts. The
    // block gets 0 for redraw because the drawing follows there, once the layout is settled.
    return AfterTextChange(m_textBlock.SetText(text, resize, 0), resize, redraw);
}

eResult CTxImWidget::SetTextResource(CText* text, u32 resize, u32 redraw)
{
    return AfterTextChange(m_textBlock.SetTextResource(text, resize, 0), resize, redraw);
}

eResult CTxImWidget::SetTextFromList(i32 index, u32 resize, u32 redraw)
{
    return AfterTextChange(m_textBlock.SetTextFromList(index, resize, 0), resize, redraw);
}

eResult CTxImWidget::NextTextInList(u32 resize, u32 redraw)
{
    // With no mask image yet, the current text is set again first, without resizing or drawing. If
    // that fails, the list does not advance.
    if (!m_textBlock.GetMaskImage()) {
        eResult result = m_textBlock.SetTextResource(m_textBlock.GetTextResource(), 0, 0);
        if (result != eSuccess)
            return result;
    }
    return AfterTextChange(m_textBlock.NextTextInList(resize, 0), resize, redraw);
}

eResult CTxImWidget::SetTextColour(const CPixel& value, u32 redraw)
{
    // A colour does not alter the text's size, so no layout follows and the block receives the
    // redraw flag directly.
    m_textBlock.SetColour(value, redraw);
    return eSuccess;
}

eResult CTxImWidget::SetFontName(const vCString& name, u32 resize, u32 redraw)
{
    return AfterTextChange(m_textBlock.SetFontName(name, resize, 0), resize, redraw);
}

eResult CTxImWidget::SetPixelSize(i32 pixels, u32 resize, u32 redraw)
{
    return AfterTextChange(m_textBlock.SetPixelSize(pixels, resize, 0), resize, redraw);
}

eResult CTxImWidget::SetPointSize(f32 points, u32 resize, u32 redraw)
{
    return AfterTextChange(m_textBlock.SetPointSize(points, resize, 0), resize, redraw);
}

eResult CTxImWidget::SetJustification(i32 justification, u32 resize, u32 redraw)
{
    return AfterTextChange(m_textBlock.SetJustification(justification, resize, 0), resize, redraw);
}

eResult CTxImWidget::SetStyle(u32 bold, u32 italic, u32 underline, u32 resize, u32 redraw)
{
    m_textBlock.SetBold(bold, 1, 1);
    m_textBlock.SetItalic(italic, 1, 1);
    m_textBlock.SetUnderline(underline, 1, 1);
    return AfterTextChange(eSuccess, resize, redraw);
}

eResult CTxImWidget::SetBold(u32 flag, u32 resize, u32 redraw)
{
    m_textBlock.SetBold(flag, 1, 1);
    return AfterTextChange(eSuccess, resize, redraw);
}

eResult CTxImWidget::SetItalic(u32 flag, u32 resize, u32 redraw)
{
    m_textBlock.SetItalic(flag, 1, 1);
    return AfterTextChange(eSuccess, resize, redraw);
}

eResult CTxImWidget::SetUnderline(u32 flag, u32 resize, u32 redraw)
{
    m_textBlock.SetUnderline(flag, 1, 1);
    return AfterTextChange(eSuccess, resize, redraw);
}

eResult CTxImWidget::SetSpacingScale(f32 value, u32 resize, u32 redraw)
{
    // This setter and the next two give the caller's flags straight to the block and return its
    // result, without this widget's own layout step.
    return m_textBlock.SetSpacingScale(value, resize, redraw);
}

eResult CTxImWidget::SetLineSpacing(f32 value, u32 resize, u32 redraw)
{
    return m_textBlock.SetLineSpacing(value, resize, redraw);
}

eResult CTxImWidget::SetWidthScale(f32 value, u32 resize, u32 redraw)
{
    return m_textBlock.SetWidthScale(value, resize, redraw);
}

eResult CTxImWidget::ParseChunk(u32 tag, vCStream* block, CWidgetDataHolder* base)
{
    // Valid because the holder made in ReadData is of this type; a caller with another kind of
    // holder must not come here.
    auto* holder = static_cast<CTxImWidgetDataHolder*>(base);
    vCString text;
    u32 word = 0;
    eResult result = eSuccess;
    // Chunks shared with other text widgets are tried first. A true return means the tag was
    // taken, and result then carries success or failure.
    if (ParseCommonTextChunk(*this, tag, block, *holder, result))
        return result;
    switch (tag) {
    // Names and numbers are only noted in the holder and loaded later by FinishReading, so an
    // image list's name and its index may come in either order.
    case Tag("txls"):
        if ((result = ReadWidgetText(block, holder->textListName)) != eSuccess)
            return Fail(result, "TxWidget txls.");
        return eSuccess;
    case Tag("imag"):
        if ((result = ReadWidgetText(block, holder->imageName)) != eSuccess)
            return Fail(result, "ImWidget imag.");
        return eSuccess;
    case Tag("imls"):
        if ((result = ReadWidgetText(block, holder->imageListName)) != eSuccess)
            return Fail(result, "ImWidget imls.");
        return eSuccess;
    case Tag("imlx"):
        if ((result = block->ReadULong(holder->imageListIndex)) != eSuccess)
            return Fail(result, "ImWidget imlx.");
        return eSuccess;
    case Tag("imsh"):
        if ((result = block->ReadULong(word)) != eSuccess)
            return Fail(result, "ImWidget imsh.");
        // Any nonzero word counts as true.
        holder->shared = word != 0;
        return eSuccess;
    case Tag("stim"):
        if ((result = block->ReadULong(word)) != eSuccess)
            return Fail(result, "ImWidget stim.");
        holder->sizeToImage = word != 0;
        return eSuccess;
    case Tag("imcm"):
        // The word is read to move past it and its value is not kept.
        if ((result = block->ReadULong(word)) != eSuccess)
            return Fail(result, "ImWidget imcm.");
        return eSuccess;
    default:
        return CCoWidget::ParseChunk(tag, block, holder);
    }
}

eResult CTxImWidget::ReadWith(vCStream* stream, ChunkParser parser, CTxImWidgetDataHolder* holder)
{
    // ConstructHierarchy recognises the running read by this pointer. It is cleared after a failed
    // read as well, because the holder lives on the caller's stack and is gone once ReadData
    // returns.
    m_reading = holder;
    eResult result = ReadBlock(stream, parser, holder);
    m_reading = nullptr;
    return result;
}

eResult CTxImWidget::ReadData(vCStream* stream)
{
    CTxImWidgetDataHolder holder;
    return ReadWith(stream, ParseTextImageChunk, &holder);
}

// No children are ever built; the chunks' images and list are applied here.
eResult CTxImWidget::ConstructHierarchy(CWidgetDataHolder* holder, vCStream* stream)
{
    // Comparing pointers proves that the holder is the one from ReadWith, so its full type can be
    // used without a cast. Calls outside such a read do nothing.
    if (!m_reading || holder != m_reading)
        return eSuccess;
    return FinishReading(m_reading, stream);
}

eResult CTxImWidget::LoadImages(CTxImWidgetDataHolder* holder, vCStream* stream)
{
    // A single image takes precedence: when both names are given, the image list is not opened.
    if (!holder->imageName.IsEmpty()) {
        CImage* image = nullptr;
        // A shared image comes from the pool, the other is created for this widget alone. Both go
        // through SetImage, which tells them apart by the pooled mark.
        if (holder->shared) {
            image = CImage::GetPooledFromRes(holder->imageName, stream, nullptr);
            if (!image) {
                ReportError(eResNotFound, "ImWidget image load.");
                return eResReadError;
            }
        } else {
            image = CImage::CreateFromRes(holder->imageName, stream, nullptr);
            if (!image) {
                ReportError(eCreateFailed, "TxImWidget image load failed!");
                return eResReadError;
            }
        }
        eResult result = SetImage(image, 0);
        if (result != eSuccess) {
            ReportError(eCreateFailed, "TxImWidget assign image failed.");
            return result;
        }
    } else if (!holder->imageListName.IsEmpty()) {
        vCImageList* list = vCImageList::CreateFromRes(holder->imageListName, stream, nullptr);
        if (!list) {
            ReportError(eCreateFailed, "TxImWidget image list load failed!");
            return eResReadError;
        }
        // An index at or past the count picks nothing: with 3 images, index 3 gives null, no copy
        // is made and the read ends with eBadParameter.
        CImage* picked = holder->imageListIndex < u32(list->images.count) ? list->images[i32(holder->imageListIndex)] : nullptr;
        CImage* copy = nullptr;
        if (picked) {
            // The list is deleted below, so the widget takes its own copy of the picked image, row
            // by row, rather than a pointer into the list.
            copy = new CImage;
            if (copy && copy->SetSize(picked->width, picked->height) == eSuccess) {
                CImNav from(picked);
                CImNav to(copy);
                for (i32 y = 0; from.locked && to.locked && y < from.height; ++y)
                    std::copy(from.Row32(y), from.Row32(y) + from.width, to.Row32(y));
            }
        }
        // Deleted before the test, so that the failing path frees the list too.
        delete list;
        if (!copy) {
            ReportError(eCreateFailed, "TxImWidget change image idx failed.");
            return eBadParameter;
        }
        SetImage(copy, 0);
    } else {
        return eSuccess;
    }
    // Reached only after an image was set; with neither name given, the function has already
    // returned and this wish has no effect.
    if (holder->sizeToImage)
        return SizeToImage(0);
    return eSuccess;
}

// Null means either that no list was named or that loading failed. A failure is reported but does
// not stop the read, unlike a missing image.
CTextList* CTxImWidget::LoadTextList(CTxImWidgetDataHolder* holder, vCStream* stream)
{
    if (holder->textListName.IsEmpty())
        return nullptr;
    CTextList* list = CTextList::CreateFromRes(holder->textListName, stream, nullptr);
    if (!list)
        ReportError(eCreateFailed, "TxImWidget text list failed.");
    return list;
}

eResult CTxImWidget::FinishReading(CTxImWidgetDataHolder* holder, vCStream* stream)
{
    // The image goes first because it may set the widget's size, and the text block is placed
    // within that size at the end.
    eResult result = LoadImages(holder, stream);
    if (result != eSuccess)
        return result;
    CTextList* list = LoadTextList(holder, stream);
    if (list) {
        // The list changes owner only when SetTextList succeeds; otherwise it is still ours to
        // delete. The chosen text is set without resizing, as FitTextBlock does that for any
        // source of text.
        if (SetTextList(list) != eSuccess)
            delete list;
        else
            SetTextFromList(holder->textListIndex, 0, 0);
    }
    FitTextBlock();
    return eSuccess;
}

// The chunks set the text without resizing: the block takes the rendered
// text's size once, and its place over the image, when the block is read.
// A text that cannot be drawn leaves the block as it is.
void CTxImWidget::FitTextBlock()
{
    // Rendering comes before the layout, which needs the block's new size to centre it.
    if (m_textBlock.RenderText(1, 0) == eSuccess)
        UpdateLayout(0);
}

CTxImWidget* CTxImWidget::CreateFromRes(u32 id, vCStream* stream, vCResourceDirectory* directory)
{
    // No other pointer to the new widget is kept here, so LoadNewResource has sole charge of it
    // and its return value is what the caller gets.
    return LoadNewResource(new CTxImWidget, id, stream, directory);
}

CTxImWidget* CTxImWidget::CreateFromRes(const vCString& recordName, vCStream* stream, vCResourceDirectory* directory)
{
    return LoadNewResource(new CTxImWidget, recordName, stream, directory);
}
