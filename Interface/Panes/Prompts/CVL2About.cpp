/*
 * Presents a full-window pane with a picture, a column of cards and an occasional decoration.
 * Setup gathers the cards from the tree in top-to-bottom order and dresses them; each showing then
 * places the picture, the cards and the decoration, in that order where it matters, because the
 * decoration hangs from the first card. The link and close cards each keep a time step in user
 * object 0, which their shared heartbeat turns into highlight opacity. A press on either card, or
 * a closing key, ends in Hide or in opening the web page.
 */
#include "Interface/Panes/Prompts/CVL2About.h"

#include <algorithm>
#include <ctime>

#include "Interface/CDVXBackdrop.h"
#include "Interface/Controls/CVL2Control.h"
#include "Interface/InterfaceText.h"
#include "Vorlik/Core/CTimeStep.h"
#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/Core/vHeartbeatDemand.h"
#include "Vorlik/FileIO/vSpecialFolders.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/ImageSlice.h"
#include "Vorlik/Imaging/Noise/ValueNoise.h"
#include "Vorlik/Widgets/Effects/CWidgetEffectGradient.h"
#include "Vorlik/Widgets/Effects/EffectDrawing.h"
#include "Vorlik/Widgets/Kinds/CImWidget.h"
#include "Vorlik/Widgets/Text/CTxWidget.h"

namespace {

// The order is the layout: Setup fills the card array in it, PlaceCards stacks downwards in it,
// and PlaceDecoration anchors to entry 0.
constexpr u32 kCardIDs[] = { CVL2About::kTitleCardID, CVL2About::kFactsCardID, CVL2About::kNoteCardID,
    CVL2About::kLinkCardID, CVL2About::kTextCardID, CVL2About::kCloseCardID };

constexpr i32 kReturnKey = 13;
constexpr i32 kEscapeKey = 27;
// The decoration shows when the low four bits of a draw are this.
constexpr u32 kDecorationDraw = 10;

// Null for a missing widget and for one of another type, so callers need a single test before
// using the text.
CTxWidget* AsText(CWidget* widget)
{
    return widget && widget->GetWidgetType() == kTxWidgetType ? static_cast<CTxWidget*>(widget) : nullptr;
}

CTimeStep* HighlightOf(CWidget* card) { return static_cast<CTimeStep*>(card->GetUserObject(0)); }

// From where the step stands to its new target, only when the target moves.
void Retarget(CTimeStep* step, f32 target)
{
    // The heartbeat calls this repeatedly with the same target; without this exit each call would
    // start the fade over. When the target does change midway, say at 30 on the way to 80, the new
    // fade runs from 30 down to 0.
    if (step->target == target)
        return;
    step->start = step->value;
    step->target = target;
    step->timer.Start();
    step->active = 1;
}

}

CVL2About::CVL2About() { resourceID = kResourceID; }

CVL2About::~CVL2About() = default;

// A widget with the right ID but another type is treated as absent, which keeps the cast valid.
CImWidget* CVL2About::Card(u32 id) const
{
    CWidget* widget = root ? root->FindByID(id) : nullptr;
    return widget && widget->GetWidgetType() == kImWidgetType ? static_cast<CImWidget*>(widget) : nullptr;
}

eResult CVL2About::Setup()
{
    root->SetKeyDownProc(OnRootKey, this);
    CImage* frame = CImage::GetPooledFromRes(kFrameImageID);
    if (!frame)
        return eCreateFailed;
    cards.RemoveAll();
    for (u32 id : kCardIDs) {
        if (eResult result = AddCard(id, frame); result != eSuccess)
            return result;
    }
    return eSuccess;
}

eResult CVL2About::AddCard(u32 id, CImage* frame)
{
    CImWidget* card = Card(id);
    if (card) {
        // Every card's picture is stretched from the same pooled frame image, and the effects are
        // refreshed after the picture has changed.
        if (CImage* picture = card->GetImage())
            StretchNineSlice(picture, frame, 1);
        card->RefreshEffects(0);
        if (id == kTitleCardID)
            SetUpTitleCard(card);
        else if (id == kFactsCardID)
            SetUpFactsCard(card);
        else if (id == kTextCardID)
            SetUpTextCard(card);
        else if (id == kLinkCardID || id == kCloseCardID) {
            if (eResult result = SetUpPressableCard(card); result != eSuccess)
                return result;
        }
    }
    // A missing card is added as null, so positions keep matching kCardIDs: without the note card,
    // entry 2 is null and the close card is still entry 5.
    return cards.Add(card);
}

