#include <gdk/gdk.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Document/Cells/CPaintCellMap.h"
#include "Document/Cells/CPaintCellNav.h"
#include "Document/Layers/CLayer.h"
#include "Document/Render/CVL3Renderer.h"
#include "Document/Undo/CDVXUndoManager.h"
#include "Interface/Controls/CVL2TextEdit.h"
#include "Interface/Panes/Canvas/CVL2CanvasPicker.h"
#include "Interface/Panes/Menus/CVL2MenuBar.h"
#include "Interface/Panes/Paper/CNewFile.h"
#include "Interface/Popups/CVL2PopupMenu.h"
#include "Vorlik/Core/vCAppServices.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Widgets/Text/CTxEdWidget.h"
#include "support/CappedHooks.h"
#include "support/Oracles.h"
#include "support/RealControllerRig.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"
#include "support/TestText.h"
#include "support/WholeFiles.h"
#include "support/document/AvailableMemory.h"

// Every painter's command that makes or replaces paint, with the real
// controller and interface, run in forked copies of the test under caps on
// the memory it may take: each either completes, or leaves the painting,
// its history and its files as they were and says that there is not enough
// memory and what was not done. A command that gives up the painting in
// hand before it runs short may instead leave a new untitled painting of
// the size given up, and says so. Either way the copy lives, the window
// shows the painting it holds, and the same command with room again is
// whole.

