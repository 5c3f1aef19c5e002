#include <gdk/gdk.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "Document/Cells/CPaintCellMap.h"
#include "Interface/Panes/Prompts/CSavePrompt.h"
#include "support/CappedHooks.h"
#include "support/Oracles.h"
#include "support/RealControllerRig.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"
#include "support/WholeFiles.h"

// The main root widget with the real document controller: a new painting
// saved through the dialog, changed, discarded by an open, and saved at the
// quit's save prompt, with real project files on disk.

namespace {

class RealController : public RealControllerRig<vPlatformHeadless> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartWithPainting());
        // The save prompt comes and goes at once: no heartbeat runs here.
        Root().transitionsOn = 0;
    }
    vQuestionAlertHeadless& Questions() { return platform.GetHeadlessQuestions(); }
    bool PromptUp() { return Root().savePrompt && Root().savePrompt->IsVisible(); }
    std::string Title() { return Utf8Of(CAppBase::GetMainWindow()->GetTitle()); }
    void Key(u32 keyval, u32 modifiers) { Host().InjectKey(keyval, true, modifiers); }
    void Change() { backbone.HandleMessage(0xFF00000D, nullptr, 0, 1); }

    TempFolder folder;
};

}

TEST_F(RealController, SaveOpenAndQuitWithProjectFiles)
{
    EXPECT_EQ(Title(), "Untitled");
    Change();
    vPlatformHeadless::DialogAnswer saveAs;
    saveAs.path = folder.Path();
    saveAs.typedName = "harbour.vlmr";
    platform.QueueDialogAnswer(saveAs);
    Key(GDK_KEY_s, 0);
    const std::string file = folder.Path("harbour.vlmr");
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_GT(std::filesystem::file_size(file), 0u);
    EXPECT_EQ(backbone.IsModified(), 0u);
    EXPECT_EQ(Title(), "harbour");

    // Changed, then Ctrl+O: the save prompt, N (don't save), the open
    // dialog, and the saved file back without its change.
    Change();
    vPlatformHeadless::DialogAnswer open;
    open.path = file;
    platform.QueueDialogAnswer(open);
    Key(GDK_KEY_o, kModCommand);
    ASSERT_TRUE(PromptUp());
    EXPECT_EQ(platform.GetDialogs().size(), 1u) << "no dialog before the answer";
    Key(GDK_KEY_n, 0);
    EXPECT_FALSE(PromptUp());
    EXPECT_EQ(platform.GetDialogs().size(), 2u);
    EXPECT_EQ(backbone.IsModified(), 0u);
    EXPECT_EQ(Title(), "harbour");
    EXPECT_TRUE(app->errors.empty());

    // Changed, then Ctrl+Q: the prompt's Y writes the painting's own file
    // without a dialog, then the window goes.
    Change();
    std::filesystem::remove(file);
    app->quitForReal = true;
    Key(GDK_KEY_q, kModCommand);
    ASSERT_TRUE(PromptUp());
    EXPECT_FALSE(std::filesystem::exists(file));
    Key(GDK_KEY_y, 0);
    EXPECT_TRUE(Questions().asked.empty()) << "the platform's alert stays unasked";
    EXPECT_EQ(platform.GetDialogs().size(), 2u);
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(CAppBase::GetMainWindow(), nullptr);
}

