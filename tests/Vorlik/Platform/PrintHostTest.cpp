#include <gtest/gtest.h>

#include "Vorlik/Platform/Backends/vPlatformGtk.h"
#include "Vorlik/Platform/vPrintHost.h"

namespace {

class NeverDrawn final : public vPrintPageDrawer {
public:
    bool DrawPage(vPrintPage&) override
    {
        ++pages;
        return true;
    }
    int pages { 0 };
};

} // namespace

// A process that never opened a display (this one) cannot print through
// GTK: every step fails with 24 instead of reaching a print dialog.
TEST(GtkPrintHost, WithoutADisplayEveryStepAnswers24)
{
    vPlatformGtk platform;
    std::unique_ptr<vPrintHost> host = platform.NewPrintHost();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->Init(), eCreateFailed);
    EXPECT_EQ(host->PageSetup(), eCreateFailed);
    EXPECT_EQ(host->GetPaperWidth(), 0);
    EXPECT_EQ(host->GetPaperHeight(), 0);
    NeverDrawn drawer;
    EXPECT_EQ(host->PrintOnePage("Kite", drawer), eCreateFailed);
    EXPECT_EQ(drawer.pages, 0);
}