void CVL2About::SetUpTitleCard(CImWidget* card)
{
    // This appends to the text the widget already holds, so it must run once for a given tree; a
    // second run would add the string again.
    if (CTxWidget* text = AsText(card->FindByID(kTitleTextID)))
        text->SetText(text->GetText() + InterfaceString(kTitleMoreID, 0), 1, 0);
}

// The values line up at their left edges, as far right as the widest
// allows; each label ends 10 pixels before them (labels are anchored at
// their right edges).
void CVL2About::SetUpFactsCard(CImWidget* card)
{
    // The widest value must be known before anything moves, as all the rows share it. In a card
    // 300 wide with a widest value of 120, values start at 170 and labels are set to 160.
    i32 widest = 0;
    for (u32 k = 0; k < kFactCount; ++k) {
        if (CWidget* value = card->FindByID(kFirstValueID + k))
            widest = std::max(widest, value->GetWidth());
    }
    for (u32 k = 0; k < kFactCount; ++k) {
        if (CWidget* value = card->FindByID(kFirstValueID + k))
            value->SetX(card->GetWidth() - widest - 10, 0);
        if (CWidget* label = card->FindByID(kFirstLabelID + k))
            label->SetX(card->GetWidth() - widest - 20, 0);
    }
}

void CVL2About::SetUpTextCard(CImWidget* card)
{
    if (CTxWidget* text = AsText(card->FindByID(kTextID)))
        text->SetText(InterfaceString(kTextID, 0), 1, 0);
    if (CTxWidget* wrapped = AsText(card->FindByID(kWrappedTextID))) {
        // The height is measured at the same width the widget is then given, so the wrapped lines
        // fit.
        i32 height = wrapped->GetTextRenderer().GetTextHeight(wrapped->GetText(), kWrapWidth);
        wrapped->SetSize(kWrapWidth, height, 0);
    }
}

eResult CVL2About::SetUpPressableCard(CImWidget* card)
{
    // The type is checked before the cast below. Unlike a missing card, which is tolerated, a
    // pressable card without its gradient makes Setup fail.
    CWidgetEffectBase* effect = card->GetEffect2(kHighlightSlot);
    if (!effect || effect->GetEffectType() != kGradientEffectType)
        return eResNotFound;
    static_cast<CWidgetEffectGradient*>(effect)->blend = eEffectBlendMultiply;
    card->UpdateEffect(effect, 0);
    vHeartbeatDemand::AddResting(OnCardHeartbeat);
    card->SetHeartbeatProc(OnCardHeartbeat, this);
    card->SetLButtonDownProc(OnCardDown, this);
    // Value and target both start at 0 and the step is inactive, so the card stays unlit until the
    // pointer reaches it.
    auto* step = new CTimeStep(0.0f, 0.0f, kHighlightInterval, 1.0f, 0);
    if (!step)
        return eCreateFailed;
    // Frees the step left by an earlier setup before its slot is overwritten.
    delete card->GetUserObject(0);
    card->SetUserObject(0, step);
    return eSuccess;
}

u32 CVL2About::OnMessage(vMessageID, vCCmdTarget*, i64, u32) { return eSuccess; }

bool CVL2About::DecorationShows(u32 seconds)
{
    CNoiseRandom state;
    SeedNoiseRandomFrom(&state, seconds);
    // Four bits give sixteen outcomes and one matches: a draw of 0x2A shows the decoration, 0x2B
    // does not. The seed is the second itself, so the same second gives the same answer.
    return (NextNoiseRandom(&state) & 0xF) == kDecorationDraw;
}

eResult CVL2About::OnShowing(u32, u32 redraw, i64)
{
    if (eResult result = CoverWindow(); result != eSuccess)
        return result;
    const i32 middle = root->GetWidth() / 2;
    PlacePicture(middle);
    if (CWidget* hidden = root->FindByID(kHiddenAtShowID))
        hidden->SetVisible(0, 0);
    // Must come before PlaceDecoration, which reads the first card's rectangle.
    PlaceCards(middle);
    PlaceDecoration(DecorationShows(u32(std::time(nullptr))));
    return ShowItself(redraw);
}