// Ctrl+I then Ctrl+E: an image Pillow drew becomes the painting, and each
// export, written by the controller to the file and type the backdrop's
// dialog chose, reads back in Pillow as the flattened painting (the PNG,
// close to the image under the paper's light): the other lossless types
// within a level, the JPEG within its compression's error.
TEST_F(RealController, AnOpenedImageExportsAsEveryImageType)
{
    SKIP_IF_MISSING(MissingPython({ "PIL", "numpy" }));
    const std::string source = folder.Path("gradient.png");
    ASSERT_TRUE(PythonSucceeds("import sys, numpy\n"
                               "from PIL import Image\n"
                               "y, x = numpy.mgrid[0:240, 0:320]\n"
                               "a = numpy.dstack([x * 255 // 319, y * 255 // 239, numpy.full_like(x, 64)])\n"
                               "Image.fromarray(a.astype(numpy.uint8), 'RGB').save(sys.argv[1])\n",
        { source }));
    vPlatformHeadless::DialogAnswer open;
    open.path = source;
    platform.QueueDialogAnswer(open);
    Key(GDK_KEY_i, kModCommand);
    ASSERT_TRUE(app->errors.empty()) << app->errors[0].detail;
    EXPECT_EQ(Title(), "gradient");

    const char* names[] = { "painting.bmp", "painting.jpg", "painting.png", "painting.psd" };
    for (int type = 0; type < 4; ++type) {
        SCOPED_TRACE(names[type]);
        vPlatformHeadless::DialogAnswer answer;
        answer.path = folder.Path();
        answer.typedName = "painting.bmp";
        answer.typeChoices = { type };
        platform.QueueDialogAnswer(answer);
        Key(GDK_KEY_e, kModCommand);
        EXPECT_TRUE(std::filesystem::exists(folder.Path(names[type]))) << platform.GetDialogs().back().path;
    }
    EXPECT_EQ(platform.GetDialogs().size(), 5u) << "the controller ran no dialog of its own";
    EXPECT_TRUE(app->errors.empty());
    int status = 1;
    std::string output = RunPythonCode(
        "import sys, numpy\n"
        "from PIL import Image\n"
        "def rgb(p): return numpy.asarray(Image.open(p).convert('RGB'), dtype=numpy.int16)\n"
        "flat = rgb(sys.argv[4])\n"
        "d = numpy.abs(flat - rgb(sys.argv[1]))\n"
        "assert d.mean() <= 8, ('the image under the paper', float(d.mean()))\n"
        "for p, limit in ((sys.argv[2], 1), (sys.argv[5], 1), (sys.argv[3], 24)):\n"
        "    d = numpy.abs(rgb(p) - flat)\n"
        "    assert d.max() <= limit, (p, int(d.max()))\n"
        "    assert d.mean() <= limit / 4 + 0.5, (p, float(d.mean()))\n",
        { source, folder.Path(names[0]), folder.Path(names[1]), folder.Path(names[2]), folder.Path(names[3]) },
        &status);
    EXPECT_EQ(status, 0) << output;
}

// A kilobyte of progressive JPEG whose header claims 11585 × 11585 (the
// independent fixture script's file), chosen as the tracing image (Ctrl+T)
// and as an image to paint on (Ctrl+I): each is refused from its header
// with one alert naming the file and saying why, truly: its pixels are
// within the program's limit, its scans are what reading it would take
// too much memory for. The canvas keeps no tracing image and the painting
// stays.
TEST_F(RealController, AJpegClaimingMoreThanItHoldsIsRefusedWithAnAlert)
{
    SKIP_IF_MISSING(MissingPython({ "PIL" }));
    const std::string damaged = folder.Path("claims.jpg");
    int status = -1;
    RunPythonScript(std::string(VELMORA_SOURCE_DIR) + "/tests/support/damaged_jpeg.py", { damaged }, &status);
    ASSERT_EQ(status, 0);
    struct Case {
        u32 key;
        const char* detail;
    };
    for (const Case& c : { Case { GDK_KEY_t, "The image could not be loaded." },
             Case { GDK_KEY_i, "The image could not be opened." } }) {
        SCOPED_TRACE(c.detail);
        app->errors.clear();
        vPlatformHeadless::DialogAnswer choose;
        choose.path = damaged;
        platform.QueueDialogAnswer(choose);
        Key(c.key, kModCommand);
        ASSERT_EQ(app->errors.size(), 1u);
        EXPECT_EQ(app->errors[0].message, "The image is too large for this program to open.");
        EXPECT_EQ(app->errors[0].detail,
            "\u201c" "claims.jpg\u201d\nIt is 11585 \u00d7 11585 pixels, stored in scans laid one over another, which "
            "take more memory to read than this program gives one image.\n"
                + std::string(c.detail));
        EXPECT_EQ(backbone.canvas->tracingImage, nullptr);
        EXPECT_EQ(backbone.PaintingWidth(), 320);
        EXPECT_EQ(Title(), "Untitled");
    }
}


