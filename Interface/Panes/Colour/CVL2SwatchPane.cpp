/*
 * Shows the application's swatch list as a pane of slot buttons beside a menu button. The list
 * itself is not kept here: slots are filled by querying the application, and a change is sent
 * there first, after which Rebuild throws the slots away and makes them anew. Layout then places
 * the slots and sizes the root, and DrawBackground has to follow it because it paints a picture of
 * the root's new size. Position changes are clamped between the window's top and the colour
 * picker, then handed to KeepClear to settle with the tool controls.
 */
#include "Interface/Panes/Colour/CVL2SwatchPane.h"

#include <algorithm>
#include <cmath>

#include "Document/Controller/CDVXBackbone.h"
#include "Document/Swatches/SwatchFileDialog.h"
#include "Interface/CDVXBackdrop.h"
#include "Interface/Controls/CVL2Button.h"
#include "Interface/InterfaceMessages.h"
#include "Interface/InterfaceText.h"
#include "Interface/Panes/Base/RightEdgePanes.h"
#include "Interface/Panes/Tools/CVL2ToolControls.h"
#include "Interface/Popups/CVL2PopupManager.h"
#include "Interface/Popups/CVL2PopupMenu.h"
#include "Vorlik/Core/CTimeStep.h"
#include "Vorlik/Core/RoundFloat.h"
#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Widgets/Kinds/CImWidget.h"

namespace {

// Messages carry an i64, so structures travel as addresses. Callers pass the address of a local
// and read it right after the call, which relies on the answer being written before the call
// returns.
i64 Address(const void* p) { return i64(reinterpret_cast<intptr_t>(p)); }

CImWidget* AsImageWidget(CWidget* widget)
{
    return widget && widget->GetWidgetType() == kImWidgetType ? static_cast<CImWidget*>(widget) : nullptr;
}

// Pixel rows are reached through CImNav on expanded images; true also when the image was expanded
// already, false for null.
bool Expand(CImage* image) { return image && (!image->IsCompressed() || image->Decompress() == eSuccess); }

// Copies the top-left w × h of src to dst at (x, y); both locked.
void CopyBlock(CImNav& dst, const CImNav& src, i32 x, i32 y, i32 w, i32 h)
{
    // Nothing is clipped here: callers must limit w and h to what both images hold at that place.
    for (i32 row = 0; row < h; ++row)
        std::copy_n(src.Row32(row), w, dst.Row32(y + row) + x);
}

// Rows from `from` to `to` (not included) become copies of row `model`.
void RepeatRow(CImNav& nav, i32 model, i32 from, i32 to, i32 width)
{
    // The model row must lie outside the range, as a row may not be copied onto itself; nothing
    // happens when from is not below to.
    for (i32 row = from; row < to; ++row)
        std::copy_n(nav.Row32(model), width, nav.Row32(row));
}

// Columns from `from` to the right edge become copies of column `model`.
void RepeatColumn(CImNav& nav, i32 model, i32 from, i32 width, i32 height)
{
    for (i32 row = 0; row < height; ++row) {
        CPixel* pixels = nav.Row32(row);
        // The fill reads its model by reference, so the model column must lie left of from.
        std::fill(pixels + from, pixels + width, pixels[model]);
    }
}

// The picture over the colour, opaque.
CPixel OverColour(CPixel picture, CPixel colour)
{
    const u32 a = PixelAlpha(picture);
    // Adding 127 rounds the division to the nearest value. With alpha 128, 200 over 100 gives
    // (25600 + 12700 + 127) / 255 = 150; alpha 0 gives the lower value and 255 the upper.
    auto mix = [a](u32 top, u32 under) { return (top * a + under * (255 - a) + 127) / 255; };
    return MakePixel(255, mix(PixelRed(picture), PixelRed(colour)), mix(PixelGreen(picture), PixelGreen(colour)),
        mix(PixelBlue(picture), PixelBlue(colour)));
}

}

