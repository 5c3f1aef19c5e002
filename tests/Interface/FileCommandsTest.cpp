#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Interface/InterfaceMessages.h"
#include "Interface/Panes/Prompts/CSavePrompt.h"
#include "Interface/Panes/Prompts/CVL2About.h"
#include "Interface/UpdatePaneMaker.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "support/InterfaceRig.h"
#include "support/Oracles.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"
#include "support/TestText.h"

// Open, save and the window title, against the recording controller and
// the headless platform's scripted file dialogs.

namespace {

class FileCommands : public InterfaceRig {
protected:
    void SetUp() override
    {
        InterfaceRig::SetUp();
        fresh.name = Utf8String("Untitled");
        controller.current = &fresh;
        controller.calls.clear();
    }

    CProjectInfo fresh;
};

}

// A painting never saved asks where, proposing its name with the project
// extension; once saved, a save with no changes writes nothing.
TEST_F(FileCommands, SaveAsksOnceThenUsesThePaintingsFile)
{
    controller.modified = 1;
    vPlatformHeadless::DialogAnswer answer;
    answer.path = "/tmp/velmora-files";
    answer.typedName = "harbour.vlmr";
    platform.QueueDialogAnswer(answer);
    EXPECT_EQ(Backdrop().SavePainting(0, nullptr), eSuccess);
    ASSERT_EQ(platform.GetDialogs().size(), 1u);
    EXPECT_EQ(platform.GetDialogs()[0].defaultName, "Untitled.vlmr");
    EXPECT_EQ(platform.GetDialogs()[0].typeNames.size(), 1u);
    EXPECT_FALSE(platform.GetDialogs()[0].allFilesItem);
    auto saves = controller.CallsOf(kSavePaintingMessage);
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].path, "/tmp/velmora-files/harbour.vlmr");
    EXPECT_EQ(saves[0].name, "harbour");

    ASSERT_EQ(controller.current, &controller.painting);
    EXPECT_EQ(Backdrop().SavePainting(0, nullptr), eSuccess);
    EXPECT_EQ(controller.Count(kSavePaintingMessage), 1) << "unchanged: nothing written";
    controller.modified = 1;
    EXPECT_EQ(Backdrop().SavePainting(0, nullptr), eSuccess);
    EXPECT_EQ(controller.Count(kSavePaintingMessage), 2);
    EXPECT_EQ(controller.CallsOf(kSavePaintingMessage)[1].path, "/tmp/velmora-files/harbour.vlmr");
    EXPECT_EQ(platform.GetDialogs().size(), 1u) << "no dialog for a painting with a file";

    EXPECT_EQ(Backdrop().SavePainting(1, nullptr), eSuccess) << "save as always asks";
    EXPECT_EQ(platform.GetDialogs().size(), 2u);
    EXPECT_EQ(controller.Count(kSavePaintingMessage), 2) << "cancelled: nothing written";
}

TEST_F(FileCommands, SaveFailuresAreAnswered)
{
    controller.modified = 1;
    vPlatformHeadless::DialogAnswer failing;
    failing.fail = true;
    platform.QueueDialogAnswer(failing);
    // A chooser that cannot be shown is said here, with what was not done.
    EXPECT_EQ(Backdrop().SavePainting(0, nullptr), eSuccess) << "a dialog that cannot show";
    EXPECT_EQ(controller.Count(kSavePaintingMessage), 0);
    ASSERT_EQ(app->errors.size(), 1u);
    EXPECT_EQ(app->errors[0].code, eCreateFailed);
    EXPECT_EQ(app->errors[0].detail, "The file chooser could not be shown, so the painting was not saved. It keeps "
                                     "its changes.");
    controller.current = nullptr;
    EXPECT_EQ(Backdrop().SavePainting(0, nullptr), eBadParameter) << "no painting";
    // A save the controller fails is shown here, naming the file, and
    // answered 0: the caller has nothing more to tell.
    vCFRef given(Utf8String("/tmp/velmora-files/given.vlmr"));
    controller.current = &fresh;
    controller.saveResult = eFileIOError;
    EXPECT_EQ(Backdrop().SavePainting(0, &given), eSuccess);
    EXPECT_EQ(controller.CallsOf(kSavePaintingMessage).back().name, "given");
    ASSERT_EQ(app->errors.size(), 2u);
    EXPECT_EQ(app->errors[1].code, eFileIOError);
    EXPECT_EQ(app->errors[1].detail, "\u201Cgiven.vlmr\u201D\nThe painting could not be saved. It keeps its changes: "
                                     "save it in another folder or under another name.");
}