void CVL2About::PlacePicture(i32 middle)
{
    CWidget* picture = root->FindByID(kPictureID);
    if (!picture)
        return;
    picture->SetVisible(1, 0);
    // With the middle at 500, a picture 300 wide goes to 160 and ends at 460; the cards start at
    // 540.
    picture->SetX(middle - picture->GetWidth() - kMiddleGap, 0);
}

// The column is centred on the window's middle height, its cards
// kCardGap apart.
void CVL2About::PlaceCards(i32 middle)
{
    i32 total = 0;
    for (CWidget* card : cards)
        total += card ? card->GetHeight() : 0;
    const i32 x = middle + kMiddleGap;
    // The gaps number one less than the cards. Six cards totalling 550 in a window 800 high make a
    // column of 600, which starts at 100 and ends at 700.
    i32 y = root->GetHeight() / 2 - (total - kCardGap + kCardGap * cards.count) / 2;
    for (CWidget* card : cards) {
        if (!card)
            continue;
        card->SetPosition(x, y, 0);
        y += card->GetHeight() + kCardGap;
    }
}

void CVL2About::PlaceDecoration(bool shown)
{
    CWidget* decoration = root->FindByID(kDecorationID);
    if (!decoration)
        return;
    decoration->SetVisible(shown ? 1 : 0, 0);
    CWidget* first = cards.count > 0 ? cards[0] : nullptr;
    // A first card with its right edge at 900 and its top at 100 puts the decoration at (846, 33).
    if (first)
        decoration->SetPosition(first->rect.right + kDecorationLeft, first->rect.top + kDecorationTop, 0);
    if (CWidget* companion = root->FindByID(kCompanionID)) {
        companion->SetVisible(shown ? 1 : 0, 0);
        // Read after the decoration has moved, so the companion follows it; from (846, 33) it
        // lands at (883, 94).
        companion->SetPosition(decoration->rect.left + kCompanionLeft, decoration->rect.top + kCompanionTop, 0);
    }
}

eResult CVL2About::OnHiding(u32, u32 redraw, i64) { return HideItself(redraw); }

eResult CVL2About::OnRootKey(void* context, CWidget* widget, vHandled* handled, i32 key)
{
    if (handled)
        *handled = reinterpret_cast<vHandled>(widget);
    if (key == kReturnKey || key == kEscapeKey)
        static_cast<CVL2About*>(context)->Hide(1, 1, 0);
    return eSuccess;
}

eResult CVL2About::OnCardHeartbeat(void*, CWidget* card)
{
    CTimeStep* step = HighlightOf(card);
    if (!step)
        return eSuccess;
    CDVXBackdrop* backdrop = Backdrop();
    // Without a backdrop no card counts as under the pointer, and the highlight fades out.
    Retarget(step, backdrop && backdrop->GetRollover() == card ? kHighlightOn : 0.0f);
    f32 value = step->active ? step->GetValue() : step->value;
    u32 opacity = u32(std::clamp(RoundWidgetValue(value), 0, 255));
    CWidgetEffectBase* effect = card->GetEffect2(kHighlightSlot);
    // The effect is touched only when the rounded opacity differs, so a resting card is not
    // updated at every beat.
    if (effect && effect->GetOpacity() != opacity)
        effect->SetOpacityValue(opacity, 1);
    // Further beats are asked for only while a fade is running.
    if (step->active)
        vHeartbeatDemand::Keep();
    return eSuccess;
}

// Held until the button comes up; only a release over the card counts.
eResult CVL2About::OnCardDown(void* context, CWidget* card, vHandled* handled, CIntPoint*)
{
    auto* pane = static_cast<CVL2About*>(context);
    if (handled)
        *handled = reinterpret_cast<vHandled>(card);
    CIntPoint at;
    // A press that does not count ends here, with the event already marked as handled.
    if (!CVL2Control::HoldPress(card, false, at))
        return eSuccess;
    // Both pressable cards share this handler, so the card's ID decides the action.
    if (card->resourceID == kLinkCardID)
        pane->OpenWebPage();
    else if (card->resourceID == kCloseCardID)
        pane->Hide(1, 1, 0);
    return eSuccess;
}

void CVL2About::OpenWebPage()
{
    // A failure to open the page is reported to the user, and the pane stays open.
    if (eResult result = OpenURL(InterfaceString(kAddressID, 0)); result != eSuccess)
        ShowInterfaceError(result, kAddressFailedID);
}
