/*
 * Starts and stops the interface for tests. SetUp installs the platform, input state and folders,
 * then starts an InterfaceTestApp, whose InitInstance loads the root and opens the window. While a
 * test runs, the overrides record quits, yields and alerts for it to inspect. TearDown quits the
 * application and clears the process-wide state again.
 */
#include "support/InterfaceRig.h"

#include "Vorlik/FileIO/vAppFolders.h"
#include "Vorlik/Text/vFontLibrary.h"
#include "Vorlik/Platform/vInputRouter.h"
#include "support/TestText.h"

InterfaceTestApp::InterfaceTestApp(vAudioOutput* audio, vCCmdTarget& target)
    : CApp(audio)
    , controller(target)
{
}

eResult InterfaceTestApp::InitInstance(const vCString&)
{
    backdrop = new CDVXBackdrop;
    if (eResult result = backdrop->LoadByName(vCString("Velmora")); result != eSuccess) {
        delete backdrop;
        backdrop = nullptr;
        return result;
    }
    vCCmdTarget::SetAppTarget(&controller);
    vCCmdTarget::SetViewTarget(backdrop);
    eResult result = CreateMainWindow(backdrop, 0xFFFFFFFF, 6, CFloatPoint(1024.0f, 768.0f),
        CFloatPoint(-1.0f, -1.0f), nullptr, 1);
    if (result != eSuccess) {
        // The view target is cleared before the root is deleted, so it never points at a freed
        // widget.
        vCCmdTarget::SetViewTarget(nullptr);
        delete backdrop;
        backdrop = nullptr;
    }
    return result;
}

// As the product's quit: a painting with changes asks first, and the
// answer comes back here.
void InterfaceTestApp::Quit()
{
    ++quits;
    if (!quitForReal)
        return;
    u32 modified = 0;
    // The query writes through the address passed to it. The quit stops here only if changes are
    // reported and the view's answer is eSuccess; otherwise it goes on.
    if (QueryApp(0xFF00000E, this, i64(reinterpret_cast<intptr_t>(&modified))) == eSuccess && modified
        && SendToView(0xFF00001C, this, 0) == eSuccess)
        return;
    CApp::Quit();
}

eResult InterfaceTestApp::Yield()
{
    ++yields;
    if (onYield) {
        // The scope ends before CApp::Yield, so only the input onYield injects falls inside it.
        vPumpScope pump;
        onYield();
    }
    return CApp::Yield();
}

eResult InterfaceTestApp::ShowErrorMessage(eResult code, const vCString& detail)
{
    errors.push_back({ code, Utf8Of(detail) });
    return eSuccess;
}

eResult InterfaceTestApp::ShowAlertText(const vCString& message, const vCString& detail)
{
    // Error's order is code, detail, message, so the two texts trade places here.
    errors.push_back({ eSuccess, Utf8Of(detail), Utf8Of(message) });
    return eSuccess;
}

void InterfaceRig::SetUp()
{
    vPlatform::Install(&platform);
    vInputRouter::Get().Reset();
    SetAppFolders(vCString(contentsFolder.c_str()), vCString(bundleFolder.c_str()));
    app = new InterfaceTestApp(&output, controller);
    ASSERT_EQ(app->Start(vCString("")), eSuccess);
    ASSERT_NE(app->backdrop, nullptr);
    ASSERT_NE(CAppBase::GetMainWindow(), nullptr);
}

void InterfaceRig::TearDown()
{
    if (app)
        app->CApp::Quit();
    // The qualified call above skips the override, so this quit is neither counted nor held up by
    // a question about changes.
    delete app;
    vCCmdTarget::SetViewTarget(nullptr);
    vCCmdTarget::SetAppTarget(nullptr);
    DoneFontLibrary();
    vInputRouter::Get().Reset();
    vPlatform::Install(nullptr);
}
