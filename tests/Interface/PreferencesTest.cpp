// The preferences file, written and read by the main root widget with the
// real document controller and tools, and read back or written by a
// Python script of its own from the published layout (preferences_file.py):
// every field, the defaults and the checks on what is read, damaged files,
// and a save that cannot finish.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Tools/Base/CToolBase.h"
#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/Core/vTaggedField.h"
#include "Vorlik/TabletIO/PressureCurve.h"
#include "Vorlik/Widgets/CCoWidget.h"
#include "Vorlik/Widgets/CWindowBase.h"
#include "support/FileSizeLimit.h"
#include "support/Oracles.h"
#include "support/PrivateConfigFolder.h"
#include "support/RealControllerRig.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"
#include "support/WholeFiles.h"

namespace {

constexpr vMessageID kOptionFlag = 0xFF001044;
constexpr vMessageID kColourValue = 0xFF001045;
constexpr vMessageID kSetColour = 0xF1000002;
const std::string kScript = VELMORA_SOURCE_DIR "/tests/Interface/support/preferences_file.py";

// The test's panes: a root each (a plain widget of the backdrop), an open
// flag and a colour mode, reached through the preference rows as the
// product's panes will be.
CWidget* gRoots[kPreferencePaneCount] {};
u32 gOpen[kPreferencePaneCount] {};
int gOpened[kPreferencePaneCount] {};
u32 gColourMode { 1 };

template<size_t I>
CWidget* RootOf(CDVXBackdrop&)
{
    return gRoots[I];
}
template<size_t I>
u32 IsOpen(CDVXBackdrop&)
{
    return gOpen[I];
}
template<size_t I>
void Open(CDVXBackdrop&)
{
    gOpen[I] = 1;
    ++gOpened[I];
}

#define TEST_ROW(I, open, place, kind) { open, place, kind, RootOf<I>, IsOpen<I>, Open<I> }
const CPanePreferenceRow kTestRows[kPreferencePaneCount] = {
    TEST_ROW(0, 0xFF003096, 0, ePanePlace::kNone),
    TEST_ROW(1, 0xFF003097, 0, ePanePlace::kNone),
    TEST_ROW(2, 0xFF003098, 0xFF00309C, ePanePlace::kCentreX),
    TEST_ROW(3, 0xFF003099, 0xFF00309D, ePanePlace::kCentreX),
    TEST_ROW(4, 0xFF00309A, 0xFF00309E, ePanePlace::kTopY),
    TEST_ROW(5, 0xFF00309B, 0xFF00309F, ePanePlace::kTopY),
};
#undef TEST_ROW

u32 ColourMode(CDVXBackdrop&) { return gColourMode; }
void SetColourMode(CDVXBackdrop&, u32 mode) { gColourMode = mode; }

CToolBase* Tool(CDVXBackbone& backbone, i32 id) { return static_cast<CToolBase*>(backbone.FindTool(id)); }

class Preferences : public RealControllerRig<vPlatformHeadless> {
protected:
    void SetUp() override
    {
        std::filesystem::remove_all(ConfigFolder() + "/Quillmoor");
        ASSERT_NO_FATAL_FAILURE(StartWithPainting());
        file = PreferencesFilePath();
    }
    void TearDown() override
    {
        RealControllerRig<vPlatformHeadless>::TearDown();
        std::filesystem::remove_all(ConfigFolder() + "/Quillmoor");
        SetPressureBias(0.5f);
        for (size_t i = 0; i < kPreferencePaneCount; ++i) {
            gRoots[i] = nullptr;
            gOpen[i] = 0;
            gOpened[i] = 0;
        }
        gColourMode = 1;
    }
    // Widgets for the test's panes, the rows and the colour mode in place of
    // the product's.
    void UseTestPanes()
    {
        const CIntRect places[kPreferencePaneCount] = { { 900, 0, 1024, 200 }, { 0, 0, 140, 140 },
            { 300, 700, 700, 768 }, { 400, 0, 650, 29 }, { 0, 200, 100, 500 }, { 924, 300, 1024, 500 } };
        for (size_t i = 0; i < kPreferencePaneCount; ++i) {
            auto* root = new CCoWidget;
            Root().AddChild(root, 0);
            root->SetPosition(places[i].left, places[i].top, 0);
            root->SetSize(places[i].Width(), places[i].Height(), 0);
            gRoots[i] = root;
        }
        Root().preferencePanes = { kTestRows, ColourMode, SetColourMode };
    }
    // A file from the fields, written by the script.
    void WriteFile(const std::vector<std::string>& fields)
    {
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        std::vector<std::string> arguments { "write", file };
        arguments.insert(arguments.end(), fields.begin(), fields.end());
        int status = -1;
        RunPythonScript(kScript, arguments, &status);
        ASSERT_EQ(status, 0);
    }
    std::vector<std::string> ReadFile()
    {
        int status = -1;
        std::istringstream lines(RunPythonScript(kScript, { "read", file }, &status));
        EXPECT_EQ(status, 0);
        std::vector<std::string> fields;
        for (std::string line; std::getline(lines, line);)
            fields.push_back(line);
        return fields;
    }
    u32 Option()
    {
        u32 value = 9;
        backbone.HandleMessage(kOptionFlag, nullptr, i64(reinterpret_cast<intptr_t>(&value)), 0);
        return value;
    }

