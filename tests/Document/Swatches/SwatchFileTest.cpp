/*
 * Swatch lists are written to and read from memory streams, disk files, controller messages and
 * file dialogs, and the results are compared byte for byte or colour for colour. SwatchFileTest
 * compiles a small string table and installs it in the fake application before each test, since
 * the header text is looked up there. Expected files come from a Python script through Built, so
 * the C++ writer is checked against bytes it did not make itself. SwatchDialogTest adds a
 * controller environment and queued dialog answers on top of that fixture, so its set-up runs
 * after the base one and its tear-down before it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Document/Controller/CDVXBackbone.h"
#include "Document/Swatches/SwatchFile.h"
#include "Document/Swatches/SwatchFileDialog.h"
#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/Core/vCStringTable.h"
#include "Vorlik/FileIO/vCFile.h"
#include "support/CellFixtures.h"
#include "support/FakeAppServices.h"
#include "support/FileSizeLimit.h"
#include "support/ResourceFiles.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"
#include "support/WholeFiles.h"
#include "Controller/ControllerSupport.h"

using namespace cell_fixtures;
using Bytes = std::vector<u8>;

namespace {

// Sixteen characters, stored as two bytes each: the offsets written as 2 * 16 in the tests below
// depend on this length and must change with it.
const char* const kHeader = "Harbour swatches";

// An application whose string table holds the swatch header, and files
// built by the independent writer.
class SwatchFileTest : public ::testing::Test {
protected:
    // The steps depend on each other: the source is compiled to test.vsf in the temporary folder,
    // that file is opened, the table is loaded from it, and only a loaded table is handed to the
    // application.
    void SetUp() override
    {
        std::string errors;
        std::string source = std::string("version 2\nstring 3000000070 SwatchHeader \"") + kHeader + "\"\n"
            + "string 3000000003 SwatchType \"Harbour swatches\"\n"
            + "string 3000000004 SwatchExtension \".hsw\"\n"
            + "string 3000000068 SwatchName \"Colours\"\n"
            + "string 3000000069 SwatchFolder \"Swatch files/\"\n"
            + "string 3000000206 SwatchLoadFailed \"Load failed.\"\n"
            + "string 3000000207 SwatchSaveFailed \"Save failed.\"\n";
        ASSERT_TRUE(resource_files::CompileResources(folder.Path(), source, errors)) << errors;
        ASSERT_EQ(resource_files::OpenFile(tableFile, folder.Path("test.vsf")), eSuccess);
        table = vCStringTable::Create(false);
        ASSERT_NE(table, nullptr);
        ASSERT_EQ(table->Load(&tableFile, false), eSuccess);
        app.stringTable = table;
    }
    void TearDown() override
    {
        // The application's pointer is cleared before the table is deleted, so it is never left
        // pointing at freed memory.
        app.stringTable = nullptr;
        delete table;
    }

    // A file from the layout: header, tag, count and the colours given
    // (the count need not match them).
    Bytes Built(const std::string& header, u32 tag, i32 count, const std::vector<u32>& colours)
    {
        std::vector<std::string> args = { "build", folder.Path("built.swatch"), header, std::to_string(tag),
            std::to_string(count) };
        for (u32 c : colours)
            args.push_back(std::to_string(c));
        // Starting at -1 keeps a script that never reported a status from passing as a success.
        // The check below is EXPECT because ASSERT can only be used in functions returning void.
        int status = -1;
        RunPythonScript(SupportScript("swatch_file.py"), args, &status);
        EXPECT_EQ(status, 0);
        return ReadFileBytes(folder.Path("built.swatch"));
    }
    eResult ReadBytes(vCArray<CPixel>& list, const Bytes& bytes)
    {
        vCMemFile stream;
        FillStream(stream, bytes);
        return ReadSwatchFile(list, &stream);
    }

    // Members are destroyed in reverse order, so the folder outlives the table file opened inside
    // it.
    TempFolder folder;
    FakeAppServices app;
    vCFile tableFile;
    // Null until SetUp creates it, which makes the delete in TearDown harmless when SetUp stops
    // early.
    vCStringTable* table { nullptr };
};

// Replaces the contents rather than appending, so a list can be given a known state before each
// read.
void Fill(vCArray<CPixel>& list, const std::vector<u32>& colours)
{
    list.RemoveAll();
    for (u32 c : colours)
        list.Add(CPixel(c));
}

// Turns the list into plain numbers, high byte included, so that gtest can compare and print it.
std::vector<u32> Colours(const vCArray<CPixel>& list)
{
    std::vector<u32> out;
    for (CPixel p : list)
        out.push_back(u32(p));
    return out;
}

}

TEST_F(SwatchFileTest, WritesTheHeaderLineAndOneSwatchField)
{
    vCArray<CPixel> list;
    // The second colour has a zero high byte, so a writer or reader that dropped or forced that
    // byte would be noticed.
    Fill(list, { 0xFF6060FF, 0x00FFFFFF });
    // Through a file stream, the form the dialog hands over, and through
    // memory: the same bytes, the ones the layout gives.
    vCFile file;
    ASSERT_EQ(resource_files::OpenFile(file, folder.Path("written.swatch"), 2), eSuccess);
    ASSERT_EQ(WriteSwatchFile(list, &file), eSuccess);
    // The stream is closed before its file is read back from disk further down.
    file.Close();
    vCMemFile memory;
    ASSERT_EQ(WriteSwatchFile(list, &memory), eSuccess);
    Bytes want = Built(kHeader, 0xFF00308F, 2, { 0xFF6060FF, 0x00FFFFFF });
    // 32 bytes of header text, 4 of line end, 12 of tag and length, 4 of count and 8 for two
    // colours: 60 in all.
    ASSERT_EQ(want.size(), 2u * 16 + 4 + 12 + 4 + 8);
    EXPECT_EQ(ReadFileBytes(folder.Path("written.swatch")), want);
    EXPECT_EQ(StreamBytes(memory), want);

    vCArray<CPixel> back;
    // A colour that is not in the file goes in first, so the comparison also shows that reading
    // replaces the list instead of adding to it.
    Fill(back, { 0xFF000000 });
    EXPECT_EQ(ReadBytes(back, want), eSuccess);
    EXPECT_EQ(Colours(back), (std::vector<u32> { 0xFF6060FF, 0x00FFFFFF }));
}

TEST_F(SwatchFileTest, EmptyListWritesNothing)
{
    vCArray<CPixel> empty;
    vCMemFile memory;
    // An empty list counts as success yet leaves not even a header line in the stream.
    EXPECT_EQ(WriteSwatchFile(empty, &memory), eSuccess);
    EXPECT_EQ(memory.GetDataSize(), 0);
    EXPECT_EQ(WriteSwatchField(empty, &memory), eSuccess);
    EXPECT_EQ(memory.GetDataSize(), 0);
    vCArray<CPixel> list;
    Fill(list, { 1, 2 });
    // A null stream is accepted by both directions as nothing to do, and the two colours stay in
    // the list.
    EXPECT_EQ(WriteSwatchFile(list, nullptr), eSuccess);
    EXPECT_EQ(ReadSwatchFile(list, nullptr), eSuccess);
    EXPECT_EQ(list.count, 2);
}

TEST_F(SwatchFileTest, HeaderMissingFromTheStringTableWritesNothing)
{
    app.stringTable = nullptr;
    vCArray<CPixel> list;
    Fill(list, { 0xFF6060FF });
    vCMemFile memory;
    // The header is looked up before anything is written, so the failure leaves the stream at zero
    // bytes instead of holding a headless field.
    EXPECT_EQ(WriteSwatchFile(list, &memory), eCreateFailed);
    EXPECT_EQ(memory.GetDataSize(), 0);
}

TEST_F(SwatchFileTest, ForeignOrDamagedFilesLeaveTheListAsItWas)
{
    // Three colours, where the good file holds two, so even a partly applied read would show in
    // the list.
    const std::vector<u32> kept = { 0xFF112233, 0x00FFFFFF, 0xFF445566 };
    struct Case {
        const char* what;
        Bytes bytes;
        eResult answer;
    };
    Bytes good = Built(kHeader, 0xFF00308F, 2, { 0xFF000000, 0xFFFFFFFF });
    // Content that reads but does not match answers eInvalidFile; bytes that run out answer
    // eFileIOError. In the good file the text fills bytes 0 to 31, the line end 32 to 35, the tag
    // 36 to 39, the length 40 to 47 and the count 48 to 51, so the cuts at 38, 43 and 50 each fall
    // inside one of these parts.
    const Case cases[] = {
        { "another header line", Built("Harbour presets", 0xFF00308F, 2, { 1, 2 }), eInvalidFile },
        { "the header without its line end", Bytes(good.begin(), good.begin() + 2 * 16), eFileIOError },
        { "no header line", Built("-", 0xFF00308F, 2, { 1, 2 }), eInvalidFile },
        { "another tag", Built(kHeader, 0xFF003003, 2, { 1, 2 }), eInvalidFile },
        { "a negative count", Built(kHeader, 0xFF00308F, -3, { 1, 2, 3 }), eInvalidFile },
        { "cut inside the tag", Bytes(good.begin(), good.begin() + 2 * 16 + 4 + 2), eFileIOError },
        { "cut inside the length", Bytes(good.begin(), good.begin() + 2 * 16 + 4 + 4 + 3), eFileIOError },
        { "cut inside the count", Bytes(good.begin(), good.begin() + 2 * 16 + 4 + 12 + 2), eFileIOError },
        { "an empty file", Bytes(), eFileIOError },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vCArray<CPixel> list;
    Fill(list, kept);
        EXPECT_EQ(ReadBytes(list, c.bytes), c.answer);
        EXPECT_EQ(Colours(list), kept);
    }
}

TEST_F(SwatchFileTest, CountIsBoundByWhatTheFileHoldsAndByTheListLimit)
{
    struct Case {
        const char* what;
        i32 count;
        i32 held;
        i32 want;
    };
    // The number read is the smallest of the stated count, the colours present and the limit of
    // 4096. A count of 2000000000 with 4100 colours therefore gives 4096, and a count of 5 with 3
    // colours gives 3, both as successes.
    const Case cases[] = {
        { "count 5 holding 3", 5, 3, 3 },
        { "count 0 holding 2", 0, 2, 0 },
        { "a count larger than any list", 2000000000, 4100, 4096 },
        { "more colours than the count", 2, 6, 2 },
        { "exactly the limit", 4096, 4096, 4096 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<u32> colours;
        // The odd factor gives every entry a different colour, so a skipped or reordered one would
        // show. For the largest indexes the product runs past 24 bits, but the OR keeps the high
        // byte at FF.
        for (i32 i = 0; i < c.held; ++i)
            colours.push_back(0xFF000000u | u32(i * 7919));
        vCArray<CPixel> list;
    Fill(list, { 9, 9, 9 });
        ASSERT_EQ(ReadBytes(list, Built(kHeader, 0xFF00308F, c.count, colours)), eSuccess);
        std::vector<u32> want(colours.begin(), colours.begin() + c.want);
        EXPECT_EQ(Colours(list), want);
    }
    // A field that ends right after its length empties the list.
    Bytes good = Built(kHeader, 0xFF00308F, 1, { 5 });
    vCArray<CPixel> list;
    Fill(list, { 9 });
    // The cut at byte 48 leaves no part of the count, which is read as an empty list; two bytes
    // more, as in the damaged cases above, would be an error.
    EXPECT_EQ(ReadBytes(list, Bytes(good.begin(), good.begin() + 2 * 16 + 4 + 12)), eSuccess);
    EXPECT_EQ(list.count, 0);
}

TEST_F(SwatchFileTest, ListReadsTheProjectFieldPayload)
{
    // The project reader hands over the payload alone.
    vCMemFile field;
    vCArray<CPixel> list;
    Fill(list, { 0xFF010203, 0xFF040506, 0x00FFFFFF });
    ASSERT_EQ(WriteSwatchField(list, &field), eSuccess);
    Bytes bytes = StreamBytes(field);
    // The field is 12 bytes of tag and length, then a payload of 4 bytes of count and three
    // colours of 4 bytes. Skipping the first 12 leaves what ReadSwatchList expects.
    ASSERT_EQ(bytes.size(), 12u + 16u);
    vCMemFile payload;
    FillStream(payload, Bytes(bytes.begin() + 12, bytes.end()));
    vCArray<CPixel> back;
    EXPECT_EQ(ReadSwatchList(back, &payload), eSuccess);
    EXPECT_EQ(Colours(back), Colours(list));
    // At the payload's end already: nothing read, the list unchanged.
    EXPECT_EQ(ReadSwatchList(back, &payload), eSuccess);
    // This differs from ReadSwatchFile, which empties the list when the field stops right after
    // its length.
    EXPECT_EQ(back.count, 3);
}

TEST_F(SwatchFileTest, ControllerWritesAndReadsThroughItsMessages)
{
    ControllerEnvironment env;
    CDVXBackbone backbone;
    for (u32 c : { 0xFF6060FFu, 0x00FFFFFFu, 0xFF203040u })
        backbone.swatches.Add(CPixel(c));
    vCFile out;
    ASSERT_EQ(resource_files::OpenFile(out, folder.Path("saved.swatch"), 2), eSuccess);
    // The stream travels as an integer in the message's third argument, so the file must stay open
    // until the call returns. 0xFF001046 writes the controller's swatches and 0xFF001047 reads
    // them.
    EXPECT_EQ(backbone.HandleMessage(0xFF001046, nullptr, i64(intptr_t(&out)), 1), 0u);
    out.Close();
    EXPECT_EQ(ReadFileBytes(folder.Path("saved.swatch")),
        Built(kHeader, 0xFF00308F, 3, { 0xFF6060FF, 0x00FFFFFF, 0xFF203040 }));
    // Saving changes no swatches, so the view gets no 0xFF00104C; a successful load below sends it
    // once.
    EXPECT_EQ(env.view.Count(0xFF00104C), 0);

    ASSERT_TRUE(WriteFileBytes(folder.Path("other.swatch"), Built(kHeader, 0xFF00308F, 1, { 0xFF00FF00 })));
    vCFile in;
    ASSERT_EQ(resource_files::OpenFile(in, folder.Path("other.swatch"), 1), eSuccess);
    EXPECT_EQ(backbone.HandleMessage(0xFF001047, nullptr, i64(intptr_t(&in)), 1), 0u);
    EXPECT_EQ(Colours(backbone.swatches), (std::vector<u32> { 0xFF00FF00 }));
    EXPECT_EQ(env.view.Count(0xFF00104C), 1);

    // A refused file is answered and the view hears nothing.
    ASSERT_TRUE(WriteFileBytes(folder.Path("bad.swatch"), Built("Old swatches", 0xFF00308F, 1, { 1 })));
    vCFile bad;
    ASSERT_EQ(resource_files::OpenFile(bad, folder.Path("bad.swatch"), 1), eSuccess);
    // The reader's own result code comes back as the message's answer, and the count of one left
    // by the earlier load does not move.
    EXPECT_EQ(backbone.HandleMessage(0xFF001047, nullptr, i64(intptr_t(&bad)), 1), u32(eInvalidFile));
    EXPECT_EQ(Colours(backbone.swatches), (std::vector<u32> { 0xFF00FF00 }));
    EXPECT_EQ(env.view.Count(0xFF00104C), 1);
}

namespace {

// The dialogs on a scripted desktop, with the user's data folder in the
// test's own folder and the controller as the target.
class SwatchDialogTest : public SwatchFileTest {
protected:
    void SetUp() override
    {
        SwatchFileTest::SetUp();
        // The variable is set before the environment is created and restored after it is
        // destroyed, so the environment lives entirely within the test's own data folder.
        dataVariable.Set(folder.Path("data"));
        env = std::make_unique<ControllerEnvironment>();
    }
    void TearDown() override
    {
        env.reset();
        dataVariable.Restore();
        SwatchFileTest::TearDown();
    }
    // Queues the reply to a later dialog, so it has to be called before SwatchFileDialog.
    void Answer(const std::string& path, const std::string& typed = "", bool cancel = false)
    {
        vPlatformHeadless::DialogAnswer answer;
        answer.path = path;
        answer.typedName = typed;
        answer.cancel = cancel;
        env->platform.QueueDialogAnswer(answer);
    }
    // The last part is the SwatchFolder text from the compiled table without its closing slash, so
    // the two must change together.
    std::string Folder() { return folder.Path("data/velmora/Swatch files"); }

    ScopedEnvironmentVariable dataVariable { "XDG_DATA_HOME" };
    std::unique_ptr<ControllerEnvironment> env;
    CDVXBackbone backbone;
};

}

TEST_F(SwatchDialogTest, SaveWritesTheChosenFileWithItsExtension)
{
    Fill(backbone.swatches, { 0xFF6060FF, 0x00FFFFFF });
    Answer(folder.Path("data/velmora/Swatch files"), "Evening");
    // A second argument of 0 saves and 1 loads. The typed name has no extension, and the file
    // checked below is Evening.hsw, with the ending taken from the string table.
    EXPECT_EQ(SwatchFileDialog(&backbone, 0), eSuccess);
    ASSERT_EQ(env->platform.GetDialogs().size(), 1u);
    const auto& dialog = env->platform.GetDialogs()[0];
    EXPECT_EQ(dialog.kind, eFileDialogKind::kSave);
    // rfind with position 0 can match only at the beginning, so this requires the start path to
    // begin with the swatch folder.
    EXPECT_EQ(dialog.startPath.rfind(Folder(), 0), 0u) << dialog.startPath;
    EXPECT_EQ(dialog.defaultName, "Colours.hsw");
    ASSERT_EQ(dialog.typeNames.size(), 1u);
    EXPECT_EQ(dialog.typeNames[0], "Harbour swatches");
    EXPECT_EQ(ReadFileBytes(Folder() + "/Evening.hsw"), Built(kHeader, 0xFF00308F, 2, { 0xFF6060FF, 0x00FFFFFF }));
    EXPECT_TRUE(env->alerts->alerts.empty());

    // Cancelled: nothing written, nothing reported.
    Answer("", "", true);
    EXPECT_EQ(SwatchFileDialog(&backbone, 0), eSuccess);
    // The one entry is Evening.hsw from the first save.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Folder()), {}), 1);
    EXPECT_TRUE(env->alerts->alerts.empty());

    // No swatches: no dialog either.
    backbone.swatches.RemoveAll();
    EXPECT_EQ(SwatchFileDialog(&backbone, 0), eSuccess);
    // The save and the cancelled call opened one dialog each; the call with an empty list adds
    // none.
    EXPECT_EQ(env->platform.GetDialogs().size(), 2u);
}

TEST_F(SwatchDialogTest, FailedSaveLeavesTheOldFileWholeAndIsReported)
{
    std::filesystem::create_directories(Folder());
    Bytes old = Built(kHeader, 0xFF00308F, 1, { 0xFF010203 });
    ASSERT_TRUE(WriteFileBytes(Folder() + "/Kept.hsw", old));
    std::vector<u32> many;
    // 4000 colours take 16000 bytes, far beyond the limit of 1024 set below, while the old file of
    // 56 bytes stays under it.
    for (u32 i = 0; i < 4000; ++i)
        many.push_back(0xFF000000u | i);
    Fill(backbone.swatches, many);
    Answer(Folder(), "Kept.hsw");
    // Kept.hsw exists already, so the save goes on only with a yes to replacing it.
    env->platform.SetReplaceAnswer(true);
    {
        // The limit covers the dialog call alone; it ends with this block, before the folder is
        // examined.
        FileSizeLimit limit(1024);
        ASSERT_TRUE(limit.set);
        // The dialog returns success although the save failed: the user learns of it through the
        // single alert counted below, not through the result.
        EXPECT_EQ(SwatchFileDialog(&backbone, 0), eSuccess);
    }
    EXPECT_EQ(ReadFileBytes(Folder() + "/Kept.hsw"), old);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Folder()), {}), 1) << "no partial file beside it";
    ASSERT_EQ(env->alerts->alerts.size(), 1u);
}

TEST_F(SwatchDialogTest, LoadReplacesTheListOrReportsAndKeepsIt)
{
    std::filesystem::create_directories(Folder());
    ASSERT_TRUE(WriteFileBytes(Folder() + "/Good.hsw", Built(kHeader, 0xFF00308F, 2, { 0xFF00FF00, 0xFF0000FF })));
    ASSERT_TRUE(WriteFileBytes(Folder() + "/Other.hsw", Built("Other swatches", 0xFF00308F, 1, { 1 })));
    Fill(backbone.swatches, { 0xFF112233 });
    Answer(Folder() + "/Good.hsw");
    EXPECT_EQ(SwatchFileDialog(&backbone, 1), eSuccess);
    ASSERT_EQ(env->platform.GetDialogs().size(), 1u);
    EXPECT_EQ(env->platform.GetDialogs()[0].kind, eFileDialogKind::kOpen);
    EXPECT_EQ(Colours(backbone.swatches), (std::vector<u32> { 0xFF00FF00, 0xFF0000FF }));
    EXPECT_EQ(env->view.Count(0xFF00104C), 1);
    EXPECT_TRUE(env->alerts->alerts.empty());

    Answer(Folder() + "/Other.hsw");
    // The refused header also returns eSuccess; the refusal shows as one alert, with the loaded
    // colours kept and no second message to the view.
    EXPECT_EQ(SwatchFileDialog(&backbone, 1), eSuccess);
    EXPECT_EQ(Colours(backbone.swatches), (std::vector<u32> { 0xFF00FF00, 0xFF0000FF }));
    EXPECT_EQ(env->view.Count(0xFF00104C), 1);
    ASSERT_EQ(env->alerts->alerts.size(), 1u);
}
