#include <gtest/gtest.h>

#include "Vorlik/Platform/Backends/vPlatformHeadless.h"
#include "Vorlik/Platform/Backends/vWindowHeadless.h"
#include "Vorlik/Platform/vInputRouter.h"
#include "Vorlik/TabletIO/PointerQueries.h"
#include "support/QuietAppServices.h"

namespace {

struct Counting : vInputSink {
    int pointer = 0;
    int keys = 0;
    void OnInput(const vInputEvent& event) override { (event.IsPointer() ? pointer : keys)++; }
};

// An application that answers only the button query; installed for its
// lifetime.
struct LeftButtonApp : QuietAppServices {
    LeftButtonApp() { SetAppServices(this); }
    ~LeftButtonApp() override { SetAppServices(nullptr); }
    u32 left = 0;
    u32 IsLButtonDown() const override { return left; }
};

}

TEST(PointerQueries, FlushingAfterAStrokeDropsItsQueuedPointerEvents)
{
    vInputRouter::Get().Reset();
    vWindowHeadless window;
    Counting sink;
    ASSERT_TRUE(window.Create(50, 50, true));
    window.SetSink(&sink);
    {
        vPumpScope pump;
        window.InjectPen(eInputKind::kMotion, 1, 1, 0.5, 0, 0);
        window.InjectPen(eInputKind::kButtonUp, 2, 2, 0.0, 0, 0);
        // The key press is queued behind two pen events, so ending with one key and no pointer
        // event shows that the flush picks by kind instead of emptying the queue.
        window.InjectKey(0x061 /* a */, true);
        EXPECT_EQ(FlushMouseEvents(), 0);
    }
    vInputRouter::Get().DeliverQueued();
    EXPECT_EQ(sink.pointer, 0);
    EXPECT_EQ(sink.keys, 1);
    vInputRouter::Get().Reset();
}

TEST(PointerQueries, PenButtonAndTabletPresenceAskTheirOwners)
{
    EXPECT_EQ(IsPenButtonDown(), 0u);
    EXPECT_EQ(IsTabletDriverPresent(), 0u);
    LeftButtonApp app;
    app.left = 1;
    EXPECT_EQ(IsPenButtonDown(), 1u);
    app.left = 0;
    EXPECT_EQ(IsPenButtonDown(), 0u);
    vPlatformHeadless platform;
    vPlatform::Install(&platform);
    EXPECT_EQ(IsTabletDriverPresent(), 0u);
    platform.SetHasPenDevice(true);
    EXPECT_EQ(IsTabletDriverPresent(), 1u);
}
