#pragma once

#include <gtest/gtest.h>

#include <string>

#include "Document/Canvas/CCanvas.h"
#include "Document/Controller/CDVXBackbone.h"
#include "Document/View/vCCursorOverlay.h"
#include "Interface/InterfaceMessages.h"
#include "Tools/Base/CToolBase.h"
#include "Tools/ToolRegistry.h"
#include "Vorlik/FileIO/vAppFolders.h"
#include "Vorlik/Platform/vInputRouter.h"
#include "Vorlik/Text/vFontLibrary.h"
#include "support/InterfaceRig.h"
#include "support/TestText.h"

// The product's interface with the real document controller, started on
// the given platform (the headless one, or GTK's in the window tests) with
// a new 320 × 240 painting shown in the root's canvas display. The
// platform is the first member so that it outlives the controller and the
// application.
template <class Platform>
class RealControllerRig : public ::testing::Test {
protected:
    // Call through ASSERT_NO_FATAL_FAILURE: a failed step ends the start.
    // The bundle is the built program's unless the Contents folder of
    // another and the folder holding it are given.
    void StartWithPainting(const std::string& contents = VELMORA_BINARY_DIR "/Velmora 2.app/Contents/",
        const std::string& bundle = VELMORA_BINARY_DIR "/")
    {
        RegisterTools();
        vPlatform::Install(&platform);
        vInputRouter::Get().Reset();
        SetAppFolders(vCString(contents.c_str()), vCString(bundle.c_str()));
        app = new InterfaceTestApp(&output, backbone);
        ASSERT_EQ(app->Start(vCString("")), eSuccess);
        ASSERT_NE(backbone.canvas, nullptr);
        // The display the painting is shown in: the root's widget 5.
        ASSERT_EQ(backbone.canvas->AttachView(app->backdrop->canvasWidget), eSuccess);
        CProjectInfo painting(320, 240, Utf8String("Untitled"), vCString(), nullptr);
        ASSERT_EQ(backbone.HandleMessage(kNewPaintingMessage, app, i64(reinterpret_cast<intptr_t>(&painting)), 1), 0u);
    }
    void SetToolSize(f32 size)
    {
        backbone.HandleMessage(kToolSizeMessage, nullptr, i64(reinterpret_cast<intptr_t>(&size)), 1);
    }
    void TearDown() override { Close(); }
    // Safe to call again: the second time only clears what is clear.
    void Close()
    {
        QuitApp();
        ReleaseGlobals();
    }
    void QuitApp()
    {
        if (app && CAppBase::GetMainWindow())
            app->CApp::Quit();
        delete app;
        app = nullptr;
    }
    // What the start installed for the whole process.
    void ReleaseGlobals()
    {
        vCCmdTarget::SetViewTarget(nullptr);
        vCCmdTarget::SetAppTarget(nullptr);
        DoneFontLibrary();
        vInputRouter::Get().Reset();
        vPlatform::Install(nullptr);
    }

    CDVXBackdrop& Root() { return *app->backdrop; }
    CVL2CursorManager& Overlay() { return app->backdrop->cursorManager; }
    // On the headless platform only.
    vWindowHeadless& Host()
    {
        return *static_cast<vWindowHeadless*>(static_cast<CMacWindow*>(CAppBase::GetMainWindow())->GetHost());
    }

    Platform platform;
    RecordingOutput output;
    CDVXBackbone backbone;
    InterfaceTestApp* app { nullptr };
};