CVL2SwatchPane::CVL2SwatchPane()
{
    resourceID = kResourceID;
    handleWidgetID = kHandleID;
    kind = kImWidgetType;
    closedPos = CFloatPoint(-6.0f, 0.0f);
    // The x given here lasts until the first Layout, which works it out from the pane's width.
    openPos = CFloatPoint(-29.0f, 0.0f);
    modal = 0;
}

// The slot widgets go with the root's tree.
CVL2SwatchPane::~CVL2SwatchPane()
{
    // Deletes the button objects, not their widgets. slotImage was created for this pane and is
    // deleted too, while the top and bottom images come from the pool and are left alone.
    for (CVL2Control* button : swatches)
        delete button;
    swatches.RemoveAll();
    delete menuButton;
    delete slotImage;
}

eResult CVL2SwatchPane::Setup()
{
    if (!topImage)
        topImage = CImage::GetPooledFromRes(kTopImageID);
    if (!bottomImage)
        bottomImage = CImage::GetPooledFromRes(kBottomImageID);
    if (!slotImage)
        slotImage = CImage::CreateFromRes(kSlotImageID);
    if (!topImage || !bottomImage || !slotImage)
        return eCreateFailed;
    handle->SetLButtonDownProc(OnHandleDown, this);
    menuButton = new CVL2Button;
    if (!menuButton)
        return eCreateFailed;
    if (eResult result = menuButton->Attach(root->FindByID(kMenuButtonID), this, nullptr); result != eSuccess) {
        // Attach failed, so the pointer is cleared along with the object; the destructor would
        // otherwise delete it again.
        delete menuButton;
        menuButton = nullptr;
        return result;
    }
    if (eResult result = AddDefaultSwatches(); result != eSuccess)
        return result;
    Layout();
    DrawBackground();
    // Centres the pane, which needs the height Layout has just set: 300 high in a parent of 900
    // gives 450 - 150 = 300. A pane taller than its parent starts at 0.
    if (CWidget* parent = root->GetParent())
        root->SetY(std::max(parent->GetHeight() / 2 - root->GetHeight() / 2, 0), 0);
    return eSuccess;
}

eResult CVL2SwatchPane::AddDefaultSwatches()
{
    const u32 empty = kEmptySlot;
    for (i32 i = 0; i < kDefaultSlots; ++i) {
        // Slots are added without a layout, so the caller runs Layout and DrawBackground once at
        // the end.
        if (eResult result = AddSwatch(&empty, 0); result != eSuccess)
            return result;
    }
    return eSuccess;
}

// ---- slots ----

eResult CVL2SwatchPane::AddSwatch(const u32* colour, u32 relayout)
{
    if (!slotImage || !colour)
        return eBadParameter;
    CImWidget* slot = CImWidget::CreateFromRes(kSlotTemplateID);
    if (!slot)
        return eResNotFound;
    slot->SetUserData(0, 0);
    auto* button = new CVL2Button;
    if (!button) {
        delete slot;
        return eCreateFailed;
    }
    // From here each failure undoes the steps before it. The slot widget is ours to delete until
    // AddChild succeeds; after that it goes with the root's tree.
    if (eResult result = button->Attach(slot, this, nullptr); result != eSuccess) {
        delete button;
        delete slot;
        return result;
    }
    if (swatches.Add(button) != eSuccess) {
        delete button;
        delete slot;
        return eOutOfMemory;
    }
    if (root->AddChild(slot, 0) != eSuccess) {
        root->RemoveChild(slot, 0);
        delete slot;
        // The button was appended just above, so it is the last entry of the list.
        swatches.RemoveAt(swatches.count - 1, 1);
        delete button;
        return eCreateFailed;
    }
    ShowColour(slot, CPixel(*colour));
    // The plain colour is kept beside the picture, because the blended pixels can't give it back.
    // OnSlotClicked reads it from here.
    slot->SetUserData(kColourWord, *colour);
    if (relayout) {
        Layout();
        DrawBackground();
    }
    return eSuccess;
}

