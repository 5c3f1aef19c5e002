/*
 * Renders a label's text into an 8-bit coverage mask and paints the widget's colour through it.
 * The setters of the text and its look store their value and end in RenderText, which fills the
 * mask and, with auto size and resize, gives the widget the mask's size. Render and RenderMask
 * then only read the finished mask. While a resource is being read those setters merely store,
 * because m_renderSuspended holds RenderText back until FinishReading has dealt with the text
 * list. Without both a text and a mask RenderText does nothing and reports success.
 */
#include "Vorlik/Widgets/Text/CTxWidget.h"

#include <algorithm>
#include <cmath>

#include "Vorlik/Core/CText.h"
#include "Vorlik/Core/CTextList.h"
#include "Vorlik/Core/ReportError.h"
#include "Vorlik/Core/ResourceFactories.h"
#include "Vorlik/Core/vCStream.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImNav8.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/CImage8.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"
#include "Vorlik/Imaging/Pixels/WidgetBlendHooks.h"
#include "Vorlik/Widgets/Text/TextChunks.h"

namespace {

using text_chunks::Fail;
using text_chunks::Tag;

// ReadData hands this to ReadBlock as the chunk parser; the cast relies on the widget being a
// CTxWidget.
eResult ParseTextChunk(CWidget* widget, u32 tag, vCStream* block, CWidget::CWidgetDataHolder* holder)
{
    return static_cast<CTxWidget*>(widget)->ParseChunk(tag, block, holder);
}

// Drops an object the widget owned: a pooled one belongs to its pool.
template<typename Object>
void Release(Object*& object)
{
    if (object && !object->pooled)
        delete object;
    // Nulled even when the pooled object lives on, so the widget cannot reach it again or release
    // it twice.
    object = nullptr;
}

}

eResult ReadWidgetText(vCStream* block, vCString& text)
{
    eResult result = block->ReadString(text);
    // An empty string has no extra character to drop, and its last index would be -1. A length of
    // 4 becomes Delete(3, 1) and leaves 3.
    if (result == eSuccess && text.length > 0)
        text.Delete(text.length - 1, 1);
    return result;
}

CTxWidget::CTxWidget()
{
    type = kTxWidgetType;
    // Opaque black: the alpha is the top byte, which the shifts in Render rely on.
    colour = 0xFF000000;
}

CTxWidget::~CTxWidget()
{
    Release(m_text);
    Release(m_textList);
    // The mask is made by EnsureMask and is never pooled, so it is deleted outright.
    delete m_mask;
}

i32 CTxWidget::JustificationFromText(const vCString& text)
{
    if (text == "right")
        return CTextRenderer::kJustifyRight;
    if (text == "centre" || text == "center")
        return CTextRenderer::kJustifyCentre;
    return CTextRenderer::kJustifyLeft;
}

vCString CTxWidget::GetText() const
{
    return m_text ? m_text->text : vCString();
}

// Makes the mask at a placeholder size of 4 by 4. It is stored in m_mask only once it has been
// sized, so after a failure the member is still null and the next call tries again.
eResult CTxWidget::EnsureMask()
{
    if (m_mask)
        return eSuccess;
    CImage8* mask = new CImage8;
    if (!mask)
        return eOutOfMemory;
    eResult result = mask->SetSize(4, 4);
    if (result != eSuccess) {
        delete mask;
        return result;
    }
    m_mask = mask;
    return eSuccess;
}

// The mask follows the widget's size; with auto size the next render gives
// both the text's size again.
eResult CTxWidget::OnSizeChanged()
{
    // A mask not made yet is left alone, and RenderText below then returns at once. A negative
    // widget size is clamped to 0 for the mask.
    if (m_mask && (m_mask->width != GetWidth() || m_mask->height != GetHeight())) {
        eResult result = m_mask->SetSize(std::max(GetWidth(), 0), std::max(GetHeight(), 0));
        if (result != eSuccess)
            return result;
    }
    return RenderText(1, 0);
}

