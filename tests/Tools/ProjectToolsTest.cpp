// The tool library's tools through a project file: every tool's settings
// block comes back as it was saved, and the chosen tool is chosen again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Document/Canvas/CCanvas.h"
#include "Document/Canvas/ToolFactory.h"
#include "Document/Controller/CDVXBackbone.h"
#include "Tools/Base/CToolBase.h"
#include "Tools/ToolRegistry.h"
#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/Platform/Backends/vPlatformHeadless.h"
#include "Vorlik/Widgets/CWidget.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/TempFolder.h"
#include "support/TestText.h"

namespace {

// Saves a tool into a fresh memory file and keeps only the bytes up to the final write position,
// so anything the block holds beyond that never enters a comparison.
std::vector<u8> SettingsBytes(vCToolServices* tool)
{
    vCMemFile memory;
    memory.SeekToStart();
    // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void.
    EXPECT_EQ(tool->SaveSettings(&memory), eSuccess);
    i64 length = memory.GetPosition();
    return std::vector<u8>(memory.block->data, memory.block->data + length);
}

class ProjectTools : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Read before RegisterTools, so TearDown puts back the maker that stood before the test.
        previousMaker = GetToolMaker();
        RegisterTools();
        cacheVariable.Set(temp.MakeFolder("cache"));
        vPlatform::Install(&platform);
    }
    void TearDown() override
    {
        vCCmdTarget::SetAppTarget(nullptr);
        vPlatform::Install(nullptr);
        SetToolMaker(previousMaker);
    }
    void Start(CDVXBackbone& backbone, CWidget& view)
    {
        vCCmdTarget::SetAppTarget(&backbone);
        ASSERT_EQ(backbone.Init(), eSuccess);
        CProjectInfo info(90, 70, vCString("Tools"), vCString(), nullptr);
        // The message carries the address of info as an integer, so info has to stay alive until
        // the call returns.
        backbone.HandleMessage(0xFF000002, nullptr, i64(intptr_t(&info)), 1);
        ASSERT_EQ(backbone.canvas->AttachView(&view), eSuccess);
    }
    // Both backbones take turns here, so the app target is pointed at the one being addressed each
    // time. The path is the same for each call, which lets second read what first wrote.
    u32 Send(CDVXBackbone& backbone, vMessageID id)
    {
        vCCmdTarget::SetAppTarget(&backbone);
        CProjectInfo info;
        info.name = vCString("Tools");
        info.path.SetFullPath(Utf8String(temp.Path("tools.vlm")));
        return backbone.HandleMessage(id, nullptr, i64(intptr_t(&info)), 1);
    }

    // Declared first and so destroyed last: the folder outlives cacheVariable, whose value is a
    // path inside it.
    TempFolder temp;
    ScopedEnvironmentVariable cacheVariable { "XDG_CACHE_HOME" };
    vPlatformHeadless platform;
    ToolMaker previousMaker { nullptr };
};

TEST_F(ProjectTools, EveryToolsSettingsComeBack)
{
    CWidget firstView, secondView;
    CDVXBackbone first, second;
    Start(first, firstView);
    Start(second, secondView);
    // As many as the tool library makes so far.
    ASSERT_GE(first.tools.count, 2);
    for (i32 i = 0; i < first.tools.count; ++i) {
        CToolBase* tool = static_cast<CToolBase*>(first.tools[i]);
        // Values vary with the index so that swapped blocks show up: tool 0 gets size 0.125 and
        // response 0, tool 1 gets 0.625 and 0.05 with reload on, and tool 3 is mirrored again like
        // tool 0.
        tool->SetSize(0.125f + 0.5f * f32(i));
        tool->SetPressureResponse(f32(i) / 20.0f);
        tool->SetReloadOnColour((i & 1) != 0);
        tool->SetMirrored(u32(i % 3 == 0));
    }
    // With at least two tools, the last is not the first in the list, so a load that merely
    // settled on the first one would fail.
    const u32 chosen = first.tools[first.tools.count - 1]->GetToolID();
    first.HandleMessage(0xFF000036, nullptr, chosen, 1);
    ASSERT_EQ(Send(first, 0xFF000003), 0u);
    ASSERT_EQ(Send(second, 0xFF000004), 0u);
    ASSERT_NE(second.currentTool, nullptr);
    EXPECT_EQ(second.currentTool->GetToolID(), chosen);
    // Fatal, since the loop below indexes second's tools by first's count.
    ASSERT_EQ(second.tools.count, first.tools.count);
    for (i32 i = 0; i < first.tools.count; ++i)
        EXPECT_EQ(SettingsBytes(second.tools[i]), SettingsBytes(first.tools[i])) << first.tools[i]->GetToolID();
    // Both backbones are locals, so the target is dropped while they still exist.
    vCCmdTarget::SetAppTarget(nullptr);
}

}
