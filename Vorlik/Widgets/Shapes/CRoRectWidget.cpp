/*
 * Keeps an image of the widget's size and draws a rounded rectangle into it from the fields the
 * setters store. A setter goes through Rebuild, which on request drops the image, lets
 * OnSizeChanged create and draw a new one, and refreshes the effects before anything is shown.
 * Loading uses the same setters with both flags 0, so chunks only store values and the image is
 * drawn later.
 */
#include "Vorlik/Widgets/Shapes/CRoRectWidget.h"

#include <cmath>

#include "Vorlik/Core/ReportError.h"
#include "Vorlik/Core/ResourceFactories.h"
#include "Vorlik/Core/vCStream.h"
#include "Vorlik/Imaging/Images/CImage.h"

namespace {

eResult ParseRoRectChunk(CWidget* widget, u32 tag, vCStream* block, CWidget::CWidgetDataHolder* holder)
{
    return static_cast<CRoRectWidget*>(widget)->ParseChunk(tag, block, holder);
}

// Ties a chunk tag to the corner bit it switches and the text reported when its value can't be
// read, so ParseChunk handles the four corners in one loop.
struct CornerChunk {
    u32 tag;
    u32 flag;
    const char* failText;
};

const CornerChunk kCornerChunks[] = {
    { MakeOSType('r', 'c', 'b', 'l'), eRoRectBottomLeft, "RoRectWidget rcbl." },
    { MakeOSType('r', 'c', 'b', 'r'), eRoRectBottomRight, "RoRectWidget rcbr." },
    { MakeOSType('r', 'c', 't', 'l'), eRoRectTopLeft, "RoRectWidget rctl." },
    { MakeOSType('r', 'c', 't', 'r'), eRoRectTopRight, "RoRectWidget rctr." },
};

}

CRoRectWidget::CRoRectWidget()
{
    type = kRoRectWidgetType;
}

CRoRectWidget::~CRoRectWidget() = default;

// This and the three overrides below answer success without effect, because UpdateImage draws into
// the image member and would paint over a picture put there from outside.
eResult CRoRectWidget::SetImage(CImage*, u32, u32)
{
    return eSuccess;
}

eResult CRoRectWidget::SetImageList(vCImageList*)
{
    return eSuccess;
}

eResult CRoRectWidget::SetImageIndex(i32, u32, u32)
{
    return eSuccess;
}

eResult CRoRectWidget::NextImage(u32, u32)
{
    return eSuccess;
}

eResult CRoRectWidget::UpdateImage()
{
    if (!image)
        return eSuccess;
    CRoundedRectShape shape;
    shape.fill = colour;
    shape.border = borderColour;
    shape.radius = radius;
    shape.borderWidth = borderWidth;
    shape.topBarHeight = topBarHeight;
    shape.corners = cornerFlags;
    return DrawRoundedRect(image, shape);
}

eResult CRoRectWidget::OnSizeChanged()
{
    const i32 w = GetWidth();
    const i32 h = GetHeight();
    // An empty size is no error: the current image, if there is one, stays as it is until a later
    // call finds both sides at least 1.
    if (w < 1 || h < 1)
        return eSuccess;
    if (!image) {
        image = new CImage;
        if (!image)
            return eOutOfMemory;
    }
    // A coded image must be plain again before it is drawn into.
    if (image->IsCompressed() || image->width != w || image->height != h) {
        // Pixels are replaced only when needed. Going from 80 by 24 to 80 by 30 frees and creates
        // them again, while a second call at 80 by 30 with a plain image goes straight to the
        // drawing.
        image->Free();
        eResult result = image->Create(w, h);
        if (result != eSuccess)
            return result;
    }
    if (!image->hasPixels)
        return eOutOfMemory;
    return UpdateImage();
}

eResult CRoRectWidget::Rebuild(u32 rebuild, u32 redraw)
{
    if (rebuild) {
        // Dropped first, so that OnSizeChanged makes a new image instead of drawing into the old
        // one when the size is unchanged. The effects follow once the drawing has succeeded, and a
        // failure in either step returns before the widget is invalidated or blitted.
        DropImage();
        eResult result = OnSizeChanged();
        if (result != eSuccess)
            return result;
        result = UpdateAllEffects();
        if (result != eSuccess)
            return result;
    }
    if (IsVisible())
        Invalidate(0);
    if (redraw)
        Blit();
    return eSuccess;
}

eResult CRoRectWidget::SetRadius(f32 value, u32 rebuild, u32 redraw)
{
    // With rebuild 0, here and in the other setters, the image keeps its old look until a later
    // Rebuild, OnSizeChanged or UpdateImage draws the stored value.
    radius = value;
    return Rebuild(rebuild, redraw);
}

