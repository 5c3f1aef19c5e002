/*
 * Fits the pane to its text at each showing, then turns reporter updates into a percentage and a
 * bar width. Setup has to succeed first, because later steps use the percentage text, the bar and
 * its source picture unchecked. OnShowing leaves the bar's full width in the bar's user word, and
 * DressFrame draws the whole bar into fullBar. Each update passes through OnReporterUpdate to
 * SetFraction, which works from both.
 */
#include "Interface/Panes/Prompts/CVL2Progress.h"

#include <algorithm>

#include "Interface/InterfaceText.h"
#include "Vorlik/Core/CIntRect.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/ImageCopy.h"
#include "Vorlik/Imaging/Images/ImageSlice.h"
#include "Vorlik/Widgets/Kinds/CImWidget.h"
#include "Vorlik/Widgets/Text/CTxWidget.h"

namespace {

i32 WidthOf(const CWidget* widget) { return widget ? widget->GetWidth() : 0; }

}

CVL2Progress::CVL2Progress()
    : CVL2ReporterPane(kBarStyle)
{
    resourceID = kResourceID;
}

// barSource comes from the pool and is not deleted here; fullBar is made with new in DressFrame.
CVL2Progress::~CVL2Progress() { delete fullBar; }

eResult CVL2Progress::Setup()
{
    if (eResult result = ListenToReporters(); result != eSuccess)
        return result;
    percentText = AsText(root->FindByID(kPercentID));
    bar = AsImage(root->FindByID(kBarID));
    barSource = CImage::GetPooledFromRes(kBarImageID);
    return percentText && bar && barSource ? eSuccess : eCreateFailed;
}

vCString CVL2Progress::PercentText(i32 percent) const
{
    return vCString(percent) + InterfaceString(kPercentSignID, 0);
}

eResult CVL2Progress::OnShowing(u32, u32, i64 param)
{
    fraction = -1.0f;
    FreezeWindow();
    CTxWidget* title = AsText(root->FindByID(kTitleID));
    if (title)
        title->SetText(TitleAt(param), 1, 0);
    // Wide enough for any percentage.
    percentText->SetText(PercentText(999), 1, 0);
    // With a title 100 wide and a percentage 40 wide the sum is 170, so the pane takes 220.
    i32 width = std::max(WidthOf(title) + percentText->GetWidth() + kTextMargin, kNarrowest);
    if (width != root->GetWidth()) {
        if (eResult result = ResizeRoot(width); result != eSuccess)
            return result;
        if (eResult result = DressFrame(); result != eSuccess)
            return result;
    }
    if (CImage* picture = bar->GetImage()) {
        picture->Clear();
        bar->RefreshEffects(0);
    }
    bar->SetWidth(0, 0);
    CWidget* frame = root->FindByID(kFrameID);
    // Held at 0 because a negative width cast to u32 would become huge. A frame 200 wide stores
    // 194.
    bar->SetUserData(kFullWidthWord, uintptr_t(u32(std::max(WidthOf(frame) - 2 * kBarInset, 0))));
    // Also replaces the 999 that was set only for measuring.
    SetFraction(0.0f, 0);
    return eSuccess;
}

// Without its picture the frame stays hidden; the bar still grows.
eResult CVL2Progress::DressFrame()
{
    CWidget* frame = root->FindByID(kFrameID);
    if (!frame)
        return eSuccess;
    CImWidget* framed = AsImage(frame);
    CImage* picture = CImage::GetPooledFromRes(kFrameImageID);
    if (framed && picture && framed->GetImage()) {
        framed->SetVisible(1, 0);
        StretchThreeSlice(framed->GetImage(), picture, 1, 1);
        framed->RefreshEffects(0);
    } else {
        frame->SetVisible(0, 0);
    }
    if (!fullBar && !(fullBar = new CImage))
        return eOutOfMemory;
    i32 w = frame->GetWidth() - 2 * kBarInset;
    i32 h = frame->GetHeight() - 2 * kBarInset;
    // A frame of 6 or less either way has no room for a bar, which is not a failure.
    if (w < 1 || h < 1)
        return eSuccess;
    if (eResult result = fullBar->SetSize(w, h); result != eSuccess)
        return result;
    return StretchThreeSlice(fullBar, barSource, 1, 1);
}

void CVL2Progress::SetFraction(f32 value, u32 redraw)
{
    // Negated because every comparison with NaN is false, so NaN lands here too.
    if (!(value > 0.0f))
        value = 0.0f;
    value = std::min(value, 1.0f);
    if (value == fraction)
        return;
    fraction = value;
    percentText->SetText(PercentText(RoundWidgetValue(value * 100.0f)), 1, 0);
    // Half of a full width of 194 gives 97.
    i32 width = RoundWidgetValue(f32(u32(bar->GetUserData(kFullWidthWord))) * value);
    bar->SetWidth(width, 0);
    CImage* picture = bar->GetImage();
    if (fullBar && width > 0 && picture) {
        // One rectangle serves both pictures, so its height is the lower of the two.
        CIntRect part(0, 0, std::min(width, fullBar->width), std::min(picture->height, fullBar->height));
        CImNav into(picture, &part);
        CImNav from(fullBar, &part);
        if (into.locked && from.locked && CopyNav(&into, &from) == eSuccess)
            bar->RefreshEffects(0);
    }
    if (redraw)
        root->Blit();
    LetWindowCatchUp();
}

// The parameter is unsigned: a value past 1.0 fills the bar.
void CVL2Progress::OnReporterUpdate(i64 param)
{
    // A param of -1 becomes the largest u64 and so shows 100, not 0.
    SetFraction(f32(f64(u64(param)) / kFixedPointOne), 1);
}
