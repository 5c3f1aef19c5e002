#pragma once

#include <memory>

#include "Vorlik/App/CAppMac.h"
#include "Vorlik/Core/vCArray.h"
#include "Vorlik/Core/vCString.h"

class CDVXBackbone;
class CDVXBackdrop;
class CImWidget;
class CSplashScreen;
class CWindowNotice;
class vCUpdateClient;

// The painting application: it makes the main root widget, the document
// controller, the splash and the main window, opens the first painting,
// quits without losing work and reports failures the user must see. One
// instance, made and destroyed in main.
class CDVXApp : public CApp {
public:
    static constexpr vStringID kProductNameText = 3000000000;
    static constexpr vStringID kNewPaintingNameText = 3000000005;
    static constexpr vStringID kNoSavePromptText = 3000000011;
    static constexpr vStringID kOpenFailedText = 3000000024;
    static constexpr vStringID kCurrentLanguageText = 3000000049;
    // How to dismiss an alert shown in the main window.
    static constexpr vStringID kAlertInWindowHintText = 3000001340;
    static constexpr vStringID kFirstVariantText = 3000000050;
    static constexpr vStringID kLastVariantText = 3000000057;
    static constexpr u32 kSplashWidgetID = 108201;
    static constexpr i32 kWindowWidth = 1024;
    static constexpr i32 kWindowHeight = 768;
    // How long the splash stays up after the first painting is there.
    static constexpr u32 kSplashHoldMs = 2500;

    CDVXBackbone* documentController { nullptr };
    // The controller's update client, from the update library's maker;
    // owned here and deleted after the controller, which uses it.
    vCUpdateClient* updateClient { nullptr };
    vStringID languageVariant { kFirstVariantText };
    u32 updateRunning { 0 };

    explicit CDVXApp(vAudioOutput* audio = nullptr);
    ~CDVXApp() override;

    eResult InitResources() override;
    eResult InitInstance(const vCString& documentPath) override;
    eResult OnIdle() override;
    void OnQuitCommand() override { }
    void Quit() override;
    eResult OnQuitRequest() override;
    eResult OpenDocuments(const vCArray<vCString>& paths) override;
    eResult ShowErrorMessage(eResult code, const vCString& detail) override;
    eResult ShowAlertText(const vCString& message, const vCString& detail) override;
    eResult CreateTabletState() override { return CApp::CreateTabletState(); }
    // 0: not taken, the host goes on with its own handling; anything else
    // is the menus' answer.
    u32 HandleCommand(const CAppCommandEvent& event) override;

    // The main window's root widget; null while there is none.
    static CDVXBackdrop* GetMainBackdrop();
    // The language variant of the application that runs, or the default
    // one while none does.
    static vStringID CurrentLanguageVariant();
    // 1 once the start-up has ended and the heartbeat works.
    u32 IsInterfaceReady() const { return interfaceReady; }

protected:
    // The objects start-up makes; tests put doubles in their place.
    virtual CDVXBackdrop* NewBackdrop();
    virtual CDVXBackbone* NewDocumentController();
    // One pause of the splash hold, while input is being held back.
    virtual void PauseDuringSplash();
    void ReportStartFailure(eResult code) override;

private:
    class CSplashCloser;

    void PickLanguageVariant();
    void NameApplicationMenu();
    eResult LoadBackdropAndController(CDVXBackdrop* backdrop);
    CSplashScreen* ShowSplash(CImWidget* picture);
    eResult OpenMainWindow(CDVXBackdrop* backdrop);
    void FinishStart(CDVXBackdrop* backdrop, const vCString& documentPath, CSplashCloser& splash);
    // True when the painting has unsaved changes: the save prompt is then
    // up, or the user has been told it cannot be.
    bool HeldForUnsavedWork();
    void OpenFirstPainting(CDVXBackdrop* backdrop, const vCString& documentPath);
    void NewFirstPainting(CDVXBackdrop* backdrop);
    void HoldSplash();
    void PrepareDialogs();
    void NoteMainWindowDrawn();
    void OpenHeldDocuments();
    eResult OpenFirstExisting(const vCArray<vCString>& paths);
    eResult CheckResourceContents();
    vCString AppText(vStringID id);

    u32 interfaceReady { 0 };
    // The start-up trace has marked the main window's first frame.
    bool mainWindowDrawn { false };
    // Alerts shown since the start-up began; a failed start that showed
    // one needs no second.
    u32 startAlerts { 0 };
    u32 reportsBeforeStart { 0 };
    // Files handed over before the interface was ready, in order; each
    // hand-over ends at the index kept in heldBatchEnds.
    vCArray<vCString> heldPaths;
    vCArray<i32> heldBatchEnds;
    // Shows an alert in the main window when its dialog cannot be built.
    std::unique_ptr<CWindowNotice> windowNotice;
};