    std::string file;
};

std::string Field(u32 tag, const std::string& value)
{
    char text[64];
    snprintf(text, sizeof text, "%08X 4 %s", tag, value.c_str());
    return text;
}

}

// Every field is written in its order, one block per tool, and the script
// reads the same values; read back, each setting is where it was.
TEST_F(Preferences, EveryFieldRoundTrips)
{
    SKIP_IF_MISSING(MissingPython());
    UseTestPanes();
    Root().soundsOn = 0;
    Root().transitionsOn = 0;
    ASSERT_EQ(backbone.HandleMessage(kSelectToolMessage, nullptr, 4903, 1), 0u);
    for (i32 id = 4900; id <= 4915; ++id) {
        if (CToolBase* tool = Tool(backbone, id))
            tool->SetSize(0.01f * f32(id - 4890));
    }
    backbone.HandleMessage(kSetColour, nullptr, i64(0xFF123456u), 1);
    f32 value = 0.25f;
    backbone.HandleMessage(kColourValue, nullptr, i64(reinterpret_cast<intptr_t>(&value)), 1);
    SetPressureBias(0.3f);
    u32 on = 1;
    backbone.HandleMessage(kOptionFlag, nullptr, i64(reinterpret_cast<intptr_t>(&on)), 1);
    gColourMode = 4;
    Overlay().SetPointerMode(1);
    Overlay().SetPointerShape(1);
    gOpen[0] = 1;
    gOpen[3] = 1;
    gOpen[5] = 1;
    Root().SetBackColour(CPixel(0xFF102030u), 0);
    ASSERT_EQ(Root().SavePreferences(), eSuccess);

    std::vector<std::string> fields = ReadFile();
    std::vector<std::string> tools;
    std::vector<std::string> expected { Field(0xFF003013, "0"), Field(0xFF003094, "0"), Field(0xFF003004, "4903") };
    for (vCToolServices* tool : backbone.tools)
        tools.push_back("tool " + std::to_string(tool->GetToolID()));
    ASSERT_GE(fields.size(), 3 + tools.size());
    for (size_t i = 0; i < tools.size(); ++i)
        EXPECT_EQ(fields[3 + i].substr(fields[3 + i].find(' ', 9) + 1), tools[i]) << i;
    EXPECT_EQ(tools.size(), 15u);
    std::vector<std::string> rest { Field(0xFF00301B, std::to_string(i32(0xFF123456u))), Field(0xFF00308E, "0.25"),
        Field(0xFF003022, "0"), Field(0xFF003021, "0"), Field(0xFF00301F, "0.300000012"), Field(0xFF0030A0, "1"),
        Field(0xFF003020, "4"), Field(0xFF003095, "1"), Field(0xFF003202, "1"), Field(0xFF003096, "1"),
        Field(0xFF003097, "0"), Field(0xFF003098, "0"), Field(0xFF00309C, "0.48828125"), Field(0xFF003099, "1"),
        Field(0xFF00309D, "0.512695312"), Field(0xFF00309A, "0"), Field(0xFF00309E, "0.260416657"),
        Field(0xFF00309B, "1"), Field(0xFF00309F, "0.390625"), Field(0xFF0030A1, std::to_string(0xFF102030u)) };
    expected.insert(expected.end(), rest.begin(), rest.end());
    std::vector<std::string> withoutTools(fields.begin(), fields.begin() + 3);
    withoutTools.insert(withoutTools.end(), fields.begin() + 3 + i64(tools.size()), fields.end());
    EXPECT_EQ(withoutTools, expected);

    // Everything back to its default, then read.
    Root().soundsOn = 1;
    Root().transitionsOn = 1;
    Root().startTool = 4900;
    for (vCToolServices* tool : backbone.tools)
        tool->SetSize(0.5f);
    backbone.HandleMessage(kSetColour, nullptr, i64(0xFF000000u), 1);
    SetPressureBias(0.5f);
    on = 0;
    backbone.HandleMessage(kOptionFlag, nullptr, i64(reinterpret_cast<intptr_t>(&on)), 1);
    gColourMode = 1;
    Overlay().SetPointerMode(0);
    Overlay().SetPointerShape(0);
    for (u32& open : gOpen)
        open = 0;
    gRoots[2]->SetX(0, 0);
    gRoots[4]->SetY(0, 0);
    Root().SetBackColour(CPixel(0xFF303050u), 0);
    ASSERT_EQ(Root().LoadPreferences(), eSuccess);

    EXPECT_EQ(Root().soundsOn, 0u);
    EXPECT_EQ(Root().transitionsOn, 0u);
    EXPECT_EQ(Root().startTool, 4903u);
    for (i32 id = 4900; id <= 4915; ++id) {
        if (CToolBase* tool = Tool(backbone, id)) {
            EXPECT_FLOAT_EQ(tool->GetSize(), 0.01f * f32(id - 4890)) << id;
        }
    }
    EXPECT_EQ(u32(backbone.currentColour), 0xFF123456u);
    EXPECT_FLOAT_EQ(PressureBias, 0.3f);
    EXPECT_EQ(Option(), 1u);
    EXPECT_EQ(gColourMode, 4u);
    EXPECT_EQ(Overlay().pointerMode, 1u);
    EXPECT_EQ(Overlay().pointerShape, 1u);
    EXPECT_EQ((std::vector<u32>(gOpen, gOpen + kPreferencePaneCount)), (std::vector<u32> { 1, 0, 0, 1, 0, 1 }));
    EXPECT_EQ(gRoots[2]->rect.left, 300);
    EXPECT_EQ(gRoots[4]->rect.top, 200);
    EXPECT_EQ(u32(Root().backColour), 0xFF102030u);
}

