#include <gdk/gdk.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "Document/Cells/CPaintCellMap.h"
#include "Document/Cells/CPaintCellNav.h"
#include "Document/Layers/CLayer.h"
#include "Interface/Controls/CVL2TextEdit.h"
#include "Interface/Panes/Paper/CNewFile.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Widgets/Text/CTxEdWidget.h"
#include "support/CappedHooks.h"
#include "support/Oracles.h"
#include "support/RealControllerRig.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"
#include "support/TestText.h"
#include "support/document/AvailableMemory.h"

// The commands that make a new painting or bring in an image, with the
// real controller, where memory runs short: each either completes, or
// leaves the painting in hand and its history as they were and says there
// is not enough memory, or, where the painting in hand was already given
// up, leaves a new untitled painting in its place and says that too. What
// failed is not remembered: the same command with the memory back works.

namespace {

constexpr i32 kBigWidth = 1200, kBigHeight = 900;
constexpr i64 kMegabyte = i64(1) << 20;

class PaintingMemory : public RealControllerRig<vPlatformHeadless> {
protected:
    void SetUp() override
    {
        SKIP_IF_MISSING(MissingPython({ "PIL" }));
        ASSERT_TRUE(PythonSucceeds("import sys; from PIL import Image, ImageDraw\n"
                                   "im = Image.new('RGB', (1200, 900), (70, 110, 180))\n"
                                   "ImageDraw.Draw(im).ellipse((200, 150, 1000, 750), fill=(230, 200, 40))\n"
                                   "im.save(sys.argv[1])\n",
            { big }));
        ASSERT_NO_FATAL_FAILURE(StartWithPainting());
        Root().transitionsOn = 0;
        // The painting in hand holds paint, with a step to undo, and is
        // saved under its own name.
        CImage noise(320, 240);
        u32 seed = 3;
        for (i32 y = 0; y < noise.height; ++y)
            for (i32 x = 0; x < noise.width; ++x) {
                seed = seed * 1664525u + 1013904223u;
                noise.PixelRow(y)[x] = seed | 0xFF000000u;
            }
        ASSERT_EQ(backbone.HandleMessage(kPutImageMessage, app, i64(intptr_t(&noise)), 1), 0u);
        vPlatformHeadless::DialogAnswer saveAs;
        saveAs.path = folder.Path();
        saveAs.typedName = "harbour.vlmr";
        platform.QueueDialogAnswer(saveAs);
        Key(GDK_KEY_s, kModCommand);
        ASSERT_EQ(Title(), "harbour");
        ASSERT_EQ(backbone.undoStore.CanUndo(), 1u);
        paint = Cells();
    }

public:
    // The commands, which the tables' cases call.
    void Key(u32 keyval, u32 modifiers) { Host().InjectKey(keyval, true, modifiers); }
    std::string Title() { return Utf8Of(CAppBase::GetMainWindow()->GetTitle()); }
    void Choose(const std::string& path, std::vector<int> types = {})
    {
        vPlatformHeadless::DialogAnswer answer;
        answer.path = path;
        answer.typeChoices = std::move(types);
        platform.QueueDialogAnswer(answer);
    }
    void OpenBigImage(u32 key)
    {
        Choose(big);
        Key(key, kModCommand);
    }
    // Ctrl+N and the size typed into the pane, then Create.
    void ShowNewPaintingPane()
    {
        Key(GDK_KEY_n, kModCommand);
        CNewFile* pane = Root().newPainting;
        ASSERT_TRUE(pane && pane->IsVisible());
        pane->widthField->GetTextWidget()->SetText(Utf8String(std::to_string(kBigWidth).c_str()), 1, 0);
        pane->heightField->GetTextWidget()->SetText(Utf8String(std::to_string(kBigHeight).c_str()), 1, 0);
    }
    void CreateBigPainting() { Root().newPainting->CreatePainting(); }
    void NewBigPainting()
    {
        ShowNewPaintingPane();
        CreateBigPainting();
    }
    void ExportPng()
    {
        vPlatformHeadless::DialogAnswer answer;
        answer.path = folder.Path();
        answer.typedName = "export";
        answer.typeChoices = { 2 };
        platform.QueueDialogAnswer(answer);
        Key(GDK_KEY_e, kModCommand);
    }
    // The size Pillow reads from the export, "" when there is none.
    std::string ExportedSize()
    {
        if (!std::filesystem::exists(folder.Path("export.png")))
            return "";
        return RunPythonCode("import sys; from PIL import Image\n"
                             "print('%d %d' % Image.open(sys.argv[1]).size, end='')\n",
            { folder.Path("export.png") });
    }
    std::vector<u8> Cells()
    {
        const CPaintCellMap* map = backbone.canvas->GetLayer(0)->GetCellMap();
        std::vector<u8> bytes;
        CPaintCellNav walk(map);
        for (i32 y = 0; y < map->Height(); ++y) {
            walk.MoveTo(0, y);
            for (i32 x = 0; x < map->Width(); ++x) {
                const CPaintCell* cell = walk.NextCell(true);
                const CPaintCell c = cell ? *cell : CPaintCell {};
                const u8* raw = reinterpret_cast<const u8*>(&c);
                bytes.insert(bytes.end(), raw, raw + sizeof c);
            }
        }
        return bytes;
    }
    // The painting, its name, file, paint and history as they were.
    void ExpectThePaintingInHand()
    {
        EXPECT_EQ(Title(), "harbour");
        EXPECT_EQ(backbone.PaintingWidth(), 320);
        EXPECT_EQ(backbone.canvas->width, 320);
        EXPECT_EQ(backbone.IsModified(), 0u);
        EXPECT_EQ(backbone.undoStore.CanUndo(), 1u);
        EXPECT_TRUE(Cells() == paint) << "the paint changed";
        EXPECT_EQ(backbone.canvas->tracingImage, nullptr);
        EXPECT_FALSE(backbone.NewLeftStandIn());
    }

protected:
    TempFolder folder;
    const std::string big { folder.Path("big.png") };
    std::vector<u8> paint;
};

std::string InHandClosed()
{
    return " The painting that was open was closed, and a new untitled painting stands in its place.";
}

}

