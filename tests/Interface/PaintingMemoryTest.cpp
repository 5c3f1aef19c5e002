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
#include "Vorlik/Core/MemHooks.h"
#include "Vorlik/FileIO/vCFRef.h"
#include "Vorlik/Imaging/Codecs/ImageFileLimits.h"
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

namespace {

// What the program keeps back from any command, as the canvas counts it.
constexpr i64 kReserve = CCanvas::kProgramReserveBytes;

// The bytes of an image's decoded block once written, as a measure counts it.
i64 Touched(i64 width, i64 height)
{
    return i64(MemHookTouched(size_t(width * height * 4)));
}

}

// An image is measured from its header before any of it is decoded, and an
// export that is held whole before it is written is measured before it is
// encoded: with room for the decoded image (or the file) but not for what
// its reader (or the file's growth) holds beside it, the command is refused
// with the memory alert, nothing of the size of the image is taken, and the
// painting in hand stays with its history; a step of room more, the same
// command is done. A PNG export needs no such room and is written.
TEST_F(PaintingMemory, AnImageIsMeasuredBeforeItIsDecodedAndAnExportBeforeItIsEncoded)
{
    SKIP_IF_MISSING(MissingTool("convert"));
    const std::string photo = folder.Path("photo.jpg");
    ASSERT_TRUE(PythonSucceeds("import sys, random\nfrom PIL import Image, ImageFilter\n"
                               "random.seed(5)\n"
                               "im = Image.effect_noise((1600, 1200), 60).convert('RGB').resize((2400, 1600))\n"
                               "im.filter(ImageFilter.GaussianBlur(2)).save(sys.argv[1], quality=88, progressive=True)\n",
        { photo }));
    const std::string psd = folder.Path("big.psd");
    ASSERT_EQ(RunCommand("convert " + Quote(big) + " " + Quote(psd) + " 2>&1"), "");
    const i64 photoTouched = Touched(2400, 1600), bigTouched = Touched(kBigWidth, kBigHeight);
    const i64 photoBytes = i64(2400) * 1600 * 4, bigBytes = i64(kBigWidth) * kBigHeight * 4;
    const i64 exportBytes = 54 + 320 * 3 * 240;

    enum class eDone { kTracing, kPainting, kStartImage, kExport };
    struct Case {
        const char* what;
        // The decoded image's or the file's own bytes, which no block taken
        // before the refusal may reach.
        i64 bytes;
        // Room besides the reserve for those bytes and some, not for what is
        // held beside them; then room for all the command takes.
        i64 tight;
        i64 roomy;
        std::function<void(PaintingMemory&)> command;
        std::string detail;
        eDone done;
        const char* exported;
    };
    auto startImage = [this](const std::string& path) {
        return [this, path](PaintingMemory&) {
            ShowNewPaintingPane();
            CNewFile* pane = Root().newPainting;
            pane->widthField->GetTextWidget()->SetText(Utf8String("400"), 1, 0);
            pane->heightField->GetTextWidget()->SetText(Utf8String("300"), 1, 0);
            ASSERT_EQ(pane->UseImage(vCFRef(Utf8String(path.c_str()))), eSuccess);
            CreateBigPainting();
        };
    };
    auto exportAs = [this](int choice) {
        return [this, choice](PaintingMemory&) {
            vPlatformHeadless::DialogAnswer answer;
            answer.path = folder.Path();
            answer.typedName = "export";
            answer.typeChoices = { choice };
            platform.QueueDialogAnswer(answer);
            Key(GDK_KEY_e, kModCommand);
        };
    };
    // The commands that leave the painting in hand come first, the one that
    // replaces it last, so that every refusal meets the same painting.
    const Case cases[] = {
        { "Ctrl+T, a progressive JPEG", photoBytes, photoTouched + kMegabyte, photoTouched + 64 * kMegabyte, [&](PaintingMemory& t) { t.Choose(photo); t.Key(GDK_KEY_t, kModCommand); },
            "\u201c" "photo.jpg\u201d\nThe image could not be loaded.", eDone::kTracing, nullptr },
        { "Ctrl+T, a PNG", bigBytes, bigTouched + kMegabyte, bigTouched + 64 * kMegabyte, [](PaintingMemory& t) { t.OpenBigImage(GDK_KEY_t); },
            "\u201c" "big.png\u201d\nThe image could not be loaded.", eDone::kTracing, nullptr },
        { "Ctrl+T, a PSD", bigBytes, bigTouched, bigTouched + kMegabyte, [&](PaintingMemory& t) { t.Choose(psd); t.Key(GDK_KEY_t, kModCommand); },
            "\u201c" "big.psd\u201d\nThe image could not be loaded.", eDone::kTracing, nullptr },
        { "Ctrl+E as BMP", exportBytes, exportBytes + exportBytes / 2, 64 * kMegabyte, exportAs(0), "\u201c" "export.bmp\u201d\nThe painting could not be exported.",
            eDone::kExport, "export.bmp" },
        { "Ctrl+E as PSD", 320 * 240 * 3, kMegabyte + 320 * 240 * 3, 64 * kMegabyte, exportAs(3), "\u201c" "export.psd\u201d\nThe painting could not be exported.",
            eDone::kExport, "export.psd" },
        { "the start image, a progressive JPEG", photoBytes, photoTouched + kMegabyte, photoTouched + 64 * kMegabyte, startImage(photo),
            "The new painting could not be made.", eDone::kStartImage, nullptr },
        { "Ctrl+I, a progressive JPEG", photoBytes, photoTouched + kMegabyte, 1024 * kMegabyte, [&](PaintingMemory& t) { t.Choose(photo); t.Key(GDK_KEY_i, kModCommand); },
            "\u201c" "photo.jpg\u201d\nThe image could not be opened.", eDone::kPainting, nullptr },
    };
    // With room for the image and a megabyte more (a PSD: the image alone;
    // an export: the file and half as much again): refused, before anything
    // of its size is taken.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app->errors.clear();
        i64 largest = 0;
        {
            AvailableMemory machine(folder, kReserve + c.tight);
            CappedHooks watch(i64(1) << 40);
            c.command(*this);
            largest = watch.largest;
        }
        // Every row runs, so that a refusal missing from one is told there.
        EXPECT_EQ(app->errors.size(), 1u);
        if (!app->errors.empty()) {
            EXPECT_EQ(app->errors[0].code, eOutOfMemory);
            EXPECT_EQ(app->errors[0].detail, c.detail);
        }
        // The busy and progress panes may each hold a picture of the window
        // meanwhile: a block of the image's size is what a decode takes.
        EXPECT_LT(largest, c.bytes) << "taken before it was measured";
        ExpectThePaintingInHand();
        if (c.exported) {
            EXPECT_FALSE(std::filesystem::exists(folder.Path(c.exported)));
        }
        if (Root().newPainting->IsVisible())
            Root().newPainting->Cancel();
    }
    // With room for what the reader holds too (the painting it makes, the
    // file as it grows): done.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app->errors.clear();
        {
            AvailableMemory machine(folder, kReserve + c.roomy);
            c.command(*this);
        }
        EXPECT_TRUE(app->errors.empty()) << (app->errors.empty() ? "" : app->errors[0].detail);
        switch (c.done) {
        case eDone::kTracing:
            ASSERT_NE(backbone.canvas->tracingImage, nullptr);
            EXPECT_EQ(i64(backbone.canvas->tracingImage->width) * backbone.canvas->tracingImage->height * 4, c.bytes);
            backbone.canvas->ClearTracingImage(false);
            break;
        case eDone::kExport:
            EXPECT_TRUE(std::filesystem::exists(folder.Path(c.exported)));
            std::filesystem::remove(folder.Path(c.exported));
            break;
        case eDone::kStartImage:
            EXPECT_EQ(backbone.PaintingWidth(), 400);
            ASSERT_NE(backbone.canvas->tracingImage, nullptr);
            EXPECT_EQ(backbone.canvas->tracingImage->width, 2400);
            break;
        case eDone::kPainting:
            EXPECT_EQ(Title(), "photo");
            EXPECT_EQ(backbone.PaintingWidth(), 2400);
            break;
        }
        // A tracing image taken counts as a change: the painting counts as
        // saved again, so that the commands after it ask no question.
        u32 clear = 0;
        backbone.HandleMessage(kModifiedFlagMessage, app, i64(intptr_t(&clear)), 1);
        ASSERT_EQ(backbone.IsModified(), 0u);
    }
}

