#pragma once

#include "Interface/Panes/Base/CVL2Pane.h"
#include "Vorlik/Core/vCString.h"

class CImWidget;
class CStaticWidget;
class CTxWidget;

// What the progress and busy panes share: each answers the broadcasts of
// the progress reporters (vCProgress) of one style, shown at once when such
// a reporter is made and hidden at once when it goes. While it shows, a
// frozen copy of the window lies behind it (the snapshot), so nothing under
// it is drawn again while the long operation holds the main thread; after
// each change the pane runs the system's event loop 100 times so the window
// shows it. Input that comes meanwhile is queued, not routed: no command
// starts in the middle of the operation. Keys typed while it shows go
// nowhere.
class CVL2ReporterPane : public CVL2Pane {
public:
    static constexpr u32 kDefaultTitleID = 3000000262u;
    static constexpr u32 kPaneFrameImageID = 4151;
    static constexpr i32 kEventLoopPasses = 100;
    // The reporter styles (vCProgress::style).
    static constexpr u32 kBarStyle = 0;
    static constexpr u32 kBusyStyle = 1;

    CStaticWidget* snapshot { nullptr };

    // Begin and end of a reporter of the pane's style; an update goes to
    // OnReporterUpdate while the pane is visible. Always answers 0.
    u32 Notify(vMessageID messageID, vCCmdTarget* sender, i64 param) override;
    // Drops the snapshot; answers 0.
    eResult OnHiding(u32 animate, u32 redraw, i64 param) override;

    // Lets the window catch up: kEventLoopPasses passes of the system's
    // event loop, which queue the input they see.
    static void LetWindowCatchUp();
    // A test hook, off unless VELMORA_PROGRESS_HOLD names a file: a
    // script that watches the real program from outside has the pane held
    // up when it shows, the event loop running, until that file is there
    // (a minute at the most), so that its captures find the pane however
    // soon after it the operation ends.
    static void HoldForWatcher();
    static eResult OnRootKey(void* context, CWidget* widget, vHandled* handled, i32 key);

protected:
    explicit CVL2ReporterPane(u32 reporterStyle);

    virtual void OnReporterUpdate(i64 param) = 0;
    // For Setup: the root's key proc and the pane among the application's
    // message receivers.
    eResult ListenToReporters();
    // For OnShowing: the snapshot, unless one is up already.
    void FreezeWindow();
    // The title a showing's param points to; the empty title becomes field 0
    // of the default title's string.
    static vCString TitleAt(i64 param);
    // The widget as a label or an image widget, or null.
    static CTxWidget* AsText(CWidget* widget);
    static CImWidget* AsImage(CWidget* widget);
    // The root takes the width and the pane frame (4151) is nine-sliced,
    // tiled, into its picture: 24 without the frame picture, else the
    // slicing's code.
    eResult ResizeRoot(i32 width);

private:
    const u32 style;
};
