#pragma once

#include "Interface/Panes/Base/CVL2ReporterPane.h"

class CRotaterWidget;

// The busy pane: the reporter's title and a picture that turns, a full turn
// a second, eased, whatever the work has done. The picture moves only as
// often as the reporter sends updates.
class CVL2Busy : public CVL2ReporterPane {
public:
    static constexpr u32 kResourceID = 106000;
    static constexpr u32 kTitleID = 106001;
    static constexpr u32 kSpinnerImageID = 106002;
    static constexpr i32 kTextMargin = 30;
    // The spinner's right edge lies this far inside the root's.
    static constexpr f32 kSpinnerMargin = 10.0f;
    static constexpr f32 kSpinnerZoom = 0.97f;
    static constexpr f32 kTurnMilliseconds = 1000.0f;
    static constexpr f32 kTurnSteps = 360.0f;
    static constexpr f32 kShadowRadius = 4.0f;
    static constexpr i32 kShadowOffset = 2;
    static constexpr u32 kShadowOpacity = 100;

    // A child of the root, destroyed with it; its user object 0 is the
    // turn's track (0 to 1, looping).
    CRotaterWidget* spinner { nullptr };

    CVL2Busy();

    eResult Setup() override;
    eResult OnShowing(u32 animate, u32 redraw, i64 param) override;
    // The angle the track's value stands for: a whole turn for 0 to 1.
    static f32 TurnAngle(f32 value);

protected:
    void OnReporterUpdate(i64 param) override;

private:
    eResult MakeSpinner();
};