// The empty-slot picture, and for a colour that picture over the colour
// inside its rim.
void CVL2SwatchPane::ShowColour(CImWidget* slot, CPixel colour)
{
    CImage* picture = slot->GetImage();
    if (!picture || !Expand(picture) || !Expand(slotImage))
        return;
    CImNav to(picture);
    CImNav from(slotImage);
    if (!to.locked || !from.locked)
        return;
    const i32 w = std::min(picture->width, slotImage->width);
    const i32 h = std::min(picture->height, slotImage->height);
    // The empty picture goes in first for a coloured slot too, since the blend below reads these
    // pixels and would otherwise mix over an earlier colour.
    CopyBlock(to, from, 0, 0, w, h);
    if (colour != kEmptySlot) {
        // The rim of kSlotInset pixels is left as copied; in a picture too small to have an inside
        // the loops do not run.
        for (i32 y = kSlotInset; y < h - kSlotInset; ++y) {
            CPixel* row = to.Row32(y);
            for (i32 x = kSlotInset; x < w - kSlotInset; ++x)
                row[x] = OverColour(row[x], colour);
        }
    }
    slot->RefreshEffects(0);
}

eResult CVL2SwatchPane::RemoveSwatches(u32 redraw, u32 addDefaults)
{
    for (CVL2Control* button : swatches) {
        // The widget goes before its button, as the button is the way to reach it. A slot under a
        // parent is deleted through that parent, so no child pointer is left behind.
        if (CWidget* slot = button->widget) {
            if (CWidget* parent = slot->GetParent())
                parent->DeleteChild(slot, 0);
            else
                delete slot;
        }
        delete button;
    }
    swatches.RemoveAll();
    // With addDefaults 0 the pane is left without slots and not laid out again; Rebuild uses it so
    // and does both itself.
    if (addDefaults) {
        if (AddDefaultSwatches() != eSuccess) {
            ShowInterfaceError(eCreateFailed, kRebuildFailedText);
            return eSuccess;
        }
        Layout();
        DrawBackground();
    }
    if (redraw)
        root->Blit();
    return eSuccess;
}

eResult CVL2SwatchPane::EntryColour(i32 index, CPixel& colour)
{
    CSwatchEntry entry { index, kEmptySlot };
    // The index goes out and the colour comes back in the same entry. On any other answer the
    // caller's colour stays unchanged.
    if (u32 answer = QueryApp(kSwatchMessage, this, Address(&entry)); answer != eSuccess)
        return eResult(answer);
    colour = entry.colour;
    return eSuccess;
}

// At least five; a spare once more than five, or five all in use.
eResult CVL2SwatchPane::SlotCount(i32& slots)
{
    i32 count = 0;
    if (u32 answer = QueryApp(kSwatchCountMessage, this, Address(&count)); answer != eSuccess)
        return eResult(answer);
    // With five default slots, a count of 3 gives 5 slots and a count of 8 gives 9. A count of
    // exactly 5 needs the look at the entries below.
    if (count != kDefaultSlots) {
        slots = count < kDefaultSlots ? kDefaultSlots : count + 1;
        return eSuccess;
    }
    // Starts from the case that all are in use; a single empty entry takes the spare away again.
    slots = kDefaultSlots + 1;
    for (i32 i = 0; i < kDefaultSlots; ++i) {
        CPixel colour = kEmptySlot;
        if (eResult result = EntryColour(i, colour); result != eSuccess)
            return result;
        if (colour == kEmptySlot)
            slots = kDefaultSlots;
    }
    return eSuccess;
}

eResult CVL2SwatchPane::Rebuild(u32 redraw)
{
    // The old slots go before the first query, so an error returned from here on leaves the pane
    // without its former slots.
    RemoveSwatches(0, 0);
    i32 slots = 0;
    if (eResult result = SlotCount(slots); result != eSuccess)
        return result;
    for (i32 i = 0; i < slots; ++i) {
        CPixel colour = kEmptySlot;
        // When there is a spare slot, its index is one past the application's count, and that
        // query must succeed too or the rebuild stops.
        if (eResult result = EntryColour(i, colour); result != eSuccess)
            return result;
        const u32 word = colour;
        if (AddSwatch(&word, 0) != eSuccess) {
            ShowInterfaceError(eCreateFailed, kRebuildFailedText);
            // The error has been shown here already; success is returned so that callers which
            // report a failed Rebuild don't show it twice.
            return eSuccess;
        }
    }
    Layout();
    DrawBackground();
    if (redraw)
        root->Blit();
    return eSuccess;
}

