#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "Interface/Panes/Base/PaneTable.h"
#include "Vorlik/Platform/vInputRouter.h"
#include "support/InterfaceRig.h"
#include "support/ManualClock.h"
#include "support/TestPanes.h"

// The interface on the headless platform, started from the pane tests'
// bundle (the product's resources and the test panes), on the test clock,
// with the heartbeat on. Input goes through the headless window at root
// points; a press's tracking loop takes its steps from a script.
class PaneRig : public InterfaceRig {
protected:
    PaneRig()
    {
        contentsFolder = VELMORA_PANE_BUNDLE "/Velmora 2.app/Contents/";
        bundleFolder = VELMORA_PANE_BUNDLE "/";
    }
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(InterfaceRig::SetUp());
        app->Enable();
    }

    // A test pane the root owns, built and listed as a row would have it.
    CTestDockedPane* AddDocked(CFloatPoint closed, CFloatPoint opened, ePaneListener listens = kNotListening)
    {
        auto* pane = new CTestDockedPane(closed, opened);
        EXPECT_EQ(Backdrop().AddPane(pane, { nullptr, nullptr, 1, listens }), eSuccess);
        return pane;
    }
    CTestModalPane* AddModal(ePaneListener listens = kNotListening)
    {
        auto* pane = new CTestModalPane;
        EXPECT_EQ(Backdrop().AddPane(pane, { nullptr, nullptr, 0, listens }), eSuccess);
        return pane;
    }

    // One heartbeat after ms of the test clock.
    void Tick(u64 ms = 10)
    {
        clock.AdvanceMs(ms);
        app->Heartbeat(0);
    }
    void MoveTo(CIntPoint at) { Host().InjectMotion(at.x, at.y); }
    // A widget's middle and its rectangle in root coordinates.
    static CIntRect InRoot(const CWidget* widget)
    {
        CIntRect r = widget->rect;
        if (const CWidget* parent = widget->GetParent())
            parent->LocalToRoot(r);
        return r;
    }
    static CIntPoint Middle(const CWidget* widget)
    {
        CIntRect r = InRoot(widget);
        return CIntPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    // The pointer goes to `at` (a heartbeat sees it there), presses, and
    // while the press is held moves one step of `path` per turn of the
    // tracking loop (10 ms of the test clock each), then comes up at
    // `release`. What the loop's pump queued is delivered afterwards.
    void Click(CIntPoint at, const std::vector<CIntPoint>& path, CIntPoint release, i32 hostButton = 1)
    {
        MoveTo(at);
        Tick();
        size_t step = 0;
        app->onYield = [&] {
            if (during)
                during();
            clock.AdvanceMs(10);
            if (step < path.size()) {
                MoveTo(path[step]);
            } else if (step == path.size()) {
                MoveTo(release);
                Host().InjectButton(hostButton, false, release.x, release.y);
            }
            ++step;
        };
        Host().InjectButton(hostButton, true, at.x, at.y);
        app->onYield = nullptr;
        vInputRouter::Get().DeliverQueued();
        // A press that was not held leaves the button down: let it up.
        if (step <= path.size())
            Host().InjectButton(hostButton, false, release.x, release.y);
    }
    void Click(CIntPoint at, i32 hostButton = 1) { Click(at, {}, at, hostButton); }

    // Called at every turn of a press's tracking loop, before its step.
    std::function<void()> during;
    ManualClock clock;
};
