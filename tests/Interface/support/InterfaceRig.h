#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Interface/CDVXBackdrop.h"
#include "Interface/Menus/COSMenuManager.h"
#include "Vorlik/App/CAppMac.h"
#include "Vorlik/Platform/Backends/vPlatformHeadless.h"
#include "Vorlik/Platform/Backends/vWindowHeadless.h"
#include "Vorlik/Widgets/CMacWindow.h"
#include "support/RecordingController.h"
#include "support/RecordingOutput.h"
#include "support/TestText.h"

// A stand-in for the product's application object: its start-up loads the
// main root widget "Velmora" from the built resource file, makes the given
// controller (a recording one, or the real one) the application target, and opens the 1024 × 768
// main window on the headless platform, which builds the interface. Quits
// and error messages are recorded; modifier keys are what the test sets,
// or what the window's events carried.
class InterfaceTestApp final : public CApp {
public:
    struct Error {
        eResult code;
        std::string detail;
        // An alert of a text of its own (code 0): its first line.
        std::string message {};
    };

    InterfaceTestApp(vAudioOutput* audio, vCCmdTarget& controller);

    eResult InitInstance(const vCString& documentPath) override;
    void Quit() override;
    // As the product's: the menu bar's events go to the main root's menu
    // manager while it has one.
    u32 HandleCommand(const CAppCommandEvent& event) override
    {
        return backdrop && backdrop->systemMenus ? backdrop->systemMenus->HandleEvent(event) : 0;
    }
    eResult ShowErrorMessage(eResult code, const vCString& detail) override;
    eResult ShowAlertText(const vCString& message, const vCString& detail) override;
    // A test's own modifier state, or (-1) the platform's as tracked from
    // the window's events.
    u32 IsCommandDown() const override { return commandDown < 0 ? CApp::IsCommandDown() : u32(commandDown); }
    u32 IsShiftDown() const override { return shiftDown < 0 ? CApp::IsShiftDown() : u32(shiftDown); }
    u32 IsOptionDown() const override { return optionDown < 0 ? CApp::IsOptionDown() : u32(optionDown); }
    // A tracking loop's heartbeat: onYield runs first, as if inside the
    // host's event pump, so the input it injects is recorded at once and
    // queued for the window (vInputRouter::DeliverQueued hands it over).
    eResult Yield() override;

    vCCmdTarget& controller;
    CDVXBackdrop* backdrop { nullptr };
    int quits { 0 };
    // A quit also asks about changes and closes the windows, as the
    // product's does.
    bool quitForReal { false };
    std::vector<Error> errors;
    i32 commandDown { -1 };
    i32 shiftDown { -1 };
    i32 optionDown { -1 };
    std::function<void()> onYield;
    int yields { 0 };
};

// The product's interface on the headless platform, started and ready.
class InterfaceRig : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    CDVXBackdrop& Backdrop() { return *app->backdrop; }
    CMacWindow& Window() { return *static_cast<CMacWindow*>(CAppBase::GetMainWindow()); }
    vWindowHeadless& Host() { return *static_cast<vWindowHeadless*>(Window().GetHost()); }
    vQuestionAlertHeadless& Questions() { return platform.GetHeadlessQuestions(); }
    u32 Send(vMessageID id, i64 param, u32 isSet = 1) { return Backdrop().HandleMessage(id, nullptr, param, isSet); }
    // The controller's painting: "sky", saved before at path and changed
    // since; the calls recorded so far are forgotten.
    void ShowChangedPainting(CProjectInfo& painting, const char* path)
    {
        painting.path = vCFRef(Utf8String(path));
        painting.name = Utf8String("sky");
        controller.current = &painting;
        controller.modified = 1;
        controller.calls.clear();
    }

    // The bundle the interface starts from: the built program's, unless a
    // fixture names another before SetUp (its Contents folder, and the
    // folder that holds the bundle).
    std::string contentsFolder { VELMORA_BINARY_DIR "/Velmora 2.app/Contents/" };
    std::string bundleFolder { VELMORA_BINARY_DIR "/" };
    vPlatformHeadless platform;
    RecordingOutput output;
    RecordingController controller;
    InterfaceTestApp* app { nullptr };
};
