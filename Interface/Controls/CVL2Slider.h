#pragma once

#include "Interface/Controls/CVL2Control.h"

class CImWidget;
class CSubPixImWidget;
class CTxWidget;
class vCImageList;

// A horizontal slider for a value from 0 to 1: a track (4111, its picture
// 4112 stretched along it) right of an optional label (4113), with a thumb
// the code adds, which glows under the pointer between the two entries of
// list 4114. Dragging the thumb moves it at half the pointer's pace;
// clicking the track puts the value where the click was. A user change is
// reported with 0xFF00101D (every step while live, else once at the
// release); the owner sets and reads the value with 0xFF00101E.
class CVL2Slider : public CVL2Control {
public:
    static constexpr u32 kTrackID = 4111;
    static constexpr u32 kTrackPicture = 4112;
    static constexpr u32 kLabelID = 4113;
    static constexpr u32 kThumbPictures = 4114;
    static constexpr i32 kThumbWidth = 20;
    static constexpr i32 kThumbHeight = 8;
    static constexpr f32 kThumbTop = 1.0f;
    // The glow: 20 steps of 0.05, one every 2 ms.
    static constexpr f32 kGlowInterval = 2.0f;
    static constexpr f32 kGlowStep = 0.05f;
    static constexpr f32 kDrawnScale = 65000.0f;

    // Pixels kept free at both ends of the track.
    u32 margin { 0 };
    // Set: a drag reports every change; clear: once, at the release.
    u32 live { 1 };
    CSubPixImWidget* thumb { nullptr };

    CVL2Slider();
    ~CVL2Slider() override = default;

    // param: null, or a u32 margin.
    eResult Setup(void* param) override;
    u32 OnMessage(vMessageID messageID, vCCmdTarget* sender, i64 param, u32 isSet) override;
    // Places the track (and hides an empty label); 22 without the track,
    // the label or the track's picture.
    virtual eResult Layout(u32 redraw);

    // 0.0 without a thumb or without room for it to move.
    f32 GetValue() const;
    void SetValue(f32 value, u32 redraw);

    CImWidget* Track() const;
    CTxWidget* Label() const;
    // How far the thumb can move in the track; 0 or less when it cannot.
    i32 Range() const;

    static eResult OnThumbPress(void* context, CWidget* pressed, vHandled* handled, CIntPoint* local);
    static eResult OnTrackPress(void* context, CWidget* pressed, vHandled* handled, CIntPoint* local);
    static eResult OnThumbHover(void* context, CWidget* target);

private:
    eResult MakeThumb(vCImageList* pictures);
    // A value to the owner while the root holds its drawing back.
    void Report(f32 value);
    void DragThumb();
};

// The thumb's pictures: the list in the text-list pool (0), loaded and
// put there the first time; null when it cannot be had (answer in result).
vCImageList* SliderThumbPictures(eResult& result);