namespace {

std::string Fixture(const std::string& path, const std::vector<std::string>& arguments)
{
    std::vector<std::string> all { arguments[0], path };
    all.insert(all.end(), arguments.begin() + 1, arguments.end());
    int status = -1;
    RunPythonScript(std::string(VELMORA_SOURCE_DIR) + "/tests/Document/support/project_fixture.py", all, &status);
    EXPECT_EQ(status, 0);
    return path;
}

// The payload of the first field with that tag in a project file: past
// the two header lines and the version word, fields of a tag, a length and
// the payload.
std::vector<u8> FieldPayload(const std::string& path, u32 tag)
{
    std::vector<u8> bytes = ReadFileBytes(path);
    size_t at = 0;
    for (int line = 0; line < 2; ++line)
        at = std::find(bytes.begin() + i64(at), bytes.end(), u8('\n')) - bytes.begin() + 2;
    for (at += 4; at + 12 <= bytes.size();) {
        u32 fieldTag = 0;
        i64 length = 0;
        memcpy(&fieldTag, &bytes[at], 4);
        memcpy(&length, &bytes[at + 4], 8);
        if (length <= 0 || u64(length) > bytes.size() - at - 12)
            break;
        if (fieldTag == tag)
            return std::vector<u8>(bytes.begin() + i64(at) + 12, bytes.begin() + i64(at + 12) + length);
        at += 12 + size_t(length);
    }
    return {};
}

// The paper image field of a project file's first layer record, whose
// payload is the record's own fields.
std::vector<u8> FirstPaperPayload(const std::string& path)
{
    const std::vector<u8> record = FieldPayload(path, 0xFF003086);
    for (size_t at = 0; at + 12 <= record.size();) {
        u32 tag = 0;
        i64 length = 0;
        memcpy(&tag, &record[at], 4);
        memcpy(&length, &record[at + 4], 8);
        if (length <= 0 || u64(length) > record.size() - at - 12)
            break;
        if (tag == 0xFF003088)
            return std::vector<u8>(record.begin() + i64(at) + 12, record.begin() + i64(at + 12) + length);
        at += 12 + size_t(length);
    }
    return {};
}

}