// Puts the value in a new CText and only then releases the old one. That order keeps the old text
// when memory runs out, and keeps `value` readable should it refer to the old text's own string.
eResult CTxWidget::SetText(const vCString& value, u32 resize, u32 redraw)
{
    CText* text = new CText;
    if (!text)
        return eOutOfMemory;
    text->text = value;
    // A copy that ran out of memory shows only as a differing length.
    if (text->text.length != value.length) {
        delete text;
        return eOutOfMemory;
    }
    Release(m_text);
    m_text = text;
    if (EnsureMask() != eSuccess)
        return eOutOfMemory;
    if (m_renderSuspended)
        return eSuccess;
    return RenderText(resize, redraw);
}

// Adopts the object, which the widget later deletes unless it is pooled. Passing the object
// already held is allowed: it is not released first, as that would leave m_text pointing at a
// deleted text.
eResult CTxWidget::SetTextResource(CText* text, u32 resize, u32 redraw)
{
    if (text != m_text)
        Release(m_text);
    m_text = text;
    // Only when the mask is first made is the widget set to 4 by 4 as well, so that both agree
    // before the text is rendered.
    if (!m_mask) {
        eResult result = EnsureMask();
        if (result == eSuccess)
            result = SetSize(4, 4, 0);
        if (result != eSuccess)
            return result;
    }
    return RenderText(resize, redraw);
}

// Adopts the list without showing any of it; SetTextFromList picks the entry. Null is refused, so
// a list can be replaced here but not removed.
eResult CTxWidget::SetTextList(CTextList* list)
{
    if (!list)
        return eBadParameter;
    if (list != m_textList)
        Release(m_textList);
    m_textList = list;
    return eSuccess;
}

eResult CTxWidget::SetTextFromList(i32 index, u32 resize, u32 redraw)
{
    if (!m_textList || index >= m_textList->GetCount())
        return eBadParameter;
    return SetText(m_textList->GetString(index), resize, redraw);
}

// Steps on from the list's current entry and wraps at the end: with 3 entries and current at 2,
// next is 3 and becomes 0. A list of fewer than two entries has nothing to step to and is refused.
eResult CTxWidget::NextTextInList(u32 resize, u32 redraw)
{
    if (!m_textList || m_textList->GetCount() < 2)
        return eBadParameter;
    i32 next = m_textList->current + 1;
    if (next >= m_textList->GetCount())
        next = 0;
    return SetTextFromList(next, resize, redraw);
}

i32 CTxWidget::GetTextListIndex() const
{
    return m_textList ? m_textList->current : -1;
}

eResult CTxWidget::SetFontName(const vCString& name, u32 resize, u32 redraw)
{
    return SetAndRender(m_renderer.fontName, name, resize, redraw);
}

// Pixel and point size exclude each other: setting one zeroes the other, so the last of the two
// setters decides.
eResult CTxWidget::SetPixelSize(i32 pixels, u32 resize, u32 redraw)
{
    m_renderer.pixelSize = pixels;
    m_renderer.pointSize = 0.0f;
    return RenderText(resize, redraw);
}

eResult CTxWidget::SetPointSize(f32 points, u32 resize, u32 redraw)
{
    m_renderer.pixelSize = 0;
    m_renderer.pointSize = points;
    return RenderText(resize, redraw);
}

eResult CTxWidget::SetJustification(i32 justification, u32 resize, u32 redraw)
{
    return SetAndRender(m_renderer.justification, justification, resize, redraw);
}

// Stores the three flags before a single rendering, where SetBold, SetItalic and SetUnderline
// would render three times.
eResult CTxWidget::SetStyle(u32 bold, u32 italic, u32 underline, u32 resize, u32 redraw)
{
    m_renderer.bold = bold;
    m_renderer.italic = italic;
    m_renderer.underline = underline;
    return RenderText(resize, redraw);
}

eResult CTxWidget::SetBold(u32 flag, u32 resize, u32 redraw)
{
    return SetAndRender(m_renderer.bold, flag, resize, redraw);
}

eResult CTxWidget::SetItalic(u32 flag, u32 resize, u32 redraw)
{
    return SetAndRender(m_renderer.italic, flag, resize, redraw);
}

eResult CTxWidget::SetUnderline(u32 flag, u32 resize, u32 redraw)
{
    return SetAndRender(m_renderer.underline, flag, resize, redraw);
}

