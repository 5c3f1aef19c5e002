#pragma once

// What the interface benchmarks start from: the headless platform with the
// built bundle's folders, an application made on it, and the toolkit put
// back as it was once the benchmark is done; and the program's own
// interface built from the built resources as one such application.

#include "Interface/CDVXBackdrop.h"
#include "Vorlik/App/CAppMac.h"
#include "Vorlik/FileIO/vAppFolders.h"
#include "Vorlik/Platform/Backends/vPlatformHeadless.h"
#include "Vorlik/Text/vFontLibrary.h"

namespace bench_interface {

// The program's main root widget with all its panes in a headless
// 1024 × 768 window, its commands going to the Controller. A Silent one
// plays no interface sounds.
template<typename Controller, bool Silent = false>
class InterfaceApp final : public CApp {
public:
    Controller controller;
    CDVXBackdrop* backdrop { nullptr };

    eResult InitInstance(const vCString&) override
    {
        backdrop = new CDVXBackdrop;
        if (eResult result = backdrop->LoadByName(vCString("Velmora")); result != eSuccess) {
            delete backdrop;
            backdrop = nullptr;
            return result;
        }
        if constexpr (Silent)
            backdrop->soundsOn = 0;
        vCCmdTarget::SetAppTarget(&controller);
        vCCmdTarget::SetViewTarget(backdrop);
        return CreateMainWindow(backdrop, 0xFFFFFFFF, 6, CFloatPoint(1024.0f, 768.0f), CFloatPoint(-1.0f, -1.0f),
            nullptr, 1);
    }
};

// Takes every command and answers nothing.
class QuietController final : public vCCmdTarget {
public:
    u32 HandleMessage(vMessageID, vCCmdTarget*, i64, u32) override { return 0; }
};

// An App made on the headless platform, which finds the built bundle's
// resources; the benchmark starts it. At the end the App is quit if its
// window is still up and deleted, and the command targets, the font library
// and the platform are put back, so that the next benchmark starts afresh.
template<typename App>
struct HeadlessStart {
    vPlatformHeadless platform;
    App* app { nullptr };

    HeadlessStart()
    {
        vPlatform::Install(&platform);
        SetAppFolders(vCString(VELMORA_BINARY_DIR "/Velmora 2.app/Contents/"), vCString(VELMORA_BINARY_DIR "/"));
        app = new App;
    }
    ~HeadlessStart()
    {
        if (CAppBase::GetMainWindow())
            app->CApp::Quit();
        delete app;
        vCCmdTarget::SetViewTarget(nullptr);
        vCCmdTarget::SetAppTarget(nullptr);
        DoneFontLibrary();
        vPlatform::Install(nullptr);
    }
    HeadlessStart(const HeadlessStart&) = delete;
    HeadlessStart& operator=(const HeadlessStart&) = delete;

    bool StartApp() { return app->Start(vCString("")) == eSuccess; }
};

}