// ---- layout ----

i32 CVL2SwatchPane::ColourPickerHeight() const
{
    CDVXBackdrop* backdrop = Backdrop();
    // The picker counts with its height whether it is visible or not; without one the pane may
    // reach the window's bottom.
    CWidget* picker = backdrop ? backdrop->FindByID(kColourPickerID) : nullptr;
    return picker ? picker->GetHeight() : 0;
}

i32 CVL2SwatchPane::AvailableHeight() const
{
    CWidget* parent = root->GetParent();
    return (parent ? parent->GetHeight() : 0) - ColourPickerHeight();
}

const CWidget* CVL2SwatchPane::ShownToolControls() const
{
    CDVXBackdrop* backdrop = Backdrop();
    CWidget* above = backdrop && backdrop->toolControls ? backdrop->toolControls->root : nullptr;
    // Hidden tool controls are treated like none, so they take no room from the columns.
    return above && above->IsVisible() ? above : nullptr;
}

i32 CVL2SwatchPane::LeastHeight() const
{
    CWidget* first = swatches.count > 0 ? swatches[0]->widget : nullptr;
    // The height Layout gives a single row: top margin, one slot and the gap under it.
    return first ? kFirstY + first->GetHeight() + kGap : 0;
}

// As many rows as the height above the colour picker holds, never fewer
// than kMinRows, where the tool controls leave the room for them: below
// where the tool controls stand, or, unless their place is the one the
// preferences gave them, below the tool controls moved up as far as the
// window's top. Where neither holds such columns, as many rows as the room
// below the tool controls holds (their kept place first), down to a single
// row: the menu button and then every slot side by side.
i32 CVL2SwatchPane::RowsPerColumn() const
{
    CWidget* first = swatches.count > 0 ? swatches[0]->widget : nullptr;
    if (!first)
        return 0;
    const i32 step = first->GetHeight() + kGap;
    const i32 avail = AvailableHeight();
    // Rows beyond the last slot's change nothing.
    const i32 most = swatches.count + 1;
    // For example, with a step of 20, kFirstY 10 and a height of 400, 380 / 20 = 19 rows would
    // fit, but five slots and the menu button need no more than 6. kMinRows can raise the first
    // number, not the limit of count + 1.
    const i32 full = std::min(most, std::max((avail - 2 * kFirstY) / step, kMinRows));
    const CWidget* above = ShownToolControls();
    if (!above)
        return full;
    // Two measures of room: under the tool controls where they stand, and under them if they were
    // moved up to the window's top.
    const i32 below = avail - above->rect.bottom;
    const i32 underTop = avail - above->GetHeight();
    const bool kept = Backdrop()->toolControls->placeKept != 0;
    auto holds = [&](i32 rows, i32 room) { return kFirstY + step * rows <= room; };
    if (holds(full, below) || (!kept && holds(full, underTop)))
        return full;
    // A kept place is respected as long as kFewestRows fit below it; after that the room is
    // counted as if the tool controls stood at the top.
    const i32 room = kept && holds(kFewestRows, below) ? below : underTop;
    // The division rounds down to whole rows: a room of 130 with kFirstY 10 and a step of 20 gives
    // 6, which full may still lower.
    return std::min(full, std::max((room - kFirstY) / step, kFewestRows));
}