eResult CTxWidget::SetWrap(u32 flag, u32 resize, u32 redraw)
{
    return SetAndRender(m_renderer.wrap, flag, resize, redraw);
}

eResult CTxWidget::SetRotation(u32 rotation, u32 resize, u32 redraw)
{
    return SetAndRender(m_rotation, rotation, resize, redraw);
}

eResult CTxWidget::SetSpacingScale(f32 value, u32 resize, u32 redraw)
{
    return SetAndRender(m_renderer.spacingScale, value, resize, redraw);
}

eResult CTxWidget::SetLineSpacing(f32 value, u32 resize, u32 redraw)
{
    return SetAndRender(m_renderer.lineSpacing, value, resize, redraw);
}

eResult CTxWidget::SetWidthScale(f32 value, u32 resize, u32 redraw)
{
    return SetAndRender(m_renderer.widthScale, value, resize, redraw);
}

// A new colour needs a new mask, not just a repaint, since RenderText passes the colour and a
// lightness flag derived from it to the renderer. The result of that rendering is dropped, as the
// method returns nothing.
void CTxWidget::SetColour(const CPixel& value, u32 redraw)
{
    colour = value;
    RenderText(1, redraw);
}

// Turned text is rendered upright into a scratch image and copied into the
// mask turned: 1 a quarter anticlockwise, 2 a half, 3 a quarter clockwise.
eResult CTxWidget::RenderRotated(const vCString& text)
{
    // A quarter turn swaps the sides: a mask 20 wide and 100 high needs an upright image 100 wide
    // and 20 high.
    bool quarter = m_rotation != kRotateHalf;
    CImage8 upright;
    eResult result = quarter ? upright.SetSize(m_mask->height, m_mask->width)
                             : upright.SetSize(m_mask->width, m_mask->height);
    if (result == eSuccess)
        result = m_renderer.RenderToImage(text, &upright, m_autoSize);
    // The size is read back from the upright image, because auto size lets the renderer change it.
    // Text that came out 80 by 16 gives a mask of 16 by 80 after a quarter turn.
    if (result == eSuccess)
        result = quarter ? m_mask->SetSize(upright.height, upright.width)
                         : m_mask->SetSize(upright.width, upright.height);
    if (result != eSuccess)
        return result;
    CImNav8 from(&upright);
    CImNav8 to(m_mask);
    if (!from.locked || !to.locked)
        return eOutOfMemory;
    const i32 w = m_mask->width;
    const i32 h = m_mask->height;
    for (i32 y = 0; y < from.height; ++y) {
        const u8* row = from.Row8(y);
        for (i32 x = 0; x < from.width; ++x) {
            i32 tx = x, ty = y;
            // With that 16 by 80 mask, the upright pixel 0, 0 lands at 0, 79 (bottom left) for the
            // left turn and at 15, 0 (top right) for the right turn. A half turn sends it to the
            // opposite corner.
            if (m_rotation == kRotateLeft) {
                tx = y;
                ty = h - 1 - x;
            } else if (m_rotation == kRotateRight) {
                tx = w - 1 - y;
                ty = x;
            } else {
                tx = w - 1 - x;
                ty = h - 1 - y;
            }
            if (tx >= 0 && ty >= 0 && tx < to.width && ty < to.height)
                to.Row8(ty)[tx] = row[x];
        }
    }
    return eSuccess;
}

