/*
 * Drives a CDVXBackbone through HandleMessage with raw message numbers and checks its answer, who
 * else hears the message and what state is left behind. The parameter carries a plain value or a
 * pointer cast to i64; the last argument is 1 to set or carry out and 0 to query, and a query
 * writes its result through the pointer. Tests that need the tools, canvas or renderer run Init
 * first, since it makes them. Routing tests then swap in logging parts that write to one shared
 * log, while the painting tests keep the real canvas, cells and undo store and compare cell dumps.
 * Alerts, dialogs and files are observed through the environment member.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "Document/Canvas/CProjectInfo.h"
#include "Document/Cells/CPaintCellNav.h"
#include "Document/Cells/CResizeParams.h"
#include "Document/Layers/CLayer.h"
#include "Vorlik/App/CAppBase.h"
#include "Vorlik/Widgets/CWidget.h"
#include "Vorlik/TabletIO/PressureCurve.h"
#include "Vorlik/FileIO/vCFPath.h"
#include "support/CellFixtures.h"
#include "support/FileSizeLimit.h"
#include "support/Oracles.h"
#include "support/ShellCommands.h"
#include "support/TestText.h"
#include "support/WholeFiles.h"
#include "Controller/ControllerSupport.h"

namespace {

// Decimal text, because the log lines compared with it are whole strings: 0xFF00ABCD after "canvas
// " has to read "canvas 4278234061".
std::string Id(vMessageID id)
{
    return std::to_string(id);
}

class ControllerCommandTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so both of these process-wide pointers have
    // to be aimed at this test's own objects before any message is sent.
    void SetUp() override
    {
        vCCmdTarget::SetAppTarget(&backbone);
        ToolMakerLog::Log() = &log;
    }
    // Puts logging stand-ins where the controller's canvas and renderer
    // are, so the order messages travel in can be seen.
    void UseLoggingParts()
    {
        // The controller's pointers are replaced directly, so the old parts are deleted first or
        // they would leak. The fixture keeps its own copies of the new pointers only to steer the
        // parts; it does not delete them.
        delete backbone.canvas;
        delete backbone.renderer;
        canvas = new LoggingCanvas(&log);
        renderer = new LoggingRenderer(&log);
        backbone.canvas = canvas;
        backbone.renderer = renderer;
        env.view.log = &log;
        // Cleared last, so a test sees only the messages it sends after the swap and none from
        // Init or from choosing a tool.
        log.clear();
    }

    // Members are destroyed in reverse order, so the controller goes first, while the log and the
    // environment it may still use are alive. Keep the controller declared after both.
    ControllerEnvironment env;
    MessageLog log;
    CDVXBackbone backbone;
    LoggingCanvas* canvas { nullptr };
    LoggingRenderer* renderer { nullptr };
};

}

TEST_F(ControllerCommandTest, ToolFactoryKeepsToItsIdRange)
{
    // 4899 and 4916 lie just outside the ids 4900 to 4915. A refused id must also leave the list
    // untouched, hence the count of 0. Init is not called here, so the list holds nothing but what
    // this test makes.
    EXPECT_EQ(backbone.CreateTool(4899), nullptr);
    EXPECT_EQ(backbone.CreateTool(4916), nullptr);
    EXPECT_EQ(backbone.tools.count, 0);
    vCToolServices* smudge = backbone.CreateTool(4907);
    ASSERT_NE(smudge, nullptr);
    EXPECT_EQ(static_cast<LoggingTool*>(smudge)->dirtied, 1) << "a new tool rebuilds its tip";
    EXPECT_EQ(backbone.FindTool(4907), smudge);
    EXPECT_EQ(ToolMakerLog::Made(), std::vector<i32>({ 4907 }));
}

TEST_F(ControllerCommandTest, InitMakesTheToolsOnceInStartUpOrder)
{
    ASSERT_EQ(backbone.HandleMessage(0xFF000001, nullptr, 0, 1), 0u);
    // The order is compared exactly and is not numeric: 4913 follows 4906, and 4909 comes after
    // 4912. 4907 is left out, although the factory can make it on request, which gives 15 tools
    // for 16 ids.
    const std::vector<i32> order { 4900, 4901, 4902, 4903, 4904, 4905, 4906, 4913, 4908, 4910, 4911, 4912, 4909,
        4914, 4915 };
    std::vector<i32> listed;
    for (vCToolServices* tool : backbone.tools)
        listed.push_back(i32(tool->GetToolID()));
    EXPECT_EQ(listed, order);
    EXPECT_EQ(backbone.FindTool(4907), nullptr);
    ASSERT_NE(backbone.canvas, nullptr);
    ASSERT_NE(backbone.renderer, nullptr);
    // Compared by address: the canvas must hold the very tool in the controller's list, not a
    // second one with the same id.
    EXPECT_EQ(backbone.canvas->eraserTool, backbone.FindTool(4906));
    CCanvas* first = backbone.canvas;
    // A second start-up message makes nothing new (the sanitizer's leak
    // check would also catch a second set).
    EXPECT_EQ(backbone.HandleMessage(0xFF000001, nullptr, 0, 1), 0u);
    EXPECT_EQ(backbone.tools.count, 15);
    EXPECT_EQ(backbone.canvas, first);
    EXPECT_EQ(ToolMakerLog::Made().size(), order.size());
}

TEST_F(ControllerCommandTest, PrintingIsOptional)
{
    // Without a platform there is no print host: start-up still goes on
    // and the print commands print nothing.
    vPlatform::Install(nullptr);
    // The platform has to be gone before Init runs, because Init is where printing is found to be
    // unavailable. A failed print set-up must not fail Init itself.
    ASSERT_EQ(backbone.Init(), eSuccess);
    EXPECT_EQ(backbone.printingEnabled, 0u);
    EXPECT_NE(backbone.canvas, nullptr);
    EXPECT_EQ(backbone.tools.count, 15);
    // With parameter 1 the message asks for page setup, which reports that it could not be made;
    // with 0 it asks for a print, which quietly answers 0.
    EXPECT_EQ(backbone.HandleMessage(0xFF000009, nullptr, 1, 1), u32(eCreateFailed));
    EXPECT_EQ(backbone.HandleMessage(0xFF000009, nullptr, 0, 1), 0u);
    // Install acts on the whole process, so the fixture's platform is put back before the test
    // ends.
    vPlatform::Install(&env.platform);
}

TEST_F(ControllerCommandTest, ToolSelection)
{
    ASSERT_EQ(backbone.Init(), eSuccess);
    EXPECT_EQ(backbone.HandleMessage(0xFF000036, nullptr, 4900, 1), 0u);
    EXPECT_EQ(backbone.GetCurrentTool(), backbone.FindTool(4900));
    auto* oil = static_cast<LoggingTool*>(backbone.FindTool(4900));
    // Calling back() on an empty vector is undefined, so an empty list has to stop the test here.
    ASSERT_FALSE(oil->messages.empty());
    EXPECT_EQ(oil->messages.back(), 0xFF000036u) << "the selected tool hears of its selection";
    // Starts at a value that is no tool id, so a query that writes nothing cannot pass for a right
    // answer.
    i32 id = -1;
    backbone.HandleMessage(0xFF000038, nullptr, i64(intptr_t(&id)), 0);
    EXPECT_EQ(id, 4900);
    size_t errors = env.alerts->alerts.size();
    // The factory knows 4907 but start-up does not make it, so choosing it fails. The answer is
    // still 0, yet the earlier choice is not kept: the current tool becomes null, an alert goes
    // out and the id query writes 0.
    EXPECT_EQ(backbone.HandleMessage(0xFF000036, nullptr, 4907, 1), 0u);
    EXPECT_EQ(backbone.GetCurrentTool(), nullptr);
    EXPECT_GT(env.alerts->alerts.size(), errors) << "a missing tool is reported";
    backbone.HandleMessage(0xFF000038, nullptr, i64(intptr_t(&id)), 0);
    EXPECT_EQ(id, 0);
}

TEST_F(ControllerCommandTest, PassOnOrder)
{
    ASSERT_EQ(backbone.Init(), eSuccess);
    // A tool is chosen before the swap, so there is one to hear the passed-on messages, and the
    // swap's clear drops what the choice itself logged.
    backbone.HandleMessage(0xFF000036, nullptr, 4904, 1);
    UseLoggingParts();
    const vMessageID unknown = 0xFF00ABCD;
    backbone.HandleMessage(unknown, nullptr, 0, 1);
    EXPECT_EQ(log, MessageLog({ "canvas " + Id(unknown), "renderer " + Id(unknown), "tool " + Id(unknown),
                       "view " + Id(unknown) }));
    log.clear();
    backbone.HandleMessage(unknown, nullptr, 0, 0);
    EXPECT_EQ(log, MessageLog({ "canvas " + Id(unknown), "renderer " + Id(unknown), "tool " + Id(unknown) }))
        << "a query never reaches the view";
    // The first part that answers ends the journey.
    log.clear();
    // An answer of 0 means "not handled, go on". Any part that returns something else ends the
    // journey, and its value becomes the controller's answer, so the 7 comes back and neither the
    // tool nor the view is asked.
    renderer->answer = 7;
    EXPECT_EQ(backbone.HandleMessage(unknown, nullptr, 0, 1), 7u);
    EXPECT_EQ(log, MessageLog({ "canvas " + Id(unknown), "renderer " + Id(unknown) }));
    // Left at 7, the renderer would go on stopping the messages sent below.
    renderer->answer = 0;
    // The modified flag's messages stay with the controller.
    for (vMessageID id : { 0xFF00000Du, 0xFF00000Eu }) {
        log.clear();
        u32 flag = 1;
        EXPECT_EQ(backbone.HandleMessage(id, nullptr, i64(intptr_t(&flag)), 1), 0u);
        EXPECT_TRUE(log.empty()) << std::hex << id;
    }
    // Undo and redo mark the painting modified with nothing to undo.
    for (vMessageID id : { 0xFF000007u, 0xFF000008u }) {
        u32 flag = 0;
        // Sending the flag as 0 clears the modified mark. The same variable then receives the
        // query's result, so the 1 found in it can only have come from the controller after the
        // undo or redo.
        backbone.HandleMessage(0xFF00000E, nullptr, i64(intptr_t(&flag)), 1);
        backbone.HandleMessage(id, nullptr, 0, 1);
        backbone.HandleMessage(0xFF00000E, nullptr, i64(intptr_t(&flag)), 0);
        EXPECT_EQ(flag, 1u) << std::hex << id;
    }
    // Page setup is answered here and never prints or goes on.
    log.clear();
    u32 answer = backbone.HandleMessage(0xFF000009, nullptr, 1, 1);
    // Success and eCreateFailed both count here. What matters is the empty log: page setup is not
    // passed on even when it fails.
    EXPECT_TRUE(answer == 0 || answer == u32(eCreateFailed)) << answer;
    EXPECT_TRUE(log.empty());
}

TEST_F(ControllerCommandTest, Swatches)
{
    // Writing at index 5 grows the list to six entries and fills 0 to 4 with 0x00FFFFFF, the value
    // that stands for an empty slot.
    CSwatchEntry entry { 5, CPixel(0xFF112233) };
    EXPECT_EQ(backbone.HandleMessage(0xFF001048, nullptr, i64(intptr_t(&entry)), 1), 0u);
    ASSERT_EQ(backbone.swatches.count, 6);
    for (i32 i = 0; i < 5; ++i)
        EXPECT_EQ(u32(backbone.swatches.data[i]), 0x00FFFFFFu) << i;
    EXPECT_EQ(u32(backbone.swatches.data[5]), 0xFF112233u);
    CSwatchEntry read { 5, CPixel(0) };
    backbone.HandleMessage(0xFF001048, nullptr, i64(intptr_t(&read)), 0);
    EXPECT_EQ(u32(read.colour), 0xFF112233u);
    // Reading outside the list gives the empty-slot value and does not grow the list; the count is
    // still 6 further down. The colour starts at 1, so the value found must have been written by
    // the handler.
    for (i32 outside : { -1, 6, 1000 }) {
        read = { outside, CPixel(1) };
        backbone.HandleMessage(0xFF001048, nullptr, i64(intptr_t(&read)), 0);
        EXPECT_EQ(u32(read.colour), 0x00FFFFFFu) << outside;
    }
    // Indexes the list cannot hold are refused, not grown to.
    for (i32 bad : { -1, -2000000000, 4096, 2000000000 }) {
        CSwatchEntry e { bad, CPixel(0xFF000000) };
        EXPECT_EQ(backbone.HandleMessage(0xFF001048, nullptr, i64(intptr_t(&e)), 1), u32(eBadParameter)) << bad;
    }
    EXPECT_EQ(backbone.swatches.count, 6);
    CSwatchEntry last { 4095, CPixel(0xFF000000) };
    EXPECT_EQ(backbone.HandleMessage(0xFF001048, nullptr, i64(intptr_t(&last)), 1), 0u);
    EXPECT_EQ(backbone.swatches.count, 4096);

    backbone.swatches.RemoveAll();
    // The middle entry is the empty-slot value. 0xFF00104A therefore counts two used swatches,
    // while 0xFF001049 counts all three entries.
    for (u32 c : { 0xFF000000u, 0x00FFFFFFu, 0xFF6060FFu })
        backbone.swatches.Add(CPixel(c));
    i32 count = -1;
    backbone.HandleMessage(0xFF00104A, nullptr, i64(intptr_t(&count)), 0);
    EXPECT_EQ(count, 2);
    backbone.HandleMessage(0xFF001049, nullptr, i64(intptr_t(&count)), 0);
    EXPECT_EQ(count, 3);
    // None of these names an entry. The low 32 bits of 1 << 32 are zero, so narrowing the
    // parameter before checking its range would wrongly remove entry 0.
    for (i64 nothing : { i64(-2), i64(3), i64(1) << 32 }) {
        backbone.HandleMessage(0xFF00104B, nullptr, nothing, 1);
        EXPECT_EQ(backbone.swatches.count, 3) << nothing;
    }
    backbone.HandleMessage(0xFF00104B, nullptr, 0, 1);
    ASSERT_EQ(backbone.swatches.count, 2);
    EXPECT_EQ(u32(backbone.swatches.data[0]), 0x00FFFFFFu) << "later entries move down";
    // -1 is the one negative index with a meaning: it empties the whole list. -2, tried above,
    // removes nothing.
    backbone.HandleMessage(0xFF00104B, nullptr, -1, 1);
    EXPECT_EQ(backbone.swatches.count, 0);
}

TEST_F(ControllerCommandTest, LayerPaperReachesTheChosenLayer)
{
    ASSERT_EQ(backbone.Init(), eSuccess);
    CCanvas* c = backbone.canvas;
    ASSERT_EQ(c->SetSize(20, 10), eSuccess);
    for (i32 i = 0; i < 3; ++i)
        ASSERT_EQ(c->InsertLayer(i), eSuccess);
    c->SetActiveLayer(1);
    // An out-of-range index answers 0 and nothing reaches a layer; -1 is
    // the active one. The layers' own handling is theirs: only whether
    // the message arrived is checked, through a layer stand-in.
    class Probe final : public CLayer {
    public:
        u32 HandleMessage(vMessageID id, vCCmdTarget*, i64, u32) override
        {
            // Only this message is counted, so anything else the canvas may send its layers does
            // not disturb the result.
            heard += id == 0xFF001006;
            // A distinctive answer, so the 77 seen by the sender shows that the layer's own return
            // value came back through the canvas and controller.
            return 77;
        }
        i32 heard = 0;
    };
    Probe* probe = new Probe;
    // The probe takes the slot of layer 1, the active one. The layer it replaces is deleted by
    // hand because its pointer is overwritten on the next line.
    delete c->layers.data[1];
    c->layers.data[1] = probe;
    // Three layers have indexes 0 to 2, so 3 is the first one out of range. Index 0 is valid but
    // names another layer, so the probe must still have heard nothing after both.
    EXPECT_EQ(backbone.HandleMessage(0xFF001006, nullptr, 3, 1), 0u);
    EXPECT_EQ(backbone.HandleMessage(0xFF001006, nullptr, 0, 1), 0u) << "layer 0's own answer";
    EXPECT_EQ(probe->heard, 0);
    EXPECT_EQ(backbone.HandleMessage(0xFF001006, nullptr, -1, 1), 77u);
    EXPECT_EQ(probe->heard, 1);
}

TEST_F(ControllerCommandTest, ExportChecksTheTypeBeforeTouchingTheFile)
{
    ASSERT_EQ(backbone.Init(), eSuccess);
    ASSERT_EQ(backbone.canvas->SetSize(8, 6), eSuccess);
    ASSERT_EQ(backbone.canvas->InsertLayer(0), eSuccess);
    std::string target = env.temp.Path("picture.txt");
    // The file exists beforehand with known bytes, so a handler that opened or emptied it before
    // checking the type would be caught.
    WriteFileBytes(target, { 'k', 'e', 'e', 'p' });
    vCFPath path(Utf8String(target), ePathKindFile, kNoOSType, kNoOSType);
    // Told here, and answered 0: the sender has nothing left to show.
    size_t alerts = env.alerts->alerts.size();
    EXPECT_EQ(backbone.HandleMessage(0xFF000006, nullptr, i64(intptr_t(&path)), 1), 0u);
    EXPECT_EQ(env.alerts->alerts.size(), alerts + 1);
    EXPECT_EQ(ReadFileBytes(target), std::vector<u8>({ 'k', 'e', 'e', 'p' })) << "the old file stays";
}

TEST_F(ControllerCommandTest, ANewToolGoesOnFromTheOldOnesPoint)
{
    ASSERT_EQ(backbone.Init(), eSuccess);
    auto* pen = static_cast<LoggingTool*>(backbone.FindTool(4904));
    // With no tool chosen before, the new one starts at the origin, upright.
    backbone.HandleMessage(0xFF000036, nullptr, 4900, 1);
    auto* oil = static_cast<LoggingTool*>(backbone.FindTool(4900));
    EXPECT_EQ(oil->point.position.x, 0.0f);
    EXPECT_EQ(oil->point.tilt, 1.0f);
    EXPECT_EQ(oil->corner, 0u);
    // The values all differ from the starting ones and from each other, so a field that is dropped
    // or mixed up shows. Exact float comparison is right, because the point is copied and not
    // recomputed.
    oil->point.position = { 12.5f, -3.25f };
    oil->point.pressure = 0.7f;
    oil->point.tilt = 0.4f;
    oil->point.tiltDirection = 2.5f;
    oil->point.penFlag = 1;
    // The flag must be set before the switch; otherwise finding it 0 afterwards would not show
    // that the switch cleared it.
    ASSERT_EQ(pen->corner, 1u);
    backbone.HandleMessage(0xFF000036, nullptr, 4904, 1);
    EXPECT_EQ(pen->point.position.x, 12.5f);
    EXPECT_EQ(pen->point.position.y, -3.25f);
    EXPECT_EQ(pen->point.pressure, 0.7f);
    EXPECT_EQ(pen->point.tilt, 0.4f);
    EXPECT_EQ(pen->point.tiltDirection, 2.5f);
    EXPECT_EQ(pen->point.penFlag, 1u);
    EXPECT_EQ(pen->corner, 0u);
}

TEST_F(ControllerCommandTest, StrokeEndReloadsTheColourWhenTheToolAsks)
{
    ASSERT_EQ(backbone.Init(), eSuccess);
    backbone.HandleMessage(0xFF000036, nullptr, 4901, 1);
    auto* pencil = static_cast<LoggingTool*>(backbone.FindTool(4901));
    backbone.HandleMessage(0xF1000002, nullptr, 0xFF123456, 1);
    for (bool reload : { false, true }) {
        pencil->reload = reload;
        // Drops the colour message sent before the loop and those of the previous round, so only
        // what the end of the stroke sends is searched. Both lists are cleared together because
        // params[i] belongs to messages[i].
        pencil->messages.clear();
        pencil->params.clear();
        backbone.HandleMessage(0xFF000011, nullptr, 0, 1);
        bool got = false;
        for (size_t i = 0; i < pencil->messages.size(); ++i)
            got |= pencil->messages[i] == 0xF1000002u && u32(pencil->params[i]) == 0xFF123456u;
        EXPECT_EQ(got, reload);
        // The stroke marks the painting modified whether or not the tool wants its colour again.
        EXPECT_EQ(backbone.IsModified(), 1u);
    }
}

TEST_F(ControllerCommandTest, ExportWritesTheWholeFileOrLeavesTheOldOne)
{
    SKIP_IF_MISSING(MissingPython({ "PIL" }));
    ASSERT_EQ(backbone.Init(), eSuccess);
    // Unequal sides, so an export with width and height swapped would fail the check.
    ASSERT_EQ(backbone.canvas->SetSize(37, 21), eSuccess);
    ASSERT_EQ(backbone.canvas->InsertLayer(0), eSuccess);
    std::string target = env.temp.Path("picture.png");
    vCFPath path(Utf8String(target), ePathKindFile, kNoOSType, kNoOSType);
    ASSERT_EQ(backbone.HandleMessage(0xFF000006, nullptr, i64(intptr_t(&path)), 1), 0u);
    int status = -1;
    std::istringstream said(RunPythonScript(cell_fixtures::SupportScript("export_check.py"),
        { target, env.temp.Path("pixels.rgba") }, &status));
    ASSERT_EQ(status, 0);
    std::string format;
    i32 w = 0, h = 0;
    said >> format >> w >> h;
    EXPECT_EQ(format, "PNG");
    EXPECT_EQ(w, 37);
    EXPECT_EQ(h, 21);

    // A disk that takes only part of a new export leaves the old file.
    std::vector<u8> old = ReadFileBytes(target);
    // The limit below is half this size, so the old file must be large enough for half of it to be
    // a real, partial amount.
    ASSERT_GT(old.size(), 64u);
    // The painting grows so that its export outruns the limit: an old file of 200 bytes would
    // allow just 100. The layer's cells are resized along with the canvas so that the two agree.
    ASSERT_EQ(backbone.canvas->SetSize(300, 200), eSuccess);
    backbone.canvas->GetLayer(0)->ResizeCells(300, 200);
    {
        FileSizeLimit limit(rlim_t(old.size() / 2));
        ASSERT_TRUE(limit.set);
        EXPECT_NE(backbone.HandleMessage(0xFF000006, nullptr, i64(intptr_t(&path)), 1), 0u);
    }
    EXPECT_EQ(ReadFileBytes(target), old);
}

TEST_F(ControllerCommandTest, ExportWithoutAPathAsksForOneAmongTheImageTypes)
{
    ASSERT_EQ(backbone.Init(), eSuccess);
    ASSERT_EQ(backbone.canvas->SetSize(37, 21), eSuccess);
    ASSERT_EQ(backbone.canvas->InsertLayer(0), eSuccess);
    const std::string folder = env.temp.MakeFolder("exports");
    // A cancel answers 0 and writes nothing.
    vPlatformHeadless::DialogAnswer cancel;
    cancel.cancel = true;
    env.platform.QueueDialogAnswer(cancel);
    EXPECT_EQ(backbone.HandleMessage(0xFF000006, nullptr, 0, 1), 0u);
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    vPlatformHeadless::DialogAnswer pick;
    pick.path = folder;
    // The name follows the type chosen in the menu: BMP first, then PNG.
    pick.typedName = "picked.bmp";
    // Choices count from 1, so 2 is PNG. The menu wins over the typed extension here: "picked.bmp"
    // is saved as "picked.png".
    pick.typeChoices = { 2 };
    env.platform.QueueDialogAnswer(pick);
    EXPECT_EQ(backbone.HandleMessage(0xFF000006, nullptr, 0, 1), 0u);
    // The cancelled dialog is counted too, which makes the second export's dialog number 1.
    ASSERT_EQ(env.platform.GetDialogs().size(), 2u);
    EXPECT_EQ(env.platform.GetDialogs()[1].typeNames.size(), 4u);
    std::vector<u8> bytes = ReadFileBytes(folder + "/picked.png");
    // Guards the two reads below. A PNG file starts with the byte 0x89 followed by the letters P,
    // N and G.
    ASSERT_GT(bytes.size(), 8u);
    EXPECT_EQ(bytes[1], 'P');
    EXPECT_EQ(bytes[2], 'N');
}

// A name typed with another usual spelling of a type's extension is
// exported under that name in that type, whatever the type menu shows.
TEST_F(ControllerCommandTest, AnExportTypedWithAnotherSpellingOfAnExtensionIsOfThatType)
{
    SKIP_IF_MISSING(MissingPython({ "PIL" }));
    ASSERT_EQ(backbone.Init(), eSuccess);
    ASSERT_EQ(backbone.canvas->SetSize(37, 21), eSuccess);
    ASSERT_EQ(backbone.canvas->InsertLayer(0), eSuccess);
    const std::string folder = env.temp.MakeFolder("exports");
    struct Case {
        const char* typed;
        const char* format;
    };
    const std::vector<Case> cases = {
        { "sky.jpeg", "JPEG" },
        { "sea.JPEG", "JPEG" },
        { "hill.jpe", "JPEG" },
        { "lake.JFIF", "JPEG" },
        { "moss.png", "PNG" },
        { "moss.dib", "BMP" },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.typed);
        // No type is chosen in the menu, so the format has to come from the typed name alone.
        vPlatformHeadless::DialogAnswer pick;
        pick.path = folder;
        pick.typedName = test.typed;
        env.platform.QueueDialogAnswer(pick);
        EXPECT_EQ(backbone.HandleMessage(0xFF000006, nullptr, 0, 1), 0u);
        int status = -1;
        std::istringstream said(RunPythonScript(cell_fixtures::SupportScript("export_check.py"),
            { folder + "/" + test.typed, env.temp.Path("pixels.rgba") }, &status));
        ASSERT_EQ(status, 0);
        std::string format;
        i32 w = 0, h = 0;
        said >> format >> w >> h;
        EXPECT_EQ(format, test.format);
        EXPECT_EQ(w, 37);
        EXPECT_EQ(h, 21);
    }
}

TEST_F(ControllerCommandTest, NothingGoesOnWhileTheApplicationQuits)
{
    ASSERT_EQ(backbone.Init(), eSuccess);
    backbone.HandleMessage(0xFF000036, nullptr, 4904, 1);
    UseLoggingParts();
    CAppBase app;
    ASSERT_EQ(CAppBase::Get(), &app);
    // Set again once the application object exists, so that the controller is the target whatever
    // the constructor did.
    vCCmdTarget::SetAppTarget(&backbone);
    backbone.HandleMessage(0xFF00ABCD, nullptr, 0, 1);
    // Shows that the route works before quitting, so the empty log further down is due to Quit and
    // not to a part that was missing.
    EXPECT_EQ(log.size(), 4u) << "while running, all four hear it";
    log.clear();
    app.Quit();
    for (u32 isSet : { 0u, 1u })
        EXPECT_EQ(backbone.HandleMessage(0xFF00ABCD, nullptr, 0, isSet), 0u);
    EXPECT_TRUE(log.empty());
}

namespace {

// Paint on every cell, different for every seed and for every cell, as a
// layer holds after painting (no transparent cell keeps stray colour).
void PaintEveryCell(CPaintCellMap& map, u32 seed)
{
    // Each row starts with an explicit move. Within a row only SetCell is called, so the loop
    // relies on it to step to the next cell.
    CPaintCellNav nav(&map);
    for (i32 y = 0; y < nav.height; ++y) {
        nav.MoveTo(0, y);
        for (i32 x = 0; x < nav.width; ++x) {
            u32 h = (u32(x) * 2654435761u) ^ (u32(y) * 40503u) ^ (seed * 97u);
            h ^= h >> 15;
            h *= 0x2c1b3c6du;
            // Bit 29 is forced on, so the top byte is at least 0x20 and no cell is transparent.
            // The second field lies between 1 and 700, so it is not zero either. The others take
            // different parts of the hash.
            CPaintCell cell { 0x20000000u | (h & 0xDFFFFFFFu), u16(1 + h % 700), u16(h >> 9), u8(h >> 5), u8(h >> 13) };
            nav.SetCell(&cell);
        }
    }
}

}

TEST_F(ControllerCommandTest, NewPaintingKeepsToTheLargestSizeAndStartsClean)
{
    ASSERT_EQ(backbone.Init(), eSuccess);
    auto* pencil = static_cast<LoggingTool*>(backbone.FindTool(4901));
    const i32 widthBefore = backbone.PaintingWidth();
    // The painting is marked modified first, so a refused request that cleared the mark would be
    // noticed.
    u32 flag = 1;
    backbone.HandleMessage(0xFF00000E, nullptr, i64(intptr_t(&flag)), 1);

    // Without a project record, or with a side below one, nothing of the
    // painting in hand is given up.
    CProjectInfo empty(0, 100, vCString("empty"), vCString(), nullptr);
    for (i64 param : { i64(0), i64(intptr_t(&empty)) }) {
        EXPECT_EQ(backbone.HandleMessage(0xFF000002, nullptr, param, 1), u32(eBadParameter)) << param;
        EXPECT_EQ(backbone.PaintingWidth(), widthBefore);
        EXPECT_EQ(backbone.IsModified(), 1u);
        EXPECT_EQ(pencil->resets, 0);
    }

    // Only the canvas is replaced here; the other parts stay as Init made them.
    delete backbone.canvas;
    LoggingCanvas* logging = new LoggingCanvas(&log);
    backbone.canvas = logging;
    env.view.log = &log;
    log.clear();
    CProjectInfo project(40000, 100, vCString("wide"), vCString(), nullptr);
    EXPECT_EQ(backbone.HandleMessage(0xFF000002, nullptr, i64(intptr_t(&project)), 1), 0u);
    EXPECT_EQ(project.width, 32000) << "the caller's record shows the size it got";
    EXPECT_EQ(project.height, 100);
    EXPECT_EQ(backbone.PaintingWidth(), 32000);
    // 32000 cells across 2000 blocks is 16 cells to a block, so the undo store was sized from the
    // reduced width and not from the 40000 asked for.
    EXPECT_EQ(backbone.undoStore.BlocksAcross(), 2000);
    EXPECT_EQ(backbone.IsModified(), 0u);
    // Exactly one reset: the two refused requests above added none.
    EXPECT_EQ(pencil->resets, 1);
    // The panes hear of the new painting, then the canvas builds it.
    std::vector<std::string> expected { "view " + Id(0xFF00105B), "canvas " + Id(0xFF000002) };
    std::vector<std::string> seen;
    // Other lines may be logged along the way, so they are filtered out. The two that remain must
    // each appear once and in this order.
    for (const std::string& line : log)
        if (line == expected[0] || line == expected[1])
            seen.push_back(line);
    EXPECT_EQ(seen, expected);
}

TEST_F(ControllerCommandTest, NewPaintingIsBuiltByTheCanvasAtTheRecordedSize)
{
    ASSERT_EQ(backbone.Init(), eSuccess);
    // The canvas hands a new painting to its view.
    CWidget view;
    ASSERT_EQ(backbone.canvas->AttachView(&view), eSuccess);
    CProjectInfo project(48, 20, vCString("small"), vCString(), nullptr);
    ASSERT_EQ(backbone.HandleMessage(0xFF000002, nullptr, i64(intptr_t(&project)), 1), 0u);
    CCanvas* c = backbone.canvas;
    ASSERT_EQ(c->LayerCount(), 1);
    EXPECT_EQ(c->width, 48);
    EXPECT_EQ(c->height, 20);
    EXPECT_EQ(c->GetLayer(0)->GetWidth(), 48);
    EXPECT_EQ(c->GetLayer(0)->GetHeight(), 20);
    EXPECT_EQ(backbone.PaintingHeight(), 20);
    EXPECT_FALSE(backbone.undoStore.CanUndo()) << "a new painting has nothing to undo";
}

// A painting over the area limit is refused before the controller gives up
// anything of the one in hand: its size, undo history, tools and modified
// mark stay, and the canvas is not asked.
TEST_F(ControllerCommandTest, NewPaintingOverTheAreaLimitKeepsThePaintingInHand)
{
    ASSERT_EQ(backbone.Init(), eSuccess);
    CWidget view;
    ASSERT_EQ(backbone.canvas->AttachView(&view), eSuccess);
    CProjectInfo first(40, 30, vCString("first"), vCString(), nullptr);
    ASSERT_EQ(backbone.HandleMessage(0xFF000002, nullptr, i64(intptr_t(&first)), 1), 0u);
    CCanvas* c = backbone.canvas;
    PaintEveryCell(*c->GetLayer(0)->GetCellMap(), 7);
    const std::vector<u8> painted = cell_fixtures::DumpCells(*c->GetLayer(0)->GetCellMap());
    // This clears the painted layer and leaves an undo record, which gives the refusal below some
    // history to lose.
    ASSERT_EQ(backbone.HandleMessage(0xFF00100F, nullptr, 0, 1), 0u);
    ASSERT_TRUE(backbone.undoStore.CanUndo());
    auto* pencil = static_cast<LoggingTool*>(backbone.FindTool(4901));
    // Making the first painting already reset the tools, so the count is compared with its value
    // here and not with 0.
    const i32 resets = pencil->resets;
    const i32 blocks = backbone.undoStore.BlocksAcross();
    ASSERT_EQ(backbone.IsModified(), 1u);

    // 100 by 100 is 10000 cells, over the 5000 allowed, although neither side is too long. That is
    // why the answer is eOutOfMemory and not eBadParameter.
    CCanvas::SetMaxCanvasArea(5000);
    CProjectInfo big(100, 100, vCString("big"), vCString(), nullptr);
    EXPECT_EQ(backbone.HandleMessage(0xFF000002, nullptr, i64(intptr_t(&big)), 1), u32(eOutOfMemory));
    // The limit is static and would outlive this test, so it is set back to 0 before any check
    // that could end the test early.
    CCanvas::SetMaxCanvasArea(0);
    EXPECT_EQ(backbone.PaintingWidth(), 40);
    EXPECT_EQ(backbone.PaintingHeight(), 30);
    EXPECT_EQ(c->width, 40);
    EXPECT_EQ(c->GetLayer(0)->GetWidth(), 40);
    EXPECT_EQ(backbone.undoStore.BlocksAcross(), blocks);
    EXPECT_EQ(pencil->resets, resets);
    EXPECT_EQ(backbone.IsModified(), 1u);
    // The clear can still be undone: the history was not reset.
    ASSERT_TRUE(backbone.undoStore.CanUndo());
    backbone.HandleMessage(0xFF000007, nullptr, 0, 1);
    EXPECT_EQ(cell_fixtures::DumpCells(*c->GetLayer(0)->GetCellMap()), painted);
}

TEST_F(ControllerCommandTest, ResizeGoesThroughTheCanvasAndUndoesExactly)
{
    ASSERT_EQ(backbone.Init(), eSuccess);
    CWidget view;
    ASSERT_EQ(backbone.canvas->AttachView(&view), eSuccess);
    CProjectInfo project(40, 30, vCString("resized"), vCString(), nullptr);
    ASSERT_EQ(backbone.HandleMessage(0xFF000002, nullptr, i64(intptr_t(&project)), 1), 0u);
    CCanvas* c = backbone.canvas;
    ASSERT_EQ(c->InsertLayer(1), eSuccess);
    // Different seeds, so undo or redo that mixed up the two layers would not match the dumps.
    PaintEveryCell(*c->GetLayer(0)->GetCellMap(), 5);
    PaintEveryCell(*c->GetLayer(1)->GetCellMap(), 9);
    const std::vector<u8> bottom = cell_fixtures::DumpCells(*c->GetLayer(0)->GetCellMap());
    const std::vector<u8> top = cell_fixtures::DumpCells(*c->GetLayer(1)->GetCellMap());

    // Kept at their size and moved: a cell lands where the offset puts it.
    CResizeParams params;
    params.width = 26;
    params.height = 45;
    params.offset = CIntPoint(-7, 4);
    ASSERT_EQ(backbone.HandleMessage(0xFF00104D, nullptr, i64(intptr_t(&params)), 1), 0u);
    EXPECT_EQ(c->width, 26);
    EXPECT_EQ(c->GetLayer(1)->GetHeight(), 45);
    EXPECT_EQ(backbone.PaintingWidth(), 26);
    const std::vector<u8> resizedBottom = cell_fixtures::DumpCells(*c->GetLayer(0)->GetCellMap());
    const std::vector<u8> resizedTop = cell_fixtures::DumpCells(*c->GetLayer(1)->GetCellMap());
    // Bytes per cell, taken from the dump itself so the test does not depend on the cell's layout.
    const size_t cell = bottom.size() / (40 * 30);
    ASSERT_EQ(resizedBottom.size(), cell * 26 * 45);
    for (i32 y : { 4, 20, 33 })
        for (i32 x : { 0, 11, 25 }) {
            // With the offset (-7, 4), new cell (x, y) comes from old cell (x + 7, y - 4). New
            // (11, 20) is old (18, 16): cell 16 * 40 + 18 = 658 in the old dump and 20 * 26 + 11 =
            // 531 in the new one. Rows 4 and 33 are the first and last that old paint reaches.
            size_t from = (size_t(y - 4) * 40 + size_t(x + 7)) * cell;
            size_t to = (size_t(y) * 26 + size_t(x)) * cell;
            EXPECT_TRUE(std::equal(bottom.begin() + from, bottom.begin() + from + cell, resizedBottom.begin() + to))
                << x << "," << y;
        }

    // One record, written by the canvas's resize: undo puts every cell of
    // both layers back, redo makes the same resize again.
    backbone.HandleMessage(0xFF000007, nullptr, 0, 1);
    EXPECT_EQ(c->width, 40);
    EXPECT_EQ(c->height, 30);
    EXPECT_EQ(backbone.PaintingHeight(), 30);
    EXPECT_EQ(cell_fixtures::DumpCells(*c->GetLayer(0)->GetCellMap()), bottom);
    EXPECT_EQ(cell_fixtures::DumpCells(*c->GetLayer(1)->GetCellMap()), top);
    EXPECT_FALSE(backbone.undoStore.CanUndo()) << "the resize wrote a single record";
    backbone.HandleMessage(0xFF000008, nullptr, 0, 1);
    EXPECT_EQ(c->height, 45);
    EXPECT_EQ(cell_fixtures::DumpCells(*c->GetLayer(0)->GetCellMap()), resizedBottom);
    EXPECT_EQ(cell_fixtures::DumpCells(*c->GetLayer(1)->GetCellMap()), resizedTop);

    // A size the canvas refuses writes no record: the resize before it
    // is still the one that undoes.
    CResizeParams tooWide = params;
    // One past the largest side. A resize refuses it, where a new painting would be cut down to
    // 32000.
    tooWide.width = 32001;
    EXPECT_EQ(backbone.HandleMessage(0xFF00104D, nullptr, i64(intptr_t(&tooWide)), 1), u32(eBadParameter));
    EXPECT_EQ(c->width, 26);
    EXPECT_EQ(backbone.PaintingWidth(), 26);
    backbone.HandleMessage(0xFF000007, nullptr, 0, 1);
    EXPECT_EQ(c->width, 40);
    EXPECT_EQ(cell_fixtures::DumpCells(*c->GetLayer(1)->GetCellMap()), top);
}

TEST_F(ControllerCommandTest, EachCommandIsAnsweredOrPassedOn)
{
    ASSERT_EQ(backbone.Init(), eSuccess);
    backbone.HandleMessage(0xFF000036, nullptr, 4902, 1);
    UseLoggingParts();
    // The same bytes are read as a different record by each command, so they are aligned for
    // 8-byte fields and start as zero.
    alignas(8) u8 block[64] {};
    const i64 record = i64(intptr_t(block));
    enum Route { kAnswered, kPassed };
    struct Case {
        vMessageID id;
        i64 param;
        Route route;
    };
    // Values where the command takes one, a zeroed record where it takes a
    // pointer (no stream where it takes a stream); the project file
    // commands have their own tests.
    const Case cases[] = {
        { 0xF1000002, 0xFF00FF00, kPassed }, { 0xFF000001, 0, kPassed }, { 0xFF000005, record, kAnswered },
        { 0xFF000006, 0, kAnswered },
        { 0xFF000007, 0, kPassed }, { 0xFF000008, 0, kPassed }, { 0xFF000009, 0, kPassed },
        { 0xFF000009, 1, kAnswered }, { 0xFF00000D, 0, kAnswered }, { 0xFF00000E, record, kAnswered },
        { 0xFF000011, 0, kPassed }, { 0xFF000012, record, kPassed }, { 0xFF000013, 0, kAnswered },
        { 0xFF000014, record, kPassed }, { 0xFF000027, record, kPassed }, { 0xFF000028, record, kPassed },
        { 0xFF00002C, record, kPassed }, { 0xFF000031, record, kPassed }, { 0xFF000036, 4902, kPassed },
        { 0xFF000038, record, kPassed }, { 0xFF001006, 0, kAnswered }, { 0xFF00103F, record, kAnswered },
        { 0xFF001042, 0, kPassed }, { 0xFF001043, record, kAnswered }, { 0xFF001044, record, kPassed },
        { 0xFF001045, record, kPassed }, { 0xFF001046, 0, kAnswered }, { 0xFF001047, 0, kAnswered },
        { 0xFF001048, record, kPassed }, { 0xFF001049, record, kPassed }, { 0xFF00104A, record, kPassed },
        { 0xFF00104B, -2, kPassed }, { 0xFF00104D, record, kAnswered }, { 0xFF00104E, record, kPassed },
        { 0xFF00104F, record, kPassed }, { 0xFF00105C, record, kPassed }, { 0xFF000037, 0, kPassed },
    };
    for (const Case& k : cases) {
        log.clear();
        // A command may write its result into the block, so it is zeroed again or the next command
        // would read leftovers.
        memset(block, 0, sizeof block);
        backbone.HandleMessage(k.id, nullptr, k.param, 1);
        bool reached = false;
        for (const std::string& line : log)
            reached |= line == "canvas " + Id(k.id);
        EXPECT_EQ(reached, k.route == kPassed) << std::hex << k.id << " " << k.param;
    }
    // A resize to a size a painting can have goes on to the canvas; the
    // zeroed record above was refused before it.
    log.clear();
    CResizeParams resize;
    resize.width = 20;
    resize.height = 10;
    EXPECT_EQ(backbone.HandleMessage(0xFF00104D, nullptr, i64(intptr_t(&resize)), 1), 0u);
    EXPECT_NE(std::find(log.begin(), log.end(), "canvas " + Id(0xFF00104D)), log.end());
    EXPECT_EQ(backbone.PaintingWidth(), 20);
    // The tool hears of the colour through its own message.
    auto* crayon = static_cast<LoggingTool*>(backbone.FindTool(4902));
    EXPECT_NE(std::find(crayon->messages.begin(), crayon->messages.end(), 0xF1000002u), crayon->messages.end());
}

TEST_F(ControllerCommandTest, PressureBiasIsKeptWithinRange)
{
    // The bias is a global that other tests share, so its value is saved here and put back at the
    // end.
    const f32 saved = PressureBias;
    struct Case {
        f32 given;
        f32 kept;
    };
    // One value inside the range, one beyond each end, and both ends themselves: -2 becomes 0, 7.5
    // becomes 1, and 0 and 1 stay as they are.
    const Case cases[] = { { 0.3f, 0.3f }, { -2.0f, 0.0f }, { 7.5f, 1.0f }, { 0.0f, 0.0f }, { 1.0f, 1.0f } };
    for (const Case& k : cases) {
        f32 value = k.given;
        backbone.HandleMessage(0xFF000027, nullptr, i64(intptr_t(&value)), 1);
        // Starts outside the allowed range, so a query that wrote nothing could not match any
        // expected value.
        f32 read = -1.0f;
        backbone.HandleMessage(0xFF000027, nullptr, i64(intptr_t(&read)), 0);
        EXPECT_EQ(read, k.kept) << k.given;
    }
    SetPressureBias(saved);
}