// The first column keeps its top row free (the menu button's place); every
// further column starts at the top.
eResult CVL2SwatchPane::Layout()
{
    const i32 avail = AvailableHeight();
    i32 width = kDefaultWidth;
    i32 height = kDefaultHeight;
    laidRows = RowsPerColumn();
    if (swatches.count > 0 && swatches[0]->widget) {
        CWidget* first = swatches[0]->widget;
        const i32 w = first->GetWidth();
        const i32 h = first->GetHeight();
        const i32 rowsPerColumn = laidRows;
        i32 x = kFirstX;
        i32 y = kFirstY + h + kGap;
        // The menu button's place counts as the first row. With 4 rows per column, slots 0 to 2
        // stand under it, slot 3 opens the second column at the top and slots 4 to 6 follow. With
        // 1 row, each slot opens a column of its own.
        i32 row = 1;
        i32 largestX = 0;
        i32 largestY = 0;
        for (i32 i = 0; i < swatches.count; ++i) {
            CWidget* slot = swatches[i]->widget;
            if (!slot)
                continue;
            if (row < rowsPerColumn) {
                slot->SetPosition(x, y, 0);
                ++row;
                y += slot->GetHeight() + kGap;
            } else {
                x += slot->GetWidth() + kGap;
                slot->SetPosition(x, kFirstY, 0);
                y = kFirstY + slot->GetHeight() + kGap;
                row = 1;
            }
            largestX = std::max(largestX, x);
            // y already stands past the slot and its gap, so the highest value is the pane's
            // height with the lower margin included.
            largestY = std::max(largestY, y);
            slot->SetUserData(kIndexWord, u32(i));
        }
        width = largestX + w + kRightMargin;
        height = largestY;
    }
    root->SetSize(width, height, 0);
    // Has to follow SetSize, as it reads the new width: a pane wider by one column opens that much
    // further left.
    openPos.x = f32(kOpenVisible - root->GetWidth());
    // Moves the pane up when it reaches into the colour picker: with 600 available, a pane 250
    // high standing at 400 goes to 350. The top edge wins when it is too tall.
    if (avail < root->rect.bottom)
        root->SetY(std::max(avail - root->GetHeight(), 0), 0);
    return KeepClear(0);
}

eResult CVL2SwatchPane::Relayout(u32 redraw)
{
    if (eResult result = Layout(); result != eSuccess)
        return result;
    if (open) {
        if (CTimeStep* track = GetTrack(0)) {
            // The slide of an open pane is set to rest at the new place; its old target would
            // otherwise pull the root back to where the former width put it.
            track->start = track->value = track->target = openPos.x;
            track->timer.Start();
            track->active = 1;
        }
        root->SetX(RoundFloatToInt(openPos.x), 0);
    }
    if (eResult result = DrawBackground(); result != eSuccess)
        return result;
    if (redraw)
        root->Blit();
    return eSuccess;
}

eResult CVL2SwatchPane::DrawBackground()
{
    CImWidget* ground = AsImageWidget(root);
    CImage* picture = ground ? ground->GetImage() : nullptr;
    if (!picture || !topImage || !bottomImage)
        return eResNotFound;
    if (!Expand(picture) || !Expand(topImage) || !Expand(bottomImage))
        return eCreateFailed;
    picture->Clear();
    {
        // The three navs live in this inner block, so they are gone before the picture is
        // refreshed and compressed below.
        CImNav to(picture);
        CImNav top(topImage);
        CImNav bottom(bottomImage);
        if (!to.locked || !top.locked || !bottom.locked)
            return eCreateFailed;
        const i32 width = picture->width;
        const i32 height = picture->height;
        const i32 topHeight = std::min(topImage->height, height);
        const i32 bottomHeight = std::min(bottomImage->height, height);
        CopyBlock(to, top, 0, 0, std::min(topImage->width, width), topHeight);
        // Drawn after the top, so in a pane too short for both pictures the bottom one covers the
        // end of the top one.
        CopyBlock(to, bottom, 0, height - bottomHeight, std::min(bottomImage->width, width), bottomHeight);
        // Fills the gap between the two pictures: with a top of 40, a bottom of 30 and a height of
        // 200, rows 40 to 169 become copies of row 39.
        if (topHeight > 0 && topImage->height + bottomImage->height < height)
            RepeatRow(to, topHeight - 1, topHeight, height - bottomHeight, width);
        // Works on the full height after the other parts are in place, so top, middle and bottom
        // are widened alike: a top picture 50 wide in a pane of 80 has column 49 repeated in
        // columns 50 to 79.
        if (topImage->width > 0 && topImage->width < width)
            RepeatColumn(to, topImage->width - 1, topImage->width, width, height);
    }
    ground->RefreshEffects(0);
    picture->Compress();
    return eSuccess;
}