namespace commands_short_of_memory {

using Bytes = std::vector<u8>;

constexpr u32 kClearLayerEntry = 3000000216u;
constexpr u32 kApplyTracingEntry = 3000000261u;
constexpr u32 kOutOfMemoryText = 110005u;
constexpr u32 kErrorTextBase = 110000u;
// A copy that runs this long hung.
constexpr double kHungSeconds = 60.0;

u64 Digest(const void* data, size_t size, u64 hash = 14695981039346656037ull)
{
    const u8* bytes = static_cast<const u8*>(data);
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

// What a command must leave either as it was or as the command makes it:
// the painting (its layers' cells, size, name, file, tracing image), its
// history and the files it may write.
struct Held {
    std::string title;
    std::string path;
    i32 width { 0 };
    i32 height { 0 };
    std::vector<u64> layers;
    std::vector<u64> papers;
    i32 activeLayer { 0 };
    u64 tracing { 0 };
    u32 modified { 0 };
    i32 page { 0 };
    i64 position { 0 };
    u32 canUndo { 0 };
    u32 canRedo { 0 };
    std::vector<u64> files;

    std::string Text() const
    {
        std::ostringstream out;
        out << "\"" << title << "\" " << path << " " << width << " x " << height << ", layers" << std::hex;
        for (u64 layer : layers)
            out << " " << layer;
        out << ", papers";
        for (u64 paper : papers)
            out << " " << paper;
        out << std::dec << " (active " << activeLayer << "), tracing " << std::hex << tracing << std::dec
            << ", modified " << modified << ", page " << page << " at " << position << ", undo " << canUndo
            << " redo " << canRedo << ", files" << std::hex;
        for (u64 file : files)
            out << " " << file;
        return out.str();
    }
};

// What a forked copy saw of one attempt.
struct Attempt {
    bool ended { false };
    int signal { 0 };
    bool hung { false };
    i64 peak { 0 };
    u32 answer { 0 };
    std::string state;
    std::vector<std::string> alerts;
    // Empty when the window shows the painting held, else how it differs.
    std::string shown;
    // For a painting other than before: empty when it is the untitled
    // painting of a command that gave up the painting in hand, else why not.
    std::string standIn;
    // The state the same command then left with no cap.
    std::string again;
    // The state with its tracing image kept unshown, and without its
    // history.
    std::string unshown;
    std::string unrecorded;
    // The state, the modified flag as it was unless the command cleared it.
    std::string kept;
};

std::string Joined(const std::vector<std::string>& said)
{
    std::string all;
    for (const std::string& one : said)
        all += one + "\n--\n";
    return all;
}

class CommandsShortOfMemory : public RealControllerRig<vPlatformHeadless> {
protected:
    void SetUp() override
    {
        SKIP_IF_MISSING(MissingPython({ "PIL" }));
        ASSERT_TRUE(PythonSucceeds("import sys; from PIL import Image, ImageDraw\n"
                                   "im = Image.new('RGB', (400, 300), (70, 110, 180))\n"
                                   "ImageDraw.Draw(im).ellipse((60, 40, 340, 260), fill=(230, 200, 40))\n"
                                   "im.save(sys.argv[1])\n"
                                   "im = Image.new('RGBA', (280, 200), (0, 0, 0, 0))\n"
                                   "ImageDraw.Draw(im).rectangle((30, 20, 250, 180), fill=(200, 40, 60, 255))\n"
                                   "im.save(sys.argv[2])\n",
            { Path("image.png"), Path("tracing.png") }));
        const std::string fixtures = std::string(VELMORA_SOURCE_DIR) + "/tests/Document/support/project_fixture.py";
        const std::vector<std::vector<std::string>> made = { { "blank-layers", "layers.vlmr", "3", "400", "300" },
            { "tracing", "traced.vlmr", "360", "270", "300", "200" }, { "older-plain", "older.vlmr", "300", "200" } };
        for (std::vector<std::string> arguments : made) {
            arguments[1] = Path(arguments[1]);
            int status = -1;
            RunPythonScript(fixtures, arguments, &status);
            ASSERT_EQ(status, 0) << arguments[1];
        }
        ASSERT_NO_FATAL_FAILURE(StartWithPainting());
        Root().transitionsOn = 0;
        // The copies have no thread but their own: the renderer lights every
        // row itself.
        backbone.renderer->workers.SetWorkerCount(1);
        // The painting in hand: noise on its layer, saved as harbour.vlmr;
        // each row opens it again and pastes stripes over it, so it has
        // paint and a step to undo.
        CImage noise(320, 240);
        u32 seed = 3;
        for (i32 y = 0; y < noise.height; ++y)
            for (i32 x = 0; x < noise.width; ++x) {
                seed = seed * 1664525u + 1013904223u;
                noise.PixelRow(y)[x] = seed | 0xFF000000u;
            }
        ASSERT_EQ(Paste(noise), 0u);
        Choose(folder.Path(), "harbour.vlmr");
        Key(GDK_KEY_s, kModCommand);
        ASSERT_EQ(Title(), "harbour");
        harbour = ReadFileBytes(Path("harbour.vlmr"));
        ASSERT_FALSE(harbour.empty());
        for (i32 y = 0; y < stripes.height; ++y)
            for (i32 x = 0; x < stripes.width; ++x) {
                stripes.PixelRow(y)[x] = (x / 12) % 2 ? 0xFF2080C0u : 0xFFE0D0A0u;
                ramp.PixelRow(y)[x] = 0xFF000000u | u32(x * 255 / 319) << 16 | u32(y * 255 / 239) << 8 | 0x40u;
            }
        ASSERT_TRUE(app->errors.empty());
    }

public:
    // The commands, which the table's rows call.
    void Key(u32 keyval, u32 modifiers) { Host().InjectKey(keyval, true, modifiers); }
    std::string Title() { return Utf8Of(CAppBase::GetMainWindow()->GetTitle()); }
    std::string Path(const std::string& name) const { return folder.Path(name); }
    void Choose(const std::string& path, const std::string& typed = "", std::vector<int> types = {})
    {
        vPlatformHeadless::DialogAnswer answer;
        answer.path = path;
        answer.typedName = typed;
        answer.typeChoices = std::move(types);
        platform.QueueDialogAnswer(answer);
    }
    void Open(const std::string& name, u32 key)
    {
        Choose(Path(name));
        Key(key, kModCommand);
    }
    void Export(int type)
    {
        Choose(folder.Path(), "export", { type });
        Key(GDK_KEY_e, kModCommand);
    }
    void ShowNewPaintingPane()
    {
        Key(GDK_KEY_n, kModCommand);
        CNewFile* pane = Root().newPainting;
        ASSERT_TRUE(pane && pane->IsVisible());
        pane->widthField->GetTextWidget()->SetText(Utf8String("400"), 1, 0);
        pane->heightField->GetTextWidget()->SetText(Utf8String("300"), 1, 0);
    }
    void CreateNewPainting() { Root().newPainting->CreatePainting(); }
    // A new painting of 200 × 150, its paper and display all it holds.
    void NewBlankPainting()
    {
        CProjectInfo blank(200, 150, Utf8String("Untitled"), vCString(), nullptr);
        ASSERT_EQ(backbone.HandleMessage(kNewPaintingMessage, app, i64(intptr_t(&blank)), 1), 0u);
    }
    void ClearLayer() { Root().menuBar->DoMenuCommand(CVL2MenuBar::kLayerMenu, kClearLayerEntry); }
    void ApplyTracing()
    {
        CVL2PopupMenu menu;
        menu.menuID = CVL2CanvasPicker::kMenuListID;
        Root().canvasPicker->OnPopupChoice(&menu, kApplyTracingEntry);
    }
    u32 Paste(const CImage& image) { return backbone.HandleMessage(kPutImageMessage, app, i64(intptr_t(&image)), 1); }
    // What the interface sends once an image is in a layer.
    void LayersChanged() { backbone.HandleMessage(kLayersChangedFlagMessage, &Root(), 0, 1); }
    void Undo() { Key(GDK_KEY_z, kModCommand); }
    void Redo() { Key(GDK_KEY_z, kModCommand | kModShift); }
    // Every record on a page of its own, so undo and redo go from page to
    // page.
    void PagePerRecord() { backbone.undoStore.pageLimit = 0; }

    // The painting every row starts from: harbour.vlmr as it was saved,
    // opened, the stripes pasted over it and saved again, with nothing of an
    // earlier row left (no other file, no alert, no pane).
    void Restart()
    {
        if (Root().newPainting->IsVisible())
            Root().newPainting->Cancel();
        ForgetAlerts();
        backbone.undoStore.pageLimit = CDVXUndoManager::kPageLimit;
        for (const char* name : kWritten)
            std::filesystem::remove(Path(name));
        ASSERT_TRUE(WriteFileBytes(Path("harbour.vlmr"), harbour));
        ASSERT_EQ(Root().OpenPainting(vCString(Path("harbour.vlmr").c_str()), 1), eSuccess);
        ASSERT_EQ(Paste(stripes), 0u);
        LayersChanged();
        Key(GDK_KEY_s, kModCommand);
        ASSERT_EQ(Title(), "harbour");
        ASSERT_EQ(backbone.IsModified(), 0u);
        ASSERT_EQ(backbone.undoStore.CanUndo(), 1u);
        ASSERT_TRUE(app->errors.empty()) << app->errors[0].detail;
        ASSERT_TRUE(platform.GetAlerts().empty()) << platform.GetAlerts()[0].mainText;
        ASSERT_EQ(ShownDiffers(), "");
    }

    Held Now()
    {
        Held held;
        held.title = Title();
        held.path = Utf8Of(backbone.projectInfo.path.GetFullPath());
        held.width = backbone.PaintingWidth();
        held.height = backbone.PaintingHeight();
        CCanvas* canvas = backbone.canvas;
        for (i32 i = 0; i < canvas->LayerCount(); ++i) {
            held.layers.push_back(CellDigest(*canvas->GetLayer(i)->GetCellMap()));
            const CImage8* paper = canvas->GetLayer(i)->GetPaperImage();
            u64 hash = 0;
            if (paper && paper->pixels) {
                hash = Digest(&paper->width, sizeof paper->width);
                for (i32 y = 0; y < paper->height; ++y)
                    hash = Digest(paper->pixels + i64(y) * paper->rowBytes, size_t(paper->width), hash);
            }
            held.papers.push_back(hash);
        }
        held.activeLayer = canvas->activeLayer;
        if (const CImage* tracing = canvas->tracingImage) {
            held.tracing = Digest(&tracing->width, sizeof tracing->width);
            for (i32 y = 0; y < tracing->height; ++y)
                held.tracing = Digest(tracing->PixelRow(y), size_t(tracing->width) * 4, held.tracing);
        } else if (canvas->unshownTracing) {
            held.tracing = 1;
        }
        held.modified = backbone.IsModified();
        held.page = backbone.undoStore.pageIndex;
        held.position = backbone.undoStore.position;
        held.canUndo = backbone.undoStore.CanUndo();
        held.canRedo = backbone.undoStore.CanRedo();
        for (const char* name : kFiles) {
            Bytes bytes;
            held.files.push_back(ReadFileBytes(Path(name), &bytes) ? Digest(bytes.data(), bytes.size()) : 0);
        }
        return held;
    }
    static u64 CellDigest(const CPaintCellMap& map)
    {
        u64 hash = Digest(&map.rect, sizeof map.rect);
        CPaintCellNav walk(&map);
        for (i32 y = 0; y < map.Height(); ++y) {
            walk.MoveTo(0, y);
            for (i32 x = 0; x < map.Width(); ++x) {
                const CPaintCell* cell = walk.NextCell(true);
                const CPaintCell c = cell ? *cell : CPaintCell {};
                hash = Digest(&c, sizeof c, hash);
            }
        }
        return hash;
    }
    // The window shows the painting the program holds: its display is what
    // lighting every layer again makes of it. Empty when it is.
    std::string ShownDiffers()
    {
        CImage* display = backbone.canvas->displayImage;
        if (!display || !display->pixels)
            return "no display";
        if (display->width != backbone.canvas->width || display->height != backbone.canvas->height)
            return "a display of another size";
        auto pixels = [&] {
            u64 hash = 0;
            for (i32 y = 0; y < display->height; ++y)
                hash = Digest(display->PixelRow(y), size_t(display->width) * 4, hash);
            return hash;
        };
        const u64 shown = pixels();
        if (backbone.canvas->Render(display, true, -1) != eSuccess)
            return "no light";
        if (shown != pixels())
            return "the display is not the painting held";
        // The window, once it has drawn what is waiting, is what drawing it
        // all again makes.
        CBackdrop& root = Root();
        auto window = [&] {
            u64 hash = 0;
            for (i32 y = 0; y < root.offscreen.height; ++y)
                hash = Digest(root.offscreen.PixelRow(y), size_t(root.offscreen.width) * 4, hash);
            return hash;
        };
        root.Blit();
        const u64 drawn = window();
        root.InvalidateRect(CIntRect(0, 0, root.GetWidth(), root.GetHeight()), 1);
        return drawn == window() ? "" : "the window shows another painting than the one held";
    }
    // Those of the controller and the interface, as the program shows them
    // (the detail over the code's text), and those that are a sentence of
    // their own.
    std::vector<std::string> Alerts()
    {
        std::vector<std::string> said;
        for (const auto& error : app->errors)
            said.push_back(error.detail + "\n" + Utf8Of(AppTableString(kErrorTextBase + u32(error.code))));
        for (const auto& alert : platform.GetAlerts())
            said.push_back(alert.mainText + "\n" + alert.informativeText);
        return said;
    }
    void ForgetAlerts()
    {
        app->errors.clear();
        platform.ClearAlerts();
    }
    // Why the painting is not the new untitled one a command that gave up
    // `before` leaves; empty when it is.
    std::string NotStandIn(const Held& before)
    {
        const Held now = Now();
        if (now.title != "Untitled" || !now.path.empty())
            return "named " + now.title + " " + now.path;
        if (now.width != before.width || now.height != before.height)
            return "not of the size given up";
        if (now.layers.size() != 1 || now.layers[0] != CellDigest(CPaintCellMap(now.width, now.height)))
            return "not one blank layer";
        if (now.modified || now.canUndo || now.canRedo)
            return "modified or with a history";
        if (now.files != before.files)
            return "a file changed";
        return "";
    }

    // The files a command may change, and the undo history's pages: put
    // back after each copy, which shares the disk with the test.
    struct Disk {
        std::map<std::string, Bytes> files;
    };
    Disk TakeDisk()
    {
        Disk disk;
        for (const std::string& path : DiskPaths()) {
            Bytes bytes;
            if (ReadFileBytes(path, &bytes))
                disk.files[path] = bytes;
        }
        return disk;
    }
    void PutBack(const Disk& disk)
    {
        for (const std::string& path : DiskPaths())
            if (!disk.files.count(path))
                std::filesystem::remove(path);
        for (const auto& [path, bytes] : disk.files)
            ASSERT_TRUE(WriteFileBytes(path, bytes)) << path;
    }
    std::vector<std::string> DiskPaths()
    {
        std::vector<std::string> paths;
        for (const char* name : kFiles)
            paths.push_back(Path(name));
        const char* undo = backbone.undoStore.folderPath;
        if (undo)
            for (const auto& entry : std::filesystem::directory_iterator(undo))
                if (entry.path().filename().string().rfind("VLU", 0) == 0)
                    paths.push_back(entry.path().string());
        return paths;
    }

    static constexpr const char* kWritten[] = { "copy.vlmr", "export.bmp", "export.jpg", "export.png",
        "export.psd" };
    static constexpr const char* kFiles[] = { "harbour.vlmr", "copy.vlmr", "export.bmp", "export.jpg",
        "export.png", "export.psd", "image.png", "tracing.png", "layers.vlmr", "traced.vlmr", "older.vlmr" };

    TempFolder folder;
    Bytes harbour;
    CImage stripes { 320, 240 };
    CImage ramp { 320, 240 };
};

// What a command may leave, told, besides the painting whole or as it was.
enum : u32 {
    // It gives up the painting in hand before it is done: a new untitled
    // painting of the size given up, without a file or history.
    kMayStandIn = 1,
    // The painting it opens, with its tracing image unshown (kept as the
    // file holds it).
    kMayLeaveTracingUnshown = 2,
    // Its change, without the record it would have begun the history with.
    kMayGoUnrecorded = 4,
    // Nothing else: it takes no memory it could lack.
    kNeedsNoMemory = 8,
};

// One command: what it needs beyond the painting every row starts from,
// the command (its answer to its sender, 0 for a key), and what it may
// leave when it runs short.
struct Row {
    const char* name;
    std::function<void(CommandsShortOfMemory&)> setUp;
    std::function<u32(CommandsShortOfMemory&)> command;
    u32 may { 0 };
};

using T = CommandsShortOfMemory;
void Nothing(T&) { }
u32 Done(const std::function<void()>& command)
{
    command();
    return 0;
}

const Row kRows[] = {
    { "open a painting", Nothing, [](T& t) { return Done([&] { t.Open("layers.vlmr", GDK_KEY_o); }); }, kMayStandIn },
    { "open a painting with a tracing image", Nothing,
        [](T& t) { return Done([&] { t.Open("traced.vlmr", GDK_KEY_o); }); },
        kMayStandIn | kMayLeaveTracingUnshown },
    { "open an older painting", Nothing, [](T& t) { return Done([&] { t.Open("older.vlmr", GDK_KEY_o); }); },
        kMayStandIn },
    { "Ctrl+I", Nothing, [](T& t) { return Done([&] { t.Open("image.png", GDK_KEY_i); }); },
        kMayStandIn | kMayGoUnrecorded },
    { "Ctrl+T", Nothing, [](T& t) { return Done([&] { t.Open("tracing.png", GDK_KEY_t); }); } },
    { "Ctrl+N", [](T& t) { t.ShowNewPaintingPane(); }, [](T& t) { return Done([&] { t.CreateNewPainting(); }); },
        kMayStandIn },
    { "Ctrl+N over a blank painting",
        [](T& t) {
            t.NewBlankPainting();
            t.ShowNewPaintingPane();
        }, [](T& t) { return Done([&] { t.CreateNewPainting(); }); },
        kMayStandIn },
    { "paste", Nothing,
        [](T& t) {
            const u32 answer = t.Paste(t.ramp);
            if (answer == 0)
                t.LayersChanged();
            return answer;
        } },
    { "Clear Layer", [](T& t) { t.Open("layers.vlmr", GDK_KEY_o); },
        [](T& t) { return Done([&] { t.ClearLayer(); }); } },
    { "Apply Tracing Image to Layer",
        [](T& t) {
            t.Open("tracing.png", GDK_KEY_t);
            t.ClearLayer();
        },
        [](T& t) { return Done([&] { t.ApplyTracing(); }); } },
    { "undo", [](T& t) { t.ClearLayer(); }, [](T& t) { return Done([&] { t.Undo(); }); } },
    { "undo onto the page before",
        [](T& t) {
            t.PagePerRecord();
            t.ClearLayer();
            t.Undo();
        },
        [](T& t) { return Done([&] { t.Undo(); }); }, kNeedsNoMemory },
    { "redo",
        [](T& t) {
            t.ClearLayer();
            t.Undo();
        },
        [](T& t) { return Done([&] { t.Redo(); }); }, kNeedsNoMemory },
    { "redo onto the page after",
        [](T& t) {
            t.PagePerRecord();
            t.ClearLayer();
            t.Undo();
            t.Undo();
            t.Redo();
        },
        [](T& t) { return Done([&] { t.Redo(); }); }, kNeedsNoMemory },
    { "Ctrl+S", [](T& t) { t.ClearLayer(); }, [](T& t) { return Done([&] { t.Key(GDK_KEY_s, kModCommand); }); } },
    { "Save As", [](T& t) { t.ClearLayer(); },
        [](T& t) {
            return Done([&] {
                t.Choose(t.folder.Path(), "copy.vlmr");
                t.Key(GDK_KEY_s, kModCommand | kModShift);
            });
        } },
    { "export BMP", Nothing, [](T& t) { return Done([&] { t.Export(0); }); } },
    { "export JPEG", Nothing, [](T& t) { return Done([&] { t.Export(1); }); } },
    { "export PNG", Nothing, [](T& t) { return Done([&] { t.Export(2); }); } },
    { "export Photoshop", Nothing, [](T& t) { return Done([&] { t.Export(3); }); } },
};

// How a copy is held to its cap, besides memory freed making room of its
// size as memory given back does:
enum class eCap {
    kHooks,
    // the machine has no more to give than the cap leaves, so a painting
    // measured before it is made may be refused at once.
    kMeasured,
};
const char* const kCapNames[] = { "", ", the machine as short" };

// The report of a copy, a line a value: newlines inside a value travel as
// \x01.
std::string Escaped(std::string text)
{
    std::replace(text.begin(), text.end(), '\n', '\x01');
    return text;
}

std::string Unescaped(std::string text)
{
    std::replace(text.begin(), text.end(), '\x01', '\n');
    return text;
}

// The command in a forked copy of the test, its memory taken through the
// hooks held to `cap`; the copy reports what it left and ends.
Attempt Try(CommandsShortOfMemory& t, const Row& row, const Held& before, i64 cap, eCap kind)
{
    Attempt attempt;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return attempt;
    fflush(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child < 0)
        return attempt;
    if (child == 0) {
        close(pipeEnds[0]);
        std::string report;
        {
            std::unique_ptr<AvailableMemory> machine(
                kind == eCap::kMeasured ? new AvailableMemory(t.folder, cap) : nullptr);
            CappedHooks hooks(cap, true);
            const u32 answer = row.command(t);
            report += "peak " + std::to_string(hooks.peak) + "\nanswer " + std::to_string(answer) + "\n";
        }
        const Held after = t.Now();
        report += "state " + Escaped(after.Text()) + "\n";
        Held unshown = after;
        unshown.tracing = 1;
        report += "unshown " + Escaped(unshown.Text()) + "\n";
        Held unrecorded = after;
        unrecorded.page = -1;
        unrecorded.position = 0;
        unrecorded.canUndo = unrecorded.canRedo = 0;
        report += "unrecorded " + Escaped(unrecorded.Text()) + "\n";
        // A command marks the painting modified before it is carried out.
        Held kept = after;
        if (!before.modified)
            kept.modified = 0;
        report += "kept " + Escaped(kept.Text()) + "\n";
        for (const std::string& said : t.Alerts())
            report += "alert " + Escaped(said) + "\n";
        report += "shown " + Escaped(t.ShownDiffers()) + "\n";
        if (kept.Text() != before.Text()) {
            report += "standin " + Escaped(t.NotStandIn(before)) + "\n";
        } else {
            // The program answers: the same command with room is whole.
            t.ForgetAlerts();
            row.command(t);
            report += "again " + Escaped(t.Now().Text()) + "\n";
        }
        for (size_t at = 0; at < report.size();) {
            const ssize_t wrote = write(pipeEnds[1], report.data() + at, report.size() - at);
            if (wrote <= 0)
                _exit(3);
            at += size_t(wrote);
        }
        _exit(0);
    }
    close(pipeEnds[1]);
    std::string report;
    char buffer[4096];
    for (;;) {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (seconds > kHungSeconds) {
            attempt.hung = true;
            kill(child, SIGKILL);
            break;
        }
        pollfd ready { pipeEnds[0], POLLIN, 0 };
        if (poll(&ready, 1, 200) <= 0)
            continue;
        const ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        report.append(buffer, size_t(got));
    }
    close(pipeEnds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    attempt.ended = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    attempt.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    std::istringstream lines(report);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t space = line.find(' ');
        const std::string key = line.substr(0, space);
        const std::string value = space == std::string::npos ? "" : Unescaped(line.substr(space + 1));
        if (key == "peak")
            attempt.peak = std::stoll(value);
        else if (key == "answer")
            attempt.answer = u32(std::stoul(value));
        else if (key == "state")
            attempt.state = value;
        else if (key == "alert")
            attempt.alerts.push_back(value);
        else if (key == "shown")
            attempt.shown = value;
        else if (key == "standin")
            attempt.standIn = value;
        else if (key == "again")
            attempt.again = value;
        else if (key == "unshown")
            attempt.unshown = value;
        else if (key == "unrecorded")
            attempt.unrecorded = value;
        else if (key == "kept")
            attempt.kept = value;
    }
    return attempt;
}

// One row: the painting set up in the test, then the command in copies,
// with room and then under caps halving toward the least it needs, every
// other one with a machine that has no more memory than the cap to give.
void WalkRow(CommandsShortOfMemory& t, const Row& row)
{
    const std::string memory = Utf8Of(AppTableString(kOutOfMemoryText));
    ASSERT_FALSE(memory.empty());
    ASSERT_NO_FATAL_FAILURE(t.Restart());
    row.setUp(t);
    ASSERT_TRUE(t.Alerts().empty()) << Joined(t.Alerts());
    const Held before = t.Now();
    const CommandsShortOfMemory::Disk disk = t.TakeDisk();

    const Attempt roomy = Try(t, row, before, i64(1) << 40, eCap::kHooks);
    ASSERT_NO_FATAL_FAILURE(t.PutBack(disk));
    ASSERT_TRUE(roomy.ended) << "signal " << roomy.signal << (roomy.hung ? ", hung" : "");
    ASSERT_TRUE(roomy.alerts.empty()) << Joined(roomy.alerts);
    EXPECT_EQ(roomy.answer, 0u);
    EXPECT_EQ(roomy.shown, "");
    const std::string whole = roomy.state;
    ASSERT_NE(whole, before.Text()) << "the command changed nothing";

    i64 low = 0, high = roomy.peak;
    const i64 precision = std::max<i64>(high / 64, 16);
    i32 refusals = 0;
    for (i32 attempt = 0; high - low > precision; ++attempt) {
        const i64 cap = (low + high) / 2;
        const eCap kind = eCap(attempt % 2);
        SCOPED_TRACE("cap " + std::to_string(cap) + " of " + std::to_string(roomy.peak) + kCapNames[attempt % 2]);
        const Attempt tried = Try(t, row, before, cap, kind);
        ASSERT_NO_FATAL_FAILURE(t.PutBack(disk));
        ASSERT_FALSE(tried.hung) << "the command hung";
        ASSERT_TRUE(tried.ended) << "the copy was ended by signal " << tried.signal;
        EXPECT_EQ(tried.shown, "");
        if (tried.state == whole) {
            EXPECT_EQ(tried.answer, 0u);
            EXPECT_TRUE(tried.alerts.empty()) << "a command done whole said " << Joined(tried.alerts);
            high = cap;
            continue;
        }
        ++refusals;
        low = cap;
        // Besides the memory, what the alert says was not done.
        std::string notDone;
        if (tried.kept == before.Text()) {
            EXPECT_EQ(tried.again, whole) << "with room the same command is whole";
            if (tried.alerts.empty()) {
                EXPECT_EQ(tried.answer, u32(eOutOfMemory)) << "a command refused is told";
                continue;
            }
        } else if ((row.may & kMayLeaveTracingUnshown) && tried.state == roomy.unshown) {
            notDone = "tracing image could not be shown";
        } else if ((row.may & kMayGoUnrecorded) && tried.unrecorded == roomy.unrecorded) {
            notDone = "cannot be undone";
        } else {
            EXPECT_TRUE(row.may & kMayStandIn)
                << "a command refused changed the painting:\n" << tried.state << "\nnot\n" << before.Text();
            EXPECT_EQ(tried.standIn, "") << tried.state;
            notDone = "new untitled painting stands";
        }
        ASSERT_EQ(tried.alerts.size(), 1u) << "a command refused is told once:\n" << Joined(tried.alerts);
        EXPECT_NE(tried.alerts[0].find(memory), std::string::npos) << tried.alerts[0];
        EXPECT_NE(tried.alerts[0].find(notDone), std::string::npos) << tried.alerts[0];
    }
    if (row.may & kNeedsNoMemory)
        EXPECT_EQ(refusals, 0) << "the command needs " << low << " bytes";
    else
        EXPECT_GT(refusals, 0) << "the command needs less than " << high << " bytes";
}

}

using namespace commands_short_of_memory;

// Each command, under caps halving toward the least it needs: after every
// attempt the command is whole and said nothing, or it left everything as
// it was and said once that there is not enough memory (a command that
// gave up the painting in hand: or a new untitled painting of the size
// given up stands, without a file or history, and the alert says so too),
// and the window shows the painting held. A command that reaches no alert
// of its own answers 5 to its sender instead. No attempt ends the program
// or takes long; after a refusal the same command with room is whole.
TEST_F(CommandsShortOfMemory, EachCommandIsWholeOrLeavesThePaintingAndSaysMemory)
{
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        WalkRow(*this, row);
    }
}
