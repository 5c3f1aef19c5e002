/*
 * Puts a pane on screen for as long as a progress reporter of the pane's style is alive.
 * ListenToReporters registers the pane with the application, whose broadcasts then reach Notify: a
 * begin shows the pane, an update goes to OnReporterUpdate and an end hides it. The operation
 * being reported holds the main thread, so the begin case runs the event loop itself before it
 * returns. FreezeWindow and OnHiding are a pair around the shared snapshot pointer: the first
 * makes the frozen copy, the second takes it down.
 */
#include "Interface/Panes/Base/CVL2ReporterPane.h"

#include <chrono>
#include <cstdlib>
#include <thread>
#include <unistd.h>

#include "Interface/CDVXBackdrop.h"
#include "Interface/InterfaceText.h"
#include "Vorlik/App/CAppBase.h"
#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/Core/vCProgress.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/ImageSlice.h"
#include "Vorlik/Widgets/Kinds/CImWidget.h"
#include "Vorlik/Widgets/Kinds/CStaticWidget.h"
#include "Vorlik/Widgets/Text/CTxWidget.h"

CVL2ReporterPane::CVL2ReporterPane(u32 reporterStyle)
    : style(reporterStyle)
{
    kind = kImWidgetType;
}

eResult CVL2ReporterPane::ListenToReporters()
{
    root->SetKeyDownProc(OnRootKey, this);
    vCAppServices* app = GetAppServices();
    return app ? app->AddMessageReceiver(this) : eBadParameter;
}

eResult CVL2ReporterPane::OnRootKey(void*, CWidget* widget, vHandled* handled, i32)
{
    // The widget's own address serves as the answer, so a key that reaches the root counts as
    // handled.
    if (handled)
        *handled = reinterpret_cast<vHandled>(widget);
    return eSuccess;
}

void CVL2ReporterPane::LetWindowCatchUp()
{
    CAppBase* app = CAppBase::Get();
    for (i32 i = 0; app && i < kEventLoopPasses; ++i)
        app->RunEventLoopOnce();
}

void CVL2ReporterPane::HoldForWatcher()
{
    const char* release = getenv("VELMORA_PROGRESS_HOLD");
    CAppBase* app = CAppBase::Get();
    if (!release || !*release || !app)
        return;
    // A watcher that never answers costs the operation a minute, no more.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The file is tested before the first pass, so one that is already there costs no wait. The
    // steady clock keeps the limit right when the system time is changed.
    while (access(release, F_OK) != 0 && std::chrono::steady_clock::now() < until) {
        app->RunEventLoopOnce();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// The sender of a reporter's broadcast is the reporter.
u32 CVL2ReporterPane::Notify(vMessageID messageID, vCCmdTarget* sender, i64 param)
{
    switch (messageID) {
    case kProgressBeginMessage: {
        auto* reporter = static_cast<vCProgress*>(sender);
        if (!reporter || reporter->style != style)
            return eSuccess;
        // Show gets the address of this copy, not the text, so the copy has to live until Show
        // returns. TitleAt turns the number back into a pointer.
        vCString title(reporter->title);
        Show(0, 1, i64(reinterpret_cast<intptr_t>(&title)));
        LetWindowCatchUp();
        HoldForWatcher();
        return eSuccess;
    }
    case kProgressUpdateMessage:
        if (IsVisible())
            OnReporterUpdate(param);
        return eSuccess;
    case kProgressEndMessage:
        if (IsVisible())
            Hide(0, 1, 0);
        return eSuccess;
    default:
        return eSuccess;
    }
}

// Added in front of everything; the pane's root is brought in front of it
// afterwards by Show.
void CVL2ReporterPane::FreezeWindow()
{
    CDVXBackdrop* backdrop = Backdrop();
    if (snapshot || !backdrop)
        return;
    auto* frozen = new CStaticWidget;
    if (!frozen)
        return;
    // After a failed add the widget is taken off the backdrop before it is deleted, so that no
    // child list can keep its address.
    if (backdrop->AddChild(frozen, 0) != eSuccess) {
        backdrop->RemoveChild(frozen, 0);
        delete frozen;
        return;
    }
    snapshot = frozen;
    frozen->SetSize(backdrop->GetWidth(), backdrop->GetHeight(), 0);
    frozen->SetVisible(1, 0);
    frozen->Snapshot();
}

eResult CVL2ReporterPane::OnHiding(u32, u32, i64)
{
    CStaticWidget* frozen = snapshot;
    // Cleared before the widget goes, so the member never points to a deleted widget and the next
    // FreezeWindow makes a new copy.
    snapshot = nullptr;
    if (!frozen)
        return eSuccess;
    if (CWidget* parent = frozen->GetParent())
        parent->DeleteChild(frozen, 0);
    else
        delete frozen;
    return eSuccess;
}

vCString CVL2ReporterPane::TitleAt(i64 param)
{
    const auto* given = reinterpret_cast<const vCString*>(intptr_t(param));
    if (given && !given->IsEmpty())
        return *given;
    return InterfaceString(kDefaultTitleID, 0);
}

CTxWidget* CVL2ReporterPane::AsText(CWidget* widget)
{
    return widget && widget->GetWidgetType() == kTxWidgetType ? static_cast<CTxWidget*>(widget) : nullptr;
}

CImWidget* CVL2ReporterPane::AsImage(CWidget* widget)
{
    return widget && widget->GetWidgetType() == kImWidgetType ? static_cast<CImWidget*>(widget) : nullptr;
}

eResult CVL2ReporterPane::ResizeRoot(i32 width)
{
    CImWidget* surface = AsImage(root);
    if (!surface)
        return eCreateFailed;
    // The width comes first because the slicing fills the picture at the size it has by then.
    surface->SetWidth(width, 0);
    CImage* frame = CImage::GetPooledFromRes(kPaneFrameImageID);
    if (!frame)
        return eCreateFailed;
    if (eResult result = StretchNineSlice(surface->GetImage(), frame, 1); result != eSuccess)
        return result;
    return surface->RefreshEffects(0);
}