// Read from files the script writes: what is missing keeps its default,
// only 1 turns a flag on, places are fractions of the backdrop, and the
// values read are checked.
TEST_F(Preferences, FieldsReadFromAFileTheScriptWrote)
{
    SKIP_IF_MISSING(MissingPython());
    UseTestPanes();
    struct Case {
        const char* label;
        std::vector<std::string> fields;
        std::function<void()> check;
    };
    const CDVXBackdrop& root = Root();
    const std::vector<Case> cases = {
        { "sounds off, the rest default", { "0xFF003013:i:0" },
            [&] {
                EXPECT_EQ(root.soundsOn, 0u);
                EXPECT_EQ(root.transitionsOn, 1u);
                EXPECT_EQ(root.startTool, 4900u);
                EXPECT_EQ(Overlay().pointerMode, 0u);
                EXPECT_EQ(gColourMode, 1u);
                EXPECT_EQ(Option(), 0u);
            } },
        { "2 is not on", { "0xFF003013:i:2", "0xFF003094:i:1" },
            [&] {
                EXPECT_EQ(root.soundsOn, 0u);
                EXPECT_EQ(root.transitionsOn, 1u);
            } },
        { "the canvas picker at the left", { "0xFF00309C:f:0.0" }, [&] { EXPECT_EQ(gRoots[2]->rect.left, 0); } },
        { "the canvas picker at the right", { "0xFF00309C:f:1.0" },
            [&] { EXPECT_EQ(gRoots[2]->rect.left, 1024 - 400); } },
        { "the menu bar's centre, rounded", { "0xFF00309D:f:0.5" },
            [&] { EXPECT_EQ(gRoots[3]->rect.left, 512 - 125); } },
        { "the tool controls kept above the bottom", { "0xFF00309E:f:0.99" },
            [&] { EXPECT_EQ(gRoots[4]->rect.top, 468); } },
        { "the swatches at the top", { "0xFF00309F:f:-3.5" }, [&] { EXPECT_EQ(gRoots[5]->rect.top, 0); } },
        { "a closed flag closes nothing, an open one opens", { "0xFF003096:i:0", "0xFF003097:i:1" },
            [&] {
                EXPECT_EQ(gOpened[0], 0);
                EXPECT_EQ(gOpened[1], 1);
            } },
        { "an unknown tag is stepped over", { "0xFF0031FF:x:00112233445566778899", "0xFF003013:i:0" },
            [&] { EXPECT_EQ(root.soundsOn, 0u); } },
        { "a colour mode outside 0 to 5", { "0xFF003020:i:9" }, [&] { EXPECT_EQ(gColourMode, 1u); } },
        { "a colour mode inside", { "0xFF003020:i:5" }, [&] { EXPECT_EQ(gColourMode, 5u); } },
        { "a tool that is not made", { "0xFF003004:i:4999" }, [&] { EXPECT_EQ(root.startTool, 4900u); } },
        { "the smudge tool, never made", { "0xFF003004:i:4907" }, [&] { EXPECT_EQ(root.startTool, 4900u); } },
        { "a tool that is", { "0xFF003004:i:4911" }, [&] { EXPECT_EQ(root.startTool, 4911u); } },
        { "pointer mode and shape beyond 1", { "0xFF003095:i:7", "0xFF003202:i:-1" },
            [&] {
                EXPECT_EQ(Overlay().pointerMode, 0u);
                EXPECT_EQ(Overlay().pointerShape, 0u);
            } },
        { "places and a bias that are no numbers", { "0xFF00309C:f:nan", "0xFF00309E:f:inf", "0xFF00301F:f:nan" },
            [&] {
                EXPECT_EQ(gRoots[2]->rect.left, 300);
                EXPECT_EQ(gRoots[4]->rect.top, 200);
                EXPECT_FLOAT_EQ(PressureBias, 0.5f);
            } },
        { "a bias beyond 1", { "0xFF00301F:f:7" }, [&] { EXPECT_FLOAT_EQ(PressureBias, 1.0f); } },
        { "the option", { "0xFF0030A0:i:1" }, [&] { EXPECT_EQ(Option(), 1u); } },
        { "a value too short for its kind", { "0xFF003013:x:00", "0xFF003094:i:0" },
            [&] {
                EXPECT_EQ(root.soundsOn, 1u);
                EXPECT_EQ(root.transitionsOn, 0u);
            } },
        { "cut inside a payload", { "0xFF003013:i:0", "0xFF003094:i:0", "cut:2" },
            [&] {
                EXPECT_EQ(root.soundsOn, 0u);
                EXPECT_EQ(root.transitionsOn, 1u);
            } },
        { "cut inside a tag", { "0xFF003013:i:0", "0xFF003094:i:0", "cut:14" },
            [&] {
                EXPECT_EQ(root.soundsOn, 0u);
                EXPECT_EQ(root.transitionsOn, 1u);
            } },
        { "cut inside a length", { "0xFF003013:i:0", "0xFF003094:i:0", "cut:10" },
            [&] {
                EXPECT_EQ(root.soundsOn, 0u);
                EXPECT_EQ(root.transitionsOn, 1u);
            } },
        { "cut inside a tool's block", { "0xFF003013:i:0", "0xFF003082:x:57130000000000000000", "cut:3" },
            [&] {
                EXPECT_EQ(root.soundsOn, 0u);
                EXPECT_EQ(root.startTool, 4900u);
            } },
        { "a length beyond the end", { "0xFF003013:i:0", "0xFF003094:raw:0x1000:00000000" },
            [&] {
                EXPECT_EQ(root.soundsOn, 0u);
                EXPECT_EQ(root.transitionsOn, 1u);
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Root().soundsOn = Root().transitionsOn = 1;
        Root().startTool = 4900;
        gColourMode = 1;
        Overlay().SetPointerMode(0);
        Overlay().SetPointerShape(0);
        SetPressureBias(0.5f);
        u32 off = 0;
        backbone.HandleMessage(kOptionFlag, nullptr, i64(reinterpret_cast<intptr_t>(&off)), 1);
        gRoots[2]->SetX(300, 0);
        gRoots[4]->SetY(200, 0);
        gOpened[0] = gOpened[1] = 0;
        ASSERT_NO_FATAL_FAILURE(WriteFile(c.fields));
        app->errors.clear();
        EXPECT_EQ(Root().LoadPreferences(), eSuccess);
        c.check();
        // A file cut short is a write that did not finish, not damage:
        // the reading ends at the cut without a word.
        EXPECT_TRUE(app->errors.empty()) << app->errors.size() << " alerts";
    }
    std::filesystem::remove(file);
    EXPECT_EQ(Root().LoadPreferences(), eHandled);
}

namespace {

// A memory stream whose nth tag read fails, as a file's read can.
class FailingTagReads : public vCMemFile {
public:
    eResult ReadULong(u32& value) override
    {
        if (++reads == failingRead)
            return eFileIOError;
        return vCMemFile::ReadULong(value);
    }
    int failingRead { 0 };
    int reads { 0 };
};

}

// Read from memory: a stream that ends inside a tag, a length or a payload
// answers 0 with the fields before the cut applied; a tag whose read fails
// answers the read's code (what the start shows as a damaged file), the
// fields before it applied too.
TEST_F(Preferences, ACutEndsTheReadingQuietlyAFailedTagReadIsDamage)
{
    vCMemFile whole;
    ASSERT_EQ(WriteTaggedLong(&whole, 0xFF003013, 0), eSuccess);
    ASSERT_EQ(WriteTaggedLong(&whole, 0xFF003094, 0), eSuccess);
    ASSERT_EQ(whole.GetLength(), 32);
    struct Case {
        const char* label;
        i64 length;
        int failingRead;
        eResult answer;
        u32 transitions;
    };
    const Case cases[] = {
        { "whole", 32, 0, eSuccess, 0 },
        { "cut inside the second tag", 18, 0, eSuccess, 1 },
        { "cut inside the second length", 23, 0, eSuccess, 1 },
        { "cut after the second length", 28, 0, eSuccess, 1 },
        { "cut inside the second payload", 30, 0, eSuccess, 1 },
        { "the second tag unreadable", 32, 2, eFileIOError, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Root().soundsOn = Root().transitionsOn = 1;
        FailingTagReads stream;
        ASSERT_EQ(stream.Write(whole.block->data, i32(c.length)), eSuccess);
        ASSERT_EQ(stream.SeekToStart(), eSuccess);
        stream.failingRead = c.failingRead;
        EXPECT_EQ(Root().ReadPreferences(&stream), c.answer);
        EXPECT_EQ(Root().soundsOn, 0u);
        EXPECT_EQ(Root().transitionsOn, c.transitions);
    }
}

// A tool reads every block written for it, so the second of two wins; a
// block for a tool that is not made, or one too short to name a tool, is
// stepped over.
TEST_F(Preferences, ToolBlocksGoToTheirTools)
{
    SKIP_IF_MISSING(MissingPython());
    CToolBase* chalk = Tool(backbone, 4903);
    ASSERT_NE(chalk, nullptr);
    auto block = [&](f32 size) {
        chalk->SetSize(size);
        vCMemFile memory;
        EXPECT_EQ(chalk->SaveSettings(&memory), eSuccess);
        const u8* bytes = static_cast<const u8*>(memory.block->data);
        std::string hex;
        for (i64 i = 0; i < memory.GetLength(); ++i) {
            char pair[3];
            snprintf(pair, sizeof pair, "%02x", bytes[i]);
            hex += pair;
        }
        return hex;
    };
    std::string first = block(0.2f);
    std::string second = block(0.7f);
    std::string stranger = "5f130000" + second.substr(8);
    chalk->SetSize(0.5f);
    ASSERT_NO_FATAL_FAILURE(WriteFile({ "0xFF003082:x:" + first, "0xFF003082:x:" + second,
        "0xFF003082:x:" + stranger, "0xFF003082:x:0013", "0xFF003013:i:0" }));
    EXPECT_EQ(Root().LoadPreferences(), eSuccess);
    EXPECT_FLOAT_EQ(chalk->GetSize(), 0.7f);
    EXPECT_EQ(Root().soundsOn, 0u);
}

namespace {

// Ends the process if the test has not said it is done within the time:
// a reading that loops for ever fails instead of hanging the suite.
class Watchdog {
public:
    explicit Watchdog(std::chrono::milliseconds limit)
        : m_thread([this, limit] {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (!m_done.wait_for(lock, limit, [this] { return m_finished; })) {
                fprintf(stderr, "the reading did not end within %lld ms\n", static_cast<long long>(limit.count()));
                _exit(1);
            }
        })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_one();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished { false };
    std::thread m_thread;
};

}

// A length that wraps round to a step backwards (2^64 - 16) would lead the
// reader back into the same field for ever: the reading stops there, with
// what came before applied.
TEST_F(Preferences, ALengthThatWrapsRoundEndsTheReading)
{
    SKIP_IF_MISSING(MissingPython());
    ASSERT_NO_FATAL_FAILURE(
        WriteFile({ "0xFF003013:i:0", "0xFF003094:raw:0xFFFFFFFFFFFFFFF0:00000000", "0xFF003004:i:4911" }));
    {
        Watchdog guard(std::chrono::milliseconds(1000));
        EXPECT_EQ(Root().LoadPreferences(), eSuccess);
    }
    EXPECT_EQ(Root().soundsOn, 0u);
    EXPECT_EQ(Root().transitionsOn, 1u);
    EXPECT_EQ(Root().startTool, 4900u);
}

// The option of 0xFF001044 is the controller's, kept in the file.
TEST_F(Preferences, TheControllersOptionIsKept)
{
    SKIP_IF_MISSING(MissingPython());
    for (u32 value : { 1u, 0u }) {
        u32 set = value;
        backbone.HandleMessage(kOptionFlag, nullptr, i64(reinterpret_cast<intptr_t>(&set)), 1);
        ASSERT_EQ(Root().SavePreferences(), eSuccess);
        std::vector<std::string> fields = ReadFile();
        EXPECT_NE(std::find(fields.begin(), fields.end(), Field(0xFF0030A0, std::to_string(value))), fields.end());
        u32 other = 1 - value;
        backbone.HandleMessage(kOptionFlag, nullptr, i64(reinterpret_cast<intptr_t>(&other)), 1);
        ASSERT_EQ(Root().LoadPreferences(), eSuccess);
        EXPECT_EQ(Option(), value);
    }
}

// A new account has no configuration folder yet: the reader makes nothing,
// the writer makes it and the program's folders in it, each private to the
// user (0700) as the desktop's base directory rules ask.
TEST_F(Preferences, ANewAccountsFoldersAreMadeForTheFile)
{
    namespace fs = std::filesystem;
    fs::remove_all(ConfigFolder());
    ASSERT_FALSE(fs::exists(ConfigFolder()));
    EXPECT_EQ(Root().LoadPreferences(), eHandled);
    EXPECT_FALSE(fs::exists(ConfigFolder())) << "the reader makes nothing";

    app->errors.clear();
    ASSERT_EQ(Root().SavePreferences(), eSuccess);
    EXPECT_TRUE(app->errors.empty());
    EXPECT_GT(ReadFileBytes(file).size(), 100u);
    for (const std::string& folder :
        { ConfigFolder(), ConfigFolder() + "/Quillmoor", ConfigFolder() + "/Quillmoor/Velmora" }) {
        EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all) << folder;
    }
    // Folders that are there keep their modes.
    fs::permissions(ConfigFolder() + "/Quillmoor", fs::perms(0755));
    ASSERT_EQ(Root().SavePreferences(), eSuccess);
    EXPECT_EQ(fs::status(ConfigFolder() + "/Quillmoor").permissions() & fs::perms::all, fs::perms(0755));
}

// A configuration folder that cannot be made (a file where it or a folder
// above it goes, a parent the user may not write) is told as any other
// failed save: the file's whole path and the system's reason.
TEST_F(Preferences, AConfigurationFolderThatCannotBeMadeIsNamedWithItsReason)
{
    struct Case {
        const char* what;
        const char* config; // below the scratch folder
        int reason;
        bool readOnlyParent;
    };
    const Case cases[] = {
        { "a file named as the folder", "blocker", ENOTDIR, false },
        { "a file where a folder above goes", "blocker/config", ENOTDIR, false },
        { "a parent the user may not write", "locked/config", EACCES, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.readOnlyParent && geteuid() == 0) {
            // Permissions do not hold the superuser back.
            continue;
        }
        TempFolder scratch;
        scratch.Write("blocker", "not a folder");
        if (c.readOnlyParent)
            std::filesystem::permissions(scratch.MakeFolder("locked"), std::filesystem::perms(0500));
        const std::string config = scratch.Path(c.config);
        app->errors.clear();
        eResult result = eSuccess;
        {
            ScopedEnvironmentVariable variable("XDG_CONFIG_HOME", config);
            result = Root().SavePreferences();
        }
        if (c.readOnlyParent)
            std::filesystem::permissions(scratch.Path("locked"), std::filesystem::perms(0700));
        EXPECT_EQ(result, eCreateFailed);
        ASSERT_EQ(app->errors.size(), 1u);
        EXPECT_EQ(app->errors[0].detail, "\u201C" + config + "/Quillmoor/Velmora/Velmora.prs\u201D: "
                + strerror(c.reason) + "\nThe preferences could not be saved: the next start uses the settings "
                "saved before.");
    }
}

// A relative XDG_CONFIG_HOME names no folder by the desktop's rules: the
// preferences go to ~/.config, and nothing is made beside the working
// folder.
TEST_F(Preferences, ARelativeConfigurationHomeIsIgnored)
{
    TempFolder scratch;
    const std::string home = scratch.MakeFolder("home");
    const char* relative = "velmora-relative-config";
    app->errors.clear();
    eResult saved = eHandled;
    eResult loaded = eHandled;
    {
        ScopedEnvironmentVariable homeVariable("HOME", home);
        ScopedEnvironmentVariable configVariable("XDG_CONFIG_HOME", relative);
        saved = Root().SavePreferences();
        loaded = Root().LoadPreferences();
    }
    EXPECT_EQ(saved, eSuccess);
    EXPECT_EQ(loaded, eSuccess);
    EXPECT_TRUE(app->errors.empty());
    EXPECT_GT(ReadFileBytes(home + "/.config/Quillmoor/Velmora/Velmora.prs").size(), 100u);
    EXPECT_FALSE(std::filesystem::exists(relative));
}

// A save that cannot be completed (the disk full under a file size limit)
// leaves the old file as it was, and says so in an alert naming the file
// and the system's reason.
TEST_F(Preferences, ASaveThatFailsLeavesTheOldFile)
{
    ASSERT_EQ(Root().SavePreferences(), eSuccess);
    std::vector<u8> before = ReadFileBytes(file);
    ASSERT_GT(before.size(), 100u);
    Root().soundsOn = 0;
    app->errors.clear();
    eResult result = eSuccess;
    {
        FileSizeLimit limit(64);
        ASSERT_TRUE(limit.set);
        result = Root().SavePreferences();
    }
    EXPECT_NE(result, eSuccess);
    ASSERT_EQ(app->errors.size(), 1u);
    EXPECT_EQ(app->errors[0].detail, "\u201C" + file + "\u201D: File too large\nThe preferences could not be saved: "
                                     "the next start uses the settings saved before.");
    EXPECT_EQ(ReadFileBytes(file), before);
}

// A save killed at any moment leaves either the old file or the new one,
// whole: each round a child saves again and again and is killed.
TEST_F(Preferences, ASaveKilledMidwayLeavesAWholeFile)
{
    ASSERT_EQ(Root().SavePreferences(), eSuccess);
    std::vector<u8> old = ReadFileBytes(file);
    Root().soundsOn = 0;
    ASSERT_EQ(Root().SavePreferences(), eSuccess);
    std::vector<u8> fresh = ReadFileBytes(file);
    ASSERT_NE(old, fresh);
    // The old file back in place; the children write the new one.
    Root().soundsOn = 1;
    ASSERT_EQ(Root().SavePreferences(), eSuccess);
    Root().soundsOn = 0;
    for (int round = 0; round < 12; ++round) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (;;)
                Root().SavePreferences();
        }
        std::this_thread::sleep_for(std::chrono::microseconds(3000 + 1700 * round));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        std::vector<u8> now = ReadFileBytes(file);
        EXPECT_TRUE(now == old || now == fresh) << "round " << round << ": " << now.size() << " bytes";
    }
}
