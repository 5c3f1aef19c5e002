#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Vorlik/Core/CMessageHub.h"
#include "Vorlik/Core/CResourcePool.h"
#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/Core/vCString.h"

// Stands in for the application object: models the system arrow, the root
// widget's cursor widget and the heartbeat flag as the application class
// does, logs every platform-level change, and installs itself as the global
// application for its lifetime.
class FakeAppServices final : public vCAppServices {
public:
    FakeAppServices();
    ~FakeAppServices() override;
    FakeAppServices(const FakeAppServices&) = delete;
    FakeAppServices& operator=(const FakeAppServices&) = delete;

    // The application's state.
    u32 systemCursorVisible { 1 };
    u32 heartbeatEnabled { 1 };
    // The main window exists.
    bool hasMainWindow { true };
    // A main window with a root widget exists.
    bool hasRootWidget { true };
    // The root widget's cursor widget reports itself visible.
    bool cursorWidgetVisible { false };

    // Every application broadcast, and how to answer them (0 by default).
    struct Broadcast {
        u32 messageID;
        vCCmdTarget* sender;
        i64 param;
    };
    std::vector<Broadcast> broadcasts;
    std::function<u32(const Broadcast&)> answer;

    // "hide arrow", "show arrow", "hide widget cursor", "show widget cursor",
    // "enable", "disable": only calls that changed something.
    std::vector<std::string> log;

    u32 GetSystemCursorVisible() const override { return systemCursorVisible; }
    u32 GetHeartbeatEnabled() const override { return heartbeatEnabled; }
    void HideAllCursors() override;
    void HideSystemCursor() override;
    void UseSystemCursor() override;
    void HideWidgetCursor() override;
    void ShowWidgetCursor() override;
    u32 IsWidgetCursorShown() override;
    void Enable() override;
    void Disable() override;
    bool HasMainWindow() const override { return hasMainWindow; }
    // The application's signature, the creator of the files it makes.
    u32 appValue { kNoOSType };
    u32 GetAppValue() const override { return appValue; }
    u32 SendMessage(u32 messageID, vCCmdTarget* sender, i64 param) override
    {
        broadcasts.push_back({ messageID, sender, param });
        return answer ? answer(broadcasts.back()) : 0;
    }

    // Resources: whatever a test sets; six pools and a hub of its own.
    vCStream* resourceFile { nullptr };
    vCResourceDirectory* resourceDirectory { nullptr };
    vCStream* secondResourceFile { nullptr };
    vCResourceDirectory* secondResourceDirectory { nullptr };
    vCStringTable* stringTable { nullptr };
    CResourcePool pools[kResourcePoolCount];
    CMessageHub hub;

    vCStream* GetResourceFile() override { return resourceFile; }
    vCResourceDirectory* GetResourceDirectory() override { return resourceDirectory; }
    vCStream* GetSecondResourceFile() override { return secondResourceFile; }
    vCResourceDirectory* GetSecondResourceDirectory() override { return secondResourceDirectory; }
    vCStringTable* GetStringTable() override { return stringTable; }
    CResourcePool* GetResourcePool(i32 index) override
    {
        return index >= 0 && index < kResourcePoolCount ? &pools[index] : nullptr;
    }
    CMessageHub* GetMessageHub() override { return &hub; }

    // Pointer, buttons and modifiers as a test sets them; each Yield runs
    // onYield, in which a test moves the pointer, lets go of the button or
    // deletes widgets.
    CIntPoint mousePosition;
    u32 lButtonDown { 0 };
    u32 shiftDown { 0 };
    u32 commandDown { 0 };
    u32 optionDown { 0 };
    u32 controlDown { 0 };
    u32 rButtonDown { 0 };
    std::function<void()> onYield;
    i32 yieldCount { 0 };
    CIntPoint GetMousePosition() const override { return mousePosition; }
    u32 IsLButtonDown() const override { return lButtonDown; }
    u32 IsShiftDown() const override { return shiftDown; }
    u32 IsCommandDown() const override { return commandDown; }
    u32 IsOptionDown() const override { return optionDown; }
    u32 IsControlDown() const override { return controlDown; }
    u32 IsRButtonDown() const override { return rButtonDown; }
    eResult Yield() override
    {
        ++yieldCount;
        if (onYield)
            onYield();
        return eSuccess;
    }

    // An in-memory clipboard of UTF-8 text, as the headless platform keeps
    // it; clipboardResult non-zero makes every clipboard call fail with it.
    std::string clipboard;
    bool clipboardHasText { false };
    eResult clipboardResult { eSuccess };
    eResult CopyTextToClipboard(const vCString& text) override;
    eResult GetTextFromClipboard(vCString& text) override;

    // The platform's arrow: hides only when shown, shows only when hidden.
    void SetSystemCursorVisible(u32 visible);

private:
    vCAppServices* m_previous;
};
