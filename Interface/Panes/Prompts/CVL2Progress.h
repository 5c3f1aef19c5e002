#pragma once

#include "Interface/Panes/Base/CVL2ReporterPane.h"

class CImage;

// The progress pane: the reporter's title, a bar that grows from nothing
// to the frame's width, and the percentage. The bar is drawn whole, from
// its three-sliced source, only when a showing changes the pane's width;
// each update copies its left part.
class CVL2Progress : public CVL2ReporterPane {
public:
    static constexpr u32 kResourceID = 106500;
    static constexpr u32 kTitleID = 106501;
    static constexpr u32 kPercentID = 106502;
    static constexpr u32 kFrameID = 106510;
    static constexpr u32 kBarID = 106512;
    static constexpr u32 kFrameImageID = 106511;
    static constexpr u32 kBarImageID = 106513;
    static constexpr u32 kPercentSignID = 3000000025u;
    static constexpr i32 kNarrowest = 220;
    static constexpr i32 kTextMargin = 30;
    // The bar lies this far inside its frame on every side (twice: 6).
    static constexpr i32 kBarInset = 3;
    // The bar's user word that holds its full width.
    static constexpr u32 kFullWidthWord = 0;
    // The update broadcast's 1.0.
    static constexpr f64 kFixedPointOne = 16777215.0;

    CTxWidget* percentText { nullptr };
    CImWidget* bar { nullptr };
    // -1 while a showing starts, so its first update always draws.
    f32 fraction { 0.0f };
    CImage* barSource { nullptr };
    CImage* fullBar { nullptr };

    CVL2Progress();
    ~CVL2Progress() override;

    eResult Setup() override;
    eResult OnShowing(u32 animate, u32 redraw, i64 param) override;
    // Shows the fraction (kept within 0..1, NaN as 0); the same fraction
    // again changes nothing. Then lets the window catch up.
    void SetFraction(f32 value, u32 redraw);

protected:
    void OnReporterUpdate(i64 param) override;

private:
    vCString PercentText(i32 percent) const;
    // Frame picture and full bar for the frame's present size.
    eResult DressFrame();
};
