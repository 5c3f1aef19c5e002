#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Document/Canvas/CProjectInfo.h"
#include "Document/Controller/CDVXBackbone.h"
#include "Interface/CDVXApp.h"
#include "Interface/CDVXBackdrop.h"
#include "Vorlik/Core/vUtf8.h"
#include "Vorlik/FileIO/vAppFolders.h"
#include "Vorlik/Platform/Backends/vPlatformHeadless.h"
#include "Vorlik/Platform/Backends/vWindowHeadless.h"
#include "Vorlik/Platform/vInputRouter.h"
#include "Vorlik/Widgets/CMacWindow.h"
#include "support/ManualClock.h"
#include "support/ResourceFiles.h"
#include "support/TempFolder.h"

namespace app_tests {

constexpr vMessageID kNewPainting = 0xFF000002;
constexpr vMessageID kOpenPainting = 0xFF000004;
constexpr vMessageID kModified = 0xFF00000E;
constexpr vMessageID kAskToSave = 0xFF00001C;

inline std::string Utf8(const vCString& text)
{
    std::string out;
    for (i32 i = 0; i < text.length; ++i) {
        u32 unit = text.chars[i];
        if (unit < 0x80) {
            out += char(unit);
        } else if (unit < 0x800) {
            out += char(0xC0 | (unit >> 6));
            out += char(0x80 | (unit & 0x3F));
        } else {
            out += char(0xE0 | (unit >> 12));
            out += char(0x80 | ((unit >> 6) & 0x3F));
            out += char(0x80 | (unit & 0x3F));
        }
    }
    return out;
}

// The document controller's double: it records what it is sent, with the
// test clock's time, and answers opening (unless it is to open files), new
// paintings and the modified flag as the test says. Everything else goes to
// the real controller.
class RecordingBackbone final : public CDVXBackbone {
public:
    struct Message {
        vMessageID id { 0 };
        u32 isSet { 0 };
        u64 atMs { 0 };
        std::string name;
        std::string path;
        i32 width { 0 };
        i32 height { 0 };
    };

    u32 HandleMessage(vMessageID id, vCCmdTarget* sender, i64 param, u32 isSet) override
    {
        Message message;
        message.id = id;
        message.isSet = isSet;
        message.atMs = GetClock()->GetMicroseconds() / 1000;
        if ((id == kOpenPainting || id == kNewPainting) && param) {
            auto* project = reinterpret_cast<CProjectInfo*>(param);
            message.name = Utf8(project->name);
            message.path = Utf8(project->path.GetFullPath());
            message.width = project->width;
            message.height = project->height;
        }
        messages.push_back(message);
        if (id == kOpenPainting && !opensFiles)
            return openAnswer;
        if (id == kModified && !isSet && param) {
            *reinterpret_cast<u32*>(param) = modifiedValue;
            return 0;
        }
        // Set (the save question's Don't Save): the flag the test reads.
        if (id == kModified && isSet && param)
            modifiedValue = *reinterpret_cast<const u32*>(param);
        return CDVXBackbone::HandleMessage(id, sender, param, isSet);
    }

    std::vector<Message> Of(vMessageID id) const
    {
        std::vector<Message> found;
        for (const Message& message : messages) {
            if (message.id == id)
                found.push_back(message);
        }
        return found;
    }

    std::vector<Message> messages;
    u32 openAnswer { 0 };
    // Opens are the real controller's, reading the file.
    bool opensFiles { false };
    u32 modifiedValue { 0 };
};

// A backdrop whose loading from the resource file fails with `code`.
class UnloadableBackdrop final : public CDVXBackdrop {
public:
    explicit UnloadableBackdrop(eResult failure)
        : code(failure)
    {
    }
    eResult GetFromRes(const vCString&, vCStream*, vCResourceDirectory*) override { return code; }
    eResult code;
};

// The application with doubles where the test asks for them, its splash
// hold paced by the test clock (100 ms a pause).
class TestApp final : public CDVXApp {
public:
    enum class Fault { kNone, kNoBackdrop, kBackdropLoad, kNoController, kNoWindow };