eResult CRoRectWidget::SetBorderWidth(f32 value, u32 rebuild, u32 redraw)
{
    borderWidth = value;
    return Rebuild(rebuild, redraw);
}

eResult CRoRectWidget::SetTopBarHeight(f32 value, u32 rebuild, u32 redraw)
{
    topBarHeight = value;
    return Rebuild(rebuild, redraw);
}

eResult CRoRectWidget::SetBorderColour(const CPixel& value, u32 rebuild, u32 redraw)
{
    borderColour = value;
    return Rebuild(rebuild, redraw);
}

eResult CRoRectWidget::SetCornerFlags(u32 value, u32 rebuild, u32 redraw)
{
    cornerFlags = value;
    return Rebuild(rebuild, redraw);
}

eResult CRoRectWidget::AddCornerFlags(u32 mask, u32 rebuild, u32 redraw)
{
    return SetCornerFlags(cornerFlags | mask, rebuild, redraw);
}

eResult CRoRectWidget::RemoveCornerFlags(u32 mask, u32 rebuild, u32 redraw)
{
    return SetCornerFlags(cornerFlags & ~mask, rebuild, redraw);
}

eResult CRoRectWidget::SetFillColour(const CPixel& value, u32 rebuild, u32 redraw)
{
    SetColour(value, 0);
    return Rebuild(rebuild, redraw);
}

eResult CRoRectWidget::ReadData(vCStream* stream)
{
    CWidgetDataHolder holder;
    return ReadBlock(stream, ParseRoRectChunk, &holder);
}

// A failed read and a non-finite number both report eResReadError, but a failed read returns its
// own code. The value may already hold infinity or NaN on failure, so callers must test the result
// before they use it.
eResult CRoRectWidget::ReadFloatChunk(vCStream* block, const char* failText, f32& value)
{
    eResult result = block->ReadFloat(value);
    // Infinity or NaN would reach the drawing's integer conversions.
    if (result == eSuccess && !std::isfinite(value))
        result = eResReadError;
    if (result != eSuccess)
        ReportError(eResReadError, failText);
    return result;
}

eResult CRoRectWidget::ParseChunk(u32 tag, vCStream* block, CWidgetDataHolder* holder)
{
    f32 value = 0.0f;
    eResult result = eSuccess;
    switch (tag) {
    case MakeOSType('r', 'b', 'c', 'l'): {
        u32 word = 0;
        result = block->ReadULong(word);
        if (result != eSuccess) {
            ReportError(eResReadError, "RoRectWidget rbcl.");
            return result;
        }
        return SetBorderColour(word, 0, 0);
    }
    case MakeOSType('r', 'b', 'w', 'd'):
        result = ReadFloatChunk(block, "RoRectWidget rbwd.", value);
        // The setter runs only after a good read, so a bad chunk leaves the field at its earlier
        // value.
        return result != eSuccess ? result : SetBorderWidth(value, 0, 0);
    case MakeOSType('r', 'r', 'a', 'd'):
        result = ReadFloatChunk(block, "RoRectWidget rrad.", value);
        return result != eSuccess ? result : SetRadius(value, 0, 0);
    case MakeOSType('r', 't', 'b', 'h'):
        result = ReadFloatChunk(block, "RoRectWidget rtbh.", value);
        return result != eSuccess ? result : SetTopBarHeight(value, 0, 0);
    default:
        break;
    }
    for (const CornerChunk& chunk : kCornerChunks) {
        if (chunk.tag != tag)
            continue;
        u32 word = 0;
        result = block->ReadULong(word);
        if (result != eSuccess) {
            ReportError(eResReadError, chunk.failText);
            return result;
        }
        // Only exactly 1 rounds the corner; 0, 2 or any other word clears its bit. A corner whose
        // chunk is absent keeps its current state, which for a new widget is set.
        return word == 1 ? AddCornerFlags(chunk.flag, 0, 0) : RemoveCornerFlags(chunk.flag, 0, 0);
    }
    // The call names CCoWidget, not the direct base CImWidget, so remaining tags are read as those
    // of a plain coloured widget.
    return CCoWidget::ParseChunk(tag, block, holder);
}

CRoRectWidget* CRoRectWidget::CreateFromRes(u32 id, vCStream* stream, vCResourceDirectory* directory)
{
    return LoadNewResource(new CRoRectWidget, id, stream, directory);
}

CRoRectWidget* CRoRectWidget::CreateFromRes(const vCString& recordName, vCStream* stream,
    vCResourceDirectory* directory)
{
    return LoadNewResource(new CRoRectWidget, recordName, stream, directory);
}
