/*
 * Loads a backdrop from its resource block, frees it, and keeps its offscreen image the size of
 * the root. ReadData sends the block's chunks through ParseChunk, which stores plain values in
 * members at once and puts names in a holder; the named image, gradient and cursors are loaded
 * after the block is read. Both ways of resizing meet in MatchOffscreen, which remakes the image
 * and marks it wholly dirty for the next Blit.
 */
#include "Vorlik/Widgets/CBackdrop.h"

#include <algorithm>
#include <cmath>

#include "Vorlik/Core/ReportError.h"
#include "Vorlik/Core/ResourceFactories.h"
#include "Vorlik/Core/vCStream.h"
#include "Vorlik/Imaging/Images/CImNav8.h"
#include "Vorlik/Imaging/Images/CImage8.h"
#include "Vorlik/Imaging/Resources/CGradient.h"
#include "Vorlik/Widgets/CWidgetConstructor.h"
#include "Vorlik/Widgets/CWindowBase.h"

namespace {

// The bound of 5 counts the terminator, so only four-character tags compile.
constexpr u32 Tag(const char (&t)[5])
{
    return MakeOSType(t[0], t[1], t[2], t[3]);
}

eResult ParseBackdropChunk(CWidget* widget, u32 tag, vCStream* block, CWidget::CWidgetDataHolder* holder)
{
    return static_cast<CBackdrop*>(widget)->ParseChunk(tag, block,
        static_cast<CBackdrop::CBWidgetDataHolder*>(holder));
}

// The code reported and the code returned are separate: a loader can show eCreateFailed while its
// caller gets eResReadError.
eResult Fail(eResult code, i32 shown, const char* text)
{
    ReportError(shown, text);
    return code;
}

// A block text loses its last character, the pad before the terminator.
eResult ReadChunkText(vCStream* block, vCString& text)
{
    eResult result = block->ReadString(text);
    if (result == eSuccess && text.length > 0)
        text.Delete(text.length - 1, 1);
    return result;
}

// A decimal real truncated toward zero, held inside the 32-bit range.
i32 TruncatedNumber(const vCString& text)
{
    f32 value = text.ToFloat();
    if (!std::isfinite(value))
        return 0;
    // 2147483520 is 2^31 - 128, the largest f32 below 2^31; the next one up does not fit an i32.
    // "-3.9" passes both limits and gives -3.
    if (value >= 2147483520.0f)
        return 0x7FFFFF80;
    if (value <= -2147483520.0f)
        return -0x7FFFFF80;
    return i32(value);
}

// "name|x,y": the name is listed before the numbers are split, so a text
// without its comma still leaves the name behind.
eResult ParseCursor(vCStream* block, CBackdrop::CBWidgetDataHolder* holder)
{
    vCString text;
    eResult result = ReadChunkText(block, text);
    if (result != eSuccess)
        return Fail(result, eResReadError, "Backdrop curs.");
    vCString name, rest, xText, yText, bar, comma;
    bar.Set("|");
    comma.Set(",");
    // "arrow|4,7" splits into "arrow" and "4,7" here, then into the hot spot (4, 7). A text
    // without the bar adds nothing to either list.
    if (text.SplitAt(name, rest, bar) != 0)
        return Fail(eResReadError, eResReadError, "Backdrop curs.");
    result = holder->cursorNames.Add(name);
    if (result != eSuccess)
        return Fail(result, eResReadError, "Backdrop curs.");
    if (rest.SplitAt(xText, yText, comma) != 0)
        return Fail(eResReadError, eResReadError, "Backdrop curs.");
    result = holder->cursorHotspots.Add(CIntPoint(TruncatedNumber(xText), TruncatedNumber(yText)));
    return result != eSuccess ? Fail(result, eResReadError, "Backdrop curs.") : eSuccess;
}

}

CBackdrop::CBackdrop()
{
    visible = 1;
    eventMask = 0x1FF;
}

CBackdrop::~CBackdrop()
{
    // The children may draw into or name the backdrop's members as they go.
    DeleteChildrenNow();
    modalStack.SetSize(0);
    // AddCursor sets the pooled flag on listed cursors, so one of those is skipped here and
    // deleted once, by the loop over the list. The pointer is cleared before that loop, which may
    // delete the widget it names.
    if (cursorWidget && !cursorWidget->pooled)
        delete cursorWidget;
    cursorWidget = nullptr;
    if (gradient && !gradient->pooled)
        delete gradient;
    if (backImage && !backImage->pooled)
        delete backImage;
    for (i32 i = 0; i < cursorList.count; ++i)
        delete cursorList[i].widget;
}