// Renders the text into the mask, then brings the widget's size and the screen into line as asked.
// The early success lets setters be called before there is a text, and during ReadData.
eResult CTxWidget::RenderText(u32 resize, u32 redraw)
{
    if (m_renderSuspended || !m_text || !m_mask)
        return eSuccess;
    m_renderer.colour = colour;
    // The plain mean of the three channels decides: white (255) and yellow (170) count as light,
    // pure red (85) does not.
    u32 mean = (PixelRed(colour) + PixelGreen(colour) + PixelBlue(colour)) / 3;
    m_renderer.light = mean > 126 ? 1 : 0;
    eResult result = eSuccess;
    if (m_rotation == kRotateNone)
        result = m_renderer.RenderToImage(m_text->text, m_mask, m_autoSize);
    else if (m_rotation <= kRotateRight)
        result = RenderRotated(m_text->text);
    if (result != eSuccess)
        return result;
    if (resize && m_autoSize) {
        // A label of 80 by 16 whose new text also renders at 80 by 16 needs no SetSize, but its
        // effects still have to follow the new text.
        if (m_mask->width == GetWidth() && m_mask->height == GetHeight()) {
            result = UpdateAllEffects();
            if (result == eSuccess && redraw)
                Blit();
        } else {
            result = SetSize(m_mask->width, m_mask->height, redraw);
        }
        if (result != eSuccess)
            return result;
    }
    if (visible)
        Invalidate(0);
    if (redraw)
        Blit();
    return eSuccess;
}

// Blends the colour into the target wherever the mask has coverage. The area is in the widget's
// own coordinates, limited by the smaller of mask and widget, then by the clip, then by the
// target.
eResult CTxWidget::Render(const CIntRect& clip, CImage* target, u32 incoming)
{
    if (incoming == 0 || !m_mask || !m_mask->hasPixels)
        return eSuccess;
    if (!target || !target->hasPixels)
        return eOutOfMemory;
    CIntRect area(0, 0, std::min(m_mask->width, GetWidth()), std::min(m_mask->height, GetHeight()));
    if (!area.Intersect(clip))
        return eSuccess;
    CIntPoint offset(target->offsetX, target->offsetY);
    // The clipping to the target is done in image coordinates and then shifted back. With an
    // offset of 30 and a target 100 wide, an area from 0 to 80 becomes 30 to 110, is cut to 30 to
    // 100, and returns as 0 to 70.
    CIntRect onImage = area + offset;
    if (!onImage.Intersect(CIntRect(0, 0, target->width, target->height)))
        return eSuccess;
    area = onImage - offset;
    CImNav nav(target, &area);
    CImNav8 coverage(m_mask);
    if (!nav.locked || !coverage.locked)
        return eOutOfMemory;
    // Scales the colour's alpha by the incoming opacity; the + 1 makes 255 leave it unchanged.
    // Alpha 128 at opacity 127 gives 64. With an opacity of at most 255 the product fits in 32
    // bits, as the colour was shifted down first.
    u32 alpha = ((colour >> 8) * (incoming + 1)) >> 24;
    for (i32 y = 0; y < nav.height; ++y) {
        CPixel* row = nav.Row32(y);
        // The target's rows start at the clipped area, so the mask has to be entered at the same
        // top and left.
        const u8* cover = coverage.Row8(area.top + y) + area.left;
        for (i32 x = 0; x < nav.width; ++x) {
            if (cover[x] == 0)
                continue;
            CPixel source = PixelWithAlpha(colour, (cover[x] * (alpha + 1)) >> 8);
            WidgetBlendAlphaHook(row + x, &source);
        }
    }
    return eSuccess;
}

// The silhouette is the text's coverage at the colour's alpha.
eResult CTxWidget::RenderMask(CImage8* mask)
{
    if (!mask || !mask->hasPixels || mask->IsCompressed() || !m_mask || !m_mask->hasPixels)
        return eSuccess;
    CImNav8 from(m_mask);
    CImNav8 to(mask);
    if (!from.locked || !to.locked)
        return eOutOfMemory;
    u32 alpha = PixelAlpha(colour);
    // Only the part shared by mask, destination and widget is written; the rest of the destination
    // keeps its values.
    i32 w = std::min({ from.width, to.width, GetWidth() });
    i32 h = std::min({ from.height, to.height, GetHeight() });
    for (i32 y = 0; y < h; ++y) {
        for (i32 x = 0; x < w; ++x)
            to.Row8(y)[x] = u8((from.Row8(y)[x] * (alpha + 1)) >> 8);
    }
    return eSuccess;
}