// The open command shows the controller's failures itself, naming the
// file, and answers 0.
TEST_F(FileCommands, OpenFailuresAreShownWithTheirDetail)
{
    struct Case {
        u32 code;
        const char* detail; // null: nothing shown
    };
    const Case cases[] = {
        { 10, "\u201Cbad.vlmr\u201D\nThe document could not be opened." },
        { 17, "\u201Cbad.vlmr\u201D\nThe file is not a painting this program can read." },
        { 16, "\u201Cbad.vlmr\u201D\nThe painting could not be opened." },
        { 9, "\u201Cbad.vlmr\u201D\nThe painting could not be opened." },
        { 2, nullptr },
        { 0, nullptr },
    };
    vCFRef file(Utf8String("/tmp/velmora-files/bad.vlmr"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        app->errors.clear();
        controller.openResult = c.code;
        EXPECT_EQ(Backdrop().OpenPainting(&file, 0), eSuccess);
        if (!c.detail) {
            EXPECT_TRUE(app->errors.empty());
            continue;
        }
        ASSERT_EQ(app->errors.size(), 1u);
        EXPECT_EQ(app->errors[0].code, eResult(c.code));
        EXPECT_EQ(app->errors[0].detail, c.detail);
    }
    EXPECT_EQ(Backdrop().OpenPainting(Utf8String(""), 1), eSuccess) << "no dialog answer queued: cancelled";
    EXPECT_EQ(platform.GetDialogs().size(), 1u);
    EXPECT_TRUE(app->errors.empty());
}

TEST_F(FileCommands, WindowTitleIsThePaintingsNameOrTheProducts)
{
    fresh.name = Utf8String("Harbour at dusk");
    EXPECT_EQ(Send(kDocumentTitleMessage, 0), 0u);
    EXPECT_EQ(Utf8Of(Window().GetTitle()), "Harbour at dusk");
    controller.current = nullptr;
    EXPECT_EQ(Backdrop().UpdateWindowTitle(), eSuccess);
    EXPECT_EQ(Utf8Of(Window().GetTitle()), "Velmora");
}

// ---- new painting, image as painting, export, tracing image ----

namespace {

// Stands in for a pane the commands show: counts its shows.
class ShownPane final : public CVL2Pane {
public:
    eResult Show(u32, u32, i64, vCCmdTarget*) override
    {
        ++shows;
        return eSuccess;
    }
    int shows { 0 };
};

int gMadeUpdatePanes = 0;

// Any pane the bundle has a tree for stands in for the update pane.
CVL2Pane* MakeStandInUpdatePane()
{
    ++gMadeUpdatePanes;
    return new CVL2About;
}

class ImageCommands : public FileCommands {
protected:
    void SetUp() override
    {
        FileCommands::SetUp();
        Backdrop().transitionsOn = 0;
        Backdrop().listeners[kListenerNewPainting] = &newPane;
        // The size of the image the controller is given, read during the call.
        controller.answer = [this](const RecordingController::Call& call) -> i64 {
            if (call.id == kNewPaintingMessage) {
                const auto* project = reinterpret_cast<const CProjectInfo*>(intptr_t(call.param));
                made.push_back({ project->width, project->height, Utf8Of(project->name) });
                // The image travels with the painting's record, to be
                // measured with it and pasted as it is made.
                if (const CImage* image = project->image)
                    putSizes.push_back({ image->width, image->height });
            }
            if (call.id == kTracingScaleMessage)
                tracingScale = *reinterpret_cast<const f32*>(intptr_t(call.param));
            if (call.id == kTracingOffsetMessage)
                tracingOffset = *reinterpret_cast<const CIntPoint*>(intptr_t(call.param));
            if (call.id == kLoadTracingImageMessage) {
                frozenDuringLoad = Backdrop().IsBlitFrozen();
                return tracingAnswer;
            }
            return -1;
        };
    }
    void TearDown() override
    {
        Backdrop().listeners[kListenerNewPainting] = nullptr;
        FileCommands::TearDown();
    }
    void Choose(const std::string& path)
    {
        vPlatformHeadless::DialogAnswer answer;
        answer.path = path;
        platform.QueueDialogAnswer(answer);
    }
    std::vector<vMessageID> SetMessages() const
    {
        std::vector<vMessageID> ids;
        for (const auto& call : controller.calls) {
            if (call.isSet && call.id != kPaneHidingMessage)
                ids.push_back(call.id);
        }
        return ids;
    }

    struct Made {
        i32 width;
        i32 height;
        std::string name;
    };
    std::vector<Made> made;
    std::vector<std::pair<i32, i32>> putSizes;
    f32 tracingScale { 0.0f };
    CIntPoint tracingOffset { -1, -1 };
    i64 tracingAnswer { -1 };
    u32 frozenDuringLoad { 0 };
    ShownPane newPane;
    TempFolder folder;
};

}

// A small image makes a painting of at least 50 × 50 named after the file;
// a large one its own size. Pillow writes the fixtures.
TEST_F(ImageCommands, AnImageBecomesAPaintingOfItsSizeNamedAfterItsFile)
{
    SKIP_IF_MISSING(MissingPython({ "PIL" }));
    ASSERT_TRUE(PythonSucceeds("import sys; from PIL import Image\n"
                               "Image.new('RGB', (20, 10), (200, 30, 40)).save(sys.argv[1])\n"
                               "Image.new('RGBA', (130, 70), (10, 90, 40, 255)).save(sys.argv[2])",
        { folder.Path("small.png"), folder.Path("harbour at dusk.png") }));
    struct Case {
        std::string file;
        i32 width, height;
        std::string name;
        std::pair<i32, i32> image;
    };
    const Case cases[] = {
        { "small.png", 50, 50, "small", { 20, 10 } },
        { "harbour at dusk.png", 130, 70, "harbour at dusk", { 130, 70 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        made.clear();
        putSizes.clear();
        controller.calls.clear();
        Choose(folder.Path(c.file));
        EXPECT_EQ(Backdrop().OpenImageAsPainting(0), eSuccess);
        EXPECT_EQ(SetMessages(), (std::vector<vMessageID> { kNewPaintingMessage, 0xFF001001 }));
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0].width, c.width);
        EXPECT_EQ(made[0].height, c.height);
        EXPECT_EQ(made[0].name, c.name);
        ASSERT_EQ(putSizes.size(), 1u);
        EXPECT_EQ(putSizes[0], c.image);
        EXPECT_TRUE(app->errors.empty());
    }
    const auto& dialog = platform.GetDialogs().back();
    EXPECT_EQ(dialog.kind, eFileDialogKind::kOpen);
}

// Public images the codecs must refuse, whole or cut short: the user is told
// and the painting stays as it was.
TEST_F(ImageCommands, DamagedImagesAreReportedAndChangeNothing)
{
    REQUIRE_CORPORA();
    const std::string corpora = CorporaPath();
    std::vector<std::string> files;
    for (const char* name : { "xcrn0g04.png", "xd0n2c08.png", "xhdn0g08.png", "xs1n0g01.png", "xlfn0g04.png" })
        files.push_back(corpora + "/pngsuite/png/" + name);
    // A real image cut to its first 100 bytes.
    std::ifstream whole(corpora + "/pngsuite/png/basn2c08.png", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 100u);
    std::ofstream(folder.Path("cut.png"), std::ios::binary).write(bytes.data(), 100);
    files.push_back(folder.Path("cut.png"));
    files.push_back(folder.Path("missing.png"));
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        app->errors.clear();
        controller.calls.clear();
        Choose(file);
        EXPECT_EQ(Backdrop().OpenImageAsPainting(0), eSuccess);
        EXPECT_TRUE(SetMessages().empty()) << std::hex << SetMessages()[0];
        ASSERT_EQ(app->errors.size(), 1u);
        EXPECT_EQ(app->errors[0].code, eFileIOError);
        // Named; the file that is not there with the system's reason.
        std::string name = std::filesystem::path(file).filename().string();
        std::string reason = name == "missing.png" ? ": No such file or directory" : "";
        EXPECT_EQ(app->errors[0].detail, "\u201C" + name + "\u201D" + reason + "\nThe image could not be opened.");
    }
}