CBackdrop* CBackdrop::CreateFromRes(u32 id, vCStream* stream, vCResourceDirectory* directory)
{
    return LoadNewResource(new CBackdrop, id, stream, directory);
}

CBackdrop* CBackdrop::CreateFromRes(const vCString& recordName, vCStream* stream, vCResourceDirectory* directory)
{
    return LoadNewResource(new CBackdrop, recordName, stream, directory);
}

// What the chunks name is loaded once the children exist: the background
// image and gradient, then the cursors, then the default among them.
eResult CBackdrop::ReadData(vCStream* stream)
{
    CBWidgetDataHolder holder;
    eResult result = ReadBlock(stream, ParseBackdropChunk, &holder);
    eventMask = 0x1FF;
    if (result != eSuccess)
        return result;
    if (holder.imageName.length > 0) {
        // The image and the gradient belong to the backdrop as soon as they are stored, so when a
        // later step fails the destructor still frees them, unless they are pooled.
        backImage = CImage::CreateFromRes(holder.imageName, stream, nullptr);
        if (!backImage)
            return Fail(eResReadError, eCreateFailed, "Backdrop image load failed!");
    }
    if (holder.gradientName.length > 0) {
        gradient = CGradient::CreateFromRes(holder.gradientName);
        if (!gradient)
            return Fail(eResReadError, eCreateFailed, "Backdrop gradient load failed!");
    }
    // The lists are paired by index; stopping at the shorter keeps i inside both.
    for (i32 i = 0; i < holder.cursorNames.count && i < holder.cursorHotspots.count; ++i) {
        CWidget* cursor = CWidgetConstructor::CreateWidgetNamed(holder.cursorNames[i]);
        if (!cursor)
            return Fail(eResReadError, eCreateFailed, "Backdrop cursor create failed!");
        // A stored cursor belongs to the list; one that could not be stored still belongs to this
        // loop.
        if (AddCursor(cursor, holder.cursorHotspots[i]) != eSuccess) {
            delete cursor;
            return Fail(eResReadError, eCreateFailed, "Backdrop cursor store failed!");
        }
    }
    // The list has to be filled first, because the search compares the names of the listed
    // widgets, not holder.cursorNames.
    if (holder.defaultCursorName.length > 0 && SetCursorByName(holder.defaultCursorName) != eSuccess)
        return Fail(eResReadError, eBadParameter, "Backdrop default cursor init failed!");
    if (holder.fullScreen) {
        axisX.size = 10000.0f;
        axisY.size = 10000.0f;
    }
    return eSuccess;
}

eResult CBackdrop::ParseChunk(u32 tag, vCStream* block, CBWidgetDataHolder* holder)
{
    u32 word = 0;
    f32 real = 0.0f;
    switch (tag) {
    case Tag("colr"):
        if (eResult r = block->ReadULong(word); r != eSuccess)
            return Fail(r, eResReadError, "Backdrop colr.");
        backColour = CPixel(word);
        return eSuccess;
    case Tag("curs"):
        return ParseCursor(block, holder);
    case Tag("dcur"):
        if (eResult r = ReadChunkText(block, holder->defaultCursorName); r != eSuccess)
            return Fail(r, eResReadError, "Backdrop dcur.");
        return eSuccess;
    case Tag("fscr"):
        if (eResult r = block->ReadULong(word); r != eSuccess)
            return Fail(r, eResReadError, "Backdrop fscr.");
        holder->fullScreen = word == 1;
        return eSuccess;
    case Tag("grac"):
        if (eResult r = block->ReadULong(word); r != eSuccess)
            return Fail(r, eResReadError, "Backdrop grac.");
        gradientRadial = word == 1;
        break;
    case Tag("grad"):
        if (eResult r = ReadChunkText(block, holder->gradientName); r != eSuccess)
            return Fail(r, eResReadError, "Backdrop grad.");
        return eSuccess;
    case Tag("gran"):
        if (eResult r = block->ReadFloat(real); r != eSuccess)
            return Fail(r, eResReadError, "Backdrop gran.");
        // The angle is in turns, since RenderBackground multiplies it by 2 pi: 0.25 is a quarter
        // turn. A NaN or an infinity becomes 0.
        gradientAngle = std::isfinite(real) ? real : 0.0f;
        return eSuccess;
    // The centre is a fraction of the root's size: 0.25 on a root 800 wide puts it at x = 200. A
    // value that is not finite becomes 0.5, the middle.
    case Tag("grcx"):
    case Tag("grcy"):
        if (eResult r = block->ReadFloat(real); r != eSuccess)
            return Fail(r, eResReadError, tag == Tag("grcx") ? "Backdrop grcx." : "Backdrop grcy.");
        (tag == Tag("grcx") ? gradientCentreX : gradientCentreY) = std::isfinite(real) ? real : 0.5f;
        break;
    case Tag("grop"):
        if (eResult r = block->ReadULong(word); r != eSuccess)
            return Fail(r, eResReadError, "Backdrop grop.");
        // The opacity scales an alpha byte: more than 255 would overflow it.
        gradientOpacity = i32(word > 255 ? 255 : word);
        return eSuccess;
    case Tag("imag"):
        if (eResult r = ReadChunkText(block, holder->imageName); r != eSuccess)
            return Fail(r, eResReadError, "Backdrop imag.");
        return eSuccess;
    case Tag("whsb"):
        if (eResult r = block->ReadULong(word); r != eSuccess)
            return Fail(r, eResReadError, "Backdrop whsb.");
        windowFlag = word != 0;
        return eSuccess;
    default:
        return CWidget::ParseChunk(tag, block, holder);
    }
    // Reached after grac, grcx and grcy. While ReadData reads the block of a new backdrop the
    // gradient is not loaded yet, so nothing is invalidated then.
    if (gradient)
        Invalidate(0);
    return eSuccess;
}

