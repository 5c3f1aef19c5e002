#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "EffectTestSupport.h"
#include "support/FakeAppServices.h"
#include "support/FakeSystemHost.h"
#include "support/Oracles.h"
#include "support/ResourceFiles.h"
#include "support/widgets/TestRootWidget.h"
#include "Vorlik/FileIO/vCFile.h"
#include "Vorlik/Widgets/Effects/CWidgetEffectBorder.h"
#include "Vorlik/Widgets/Effects/CWidgetEffectGradient.h"
#include "Vorlik/Widgets/Effects/EffectDrawing.h"

// Widget trees with effects, compiled by the resource compiler or written
// by the independent record writer, loaded and drawn by the program.

using namespace effect_tests;

namespace {

class EffectTrees : public ::testing::Test {
protected:
    ~EffectTrees() override { m_file.Close(); }

    void Open(const std::string& path)
    {
        m_file.Close();
        ASSERT_EQ(resource_files::OpenFile(m_file, path), eSuccess);
        m_app.resourceFile = &m_file;
    }

    void WriteRecords(const std::string& records)
    {
        std::string path = m_temp.Path("blocks.vrf");
        int status = -1;
        RunPythonScript(std::string(VELMORA_SOURCE_DIR) + "/tests/Vorlik/Widgets/support/widget_records.py",
            { path, records }, &status);
        ASSERT_EQ(status, 0) << records;
        Open(path);
    }

    bool Alerted(const std::string& text) const
    {
        for (const FakeSystemHost::Alert& alert : m_host.alerts) {
            if ((alert.mainText + alert.informativeText).find(text) != std::string::npos)
                return true;
        }
        return false;
    }

    TempFolder m_temp;
    FakeAppServices m_app;
    FakeSystemHost m_host;
    vCFile m_file;
};

}

TEST_F(EffectTrees, CompiledEffectsAreAttachedAndDrawn)
{
    std::string errors;
    ASSERT_TRUE(resource_files::CompileResources(m_temp.Path(),
        "version 2\n"
        "cowg 901 Panel {\n"
        "    xpos 20\n    ypos 20\n    xsiz 60\n    ysiz 40\n    vsbl 1\n    colr 0xFF4060A0\n"
        "    shad {\n        radius 3\n        offset 4 4\n    }\n"
        "    glow {\n        slot 1\n        overlay between\n    }\n"
        "    ctot {\n        slot 2\n        overlay over\n    }\n"
        "    brde {\n        slot 1\n        overlay over\n    }\n"
        "    grdf {\n        slot 3\n        type radial\n        blend overlay\n        overlay over\n    }\n"
        "}\n",
        errors))
        << errors;
    Open(m_temp.Path("test.vrf"));
    TestRootWidget root(100, 80, 0xFFFFFFFF);
    CWidget* panel = CCoWidget::CreateFromRes(901);
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(root.AddChild(panel, 0), eSuccess);
    ASSERT_NE(panel->GetEffect(0), nullptr);
    EXPECT_EQ(panel->GetEffect(0)->GetEffectType(), kShadowEffectType);
    ASSERT_NE(panel->GetEffect1(1), nullptr);
    EXPECT_EQ(panel->GetEffect1(1)->GetEffectType(), kGlowEffectType);
    ASSERT_NE(panel->GetEffect2(2), nullptr);
    EXPECT_EQ(panel->GetEffect2(2)->GetEffectType(), kCutoutEffectType);
    ASSERT_NE(panel->GetEffect2(1), nullptr);
    EXPECT_EQ(panel->GetEffect2(1)->GetEffectType(), kBorderEffectType);
    ASSERT_NE(panel->GetEffect2(3), nullptr);
    EXPECT_EQ(static_cast<CWidgetEffectGradient*>(panel->GetEffect2(3))->type, i32(eGradientRadial));
    // The shadow reaches past the panel; the drawing covers it.
    // The glow (radius 10, no offset) and the shadow (radius 3, offset 4)
    // reach past the panel; the effect area takes the farther.
    EXPECT_EQ(panel->effectArea.right, 20 + 60 + std::max(4 + i32(2.2f * 3.0f), i32(2.2f * 10.0f)));
    CImage whole;
    ASSERT_EQ(whole.SetSize(100, 80), eSuccess);
    ASSERT_EQ(root.RenderWholeInto(whole), eSuccess);
    // Below and right of the panel the shadow darkens the white backdrop;
    // far away nothing is drawn.
    EXPECT_LT(PixelRed(whole.PixelRow(62)[50]), 255u);
    EXPECT_EQ(whole.PixelRow(2)[2], 0xFFFFFFFFu);
}

TEST_F(EffectTrees, BadEffectChunksFailTheWidget)
{
    SKIP_IF_MISSING(MissingPython());
    struct Case {
        const char* chunk;
        const char* first;
        const char* second;
    };
    const Case cases[] = {
        // 'txtr' (no payload), then 'vsbl' 1: no widget parser takes it.
        { "72747874" "6c627376" "01000000", "Unrecognised chunk in widget.", nullptr },
        // 'grdf' claiming three points with none there.
        { "66647267" "00000000" "00000000" "00000000" "00000000" "0000003f" "0000003f" "03000000",
            "Gradient Effect Num Points.", "Widget gradient effect failed." },
        // 'shad' cut after its radius.
        { "64616873" "00000000" "00000000" "0000e040", "Shadow XOff.", "Widget shadow effect failed." },
        // 'brde' in slot 9.
        { "65647262" "09000000", "Border layer.", "Widget border effect failed." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        m_host.alerts.clear();
        WriteRecords(std::string("[('vers', 2, '', []), ('cowg', 5, 'W', [('vsbl', 'u32', 1), ('x', 'bytes', '") + c.chunk
            + "')])]");
        CWidget* widget = CCoWidget::CreateFromRes(5);
        EXPECT_EQ(widget, nullptr);
        delete widget;
        EXPECT_TRUE(Alerted(c.first));
        if (c.second) {
            EXPECT_TRUE(Alerted(c.second));
        }
    }
}
