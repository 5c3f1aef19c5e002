#include <gtest/gtest.h>

#include "Vorlik/Core/ReportError.h"
#include "Vorlik/Platform/Backends/vPlatformGtk.h"
#include "support/MessageDialogs.h"

TEST(ReportErrorGtk, ShowsARealDialogTitledError)
{
    ASSERT_TRUE(vPlatformGtk::InitToolkit()) << "no display";
    vPlatformGtk platform;
    vPlatform::Install(&platform);
    // The detail is Mac OS Roman: 0x8E is e acute, 0xA5 a bullet; "%s" in
    // the detail must reach the dialog as text, not as a format. A second
    // error while the dialog is up must not open a second one.
    int dialogsUp = 0;
    ShownAlert seen = ShowAndDismissAlert([] { ReportError(17, "Caf\x8E \xA5 100%s.vlm"); },
        [&] {
            ReportError(1, "a second error while the first is up");
            dialogsUp = CountVisibleMessageDialogs();
        });
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(dialogsUp, 1);
    EXPECT_EQ(seen.title, "Error.");
    EXPECT_EQ(seen.primary, "Error.");
    EXPECT_EQ(seen.secondary, "The file being accessed is invalid.\nCaf\xC3\xA9 \xE2\x80\xA2 100%s.vlm");
    EXPECT_EQ(CountVisibleMessageDialogs(), 0);
}