// With changes, each command asks first and names what it was doing; the
// answer not to save goes straight on, the answer to save saves first.
TEST_F(ImageCommands, ChangesAreAskedAboutBeforeANewPaintingOrAnImage)
{
    controller.modified = 1;
    app->commandDown = 1;
    vHandled handled = 0;
    ASSERT_EQ(Backdrop().OnKeyDown(&handled, 14), eSuccess);
    ASSERT_TRUE(Backdrop().savePrompt->IsVisible());
    EXPECT_EQ(Backdrop().savePrompt->replyParam, i32(kPendingNew));
    Backdrop().savePrompt->Hide(0, 0, CSavePrompt::kDontSaveID);
    EXPECT_EQ(newPane.shows, 1) << "shown after the answer, without a second question";
    EXPECT_FALSE(Backdrop().savePrompt->IsVisible());
    EXPECT_EQ(controller.Count(kSavePaintingMessage), 0);

    controller.modified = 1;
    fresh.path = vCFRef(Utf8String(folder.Path("sky.vlmr").c_str()));
    ASSERT_EQ(Backdrop().OnKeyDown(&handled, 9), eSuccess);
    ASSERT_TRUE(Backdrop().savePrompt->IsVisible());
    EXPECT_EQ(Backdrop().savePrompt->replyParam, i32(kPendingOpenImage));
    EXPECT_TRUE(platform.GetDialogs().empty());
    Backdrop().savePrompt->Hide(0, 0, CSavePrompt::kSaveID);
    EXPECT_EQ(controller.Count(kSavePaintingMessage), 1);
    ASSERT_EQ(platform.GetDialogs().size(), 1u) << "then the image dialog";
    EXPECT_EQ(platform.GetDialogs()[0].kind, eFileDialogKind::kOpen);
    EXPECT_TRUE(app->errors.empty()) << "the cancelled dialog is not reported";
}