// A PNG export at the least room is written: it is not held to a measure
// it does not need.
TEST_F(PaintingMemory, APngExportNeedsNoRoomForItsFile)
{
    {
        AvailableMemory machine(folder, kReserve + 64 * 1024);
        app->errors.clear();
        ExportPng();
        EXPECT_TRUE(app->errors.empty());
        EXPECT_EQ(ExportedSize(), "320 240");
    }
}

// An image past the largest the readers open, with memory to spare, is
// told as too large, with its size and that largest, not as a file that
// could not be read; nothing of it is decoded and the painting in hand
// stays. The largest is the readers' pixel budget: a budget made smaller
// is the one told.
TEST_F(PaintingMemory, AnImageTooLargeForTheReadersIsToldSo)
{
    const std::string huge = folder.Path("huge.png"), wide = folder.Path("wide.jpg");
    ASSERT_TRUE(PythonSucceeds("import sys\nfrom PIL import Image\n"
                               "Image.new('1', (16000, 12000), 1).save(sys.argv[1])\n"
                               "Image.new('L', (30001, 8), 90).save(sys.argv[2], quality=80)\n",
        { huge, wide }));
    auto sizeLine = [](const char* size, const char* pixels, const char* square) {
        return std::string("It is ") + size + " pixels; this program opens images of up to " + pixels
            + " million pixels (" + square + " \u00d7 " + square + "), with no side longer than 30000 pixels.";
    };
    struct Case {
        const char* what;
        std::function<void()> command;
        std::string name;
        std::string doing;
        u64 budget;
        std::string size;
    };
    const Case cases[] = {
        { "Ctrl+I", [&] { Choose(huge); Key(GDK_KEY_i, kModCommand); }, "huge.png", "The image could not be opened.",
            kImageFileDefaultMaxPixels, sizeLine("16000 \u00d7 12000", "134", "11585") },
        { "Ctrl+T", [&] { Choose(huge); Key(GDK_KEY_t, kModCommand); }, "huge.png", "The image could not be loaded.",
            kImageFileDefaultMaxPixels, sizeLine("16000 \u00d7 12000", "134", "11585") },
        { "Ctrl+T, a side too long", [&] { Choose(wide); Key(GDK_KEY_t, kModCommand); }, "wide.jpg",
            "The image could not be loaded.", kImageFileDefaultMaxPixels, sizeLine("30001 \u00d7 8", "134", "11585") },
        { "the start image", [&] {
              ShowNewPaintingPane();
              EXPECT_EQ(Root().newPainting->UseImage(vCFRef(Utf8String(huge.c_str()))), eOutOfRange);
              Root().newPainting->Cancel();
          }, "huge.png", "The image could not be loaded.", kImageFileDefaultMaxPixels,
            sizeLine("16000 \u00d7 12000", "134", "11585") },
        { "Ctrl+I past a smaller budget", [&] { OpenBigImage(GDK_KEY_i); }, "big.png",
            "The image could not be opened.", 1000000, sizeLine("1200 \u00d7 900", "1", "1000") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app->errors.clear();
        SetImageFileMaxPixels(c.budget);
        i64 peak = 0;
        {
            CappedHooks watch(i64(1) << 40);
            c.command();
            peak = watch.peak;
        }
        SetImageFileMaxPixels(kImageFileDefaultMaxPixels);
        ASSERT_EQ(app->errors.size(), 1u);
        EXPECT_EQ(app->errors[0].message, "The image is too large for this program to open.");
        EXPECT_EQ(app->errors[0].detail, "\u201c" + c.name + "\u201d\n" + c.size + "\n" + c.doing);
        EXPECT_LT(peak, i64(8) << 20) << "decoded before it was told";
        ExpectThePaintingInHand();
    }
}
