/*
 * Checks ReportError against the headless platform, which records alerts: an error raised while an
 * alert is up adds no second one, and a later error is recorded again.
 */
#include <gtest/gtest.h>

#include "Vorlik/Core/ReportError.h"
#include "Vorlik/Platform/Backends/vPlatformHeadless.h"

TEST(ReportErrorHeadless, RecordsOneAlertAndDropsErrorsRaisedWhileItIsUp)
{
    vPlatformHeadless platform;
    vPlatform::Install(&platform);
    struct Inside {
        vPlatformHeadless* platform;
        size_t alertsSeen;
    } inside { &platform, 0 };
    platform.SetAlertHook(
        [](void* context) {
            auto* in = static_cast<Inside*>(context);
            // Runs while error 14's alert is still up, so the count read next must stay 1.
            ReportError(7, "raised from the alert's event loop");
            in->alertsSeen = in->platform->GetAlerts().size();
        },
        &inside);
    ReportError(14, "Untitled.vlm");
    EXPECT_EQ(inside.alertsSeen, 1u);
    ASSERT_EQ(platform.GetAlerts().size(), 1u);
    EXPECT_EQ(platform.GetAlerts()[0].mainText, "Error.");
    EXPECT_EQ(platform.GetAlerts()[0].informativeText,
        "An error occurred opening the requested file.\nUntitled.vlm");

    platform.SetAlertHook(nullptr, nullptr);
    // An empty detail still leaves the newline after the message.
    ReportError(-5, "");
    ASSERT_EQ(platform.GetAlerts().size(), 2u);
    EXPECT_EQ(platform.GetAlerts()[1].informativeText, "Generic Failure.\n");
}