// Cancelled dialogs are never reported; dialogs that fail name the command.
TEST_F(ImageCommands, DialogFailuresNameTheCommandButCancelsAreSilent)
{
    struct Case {
        const char* name;
        eResult (CDVXBackdrop::*command)();
        eResult code;
        const char* detail;
    };
    const Case cases[] = {
        { "export", &CDVXBackdrop::ExportImage, eCreateFailed,
            "The file chooser could not be shown, so the painting was not exported." },
        { "tracing", &CDVXBackdrop::LoadTracingImage, eCreateFailed, "No image could be chosen." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app->errors.clear();
        vPlatformHeadless::DialogAnswer cancel;
        cancel.cancel = true;
        platform.QueueDialogAnswer(cancel);
        EXPECT_EQ((Backdrop().*c.command)(), eSuccess);
        EXPECT_TRUE(app->errors.empty());
        vPlatformHeadless::DialogAnswer fail;
        fail.fail = true;
        platform.QueueDialogAnswer(fail);
        EXPECT_EQ((Backdrop().*c.command)(), eSuccess);
        ASSERT_EQ(app->errors.size(), 1u);
        EXPECT_EQ(app->errors[0].code, c.code);
        EXPECT_EQ(app->errors[0].detail, c.detail);
    }
    app->errors.clear();
    vPlatformHeadless::DialogAnswer fail;
    fail.fail = true;
    platform.QueueDialogAnswer(fail);
    EXPECT_EQ(Backdrop().OpenImageAsPainting(1), eSuccess);
    ASSERT_EQ(app->errors.size(), 1u);
    EXPECT_EQ(app->errors[0].code, eCreateFailed);
    EXPECT_EQ(app->errors[0].detail, "The image could not be opened.");
}

// The chosen file goes to the controller, then the image is placed at its
// natural size at the origin and shown; a load that fails is reported.
TEST_F(ImageCommands, TracingImageIsLoadedPlacedAndShown)
{
    Choose("/tmp/velmora-files/trace.png");
    EXPECT_EQ(Backdrop().LoadTracingImage(), eSuccess);
    EXPECT_EQ(SetMessages(), (std::vector<vMessageID> { kLoadTracingImageMessage, kTracingScaleMessage,
                                 kTracingOffsetMessage, kTracingVisibilityMessage }));
    EXPECT_EQ(tracingScale, 0.5f);
    EXPECT_EQ(tracingOffset, CIntPoint(0, 0));
    EXPECT_EQ(controller.CallsOf(kTracingVisibilityMessage)[0].param, 1);
    EXPECT_EQ(controller.CallsOf(kLoadTracingImageMessage).size(), 1u);
    EXPECT_EQ(frozenDuringLoad, 1u) << "the window waits for the whole change";
    EXPECT_EQ(Backdrop().IsBlitFrozen(), 0u) << "and copies again afterwards";

    controller.calls.clear();
    tracingAnswer = eInvalidFile;
    Choose("/tmp/velmora-files/trace.png");
    EXPECT_EQ(Backdrop().LoadTracingImage(), eSuccess);
    EXPECT_EQ(SetMessages(), (std::vector<vMessageID> { kLoadTracingImageMessage }));
    ASSERT_EQ(app->errors.size(), 1u);
    EXPECT_EQ(app->errors[0].code, eInvalidFile);
    EXPECT_EQ(app->errors[0].detail, "\u201Ctrace.png\u201D\nThe image could not be loaded.");
}

// The update pane is made once and kept; without a maker the user is told.
TEST_F(ImageCommands, TheUpdatePaneIsMadeOnce)
{
    SetUpdatePaneMaker(nullptr);
    EXPECT_EQ(Backdrop().CheckForUpdates(), eSuccess);
    EXPECT_EQ(Backdrop().update, nullptr);
    ASSERT_EQ(app->errors.size(), 1u);
    EXPECT_EQ(app->errors[0].code, eCreateFailed);
    EXPECT_EQ(app->errors[0].detail, "The update pane could not be shown.");

    app->errors.clear();
    gMadeUpdatePanes = 0;
    SetUpdatePaneMaker(&MakeStandInUpdatePane);
    app->commandDown = 1;
    vHandled handled = 0;
    ASSERT_EQ(Backdrop().OnKeyDown(&handled, 21), eSuccess);
    ASSERT_NE(Backdrop().update, nullptr);
    EXPECT_TRUE(Backdrop().update->IsVisible());
    Backdrop().update->Hide(0, 0, 0);
    CVL2Pane* first = Backdrop().update;
    ASSERT_EQ(Backdrop().OnKeyDown(&handled, 'u'), eSuccess);
    EXPECT_EQ(Backdrop().update, first);
    EXPECT_TRUE(Backdrop().update->IsVisible());
    EXPECT_EQ(gMadeUpdatePanes, 1);
    EXPECT_TRUE(app->errors.empty());
    SetUpdatePaneMaker(nullptr);
}

// The guide, the shortcut sheet and the web page go to the desktop, one
// launch each, as file addresses beside the application and the address.
TEST_F(ImageCommands, DocumentsAndTheWebPageGoToTheDesktop)
{
    vHandled handled = 0;
    ASSERT_EQ(Backdrop().OnKeyDown(&handled, -248), eSuccess);
    EXPECT_EQ(Send(0xFF001059, 0), eSuccess);
    EXPECT_EQ(Send(0xFF001058, 0), eSuccess);
    EXPECT_EQ(Send(0xFF000020, 0), eSuccess);
    const std::string beside = "file://" VELMORA_BINARY_DIR "/Documentation/";
    EXPECT_EQ(platform.GetLaunches(),
        (std::vector<std::string> { beside + "guide.html", beside + "shortcuts.html", "https://www.velmora.invalid/help/",
            beside + "guide.html" }));
    EXPECT_TRUE(app->errors.empty());
}

// The guide is there but the desktop's handler for its type cannot start:
// the web browser shows it. When no browser starts either, the alert says
// that no application could open it and gives the file's whole path; a
// guide that is not there is told as missing, with its path too.
TEST_F(ImageCommands, AGuideNoHandlerOpensGoesToTheBrowserOrSaysSo)
{
    const std::string folder = VELMORA_BINARY_DIR "/Documentation/";
    ASSERT_TRUE(std::filesystem::exists(folder + "guide.html"));
    vHandled handled = 0;
    platform.SetLaunchAnswers(false, true);
    ASSERT_EQ(Backdrop().OnKeyDown(&handled, -248), eSuccess);
    EXPECT_EQ(platform.GetLaunches(), std::vector<std::string> { "file://" + folder + "guide.html" });
    EXPECT_EQ(platform.GetBrowserLaunches(), std::vector<std::string> { "file://" + folder + "guide.html" });
    EXPECT_TRUE(app->errors.empty());

    platform.SetLaunchAnswers(false, false);
    EXPECT_EQ(Send(0xFF000020, 0), eSuccess);
    ASSERT_EQ(app->errors.size(), 1u);
    EXPECT_EQ(app->errors[0].code, eFileOpenError);
    EXPECT_EQ(app->errors[0].detail, "\u201C" + folder + "guide.html\u201D\n"
        "No application could be started to open it. You can open the file yourself.");
    EXPECT_EQ(platform.GetBrowserLaunches().size(), 2u);

    app->errors.clear();
    platform.SetLaunchAnswers(true, true);
    // Not there, nor its folder (a missing file in a folder that is there
    // opens the folder).
    ASSERT_EQ(app->stringTable.SetString(3000000034u, Utf8String("Manual/gone.html")), eSuccess);
    EXPECT_EQ(Send(0xFF000020, 0), eSuccess);
    ASSERT_EQ(app->errors.size(), 1u);
    EXPECT_EQ(app->errors[0].code, eFileNotFound);
    EXPECT_EQ(app->errors[0].detail,
        "\u201C" VELMORA_BINARY_DIR "/Manual/gone.html\u201D\nThe document could not be opened.");
    EXPECT_EQ(platform.GetLaunches().size(), 2u) << "nothing is launched for a missing guide";
}
