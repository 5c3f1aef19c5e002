#include "App/AppFixture.h"
#include "Interface/Controls/CVL2TextEdit.h"
#include "Interface/Panes/Prompts/CStringPrompt.h"
#include "Vorlik/Widgets/Text/CTxEdWidget.h"
#include "support/WholeFiles.h"

// The prompts as the application builds them: a tree that lacks a part the
// prompt needs ends the start-up with its code and one alert, and the text
// field places its text by the language variant.

using namespace app_tests;

// A text prompt tree without its field, put before every other record so
// that it is the one found by its id.
TEST_F(AppTest, ATextPromptWithoutItsFieldEndsTheStartWithOneAlert)
{
    TempFolder folder;
    std::string errors;
    ASSERT_TRUE(resource_files::CompileResources(folder.Path(), R"(
version 2
imwg 101000 FieldlessTextPrompt {
    xsiz 240
    ysiz 96
    colr 0x00000000
    lbdn 1
    hrtb 1
    hier FieldlessQuestion
}
txwg 101005 FieldlessQuestion {
    text "Where is the field?"
    vsbl 1
}
)",
        errors))
        << errors;
    std::vector<u8> broken = ReadFileBytes(folder.Path("test.vrf"));
    std::vector<u8> built = ReadFileBytes(Resource("system.vrf"));
    ASSERT_FALSE(broken.empty());
    broken.insert(broken.end(), built.begin(), built.end());
    ASSERT_TRUE(WriteFileBytes(Resource("system.vrf"), broken));

    EXPECT_EQ(Start(), eResNotFound);
    EXPECT_EQ(MainWindow(), nullptr);
    EXPECT_EQ(vCCmdTarget::GetViewTarget(), nullptr);
    EXPECT_EQ(platform.GetAlerts().size(), 1u);
}

// Under variant 3000000056 the text sits 7 pixels down in the field;
// otherwise half a pixel.
TEST_F(AppTest, TheFieldsTextOffsetFollowsTheLanguageVariant)
{
    for (bool low : { false, true }) {
        SCOPED_TRACE(low ? "variant 56" : "default variant");
        MakeApp().editStrings = [low](vCStringTable& table) {
            table.RemoveString(3000000049);
            table.RemoveString(3000000056);
            ASSERT_EQ(table.AddString(3000000049, vCString("zz"), vCString("")), eSuccess);
            if (low) {
                ASSERT_EQ(table.AddString(3000000056, vCString("zz"), vCString("")), eSuccess);
            }
        };
        ASSERT_EQ(Start(), eSuccess);
        EXPECT_EQ(CDVXApp::CurrentLanguageVariant(), low ? 3000000056u : 3000000050u);
        CDVXBackdrop* backdrop = CDVXApp::GetMainBackdrop();
        ASSERT_NE(backdrop, nullptr);
        ASSERT_NE(backdrop->stringPrompt, nullptr);
        CTxEdWidget* field = backdrop->stringPrompt->Field();
        ASSERT_NE(field, nullptr);
        const CTextRenderer& renderer = field->GetTextBlock().GetTextRenderer();
        EXPECT_EQ(renderer.xOffset, 0.0f);
        EXPECT_EQ(renderer.yOffset, low ? 7.0f : 0.5f);
        delete app;
        app = nullptr;
        EXPECT_EQ(CDVXApp::CurrentLanguageVariant(), 3000000050u) << "no application, the default";
    }
}