void CBackdrop::SetBackColour(CPixel colour, u32 redraw)
{
    backColour = colour;
    Invalidate(redraw);
}

eResult CBackdrop::SetWindowFlag(u32 flag, u32 redraw)
{
    if (windowFlag == flag)
        return eSuccess;
    windowFlag = flag;
    if (!window)
        return eSuccess;
    // The window is given the root's present size at its corner in screen coordinates: with a
    // content origin of (100, 80), a root at (0, 0) gives (100, 80).
    CIntPoint corner(rect.left, rect.top);
    RootToScreen(corner);
    return window->SetRect(corner.x, corner.y, GetWidth(), GetHeight(), redraw);
}

eResult CBackdrop::RenderMask(CImage8* mask)
{
    if (!mask || !mask->pixels || mask->IsCompressed())
        return eSuccess;
    // A root of 300 by 200 and a mask of 256 by 256 give an area of 256 by 200; the mask's rows
    // below it keep their values.
    CIntRect area(0, 0, std::min(GetWidth(), mask->width), std::min(GetHeight(), mask->height));
    if (area.IsEmpty())
        return eSuccess;
    CImNav8 nav(mask, &area);
    if (!nav.locked)
        return eOutOfMemory;
    nav.Fill(255);
    return eSuccess;
}

eResult CBackdrop::SetSize(i32 w, i32 h, u32 redraw)
{
    if (w < 0 || h < 0)
        return eBadParameter;
    // The layout runs with redraw 0, so this call asks for no drawing before the image fits; the
    // caller's redraw is passed to InvalidateRect at the end.
    eResult result = CWidget::SetSize(w, h, 0);
    if (result == eSuccess)
        result = MatchOffscreen();
    if (result != eSuccess)
        return result;
    return InvalidateRect(CIntRect(0, 0, w, h), redraw);
}

// However the root's size changes (SetSize, or its own layout), the
// offscreen image follows it.
eResult CBackdrop::OnSizeChanged()
{
    eResult result = MatchOffscreen();
    return result != eSuccess ? result : CWidget::OnSizeChanged();
}

eResult CBackdrop::MatchOffscreen()
{
    i32 w = GetWidth();
    i32 h = GetHeight();
    if (offscreen.pixels && offscreen.width == w && offscreen.height == h)
        return eSuccess;
    eResult result = offscreen.Create(w, h);
    if (result != eSuccess)
        return result;
    // The old dirty rectangles and queued copies refer to the former image, so they are dropped
    // and the whole new one is marked. Coming after Create, this leaves both lists as they were
    // when Create fails.
    dirty.Clear();
    scrollCopies.SetSize(0);
    return dirty.AddRect(CIntRect(0, 0, w, h));
}

void CBackdrop::RootToScreen(CIntPoint& p)
{
    if (window)
        p += window->GetContentOrigin();
}

void CBackdrop::ScreenToRoot(CIntPoint& p)
{
    if (window)
        p = p - window->GetContentOrigin();
}