eResult CVL2SwatchPane::KeepRelativePosition(const CIntPoint* previousSize, u32 redraw)
{
    CWidget* parent = root->GetParent();
    // Without a former height there is no ratio to scale by, so the pane stays where it is.
    if (!previousSize || previousSize->y == 0 || !parent)
        return eSuccess;
    const f64 centre = f64((root->rect.top + root->rect.bottom) / 2);
    // Scales the pane's centre, not its top: a centre at 200 in a window of 800 goes to 300 in one
    // of 1200, and a pane 100 high then starts at 250.
    i32 y = i32(std::lround(f64(parent->GetHeight()) * centre / f64(previousSize->y))) - root->GetHeight() / 2;
    y = std::min(y, AvailableHeight() - root->GetHeight());
    // Comes after the lower limit, so a pane taller than the room keeps its top in the window and
    // runs over at the bottom.
    y = std::max(y, 0);
    root->SetY(y, redraw);
    return KeepClear(redraw);
}

eResult CVL2SwatchPane::KeepInRoom(u32 redraw)
{
    if (!root || !root->GetParent())
        return eSuccess;
    // The same limits as in KeepRelativePosition, but from the present top and without scaling.
    const i32 y = std::max(std::min(root->rect.top, AvailableHeight() - root->GetHeight()), 0);
    if (eResult result = root->SetY(y, redraw); result != eSuccess)
        return result;
    return KeepClear(redraw);
}

eResult CVL2SwatchPane::KeepClear(u32 redraw)
{
    CDVXBackdrop* backdrop = Backdrop();
    // Layout and the methods that move the pane end here, so the rule towards the tool controls is
    // applied to the final position.
    return backdrop ? KeepSwatchesBelowToolControls(*backdrop, redraw) : eSuccess;
}

// ---- messages ----

u32 CVL2SwatchPane::OnMessage(vMessageID messageID, vCCmdTarget* sender, i64 param, u32)
{
    switch (messageID) {
    case kBackdropResizedMessage:
        // The parameter is the address of the window's former size; the new one is read from the
        // parent.
        KeepRelativePosition(reinterpret_cast<const CIntPoint*>(param), 0);
        break;
    case kPaintingOpenedMessage:
    case kSwatchesReadMessage:
        Rebuild(0);
        break;
    case kClearSwatchMessage:
        if (Rebuild(1) != eSuccess)
            ShowInterfaceError(eCreateFailed, kRebuildFailedText);
        break;
    case kButtonClickedMessage:
        // The test for a sender keeps a null one from matching a menu button that has not been
        // made.
        if (sender && sender == menuButton)
            OpenMenu();
        else if (i32 index = SlotIndexOf(sender); index >= 0)
            OnSlotClicked(index);
        break;
    case kPopupChoiceMessage:
        // Choices made in a menu opened from elsewhere are ignored.
        if (IsOwnMenu())
            OnMenuChoice(u32(param));
        break;
    default:
        break;
    }
    return eSuccess;
}

i32 CVL2SwatchPane::SlotIndexOf(vCCmdTarget* sender) const
{
    for (i32 i = 0; i < swatches.count; ++i) {
        // The position in the list doubles as the index in the application's list, since Rebuild
        // adds the slots in that order.
        if (swatches[i] == sender)
            return i;
    }
    return -1;
}

// The slots are rebuilt from the controller's list, which now holds the
// paint colour at the slot.
void CVL2SwatchPane::OnSlotClicked(i32 index)
{
    CWidget* slot = swatches[index]->widget;
    const CPixel colour = slot ? CPixel(u32(slot->GetUserData(kColourWord))) : kEmptySlot;
    if (colour != kEmptySlot) {
        // A slot in use hands its colour over and stays as it is; the rest of the method deals
        // with an empty slot.
        SendToApp(kSetColourMessage, this, i64(u32(colour)));
        return;
    }
    CSwatchEntry entry { index, kEmptySlot };
    // The answer is written straight into the entry that is sent back below, already holding the
    // slot's index.
    if (QueryApp(kGetColourMessage, this, Address(&entry.colour)) != eSuccess)
        return;
    entry.colour = PixelWithAlpha(entry.colour, 255);
    // The same message as in EntryColour, but sent where that one queries: here the entry is
    // stored, there it is read.
    if (SendToApp(kSwatchMessage, this, Address(&entry)) != eSuccess)
        return;
    // Rebuild deletes the clicked slot and its button, so neither may be used after this call.
    if (Rebuild(1) != eSuccess)
        ShowInterfaceError(eCreateFailed, kRebuildFailedText);
}