// Short of memory before anything is given up, whether the measure says so
// (the machine has 8 MB to give: the new painting needs 24 MB, the image's
// paint 13 MB more) or an allocation does (the image cannot be decoded, an
// export cannot be encoded): one alert says there is not enough memory and
// what was not done, and the painting in hand stays as it was, with its
// undo history; nothing of the image is left behind.
TEST_F(PaintingMemory, ShortOfMemoryBeforeAnythingIsGivenUpTheCommandIsRefused)
{
    struct Case {
        const char* what;
        i64 available;
        i64 cap;
        std::function<void(PaintingMemory&)> command;
        std::string detail;
    };
    const Case cases[] = {
        { "Ctrl+I, no room for the painting", 8 * kMegabyte, 0,
            [](PaintingMemory& t) { t.OpenBigImage(GDK_KEY_i); }, "\u201c" "big.png\u201d\nThe image could not be opened." },
        { "Ctrl+N, no room for the painting", 8 * kMegabyte, 0, [](PaintingMemory& t) { t.NewBigPainting(); },
            "The new painting could not be made." },
        { "Ctrl+I, no room for the image", 0, 2 * kMegabyte, [](PaintingMemory& t) { t.OpenBigImage(GDK_KEY_i); },
            "\u201c" "big.png\u201d\nThe image could not be opened." },
        { "Ctrl+T, no room for the image", 0, 2 * kMegabyte, [](PaintingMemory& t) { t.OpenBigImage(GDK_KEY_t); },
            "\u201c" "big.png\u201d\nThe image could not be loaded." },
        { "Ctrl+E, no room to encode", 0, 64 * 1024, [](PaintingMemory& t) { t.ExportPng(); },
            "\u201c" "export.png\u201d\nThe painting could not be exported." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app->errors.clear();
        {
            std::unique_ptr<AvailableMemory> machine;
            std::unique_ptr<CappedHooks> hooks;
            if (c.available)
                machine = std::make_unique<AvailableMemory>(folder, c.available);
            if (c.cap)
                hooks = std::make_unique<CappedHooks>(c.cap);
            c.command(*this);
            if (hooks) {
                EXPECT_GT(hooks->refused, 0);
            }
        }
        ASSERT_EQ(app->errors.size(), 1u);
        EXPECT_EQ(app->errors[0].code, eOutOfMemory);
        EXPECT_EQ(app->errors[0].detail, c.detail);
        ExpectThePaintingInHand();
        EXPECT_FALSE(std::filesystem::exists(folder.Path("export.png")));
        if (Root().newPainting->IsVisible())
            Root().newPainting->Cancel();
    }
    // With the memory back each is done.
    ExportPng();
    EXPECT_EQ(ExportedSize(), "320 240");
    OpenBigImage(GDK_KEY_i);
    EXPECT_EQ(Title(), "big");
    EXPECT_EQ(backbone.PaintingWidth(), kBigWidth);
    EXPECT_EQ(app->errors.size(), 1u);
}

// Short of memory after the painting in hand was given up (the measure
// passed, an allocation then failed: the new painting's display, the
// image's tiles part way): a new untitled painting of the size given up
// stands, whole and without a file, instead of a broken painting under the
// new one's name, and the alert says so and why. With the memory back the
// same command makes its painting, which exports.
TEST_F(PaintingMemory, ShortOfMemoryPartWayANewUntitledPaintingStands)
{
    // What the image painting takes at most, less half of its tiles.
    i64 peak = 0;
    {
        CappedHooks measure(i64(1) << 40);
        OpenBigImage(GDK_KEY_i);
        peak = measure.peak;
    }
    ASSERT_EQ(Title(), "big");
    ASSERT_TRUE(app->errors.empty());
    const i64 halfTheTiles = CPaintCellMap::BytesForTiles(CPaintCellMap::TilesCovering(kBigWidth, kBigHeight)) / 2;
    struct Case {
        const char* what;
        i64 cap;
        // Done before memory runs short, then the command.
        std::function<void(PaintingMemory&)> before;
        std::function<void(PaintingMemory&)> command;
        std::string detail;
        std::string title;
    };
    const Case cases[] = {
        { "Ctrl+I, the image's tiles", peak - halfTheTiles, [](PaintingMemory&) {},
            [](PaintingMemory& t) { t.OpenBigImage(GDK_KEY_i); },
            "\u201c" "big.png\u201d\nThe image could not be opened." + InHandClosed(), "big" },
        { "Ctrl+N, the painting's display", 2 * kMegabyte, [](PaintingMemory& t) { t.ShowNewPaintingPane(); },
            [](PaintingMemory& t) { t.CreateBigPainting(); }, "The new painting could not be made." + InHandClosed(),
            "Untitled" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The painting in hand is a new one of 400 × 300.
        CProjectInfo small(400, 300, Utf8String("Untitled"), vCString(), nullptr);
        ASSERT_EQ(backbone.HandleMessage(kNewPaintingMessage, app, i64(intptr_t(&small)), 1), 0u);
        app->errors.clear();
        c.before(*this);
        {
            CappedHooks hooks(c.cap);
            c.command(*this);
            EXPECT_GT(hooks.refused, 0);
        }
        ASSERT_EQ(app->errors.size(), 1u);
        EXPECT_EQ(app->errors[0].code, eOutOfMemory);
        EXPECT_EQ(app->errors[0].detail, c.detail);
        EXPECT_TRUE(backbone.NewLeftStandIn());
        EXPECT_EQ(Title(), "Untitled");
        EXPECT_EQ(backbone.PaintingWidth(), 400);
        EXPECT_EQ(backbone.PaintingHeight(), 300);
        EXPECT_EQ(backbone.IsModified(), 0u);
        EXPECT_TRUE(backbone.projectInfo.path.GetFullPath().IsEmpty());
        ASSERT_NE(backbone.canvas->displayImage, nullptr);
        EXPECT_EQ(backbone.canvas->displayImage->width, 400);
        EXPECT_NE(backbone.canvas->displayImage->pixels, nullptr);
        EXPECT_EQ(backbone.canvas->GetLayer(0)->GetCellMap()->CountTiles(), 0);
        if (Root().newPainting->IsVisible())
            Root().newPainting->Cancel();

        app->errors.clear();
        c.before(*this);
        c.command(*this);
        EXPECT_TRUE(app->errors.empty());
        EXPECT_EQ(Title(), c.title);
        EXPECT_EQ(backbone.PaintingWidth(), kBigWidth);
        std::filesystem::remove(folder.Path("export.png"));
        ExportPng();
        EXPECT_EQ(ExportedSize(), "1200 900");
        EXPECT_TRUE(app->errors.empty());
    }
}
