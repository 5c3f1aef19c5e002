/*
 * Checks that canvas presets survive writing and reading, that bad or out-of-range records are
 * handled predictably, and that a preset's paper is found as a resource, a file or an image held
 * in memory. The fixture compiles a string table and a resource file and points the global
 * application folders at a temporary bundle, so it must put those folders back afterwards. Presets
 * mostly pass through memory streams, while Python scripts build and dump the same layout
 * separately, so a mistake shared by the writer and the reader still shows. The last tests cover
 * saving to disk, the user data folder and the save dialog.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "Document/Layers/CLayer.h"
#include "Document/Presets/CCanvasInfo.h"
#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/Core/vCStringTable.h"
#include "Vorlik/FileIO/vAppFolders.h"
#include "Vorlik/FileIO/vCFRef.h"
#include "Vorlik/FileIO/vCFile.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImNav8.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/CImage8.h"
#include "Vorlik/Platform/Backends/vPlatformHeadless.h"
#include "support/CellFixtures.h"
#include "support/FakeAppServices.h"
#include "support/FileSizeLimit.h"
#include "support/PaintedCanvas.h"
#include "support/RenderFixtures.h"
#include "support/ResourceFiles.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"
#include "support/TestText.h"
#include "support/WholeFiles.h"

using namespace cell_fixtures;
using Bytes = std::vector<u8>;

namespace {

// The same text goes into the compiled string table and into the files made by Built, because Load
// compares a file's header with the table's string.
const char* const kHeader = "Velmora canvas preset";

// An application with a compiled string table and resource file, and a
// contents folder whose paper folder is "Papers/".
class CanvasInfoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        contents = folder.MakeFolder("Bundle/Contents");
        folder.MakeFolder("Bundle/Contents/Papers");
        // Starting from -1 means a script that never reports its exit status cannot pass for one
        // that ended with 0.
        int status = -1;
        RunPythonScript(SupportScript("pillow_paper.py"), { "make", folder.Path("grain.png"), "19", "11" }, &status);
        ASSERT_EQ(status, 0);
        std::string errors;
        std::string source = std::string("version 2\n") + "string 3000000065 PresetHeader \"" + kHeader + "\"\n"
            + "string 3000000071 PaperFolder \"Papers/\"\n" + "imag 9001 PP_TestGrain \"grain.png\"\n";
        ASSERT_TRUE(resource_files::CompileResources(folder.Path(), source, errors)) << errors;
        ASSERT_EQ(resource_files::OpenFile(tableFile, folder.Path("test.vsf")), eSuccess);
        table = vCStringTable::Create(false);
        ASSERT_NE(table, nullptr);
        ASSERT_EQ(table->Load(&tableFile, false), eSuccess);
        ASSERT_EQ(resource_files::OpenFile(resourceFile, folder.Path("test.vrf")), eSuccess);
        app.stringTable = table;
        app.resourceFile = &resourceFile;
        // The folders are global to the process, so the old values are kept here, before
        // SetAppFolders replaces them, for TearDown to restore.
        savedContents = GetAppContentsFolder();
        savedApp = GetAppFolder();
        // Both folder texts end with their separator, as the application's do.
        SetAppFolders(Utf8String(contents + "/"), Utf8String(folder.Path("Bundle") + "/"));
    }
    void TearDown() override
    {
        SetAppFolders(savedContents, savedApp);
        // The services let go of the table before it is deleted, so they never hold a pointer to
        // freed memory. If SetUp stopped before creating the table, the pointer is still null and
        // the delete does nothing.
        app.stringTable = nullptr;
        delete table;
    }

    Bytes Written(CCanvasInfo& info)
    {
        vCMemFile stream;
        EXPECT_EQ(info.Write(&stream), eSuccess);
        return StreamBytes(stream);
    }
    // The result is handed back unchecked, since the tests use this for files that must be refused
    // as well as for good ones.
    eResult LoadBytes(CCanvasInfo& info, const Bytes& bytes)
    {
        vCMemFile stream;
        FillStream(stream, bytes);
        return info.Load(&stream);
    }
    // A file built by the independent writer.
    Bytes Built(const std::string& header, const std::vector<std::string>& fields)
    {
        // Each field is an argument of the form tag=type:value, such as "8=f32:0.9" for the gloss,
        // and they are passed on in the order given. Every call writes the same built.preset, so
        // the bytes are read back before the next call replaces them.
        std::vector<std::string> args = { "write", folder.Path("built.preset"), header };
        args.insert(args.end(), fields.begin(), fields.end());
        int status = -1;
        RunPythonScript(SupportScript("preset_file.py"), args, &status);
        EXPECT_EQ(status, 0);
        return ReadFileBytes(folder.Path("built.preset"));
    }

    TempFolder folder;
    std::string contents;
    FakeAppServices app;
    vCFile tableFile;
    vCFile resourceFile;
    vCStringTable* table { nullptr };
    vCString savedContents, savedApp;
};

void ExpectDefaults(const CCanvasInfo& info)
{
    EXPECT_TRUE(info.presetName.IsEmpty());
    EXPECT_TRUE(info.paperName.IsEmpty());
    EXPECT_EQ(info.paperColour, 0xFFFFFFFAu);
    EXPECT_EQ(info.paperOpacity, 255);
    EXPECT_FLOAT_EQ(info.grainScale, 0.5f);
    EXPECT_EQ(info.paperExtra, 0.0f);
    EXPECT_FLOAT_EQ(info.grainDepth, 0.5f);
    EXPECT_FLOAT_EQ(info.paperGloss, 0.3f);
    EXPECT_EQ(info.paperValueLevel, 0.0f);
    EXPECT_EQ(info.version, 1u);
}

}

TEST_F(CanvasInfoTest, DefaultsRoundTripThroughTheFileLayout)
{
    CCanvasInfo info;
    ExpectDefaults(info);
    Bytes bytes = Written(info);
    std::string path = folder.Path("defaults.preset");
    ASSERT_TRUE(WriteFileBytes(path, bytes));
    int status = -1;
    std::string dump = RunPythonScript(SupportScript("preset_file.py"), { "dump", path }, &status);
    ASSERT_EQ(status, 0);
    std::ostringstream want;
    // Each dumped row is a tag, a length in bytes and the bytes in hex, lowest first: the colour
    // 0xFFFFFFFA shows as faffffff, the opacity 255 as ff000000 and the gloss 0.3f, whose bits are
    // 0x3E99999A, as 9a99993e. Tags 1 and 2, the two names, take four bytes even when empty.
    want << kHeader << "\n"
         << "0 4 01000000\n1 4 0a000d00\n2 4 0a000d00\n3 4 faffffff\n4 4 ff000000\n"
         << "5 4 0000003f\n6 4 00000000\n7 4 0000003f\n8 4 9a99993e\n9 4 00000000\n";
    EXPECT_EQ(dump, want.str());

    CCanvasInfo back;
    // Two fields are moved off their defaults first, so the check after loading proves that the
    // file's values were read and not merely left in place.
    back.paperColour = 1;
    back.paperGloss = 0.9f;
    ASSERT_EQ(LoadBytes(back, bytes), eSuccess);
    ExpectDefaults(back);

    // The same file read through the file stream.
    vCFile file;
    ASSERT_EQ(resource_files::OpenFile(file, path), eSuccess);
    CCanvasInfo fromFile;
    fromFile.paperGloss = 0.9f;
    ASSERT_EQ(fromFile.Load(&file), eSuccess);
    ExpectDefaults(fromFile);
}

TEST_F(CanvasInfoTest, ValuesRoundTripAndOrderDoesNotMatter)
{
    CCanvasInfo info;
    info.presetName = MakeString(u"Cold press \u00e9t\u00e9");
    info.paperName = MakeString(u"PP_TestGrain");
    info.paperColour = 0xFF102030;
    info.paperOpacity = 77;
    // The fractions used here are sums of powers of two, which a float holds exactly, so they can
    // be compared with EXPECT_EQ after the round trip.
    info.grainScale = 0.125f;
    info.paperExtra = 0.25f;
    info.grainDepth = -0.75f;
    info.paperGloss = 0.875f;
    info.paperValueLevel = 0.5f;
    CCanvasInfo back;
    ASSERT_EQ(LoadBytes(back, Written(info)), eSuccess);
    EXPECT_EQ(TextOf(back.presetName), TextOf(info.presetName));
    EXPECT_EQ(TextOf(back.paperName), u"PP_TestGrain");
    EXPECT_EQ(back.paperColour, 0xFF102030u);
    EXPECT_EQ(back.paperOpacity, 77);
    EXPECT_EQ(back.grainScale, 0.125f);
    EXPECT_EQ(back.grainDepth, -0.75f);

    // The same preset built independently, records shuffled, a name with a
    // line break, and an eleventh record of tag 10.
    Bytes shuffled = Built(kHeader,
        { "9=f32:0.5", "3=u32:0xFF102030", "10=hex:deadbeefdeadbeef", "2=text:PP\nTestGrain", "7=f32:-0.75",
            "0=u32:1", "1=text:Cold", "8=f32:0.875", "4=i32:77", "6=f32:0.25", "5=f32:0.125" });
    CCanvasInfo other;
    // The tag alone decides which field a record fills, and the unknown tag 10, placed third, is
    // stepped over without disturbing the records after it.
    ASSERT_EQ(LoadBytes(other, shuffled), eSuccess);
    EXPECT_EQ(other.paperColour, 0xFF102030u);
    EXPECT_EQ(other.paperOpacity, 77);
    EXPECT_EQ(other.paperValueLevel, 0.5f);
    EXPECT_EQ(other.paperGloss, 0.875f);
    EXPECT_EQ(other.paperExtra, 0.25f);
    EXPECT_EQ(other.grainScale, 0.125f);
    EXPECT_EQ(TextOf(other.presetName), u"Cold");
}

TEST_F(CanvasInfoTest, BadFilesAreRefusedAndKeepWhatCameBefore)
{
    CCanvasInfo info;
    // An unusual gloss serves as a marker: if a refused file had set anything from its 0.9 record,
    // this value would be gone.
    info.paperGloss = 0.11f;
    EXPECT_EQ(LoadBytes(info, Built("Some other file", { "8=f32:0.9" })), eBadParameter);
    EXPECT_EQ(info.paperGloss, 0.11f);
    EXPECT_EQ(LoadBytes(info, Built("", { "8=f32:0.9" })), eBadParameter);
    // A stream with no bytes at all counts as success and changes nothing, unlike a file whose
    // header is present but empty, which is refused above.
    EXPECT_EQ(LoadBytes(info, Bytes()), eSuccess);
    EXPECT_EQ(info.paperGloss, 0.11f);

    // Every case puts a good gloss record ahead of a bad one. Load applies records as it meets
    // them and does not roll back, so the gloss must read 0.9 even though the call returns an
    // error.
    struct Case {
        const char* name;
        std::vector<std::string> fields;
        eResult want;
    } cases[] = {
        { "zero length", { "8=f32:0.9", "3=bare:0" }, eInvalidFile },
        { "length past the end", { "8=f32:0.9", "3=bare:4000" }, eInvalidFile },
        { "negative length", { "8=f32:0.9", "3=bare:-4" }, eInvalidFile },
        { "not a number", { "8=f32:0.9", "5=f32:nan" }, eInvalidFile },
        { "infinite", { "8=f32:0.9", "7=f32:inf" }, eInvalidFile },
    };
    for (const Case& c : cases) {
        CCanvasInfo preset;
        // These differ from the 0.5 defaults, so the checks below catch both a bad number getting
        // in and a reset to the default.
        preset.grainScale = 0.2f;
        preset.grainDepth = 0.3f;
        EXPECT_EQ(LoadBytes(preset, Built(kHeader, c.fields)), c.want) << c.name;
        EXPECT_FLOAT_EQ(preset.paperGloss, 0.9f) << c.name << ": fields before stay read";
        EXPECT_FLOAT_EQ(preset.grainScale, 0.2f) << c.name;
        EXPECT_FLOAT_EQ(preset.grainDepth, 0.3f) << c.name;
    }
    // No stream.
    EXPECT_EQ(info.Load(nullptr), eBadParameter);
    EXPECT_EQ(info.Write(nullptr), eBadParameter);
}

// A preset's paper settings outside the ranges a layer gives them, just
// outside and far outside, are read at the nearer end of the range, and a
// layer given the preset draws as it does with that value: a paper opacity
// of 2^31 - 1 drew the new painting pane's samples as noise (and overflowed
// the renderer's tables).
TEST_F(CanvasInfoTest, PaperSettingsOutsideTheirRangesAreHeldAtTheNearerEnd)
{
    struct Case {
        const char* field;
        // A preset with the value the field must read back as.
        std::function<void(CCanvasInfo&)> bound;
    };
    const std::vector<Case> cases = {
        { "4=i32:256", [](CCanvasInfo& p) { p.paperOpacity = 255; } },
        { "4=i32:2147483647", [](CCanvasInfo& p) { p.paperOpacity = 255; } },
        { "4=i32:-1", [](CCanvasInfo& p) { p.paperOpacity = 0; } },
        { "4=i32:-2147483648", [](CCanvasInfo& p) { p.paperOpacity = 0; } },
        { "5=f32:1.0000002", [](CCanvasInfo& p) { p.grainScale = 1.0f; } },
        { "5=f32:-1e9", [](CCanvasInfo& p) { p.grainScale = 0.0f; } },
        { "7=f32:1.0000002", [](CCanvasInfo& p) { p.grainDepth = 1.0f; } },
        { "7=f32:-3.4e38", [](CCanvasInfo& p) { p.grainDepth = -1.0f; } },
        { "8=f32:1e9", [](CCanvasInfo& p) { p.paperGloss = 1.0f; } },
        { "8=f32:-1e-07", [](CCanvasInfo& p) { p.paperGloss = 0.0f; } },
        { "9=f32:3.4e38", [](CCanvasInfo& p) { p.paperValueLevel = 1.0f; } },
        { "9=f32:-2", [](CCanvasInfo& p) { p.paperValueLevel = 0.0f; } },
        // Inside the ranges, and the extra setting that has none, as written.
        { "4=i32:255", [](CCanvasInfo& p) { p.paperOpacity = 255; } },
        { "7=f32:-0.25", [](CCanvasInfo& p) { p.grainDepth = -0.25f; } },
        { "6=f32:1e9", [](CCanvasInfo& p) { p.paperExtra = 1e9f; } },
    };
    // Paints the same small canvas for each preset and applies the preset last, over the paper
    // given first, so two results can differ only through the preset's settings.
    auto drawn = [](const CCanvasInfo& preset) {
        canvas_fixtures::PaintedCanvas painting(40, 30, 1);
        painting.GivePaper(0, 1.0f, 0.5f, 0.5f, 5);
        painting.Dab(0, 20, 15, 10, 0xFF2050A0, 700, 150);
        painting.canvas.GetLayer(0)->ApplyCanvasInfo(preset);
        std::unique_ptr<CImage> target(canvas_fixtures::MakeTarget(painting.canvas));
        EXPECT_EQ(painting.renderer.RenderRegion(target.get(), &painting.canvas, true, -1, nullptr), eSuccess);
        return canvas_fixtures::Pixels(*target);
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.field);
        CCanvasInfo read;
        ASSERT_EQ(LoadBytes(read, Built(kHeader, { test.field })), eSuccess);
        // Both presets start from the defaults and differ from them in one field at most, so
        // comparing all six settings also shows that the record touched no other field.
        CCanvasInfo bound;
        test.bound(bound);
        EXPECT_EQ(read.paperOpacity, bound.paperOpacity);
        EXPECT_EQ(read.grainScale, bound.grainScale);
        EXPECT_EQ(read.grainDepth, bound.grainDepth);
        EXPECT_EQ(read.paperGloss, bound.paperGloss);
        EXPECT_EQ(read.paperValueLevel, bound.paperValueLevel);
        EXPECT_EQ(read.paperExtra, bound.paperExtra);
        // The vectors are compared inside EXPECT_TRUE so that a failure does not print the pixels
        // of two whole images.
        EXPECT_TRUE(drawn(read) == drawn(bound));
    }
}

TEST_F(CanvasInfoTest, MissingHeaderStringWritesNothing)
{
    // Without a table the header text cannot be looked up, and Write must fail before it puts out
    // a single byte. The fixture's own pointer still holds the table, so TearDown can delete it.
    app.stringTable = nullptr;
    CCanvasInfo info;
    vCMemFile stream;
    EXPECT_EQ(info.Write(&stream), eCreateFailed);
    EXPECT_EQ(stream.GetLength(), 0);
}

TEST_F(CanvasInfoTest, ResourceGrainGivesBothImages)
{
    CCanvasInfo info;
    info.paperName = MakeString(u"PP_TestGrain");
    // The name matches the imag entry compiled in SetUp, so both calls read the 19 by 11 grain.png
    // from the resource file. Each returns a new image that the caller deletes.
    CImage* colour = info.LoadPaperImage();
    CImage8* grey = info.BuildPaperImage();
    ASSERT_NE(colour, nullptr);
    ASSERT_NE(grey, nullptr);
    ASSERT_EQ(colour->width, 19);
    ASSERT_EQ(grey->height, 11);
    int status = -1;
    std::string rgb = RunPythonScript(SupportScript("pillow_paper.py"), { "rgb", folder.Path("grain.png") }, &status);
    std::string greyHex = RunPythonScript(SupportScript("pillow_paper.py"), { "grey", folder.Path("grain.png") });
    ASSERT_EQ(status, 0);
    std::istringstream words(rgb);
    {
        // The inner block ends the navigators' lives before the images they refer to are deleted.
        CImNav colours(colour);
        CImNav8 greys(grey);
        char two[3] = {};
        for (int y = 0; y < 11; ++y)
            for (int x = 0; x < 19; ++x) {
                std::string word;
                // The script lists colours as hex words, row by row, so reading one word per step
                // keeps pace with x and y.
                words >> word;
                EXPECT_EQ(colours.Row32(y)[x], u32(std::stoul(word, nullptr, 16))) << x << "," << y;
                snprintf(two, sizeof two, "%02x", greys.Row8(y)[x]);
                // The grey dump has two hex digits per pixel and no separators: pixel (3, 2) is
                // number 2 * 19 + 3 = 41 and its digits start at 82.
                EXPECT_EQ(greyHex.substr(size_t(y * 19 + x) * 2, 2), two) << x << "," << y;
            }
    }
    delete colour;
    delete grey;

    // With neither a paper name nor a grain image there is nothing to load, and both calls answer
    // null.
    CCanvasInfo none;
    EXPECT_EQ(none.LoadPaperImage(), nullptr);
    EXPECT_EQ(none.BuildPaperImage(), nullptr);
    // A grain held in memory is copied, never handed out.
    CImage8 held(3, 2);
    {
        CImNav8 fill(&held);
        fill.Fill(200);
    }
    none.grainImage = &held;
    CImage8* copy = none.BuildPaperImage();
    CImage* shown = none.LoadPaperImage();
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(shown, nullptr);
    // The held image is a local of this test, so the result must be a separate object for the
    // delete below to be valid.
    EXPECT_NE(copy, &held);
    {
        CImNav8 copied(copy);
        CImNav colours(shown);
        EXPECT_EQ(copied.Row8(1)[2], 200);
        // A grey of 200 is 0xC8, repeated in red, green and blue under full alpha.
        EXPECT_EQ(colours.Row32(1)[2], 0xFFC8C8C8u);
    }
    delete copy;
    delete shown;
}

TEST_F(CanvasInfoTest, PaperFilesOnlyByBareNameInThePaperFolder)
{
    std::string papers = contents + "/Papers/";
    ASSERT_TRUE(WriteFileBytes(papers + "linen.png", ReadFileBytes(folder.Path("grain.png"))));
    // This is a real image that would load if it were reached, so a null result for the two names
    // leading to it means the path was refused, not that the file was absent.
    ASSERT_TRUE(WriteFileBytes(folder.Path("Bundle/outside.png"), ReadFileBytes(folder.Path("grain.png"))));
    // Opening a pipe for reading normally waits for a writer, and none ever comes here, so a
    // loader that simply opened it would hang the test.
    ASSERT_EQ(mkfifo((papers + "pipe.png").c_str(), 0600), 0);
    folder.MakeFolder("Bundle/Contents/Papers/folder.png");

    CCanvasInfo info;
    info.paperName = MakeString(u"linen.png");
    CImage8* grey = info.BuildPaperImage();
    ASSERT_NE(grey, nullptr);
    EXPECT_EQ(grey->width, 19);
    delete grey;

    for (const std::string& name : { std::string("../outside.png"), folder.Path("Bundle/outside.png"),
             std::string("pipe.png"), std::string("folder.png"), std::string(".."), std::string("Papers:linen.png"),
             std::string("missing.png") }) {
        // Both loaders are tried with each name, since the colour and the grey image must follow
        // the same rule about where a paper may come from.
        info.paperName = Utf8String(name);
        EXPECT_EQ(info.LoadPaperImage(), nullptr) << name;
        EXPECT_EQ(info.BuildPaperImage(), nullptr) << name;
    }
}

TEST_F(CanvasInfoTest, SavingReplacesTheFileWholeOrNotAtAll)
{
    std::string path = folder.Path("Mine.preset");
    CCanvasInfo first;
    first.presetName = MakeString(u"First");
    vCFRef ref(Utf8String(path));
    ASSERT_EQ(first.SaveToFile(&ref), eSuccess);
    Bytes firstBytes = ReadFileBytes(path);
    // The file on disk holds exactly what Write puts into a memory stream, with nothing added by
    // the save.
    EXPECT_EQ(firstBytes, Written(first));

    CCanvasInfo second;
    // Even at one byte a character, a name of 3000 characters goes well past the 256-byte limit,
    // so this save has to fail partway.
    second.presetName = MakeString(std::u16string(3000, u'x'));
    {
        FileSizeLimit limit(256);
        ASSERT_TRUE(limit.set);
        EXPECT_NE(second.SaveToFile(&ref), eSuccess);
    }
    // The failed save went to the same path, yet the first preset must still be there byte for
    // byte.
    EXPECT_EQ(ReadFileBytes(path), firstBytes);
    EXPECT_EQ(second.SaveToFile(nullptr), eBadParameter);
}

TEST(UserFolders, DataFolderFollowsXdg)
{
    ScopedEnvironmentVariable data("XDG_DATA_HOME", "/tmp/xdg-data");
    EXPECT_EQ(Utf8Of(UserDataFolder()), "/tmp/xdg-data/velmora/");
    // The XDG rules accept only absolute paths, so a relative value is ignored and the default
    // under the home folder is used.
    data.Set("relative");
    // getenv may return null, which a std::string must not be built from, so an unset HOME becomes
    // an empty text and skips the check.
    std::string home = getenv("HOME") ? getenv("HOME") : "";
    if (!home.empty()) {
        EXPECT_EQ(Utf8Of(UserDataFolder()), home + "/.local/share/velmora/");
    }
}

TEST_F(CanvasInfoTest, AnEmptyPathAsksWhereToSave)
{
    vPlatformHeadless platform;
    vPlatform::Install(&platform);
    CCanvasInfo info;
    info.presetName = MakeString(u"Asked");
    vPlatformHeadless::DialogAnswer answer;
    answer.path = folder.Path();
    answer.typedName = "Chosen.preset";
    // The answer is queued before the save because the headless platform has no user to wait for;
    // the folder and the typed name together give the path read back below.
    platform.QueueDialogAnswer(answer);
    vCFRef unset;
    EXPECT_EQ(info.SaveToFile(&unset), eSuccess);
    // Exactly one dialog shows that the empty reference caused the question and that it was not
    // asked twice.
    EXPECT_EQ(platform.GetDialogs().size(), 1u);
    EXPECT_EQ(ReadFileBytes(folder.Path("Chosen.preset")), Written(info));

    vPlatformHeadless::DialogAnswer cancel;
    cancel.cancel = true;
    platform.QueueDialogAnswer(cancel);
    vCFRef again;
    // Cancelling has a result of its own, neither success nor a plain failure, so a caller can
    // tell that the user chose not to save.
    EXPECT_EQ(info.SaveToFile(&again), eHandled);
    // The platform is a local object, so it is uninstalled before it goes out of scope and leaves
    // a dangling global pointer.
    vPlatform::Install(nullptr);
}