    explicit TestApp(ManualClock& testClock)
        : clock(testClock)
    {
    }

    eResult InitResources() override
    {
        eResult result = CDVXApp::InitResources();
        if (result == eSuccess && editStrings)
            editStrings(stringTable);
        return result;
    }
    void Enable() override
    {
        if (!enabledAtMs)
            enabledAtMs = clock.now / 1000;
        CDVXApp::Enable();
    }

    RecordingBackbone* Controller() const { return controller; }

    Fault fault { Fault::kNone };
    eResult loadFailure { eResReadError };
    // What the controller answers an open with, unless it reads files.
    u32 openAnswer { 0 };
    bool opensFiles { false };
    std::function<void(vCStringTable&)> editStrings;
    // Called in each pause of the splash hold.
    std::function<void()> duringSplash;
    u64 enabledAtMs { 0 };
    int pauses { 0 };
    // Whether the heartbeat was off in every pause.
    bool heartbeatOffInPauses { true };

protected:
    CDVXBackdrop* NewBackdrop() override
    {
        if (fault == Fault::kNoBackdrop)
            return nullptr;
        if (fault == Fault::kBackdropLoad)
            return new UnloadableBackdrop(loadFailure);
        return CDVXApp::NewBackdrop();
    }
    CDVXBackbone* NewDocumentController() override
    {
        if (fault == Fault::kNoController)
            return nullptr;
        controller = new RecordingBackbone;
        controller->openAnswer = openAnswer;
        controller->opensFiles = opensFiles;
        return controller;
    }
    CAppWindow* NewWindow() override { return fault == Fault::kNoWindow ? nullptr : CDVXApp::NewWindow(); }
    void PauseDuringSplash() override
    {
        ++pauses;
        if (heartbeatEnabled)
            heartbeatOffInPauses = false;
        if (duringSplash)
            duringSplash();
        clock.AdvanceMs(100);
    }

private:
    ManualClock& clock;
    RecordingBackbone* controller { nullptr };
};

inline CMacWindow* MainWindow() { return static_cast<CMacWindow*>(CAppBase::GetMainWindow()); }
inline vWindowHeadless* MainHost()
{
    return MainWindow() ? static_cast<vWindowHeadless*>(MainWindow()->GetHost()) : nullptr;
}

// A bundle of its own for each test: the built resource files copied into
// a temporary Contents/Resources, which a test may replace or damage.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vPlatform::Install(&platform);
        vInputRouter::Get().Reset();
        resources = bundle.MakeFolder("Velmora 2.app/Contents/Resources");
        for (const char* name : { "system.vrf", "system.vsf" })
            std::filesystem::copy_file(resource_files::BuiltResourcesFolder() / name, resources + "/" + name);
        SetAppFolders(vCString((bundle.Path("Velmora 2.app/Contents") + "/").c_str()),
            vCString((bundle.Path() + "/").c_str()));
    }
    void TearDown() override
    {
        delete app;
        app = nullptr;
        vInputRouter::Get().Reset();
        vPlatform::Install(nullptr);
    }
    TestApp& MakeApp()
    {
        app = new TestApp(clock);
        return *app;
    }
    // Makes the application and runs its start-up.
    eResult Start(const std::string& documentPath = "")
    {
        if (!app)
            MakeApp();
        vCString path;
        path.SetFromUtf8(documentPath.c_str());
        return app->Start(path);
    }
    std::string Text(vStringID id) const { return Utf8(app->stringTable.GetString(id)); }
    std::string Resource(const char* name) const { return resources + "/" + name; }

    ManualClock clock;
    vPlatformHeadless platform;
    TempFolder bundle;
    std::string resources;
    TestApp* app { nullptr };
};

}