// Files opened with Ctrl+O that cannot be read. A painting of this
// program's own (its header lines are) cut short in its version word, in
// its first field's header or in its second layer, or whose document
// record gives a side of 49, is called a damaged painting, with the code's
// own text, refused before the painting in hand is given up; one whose
// damage shows only as it is read (its second layer's paint is of another
// size) is too, and the alert adds the stand-in that took the painting in
// hand's place. One of a later version's word that this version cannot
// read whole is said to be made by a later version. A file of another
// kind (another product's line, a PNG image, text, an empty file) is still
// no painting this program can read. Every alert is headed as an invalid
// file.
TEST_F(RealController, ADamagedPaintingIsCalledSoAndAFileOfAnotherKindIsNot)
{
    SKIP_IF_MISSING(MissingPython({ "PIL" }));
    const std::string damaged = "The painting is damaged: its data ends too early or does not hold together.";
    const std::string foreign = "The file is not a painting this program can read.";
    const std::string standIn = " A new untitled painting stands in its place.";
    const std::vector<u8> whole = ReadFileBytes(Fixture(folder.Path("whole"), { "repeated-layers", "2", "300", "200" }));
    // Two header lines of 26 and 9 bytes and the version word; the document
    // record's field of 38 bytes and the five fields before the layers (84
    // bytes); two layer records of one length; the nine fields after them
    // (148 bytes).
    const size_t layer = (whole.size() - 161 - 148) / 2;
    auto cut = [&](size_t length) { return std::string(whole.begin(), whole.begin() + i64(length)); };
    // The version word of a later version, and a field this one does not
    // know at the end.
    std::string later = cut(whole.size());
    const u32 laterWord = 0x00020600;
    memcpy(&later[35], &laterWord, 4);
    later += std::string("\x00\x33\x00\xFF\x04\0\0\0\0\0\0\0\1\2\3\4", 16);
    struct Case {
        const char* name;
        std::string bytes;
        std::string detail;
    };
    const Case cases[] = {
        { "version.vlmr", cut(37), damaged },
        { "field.vlmr", cut(45), damaged },
        { "layer.vlmr", cut(161 + layer + layer / 2), damaged },
        { "wrong.vlmr", ReadFileText(Fixture(folder.Path("wrong"), { "wrong-channel-size" })), damaged + standIn },
        { "side.vlmr", ReadFileText(Fixture(folder.Path("side"), { "doc-49x600" })), damaged },
        { "product.vlmr", ReadFileText(Fixture(folder.Path("product"), { "other-product" })), foreign },
        { "image.vlmr", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10\x08\x06\0\0\0", 29), foreign },
        { "text.vlmr", "Quillmoor notes\nnot a painting\n", foreign },
        { "empty.vlmr", "", foreign },
        { "later.vlmr", later, "The painting was made by a later version of Velmora, and this version cannot read it." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app->errors.clear();
        const std::string path = folder.Write(c.name, c.bytes);
        vPlatformHeadless::DialogAnswer open;
        open.path = path;
        platform.QueueDialogAnswer(open);
        Key(GDK_KEY_o, kModCommand);
        ASSERT_EQ(app->errors.size(), 1u);
        EXPECT_EQ(app->errors[0].detail, "\u201C" + std::string(c.name) + "\u201D\n" + c.detail);
        EXPECT_EQ(app->errors[0].code, eInvalidFile);
        EXPECT_EQ(Title(), "Untitled");
        EXPECT_EQ(ReadFileText(path), c.bytes);
    }
}

// A painting whose tracing image is cut short (the fixture script's file)
// opens under its own name without one, with one alert that says so, not
// that the file or the command failed: the tracing image is damaged, and
// kept. Painted
// and saved with Ctrl+S, the file holds the tracing field as it was, byte
// for byte, beside the new paint.
TEST_F(RealController, ATracingImageThatCannotBeShownIsToldOnceAndSavedBack)
{
    SKIP_IF_MISSING(MissingPython({ "PIL" }));
    const std::string path = Fixture(folder.Path("traced.vlmr"), { "tracing", "300", "200", "600", "400", "cut" });
    const std::vector<u8> field = FieldPayload(path, 0xFF003011);
    ASSERT_GT(field.size(), 100u);
    vPlatformHeadless::DialogAnswer open;
    open.path = path;
    platform.QueueDialogAnswer(open);
    Key(GDK_KEY_o, kModCommand);
    ASSERT_EQ(app->errors.size(), 1u);
    EXPECT_EQ(app->errors[0].message, "The painting opened without its tracing image.");
    EXPECT_EQ(app->errors[0].detail, "\u201Ctraced.vlmr\u201D\nIts tracing image is damaged. The painting keeps it "
                                     "as the file holds it, and saving writes it back unchanged.");
    EXPECT_EQ(Title(), "traced");
    EXPECT_EQ(backbone.PaintingWidth(), 300);
    EXPECT_EQ(backbone.canvas->tracingImage, nullptr);
    const std::vector<u8> before = ReadFileBytes(path);
    Change();
    Key(GDK_KEY_s, kModCommand);
    EXPECT_EQ(app->errors.size(), 1u);
    EXPECT_NE(ReadFileBytes(path), before) << "not saved";
    EXPECT_EQ(FieldPayload(path, 0xFF003011), field);
}

// A painting the program wrote whose layer's paper image was then made
// 1 KB of noise (the independent script's change) opens under its own name
// with its layer's own paper, one alert saying that a layer's paper image
// is damaged and kept; painted and saved with Ctrl+S, the file holds the
// paper field as it was, byte for byte.
TEST_F(RealController, APaperImageThatDoesNotDecodeIsToldOnceAndSavedBack)
{
    SKIP_IF_MISSING(MissingPython());
    Change();
    vPlatformHeadless::DialogAnswer saveAs;
    saveAs.path = folder.Path();
    saveAs.typedName = "written.vlmr";
    platform.QueueDialogAnswer(saveAs);
    Key(GDK_KEY_s, 0);
    const std::string written = folder.Path("written.vlmr");
    ASSERT_FALSE(FirstPaperPayload(written).empty()) << "the painting was written without a paper image";
    const std::string path = folder.Path("papered.vlmr");
    int status = -1;
    RunPythonScript(std::string(VELMORA_SOURCE_DIR) + "/tests/Document/support/image_field_change.py",
        { written, path, "paper=0", "noise=1024" }, &status);
    ASSERT_EQ(status, 0);
    const std::vector<u8> field = FirstPaperPayload(path);
    ASSERT_EQ(field.size(), 1024u);
    vPlatformHeadless::DialogAnswer open;
    open.path = path;
    platform.QueueDialogAnswer(open);
    Key(GDK_KEY_o, kModCommand);
    ASSERT_EQ(app->errors.size(), 1u);
    EXPECT_EQ(app->errors[0].message, "The painting opened without a layer's paper image.");
    EXPECT_EQ(app->errors[0].detail, "\u201Cpapered.vlmr\u201D\nA layer's paper image is damaged. The layer shows its "
                                     "paper without it, keeps it as the file holds it, and saving writes it back "
                                     "unchanged.");
    EXPECT_EQ(Title(), "papered");
    const std::vector<u8> before = ReadFileBytes(path);
    Change();
    Key(GDK_KEY_s, kModCommand);
    EXPECT_EQ(app->errors.size(), 1u);
    EXPECT_NE(ReadFileBytes(path), before) << "not saved";
    EXPECT_EQ(FirstPaperPayload(path), field);
}

// A painting file that repeats one wholly painted layer record 1500 times
// (the independent fixture script's file: 17 MB that would make 3 GB of
// paint), opened with Ctrl+O: refused with one alert naming the file within
// seconds of processor time, the painting in hand kept as it was.
TEST_F(RealController, APaintingRepeatingItsLayerRecordIsRefusedAtOnce)
{
    SKIP_IF_MISSING(MissingPython({ "PIL" }));
    const std::string repeated = folder.Path("repeated.vlmr");
    int status = -1;
    RunPythonScript(std::string(VELMORA_SOURCE_DIR) + "/tests/Document/support/project_fixture.py",
        { "repeated-layers", repeated, "1500", "512", "384" }, &status);
    ASSERT_EQ(status, 0);
    vPlatformHeadless::DialogAnswer open;
    open.path = repeated;
    platform.QueueDialogAnswer(open);
    std::clock_t start = std::clock();
    Key(GDK_KEY_o, kModCommand);
    double seconds = double(std::clock() - start) / CLOCKS_PER_SEC;
    ASSERT_EQ(app->errors.size(), 1u);
    EXPECT_EQ(app->errors[0].detail,
        "\u201Crepeated.vlmr\u201D\nThe painting is damaged: its data ends too early or does not hold together.");
    EXPECT_LT(seconds, 5.0) << "read before it was refused";
    EXPECT_EQ(backbone.PaintingWidth(), 320);
    EXPECT_EQ(backbone.canvas->LayerCount(), 1);
    EXPECT_EQ(Title(), "Untitled");
}

// Thirty wholly painted layers (the independent fixture script's file) read
// with Ctrl+O where the memory runs out half-way (allocations capped at
// half of what their paint takes): one alert says there is not enough
// memory and that a new untitled painting stands in place of the one given
// up; the half-read painting never stands for the file. The file's bytes
// stay as they were, the stand-in has no file (Ctrl+S asks where to save it
// and writes there), and Ctrl+Q then ends the program without a question.
TEST_F(RealController, AnOpenThatRunsOutOfMemoryHalfWayLeavesANewUntitledPainting)
{
    SKIP_IF_MISSING(MissingPython({ "PIL" }));
    vPlatformHeadless::DialogAnswer saveAs;
    saveAs.path = folder.Path();
    saveAs.typedName = "harbour.vlmr";
    platform.QueueDialogAnswer(saveAs);
    Key(GDK_KEY_s, 0);
    ASSERT_EQ(Title(), "harbour");

    constexpr i32 kWidth = 896, kHeight = 384, kLayers = 30;
    const std::string flood = folder.Path("flood.vlmr");
    int status = -1;
    RunPythonScript(std::string(VELMORA_SOURCE_DIR) + "/tests/Document/support/project_fixture.py",
        { "repeated-layers", flood, std::to_string(kLayers), std::to_string(kWidth), std::to_string(kHeight) },
        &status);
    ASSERT_EQ(status, 0);
    const std::vector<u8> bytes = ReadFileBytes(flood);
    const i64 tiles = ((kWidth + 127) / 128) * ((kHeight + 127) / 128);
    vPlatformHeadless::DialogAnswer open;
    open.path = flood;
    platform.QueueDialogAnswer(open);
    {
        CappedHooks hooks(kLayers * tiles * CPaintCellMap::kTileBytes / 2);
        Key(GDK_KEY_o, kModCommand);
        EXPECT_GT(hooks.refused, 0);
    }
    ASSERT_EQ(app->errors.size(), 1u);
    EXPECT_EQ(app->errors[0].code, eOutOfMemory);
    EXPECT_EQ(app->errors[0].detail,
        "\u201C" "flood.vlmr\u201D\nThe painting could not be opened. A new untitled painting stands in its place.");
    EXPECT_EQ(Title(), "Untitled");
    EXPECT_EQ(backbone.PaintingWidth(), 320);
    EXPECT_EQ(backbone.canvas->LayerCount(), 1);
    EXPECT_EQ(backbone.IsModified(), 0u);
    EXPECT_EQ(ReadFileBytes(flood), bytes);

    vPlatformHeadless::DialogAnswer saveNew;
    saveNew.path = folder.Path();
    saveNew.typedName = "after.vlmr";
    platform.QueueDialogAnswer(saveNew);
    const size_t dialogs = platform.GetDialogs().size();
    Key(GDK_KEY_s, kModCommand);
    EXPECT_EQ(platform.GetDialogs().size(), dialogs + 1) << "saved without asking where";
    EXPECT_TRUE(std::filesystem::exists(folder.Path("after.vlmr")));
    EXPECT_EQ(ReadFileBytes(flood), bytes);
    EXPECT_EQ(app->errors.size(), 1u);

    app->quitForReal = true;
    const int quits = app->quits;
    Key(GDK_KEY_q, kModCommand);
    EXPECT_EQ(app->quits, quits + 1);
    EXPECT_EQ(CAppBase::GetMainWindow(), nullptr) << "kept for a question";
}