// Tries the chunks shared with the text-and-image widget first, then its own, and leaves unknown
// tags to the base class. The holder must be a CTxWidgetDataHolder, as ReadData supplies.
eResult CTxWidget::ParseChunk(u32 tag, vCStream* block, CWidgetDataHolder* base)
{
    auto* holder = static_cast<CTxWidgetDataHolder*>(base);
    vCString text;
    u32 word = 0;
    eResult result = eSuccess;
    if (ParseCommonTextChunk(*this, tag, block, *holder, result))
        return result;
    switch (tag) {
    case Tag("txls"):
        if ((result = ReadWidgetText(block, text)) != eSuccess)
            return Fail(result, "TxWidget txls.");
        // Only the name is kept, because the index comes in a chunk of its own; FinishReading uses
        // the two together.
        holder->textListName = text;
        return eSuccess;
    case Tag("txwr"):
        if ((result = block->ReadULong(word)) != eSuccess)
            return Fail(result, "TxWidget txwr.");
        // Nonzero is enough here, while the shared style flags require exactly 1. The resize and
        // redraw requests have no effect during ReadData, when rendering is suspended.
        SetWrap(word != 0, 1, 1);
        return eSuccess;
    default:
        break;
    }
    // The image chunks of the mask widget are read and ignored: the mask is
    // always the text.
    if (tag == Tag("imag") || tag == Tag("imls")) {
        if ((result = ReadWidgetText(block, text)) != eSuccess)
            return Fail(result, "MaskWidget image.");
        return eSuccess;
    }
    if (tag == Tag("imlx") || tag == Tag("imsh") || tag == Tag("stim") || tag == Tag("imcm")) {
        if ((result = block->ReadULong(word)) != eSuccess)
            return Fail(result, "MaskWidget image.");
        return eSuccess;
    }
    return CCoWidget::ParseChunk(tag, block, holder);
}

// Reads the widget with a holder that lives only for this call. An error from the block takes
// precedence over the one ConstructHierarchy left in m_finishResult.
eResult CTxWidget::ReadData(vCStream* stream)
{
    CTxWidgetDataHolder holder;
    m_renderSuspended = 1;
    m_reading = &holder;
    m_finishResult = eSuccess;
    eResult result = ReadBlock(stream, ParseTextChunk, &holder);
    m_reading = nullptr;
    return result != eSuccess ? result : m_finishResult;
}

// The block's chunks are all read: the text list, then one render with
// resize, then the children.
eResult CTxWidget::ConstructHierarchy(CWidgetDataHolder* holder, vCStream* stream)
{
    // A call with any other holder skips the finishing steps and goes straight to the children.
    if (m_reading && holder == m_reading) {
        // A label that cannot be laid out or drawn fails its reading with
        // that code, without the report of a failed child list.
        m_finishResult = FinishReading(m_reading, stream);
        if (m_finishResult != eSuccess)
            return eSuccess;
    }
    return CWidget::ConstructHierarchy(holder, stream);
}

// A list that cannot be loaded is reported and the widget goes on with the
// text it has, laid out, rendered and with its children, as a label that
// only lacks its list.
eResult CTxWidget::FinishReading(CTxWidgetDataHolder* holder, vCStream* stream)
{
    if (!holder->textListName.IsEmpty()) {
        CTextList* list = CTextList::CreateFromRes(holder->textListName, stream, nullptr);
        if (!list) {
            ReportError(eCreateFailed, "TxWidget text list failed.");
        } else {
            SetTextList(list);
            // Still suspended, so this only stores the entry, replacing the text of a `text`
            // chunk. An index past the end of the list is refused and that text stays.
            SetTextFromList(holder->textListIndex, 0, 0);
        }
    }
    // Must be lifted before the layout and the rendering below, as RenderText does nothing while
    // it is set.
    m_renderSuspended = 0;
    eResult result = UpdateLayout(0);
    if (result == eSuccess)
        result = RenderText(1, 0);
    return result;
}

CTxWidget* CTxWidget::CreateFromRes(u32 id, vCStream* stream, vCResourceDirectory* directory)
{
    return LoadNewResource(new CTxWidget, id, stream, directory);
}

CTxWidget* CTxWidget::CreateFromRes(const vCString& recordName, vCStream* stream, vCResourceDirectory* directory)
{
    return LoadNewResource(new CTxWidget, recordName, stream, directory);
}
