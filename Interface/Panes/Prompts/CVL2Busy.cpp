#include "Interface/Panes/Prompts/CVL2Busy.h"

#include <numbers>

#include "Vorlik/Core/CTimeTrack.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Widgets/Effects/CWidgetEffectShadow.h"
#include "Vorlik/Widgets/Kinds/CRotaterWidget.h"
#include "Vorlik/Widgets/Text/CTxWidget.h"

CVL2Busy::CVL2Busy()
    : CVL2ReporterPane(kBusyStyle)
{
    resourceID = kResourceID;
}

eResult CVL2Busy::Setup()
{
    if (eResult result = ListenToReporters(); result != eSuccess)
        return result;
    return MakeSpinner();
}

// The spinner draws its source a touch smaller than itself, one pixel
// larger than the picture, so the turned corners are not cut.
eResult CVL2Busy::MakeSpinner()
{
    auto* made = new CRotaterWidget;
    if (!made)
        return eCreateFailed;
    CImage* picture = CImage::CreateFromRes(kSpinnerImageID);
    if (!picture) {
        delete made;
        return eResNotFound;
    }
    if (eResult result = made->SetSourceImage(picture, 0); result != eSuccess) {
        delete picture;
        delete made;
        return result;
    }
    made->SetSize(picture->width + 1, picture->height + 1, 0);
    made->zoom = kSpinnerZoom;
    made->needsRedraw = 1;
    made->Invalidate(0);
    made->axisX.position = kSpinnerMargin;
    made->axisX.positionFromFarEdge = 1;
    made->axisX.farEdge = 1;
    made->axisY.centre = 1;
    made->SetVisible(1, 0);
    if (root->AddChild(made, 0) != eSuccess) {
        root->RemoveChild(made, 0);
        delete made;
        return eCreateFailed;
    }
    spinner = made;
    auto* turn = new CTimeTrack(0.0f, 1.0f, kTurnMilliseconds, kTurnSteps, CTimeTrack::eLoop, 1);
    if (!turn)
        return eCreateFailed;
    spinner->SetUserObject(0, turn);
    auto* shadow = new CWidgetEffectShadow;
    if (!shadow)
        return eCreateFailed;
    shadow->radius = kShadowRadius;
    shadow->offset = CIntPoint(kShadowOffset, kShadowOffset);
    shadow->opacity = kShadowOpacity;
    if (eResult result = spinner->SetEffect(shadow, 0, 0); result != eSuccess) {
        delete shadow;
        return result;
    }
    return eSuccess;
}

eResult CVL2Busy::OnShowing(u32, u32, i64 param)
{
    FreezeWindow();
    CTxWidget* title = AsText(root->FindByID(kTitleID));
    if (title)
        title->SetText(TitleAt(param), 1, 0);
    i32 width = (title ? title->GetWidth() : 0) + kTextMargin + (spinner ? spinner->GetWidth() : 0);
    if (width == root->GetWidth())
        return eSuccess;
    return ResizeRoot(width);
}

// The track runs 0 to 1 each second; read as radians it would turn the
// picture under a sixth of a turn and jump back. A whole turn ends where
// the next begins, so the loop has no seam.
f32 CVL2Busy::TurnAngle(f32 value) { return value * 2.0f * std::numbers::pi_v<f32>; }

void CVL2Busy::OnReporterUpdate(i64)
{
    auto* turn = spinner ? static_cast<CTimeTrack*>(spinner->GetUserObject(0)) : nullptr;
    if (!turn)
        return;
    f32 angle = TurnAngle(turn->active ? turn->GetValue() : turn->to);
    if (angle != spinner->angle) {
        spinner->angle = angle;
        spinner->needsRedraw = 1;
        spinner->Invalidate(1);
    }
    LetWindowCatchUp();
}
