#pragma once

#include "Interface/Panes/Base/CVL2FullWindowPane.h"
#include "Vorlik/Core/vCArray.h"

class CImage;
class CImWidget;

// The pane that presents the program: a picture left of the window's
// middle and a column of cards right of it, over the softened window. One
// card opens the program's web page, one closes the pane, as do Return and
// Escape; both light up under the pointer. A decoration shows at one
// showing in sixteen. Made on first use; shown and hidden at once.
class CVL2About : public CVL2FullWindowPane {
public:
    static constexpr u32 kResourceID = 1100;
    static constexpr u32 kPictureID = 1101;
    static constexpr u32 kHiddenAtShowID = 15;
    static constexpr u32 kDecorationID = 1102;
    static constexpr u32 kCompanionID = 1104;
    static constexpr u32 kTitleCardID = 1110;
    static constexpr u32 kTitleTextID = 1111;
    static constexpr u32 kFactsCardID = 1120;
    static constexpr u32 kFirstLabelID = 1121;
    static constexpr u32 kFirstValueID = 1125;
    static constexpr u32 kFactCount = 4;
    static constexpr u32 kNoteCardID = 1130;
    static constexpr u32 kLinkCardID = 1140;
    static constexpr u32 kTextCardID = 1150;
    static constexpr u32 kTextID = 1151;
    static constexpr u32 kWrappedTextID = 1154;
    static constexpr u32 kCloseCardID = 1160;
    static constexpr u32 kTitleMoreID = 3000000059u;
    static constexpr u32 kAddressID = 3000000276u;
    static constexpr u32 kAddressFailedID = 3000000029u;
    static constexpr u32 kFrameImageID = 4151;
    // The highlight of the link and close cards: their top-layer effect 1,
    // blended by multiplying, faded from 0 to 80 one step each 2 ms.
    static constexpr u32 kHighlightSlot = 1;
    static constexpr f32 kHighlightOn = 80.0f;
    static constexpr f32 kHighlightInterval = 2.0f;
    // Layout: picture and cards this far from the middle, cards apart.
    static constexpr i32 kMiddleGap = 40;
    static constexpr i32 kCardGap = 10;
    static constexpr i32 kWrapWidth = 380;
    // The decoration's place from the first card's top-right corner, and
    // the companion's from the decoration.
    static constexpr i32 kDecorationLeft = -54;
    static constexpr i32 kDecorationTop = -67;
    static constexpr i32 kCompanionLeft = 37;
    static constexpr i32 kCompanionTop = 61;

    // The cards from top to bottom (1110 to 1160); null for a card the tree
    // lacks. They belong to the tree.
    vCArray<CWidget*> cards;

    CVL2About();
    ~CVL2About() override;

    eResult Setup() override;
    u32 OnMessage(vMessageID messageID, vCCmdTarget* sender, i64 param, u32 isSet) override;
    eResult OnShowing(u32 animate, u32 redraw, i64 param) override;
    eResult OnHiding(u32 animate, u32 redraw, i64 param) override;

    // Whether the decoration shows at a showing in this second of the
    // clock (one second in sixteen, as the noise generator falls).
    static bool DecorationShows(u32 seconds);

    static eResult OnRootKey(void* context, CWidget* widget, vHandled* handled, i32 key);
    static eResult OnCardHeartbeat(void* context, CWidget* card);
    static eResult OnCardDown(void* context, CWidget* card, vHandled* handled, CIntPoint* local);

private:
    CImWidget* Card(u32 id) const;
    eResult AddCard(u32 id, CImage* frame);
    void SetUpTitleCard(CImWidget* card);
    void SetUpFactsCard(CImWidget* card);
    void SetUpTextCard(CImWidget* card);
    eResult SetUpPressableCard(CImWidget* card);
    void PlacePicture(i32 middle);
    void PlaceCards(i32 middle);
    void PlaceDecoration(bool shown);
    void OpenWebPage();
};