// The menu opens leftwards from the button's top-left corner: the pane
// stands at the window's right edge.
void CVL2SwatchPane::OpenMenu()
{
    CDVXBackdrop* backdrop = Backdrop();
    CWidget* button = menuButton ? menuButton->widget : nullptr;
    if (!backdrop || !backdrop->popupManager || !button)
        return;
    // The button's rect is in its parent's coordinates, while the menu is placed by a point in the
    // root's.
    CIntPoint at(button->rect.left, button->rect.top);
    if (CWidget* parent = button->GetParent())
        parent->LocalToRoot(at);
    backdrop->popupManager->Open(this, kMenuListID, kMenuButtonID, &at, CVL2PopupMenu::kTopRight, nullptr, nullptr);
}

bool CVL2SwatchPane::IsOwnMenu()
{
    CDVXBackdrop* backdrop = Backdrop();
    // OpenMenu passes the menu button's ID as the opener, and that is what marks the open menu as
    // this pane's.
    return backdrop && backdrop->popupManager && backdrop->popupManager->openerID == kMenuButtonID;
}

void CVL2SwatchPane::OnMenuChoice(u32 choice)
{
    switch (choice) {
    case kLoadChoice:
        SwatchFileDialog(1);
        break;
    case kSaveChoice:
        SwatchFileDialog(0);
        break;
    case kClearChoice:
        // Nothing is emptied here: the slots change when OnMessage receives the clear message and
        // rebuilds them from the list.
        SendToApp(kClearSwatchMessage, this, -1);
        break;
    default:
        break;
    }
}

// The leading :: is needed, because the plain name would find this one-parameter member first and
// the call would not compile.
eResult CVL2SwatchPane::SwatchFileDialog(u32 load) { return ::SwatchFileDialog(GetAppTarget(), load); }

// ---- the handle ----

// Up moves stop at the tool controls' bottom (the window's top without
// them), down moves where the pane meets the colour picker.
void CVL2SwatchPane::DragHandleBy(i32 dy)
{
    CWidget* parent = root->GetParent();
    i32 y = root->rect.top + dy;
    // Just downward moves are limited by the picker, so an upward drag is not shifted by this
    // limit. In a window of 900 with a picker of 200, a pane 300 high stops at 400.
    if (dy > 0 && parent)
        y = std::min(y, parent->GetHeight() - ColourPickerHeight() - root->GetHeight());
    root->SetY(std::max(y, 0), 1);
    // Called after the move because it works from the pane's new place; this is what holds an
    // upward drag at the tool controls.
    KeepClear(1);
}

eResult CVL2SwatchPane::OnHandleDown(void* context, CWidget* widget, vHandled* handled, CIntPoint*)
{
    // The context is the pane that Setup registered along with this handler.
    auto* pane = static_cast<CVL2SwatchPane*>(context);
    if (handled)
        *handled = reinterpret_cast<vHandled>(widget);
    return pane->TrackHandlePress(widget, 1);
}

// ---- preferences ----

CWidget* CVL2SwatchPane::PreferenceRoot(CDVXBackdrop& backdrop)
{
    // These three static methods also answer while the backdrop has no swatch pane: with null,
    // with 0, or by doing nothing.
    return backdrop.swatches ? backdrop.swatches->root : nullptr;
}

u32 CVL2SwatchPane::PreferenceOpen(CDVXBackdrop& backdrop) { return backdrop.swatches ? backdrop.swatches->open : 0; }

void CVL2SwatchPane::OpenAtOnce(CDVXBackdrop& backdrop)
{
    if (backdrop.swatches)
        backdrop.swatches->SetOpen(1, 0);
}
