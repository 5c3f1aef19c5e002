#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "Document/Canvas/CCanvas.h"
#include "Document/Canvas/ToolFactory.h"
#include "Document/Canvas/vCToolServices.h"
#include "Document/Controller/CDVXBackbone.h"
#include "Document/Render/CVL3Renderer.h"
#include "Vorlik/Core/CStrokePoint.h"
#include "Vorlik/Platform/Backends/vPlatformHeadless.h"
#include "support/FakeSystemHost.h"
#include "support/CacheFolderVariable.h"
#include "support/TempFolder.h"

// Who received a message, in the order they did.
using MessageLog = std::vector<std::string>;

// A tool that only answers its id and logs what reaches it.
class LoggingTool final : public vCToolServices {
public:
    LoggingTool(i32 id, MessageLog* log)
        : id(id)
        , log(log)
    {
    }
    u32 HandleMessage(vMessageID message, vCCmdTarget*, i64 param, u32) override
    {
        // The log may be null, as it is for tools made before a test assigns one; the tool's own
        // lists below are filled either way. Ids are written in decimal, so 0x10 reads "tool 16".
        if (log)
            log->push_back("tool " + std::to_string(message));
        messages.push_back(message);
        params.push_back(param);
        return answer;
    }
    u32 GetToolID() const override { return u32(id); }
    void ResetStrokeCount() override { ++resets; }
    void MarkDirty() override { ++dirtied; }
    void SetStrokeCount(u32) override { }
    void SetSize(f32) override { }
    f32 GetPressureResponse() const override { return response; }
    void SetPressureResponse(f32 r) override { response = r; }
    bool IsCleanable() const override { return true; }
    bool GetReloadOnColour() const override { return reload; }
    void SetReloadOnColour(bool r) override { reload = r; }
    u32 GetMirrored() const override { return 0; }
    void SetMirrored(u32) override { }
    f32 GetPaintedLength() const override { return 0; }
    void SetPaintedLength(f32) override { }
    f32 GetProperty(u32) const override { return 0; }
    bool GetStrokePoint(CStrokePoint& p) const override
    {
        p = point;
        return true;
    }
    void SetStrokePoint(const CStrokePoint& p) override
    {
        point = p;
        // Starts at 1 and drops to 0 here, so a test can tell that a point was set even if it
        // equals the default one.
        corner = 0;
    }
    eResult SaveSettings(vCStream*) override { return eSuccess; }
    eResult LoadSettings(vCStream*) override { return eSuccess; }
    u32 PrepareStroke(CCanvas*, const CStrokePoint*) override { return 0; }
    u32 BeginStroke(CCanvas*, CStrokeContext*, const CStrokePoint*) override { return 0; }
    u32 ContinueStroke(CCanvas*, CStrokeContext*, const CStrokePoint*, u32) override { return 0; }
    u32 EndStroke(CCanvas*, CStrokeContext*, const CStrokePoint*) override { return 0; }

    i32 id;
    MessageLog* log;
    std::vector<vMessageID> messages;
    std::vector<i64> params;
    u32 answer { 0 };
    i32 resets { 0 };
    i32 dirtied { 0 };
    f32 response { 0.5f };
    bool reload { false };
    CStrokePoint point;
    u32 corner { 1 };
};

// The tool maker the controller's tests install: every id it is asked for
// becomes a logging tool, and the ids are kept in the order asked.
struct ToolMakerLog {
    static MessageLog*& Log()
    {
        // Returned by reference so that a test can assign the log through the call. It outlives
        // each test, which is why the environment resets it.
        static MessageLog* log = nullptr;
        return log;
    }
    static std::vector<i32>& Made()
    {
        static std::vector<i32> made;
        return made;
    }
    static vCToolServices* Make(i32 id)
    {
        Made().push_back(id);
        // The log is read now: assigning another one later does not reach tools already made. The
        // pointer is not kept here, only the id.
        return new LoggingTool(id, Log());
    }
};

class LoggingCanvas final : public CCanvas {
public:
    explicit LoggingCanvas(MessageLog* log)
        : log(log)
    {
    }
    u32 HandleMessage(vMessageID message, vCCmdTarget*, i64, u32) override
    {
        // Unlike the tool and the target, this needs a log that is not null.
        log->push_back("canvas " + std::to_string(message));
        return answer;
    }
    MessageLog* log;
    u32 answer { 0 };
};

class LoggingRenderer final : public CVL3Renderer {
public:
    explicit LoggingRenderer(MessageLog* log)
        : log(log)
    {
    }
    u32 HandleMessage(vMessageID message, vCCmdTarget*, i64, u32) override
    {
        log->push_back("renderer " + std::to_string(message));
        return answer;
    }
    MessageLog* log;
    u32 answer { 0 };
};

class LoggingTarget final : public vCCmdTarget {
public:
    LoggingTarget(MessageLog* log, std::string name)
        : log(log)
        , name(std::move(name))
    {
    }
    u32 HandleMessage(vMessageID message, vCCmdTarget*, i64, u32) override
    {
        if (log)
            log->push_back(name + " " + std::to_string(message));
        messages.push_back(message);
        return 0;
    }
    i32 Count(vMessageID message) const
    {
        i32 n = 0;
        // The list is never cleared here, so tests compare counts taken before and after a step.
        // With 7, 8, 7 received, Count(7) is 2.
        for (vMessageID m : messages)
            n += m == message;
        return n;
    }
    MessageLog* log;
    std::string name;
    std::vector<vMessageID> messages;
};

// A private cache folder for the undo pages, the headless platform and a
// logging view target, all given back at the end.
class ControllerEnvironment {
public:
    ControllerEnvironment()
    {
        // The variable is set before anything else is installed, so code run from here on finds
        // the private folder.
        cache = temp.MakeFolder("cache");
        cacheVariable.Set(cache);
        vPlatform::Install(&platform);
        alerts = new FakeSystemHost;
        vCCmdTarget::SetViewTarget(&view);
        previousMaker = GetToolMaker();
        // The lists are static, so ids from an earlier test would otherwise still be there.
        ToolMakerLog::Made().clear();
        ToolMakerLog::Log() = nullptr;
        SetToolMaker(&ToolMakerLog::Make);
    }
    ~ControllerEnvironment()
    {
        SetToolMaker(previousMaker);
        vCCmdTarget::SetViewTarget(nullptr);
        // The constructor sets no app target; tests point it at their own controller, which may
        // already be destroyed by now.
        vCCmdTarget::SetAppTarget(nullptr);
        // Created after the platform was installed, so deleted before it is removed.
        delete alerts;
        vPlatform::Install(nullptr);
        cacheVariable.Restore();
    }

    // Declared first and so destroyed last, after the members that use the folder.
    TempFolder temp;
    std::string cache;
    CacheFolderVariable cacheVariable;
    vPlatformHeadless platform;
    FakeSystemHost* alerts { nullptr };
    LoggingTarget view { nullptr, "view" };
    ToolMaker previousMaker { nullptr };
};
