/*
 * Runs the open, save and choose-folder dialogs with no window on screen: a headless platform
 * plays back queued answers and records what each dialog was given. A test queues an answer, calls
 * a dialog function, then compares the result, the caller's path and type list, and the platform's
 * last record. The answer has to be queued before the call; with nothing queued the dialog comes
 * back as eHandled, as a cancel does. Tests outside the fixture run with no desktop at all, or
 * with a small desktop host of their own that watches the cursors.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "Vorlik/FileIO/vCFRef.h"
#include "Vorlik/FileIO/vCFTypeList.h"
#include "Vorlik/FileIO/vCFile.h"
#include "Vorlik/FileIO/vCFileDlg.h"
#include "Vorlik/FileIO/vCFolderRef.h"
#include "Vorlik/Platform/Backends/vPlatformHeadless.h"
#include "support/FakeAppServices.h"
#include "support/TempFolder.h"
#include "support/TestText.h"
#include "support/WholeFiles.h"

namespace {

using Answer = vPlatformHeadless::DialogAnswer;

// Installs a headless platform for the length of one test. GoogleTest builds a new fixture object
// for each test, so queued answers, dialog records and the temporary folder do not carry over.
class FileDialogs : public ::testing::Test {
protected:
    void SetUp() override { vPlatform::Install(&platform); }
    // The installed pointer refers to the member below, so it has to be cleared here, before the
    // fixture and its platform are destroyed.
    void TearDown() override { vPlatform::Install(nullptr); }

    // The list 3, 4, 5, 6 with `selected` given.
    static void ImageList(vCFTypeList& list, i32 selected)
    {
        // The group appends four image types, so `selected` is an index into this list and not a
        // type number: 0 is BMP, 1 JPEG, 2 PNG and 3 PSD.
        list.AddGroup(eFileTypeImageFlag);
        list.selected = selected;
    }

    // Needs at least one dialog to have run, since back() on an empty container is undefined.
    const vPlatformHeadless::DialogRecord& LastDialog() const { return platform.GetDialogs().back(); }

    vPlatformHeadless platform;
    TempFolder temp;
};

// Builds the answer of a user who saves in `folder`, types a name and then picks type menu items
// in the given order. An empty `typed` leaves the proposed name standing, so choice 1 alone turns
// "untitled.png" into "untitled.jpg".
Answer SaveIn(const std::string& folder, const std::string& typed = "", std::vector<int> choices = {})
{
    Answer answer;
    answer.path = folder;
    answer.typedName = typed;
    answer.typeChoices = choices;
    return answer;
}

}

TEST_F(FileDialogs, SaveDialogProposesNameAndOffersTheList)
{
    struct Case {
        const char* start; // "" for an unset path
        bool withList;
        i32 selected;
        const char* proposed;
    };
    // The proposal gets the selected entry's extension only when there is a list and the name has
    // no extension yet. "photo" with entry 1 becomes "photo.jpg", while "photo.bmp" stays as it is
    // although entry 1 is JPEG.
    const Case cases[] = {
        { "", false, 0, "untitled" },
        { "", true, 2, "untitled.png" },
        { "/pictures/photo.bmp", true, 1, "photo.bmp" },
        { "/pictures/photo", true, 1, "photo.jpg" },
        { "/pictures/photo", false, 0, "photo" },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.proposed);
        vCFTypeList list;
        ImageList(list, test.selected);
        vCFRef path(Utf8String(test.start));
        // Nothing is queued, so the dialog ends like a cancel; what it was offered is still
        // recorded.
        EXPECT_EQ(SaveFileDialog(path, test.withList ? &list : nullptr), eHandled);
        const auto& dialog = LastDialog();
        EXPECT_EQ(dialog.kind, eFileDialogKind::kSave);
        EXPECT_EQ(dialog.defaultName, test.proposed);
        // The start path is handed over whole, file name included, while the default name is just
        // its last part.
        EXPECT_EQ(dialog.startPath, test.start);
        if (test.withList) {
            EXPECT_EQ(dialog.typeNames, (std::vector<std::string> { "BMP Image (*.bmp)", "JPEG Image (*.jpg)",
                                            "PNG Image (*.png)", "Photoshop PSD (*.psd)" }));
            EXPECT_EQ(dialog.selectedAtStart, test.selected);
            // The all-files item is kept apart from the four names above, which is why it answers
            // to menu index 4.
            EXPECT_TRUE(dialog.allFilesItem);
        } else {
            EXPECT_TRUE(dialog.typeNames.empty());
        }
        EXPECT_EQ(Utf8Of(path.GetPath()), test.start);
    }
}

TEST_F(FileDialogs, TypeMenuRewritesTheNamesExtension)
{
    struct Case {
        const char* typed;
        std::vector<int> choices;
        std::vector<std::string> names; // after the typing, then each choice
    };
    // A menu choice replaces the extension only if it is exactly the one of the entry chosen until
    // then. ".png" gives way to ".jpg", but ".PNG" differs in case, so ".jpg" is appended after
    // it. In ".png" nothing would remain before the extension, so that name is also extended
    // instead of replaced. With several choices each one replaces the extension that the one
    // before it set.
    const std::vector<Case> cases = {
        { "photo.png", { 1 }, { "photo.png", "photo.jpg" } },
        { "photo.PNG", { 1 }, { "photo.PNG", "photo.PNG.jpg" } },
        { ".png", { 1 }, { ".png", ".png.jpg" } },
        { "photo.png", { 1, 3, 0 }, { "photo.png", "photo.jpg", "photo.psd", "photo.bmp" } },
        // The all-files item (index 4) leaves the name alone.
        { "notes.png", { 4 }, { "notes.png", "notes.png" } },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.typed);
        vCFTypeList list;
        // Starting at PNG makes ".png" the extension that the first menu choice looks for.
        ImageList(list, 2);
        vCFRef path;
        platform.QueueDialogAnswer(SaveIn(temp.Path(), test.typed, test.choices));
        ASSERT_EQ(SaveFileDialog(path, &list), eSuccess);
        std::vector<std::string> names = LastDialog().names;
        ASSERT_GE(names.size(), 1u);
        // The first recorded name is the proposal, made before any typing. It is checked and
        // removed so that the rest lines up with the typed name followed by one name per choice.
        EXPECT_EQ(names.front(), "untitled.png");
        names.erase(names.begin());
        EXPECT_EQ(names, test.names);
        EXPECT_EQ(Utf8Of(path.GetPath()), temp.Path(test.names.back()));
    }
}

// The three saves share one list and one path, so their order matters: the first leaves entry 1
// selected, and that is why "sketch", saved without touching the menu, ends in ".jpg".
TEST_F(FileDialogs, SuccessfulSaveKeepsTheChoiceAndTheType)
{
    vCFTypeList list;
    ImageList(list, 2);
    vCFRef path;
    platform.QueueDialogAnswer(SaveIn(temp.Path(), "", { 1 }));
    ASSERT_EQ(SaveFileDialog(path, &list), eSuccess);
    EXPECT_EQ(Utf8Of(path.GetPath()), temp.Path("untitled.jpg"));
    EXPECT_EQ(list.selected, 1);
    EXPECT_EQ(path.fileType, MakeOSType('J', 'P', 'E', 'G'));

    // A name typed without an extension gets the chosen entry's.
    platform.QueueDialogAnswer(SaveIn(temp.Path(), "sketch"));
    ASSERT_EQ(SaveFileDialog(path, &list), eSuccess);
    EXPECT_EQ(Utf8Of(path.GetPath()), temp.Path("sketch.jpg"));

    // The all-files item keeps the typed name and the list's choice.
    platform.QueueDialogAnswer(SaveIn(temp.Path(), "notes.txt", { 4 }));
    ASSERT_EQ(SaveFileDialog(path, &list), eSuccess);
    EXPECT_EQ(Utf8Of(path.GetPath()), temp.Path("notes.txt"));
    EXPECT_EQ(list.selected, 1);
}

TEST_F(FileDialogs, AnExtensionTypedThatNamesAnEntryChoosesIt)
{
    struct Case {
        const char* typed;
        i32 selected;
        std::vector<int> choices; // in the type menu, after the typing
        const char* saved;
        i32 entry; // the list's choice afterwards
        OSType type;
    };
    const OSType bmp = MakeOSType('B', 'M', 'P', ' ');
    const OSType jpeg = MakeOSType('J', 'P', 'E', 'G');
    const OSType png = MakeOSType('P', 'N', 'G', 'f');
    // The entry is settled by the extension of the final name, not by `selected`, which is just
    // the starting point. A known extension is kept as typed and moves the choice, so "scan.Jpg"
    // started at PSD ends at entry 1. An unknown one is replaced and not extended: "f768.xyz" at
    // entry 0 is saved as "f768.bmp".
    const std::vector<Case> cases = {
        { "f768.png", 0, {}, "f768.png", 2, png },
        // Kept as typed, in any case.
        { "f768.PNG", 0, {}, "f768.PNG", 2, png },
        { "scan.Jpg", 3, {}, "scan.Jpg", 1, jpeg },
        { "scan.bmp", 0, {}, "scan.bmp", 0, bmp },
        // The other usual spellings of a type's extension name it too.
        { "x.jpeg", 0, {}, "x.jpeg", 1, jpeg },
        { "x.JPEG", 2, {}, "x.JPEG", 1, jpeg },
        { "x.JPG", 0, {}, "x.JPG", 1, jpeg },
        { "x.jpe", 0, {}, "x.jpe", 1, jpeg },
        { "x.Jfif", 3, {}, "x.Jfif", 1, jpeg },
        { "x.dib", 2, {}, "x.dib", 0, bmp },
        // No extension, or one that names no entry: the chosen entry's.
        { "f768", 0, {}, "f768.bmp", 0, bmp },
        { "f768.xyz", 0, {}, "f768.bmp", 0, bmp },
        // The menu's choice appends its extension: the last one names it.
        { "f768.png", 0, { 1 }, "f768.png.jpg", 1, jpeg },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.typed);
        vCFTypeList list;
        ImageList(list, test.selected);
        vCFRef path;
        platform.QueueDialogAnswer(SaveIn(temp.Path(), test.typed, test.choices));
        ASSERT_EQ(SaveFileDialog(path, &list), eSuccess);
        EXPECT_EQ(Utf8Of(path.GetPath()), temp.Path(test.saved));
        EXPECT_EQ(list.selected, test.entry);
        EXPECT_EQ(path.fileType, test.type);
        // The path's built-in type has to agree with the list's entry as well, so that the
        // four-letter type and the built-in one name the same format.
        EXPECT_EQ(path.GetFileType(), list.GetBuiltInType(test.entry));
    }
}

TEST_F(FileDialogs, CancelAnswers2AndChangesNothing)
{
    vCFTypeList list;
    ImageList(list, 2);
    vCFRef path(Utf8String("/pictures/photo.png"));
    Answer cancel;
    cancel.cancel = true;
    // A type picked before cancelling must be dropped with the rest: the list still has to say 2
    // afterwards, not 1.
    cancel.typeChoices = { 1 };
    platform.QueueDialogAnswer(cancel);
    EXPECT_EQ(SaveFileDialog(path, &list), eHandled);
    EXPECT_EQ(Utf8Of(path.GetPath()), "/pictures/photo.png");
    EXPECT_EQ(list.selected, 2);

    platform.QueueDialogAnswer(cancel);
    EXPECT_EQ(OpenFileDialog(path, &list), eHandled);
    EXPECT_EQ(Utf8Of(path.GetPath()), "/pictures/photo.png");

    vCFile file;
    // The path is left unset because a set one would be opened directly, and the queued cancel
    // would not be reached.
    vCFRef unset;
    platform.QueueDialogAnswer(cancel);
    EXPECT_EQ(OpenFileWithDialog(file, unset, &list, 1), eHandled);
    platform.QueueDialogAnswer(cancel);
    EXPECT_EQ(SaveFileWithDialog(file, unset, &list, 2), eHandled);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(unset.IsValid(), 0u);

    Answer broken;
    // A dialog that could not run is told apart from a cancel: it answers eCreateFailed where a
    // cancel answers eHandled.
    broken.fail = true;
    platform.QueueDialogAnswer(broken);
    EXPECT_EQ(OpenFileDialog(path, &list), eCreateFailed);
}

TEST_F(FileDialogs, OpenDialogFilterRules)
{
    const std::vector<vPlatformHeadless::ProbeItem> items = {
        { "/p/Holiday", true, "inode/directory" },
        { "/p/picture.jpeg", false, "image/jpeg" },
        { "/p/picture.PNG", false, "image/png" },
        { "/p/README", false, "text/x-readme" },
        { "/p/notes.txt", false, "text/plain" },
        { "/p/scan.bmp", false, "application/octet-stream" },
    };
    // The platform puts these items to the open dialog's filter and records one verdict per item,
    // in this order. The paths are mere names, so the files need not exist.
    platform.SetFilterProbe(items);
    struct Case {
        const char* what;
        std::vector<i32> types; // {-1}: no list at all
        std::vector<bool> shown;
    };
    // The folder passes under all four filters, so the user can still move about. An extension is
    // enough for a file to pass: scan.bmp shows among images although its type is
    // application/octet-stream. README stays hidden under the text filter although its type begins
    // with "text/".
    const std::vector<Case> cases = {
        { "no list shows all", { -1 }, { true, true, true, true, true, true } },
        { "empty list shows folders only", {}, { true, false, false, false, false, false } },
        { "images and all images", { 3, 4, 5, 6, 21 }, { true, true, true, false, false, true } },
        { "text only", { 9 }, { true, false, false, false, true, false } },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        vCFTypeList list;
        // A null list and an empty list mean opposite things, the first showing everything and the
        // second no files at all, so the table needs a mark of its own for null.
        bool noList = test.types.size() == 1 && test.types[0] == -1;
        for (i32 type : test.types) {
            if (type >= 0)
                list.types.Add(eFileType(type));
        }
        vCFRef path;
        EXPECT_EQ(OpenFileDialog(path, noList ? nullptr : &list), eHandled);
        EXPECT_EQ(LastDialog().shown, test.shown);
    }
}

TEST_F(FileDialogs, OpenAndChooseFolderTakeTheChosenItem)
{
    // Three arbitrary bytes will do, since opening does not look at whether the content is a
    // picture.
    WriteFileBytes(temp.Path("sky.png"), { 1, 2, 3 });
    vCFTypeList list;
    ImageList(list, 0);
    Answer pick;
    pick.path = temp.Path("sky.png");
    platform.QueueDialogAnswer(pick);
    vCFRef path;
    vCFile file;
    ASSERT_EQ(OpenFileWithDialog(file, path, &list, 1), eSuccess);
    EXPECT_TRUE(file.IsOpen());
    EXPECT_EQ(Utf8Of(path.GetPath()), temp.Path("sky.png"));
    EXPECT_EQ(LastDialog().kind, eFileDialogKind::kOpen);
    file.Close();

    // A set path opens directly, without a dialog.
    size_t dialogs = platform.GetDialogs().size();
    ASSERT_EQ(OpenFileWithDialog(file, path, &list, 1), eSuccess);
    // A dialog is recorded even when no answer is queued, so an unchanged count shows that none
    // was run.
    EXPECT_EQ(platform.GetDialogs().size(), dialogs);
    file.Close();

    Answer folder;
    folder.path = temp.Path();
    platform.QueueDialogAnswer(folder);
    vCFolderRef chosen;
    ASSERT_EQ(ChooseFolderDialog(chosen), eSuccess);
    // The folder reference ends its path with a slash that the dialog's answer did not have.
    EXPECT_EQ(Utf8Of(chosen.GetPath()), temp.Path() + "/");
    EXPECT_EQ(LastDialog().kind, eFileDialogKind::kChooseFolder);
}

TEST_F(FileDialogs, ExtensionAddedAfterTheDialogNeverReplacesAFileUnasked)
{
    WriteFileBytes(temp.Path("photo.jpg"), { 'o', 'l', 'd' });
    vCFTypeList list;
    ImageList(list, 1);
    // A path set beforehand makes it visible whether a refused replacement changes the caller's
    // reference.
    vCFRef path(Utf8String(temp.Path("earlier.jpg")));
    // The dialog confirmed photo.txt; the JPEG entry turns it into photo.jpg.
    platform.QueueDialogAnswer(SaveIn(temp.Path(), "photo.txt"));
    platform.SetReplaceAnswer(false);
    EXPECT_EQ(SaveFileDialog(path, &list), eHandled);
    // The user is asked once, and about the name that will be written, not the one typed into the
    // dialog.
    ASSERT_EQ(platform.GetReplaceQuestions().size(), 1u);
    EXPECT_EQ(platform.GetReplaceQuestions()[0], temp.Path("photo.jpg"));
    EXPECT_EQ(Utf8Of(path.GetPath()), temp.Path("earlier.jpg"));

    platform.QueueDialogAnswer(SaveIn(temp.Path(), "photo.txt"));
    platform.SetReplaceAnswer(true);
    EXPECT_EQ(SaveFileDialog(path, &list), eSuccess);
    EXPECT_EQ(Utf8Of(path.GetPath()), temp.Path("photo.jpg"));
}

// With no memory to ask whether to replace the file, the choice is given
// up as a chooser that could not be shown is (5, which its caller tells),
// never as the user's own no: the path stays as it was.
TEST_F(FileDialogs, AReplaceQuestionWithoutRoomIsNotTakenForANo)
{
    WriteFileBytes(temp.Path("photo.jpg"), { 'o', 'l', 'd' });
    vCFTypeList list;
    ImageList(list, 1);
    vCFRef path(Utf8String(temp.Path("earlier.jpg")));
    platform.QueueDialogAnswer(SaveIn(temp.Path(), "photo.txt"));
    platform.SetReplaceAnswer(true);
    // The answer is set to yes as well, so a call that ignored the lack of room would go on and
    // replace the path, and the checks below would notice.
    platform.SetReplaceWithoutRoom(true);
    EXPECT_EQ(SaveFileDialog(path, &list), eOutOfMemory);
    EXPECT_TRUE(platform.GetReplaceQuestions().empty());
    EXPECT_EQ(Utf8Of(path.GetPath()), temp.Path("earlier.jpg"));
    EXPECT_EQ(ReadFileBytes(temp.Path("photo.jpg")), (std::vector<u8> { 'o', 'l', 'd' }));
}

// A plain TEST without the fixture, so no platform is installed. The dialogs have to report
// failure, not a cancel, which would look like the user's choice.
TEST(FileDialogsWithoutHost, NoDesktopMeansNoDialog)
{
    vCFRef path;
    vCFolderRef folder;
    EXPECT_EQ(OpenFileDialog(path, nullptr), eCreateFailed);
    EXPECT_EQ(SaveFileDialog(path, nullptr), eCreateFailed);
    EXPECT_EQ(ChooseFolderDialog(folder), eCreateFailed);
}

TEST_F(FileDialogs, ChosenNameThatIsNotUtf8StillNamesTheFile)
{
    // The bytes FF and FE cannot occur in valid UTF-8, yet a Linux file name may hold them. The
    // name must pass from the dialog through the path to the open call unchanged, because a lossy
    // conversion would name a file that is not there.
    const std::string name = "scan\xFF\xFE.png";
    WriteFileBytes(temp.Path(name), { 9, 8, 7 });
    Answer pick;
    pick.path = temp.Path(name);
    platform.QueueDialogAnswer(pick);
    vCFRef path;
    vCFile file;
    ASSERT_EQ(OpenFileWithDialog(file, path, nullptr, 1), eSuccess);
    // Three bytes are what was written above, so the right file was opened and not a new empty
    // one.
    EXPECT_EQ(file.GetSize(), 3);
}

// The older save dialog proposes "untitled" where the desktop chooses, with
// no type menu, and fills the caller's reply with the path to save to and
// whether a file is there to replace; whatever the user does it answers 0,
// and the reply's valid flag tells. A reply passed again is emptied first.
TEST_F(FileDialogs, OldPutFileDialogFillsTheCallersReply)
{
    WriteFileBytes(temp.Path("kept.vlmr"), { 1 });
    // This path must have no effect: the dialog is expected to start with an empty path and the
    // name "untitled".
    vCFRef path(Utf8String(temp.Path("ignored.vlmr")));
    Answer cancel;
    cancel.cancel = true;
    Answer fail;
    fail.fail = true;
    struct Case {
        Answer answer;
        const char* chosen; // null: no file chosen
        u32 replacing;
    };
    // The order matters as the reply is reused: the cancelled and failed cases follow three filled
    // ones, so anything left over from an earlier file would show. Only "kept.vlmr" exists on
    // disk, so it alone sets the replacing flag.
    const Case cases[] = {
        { SaveIn(temp.Path(), "new.vlmr"), "new.vlmr", 0 },
        { SaveIn(temp.Path(), "kept.vlmr"), "kept.vlmr", 1 },
        { SaveIn(temp.Path()), "untitled", 0 },
        { cancel, nullptr, 0 },
        { fail, nullptr, 0 },
    };
    NavReplyRecord reply;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.chosen ? test.chosen : "nothing chosen");
        platform.QueueDialogAnswer(test.answer);
        EXPECT_EQ(PutFileDialogOld(path, &reply), eSuccess);
        const auto& dialog = LastDialog();
        EXPECT_EQ(dialog.kind, eFileDialogKind::kSave);
        EXPECT_EQ(dialog.startPath, "");
        EXPECT_EQ(dialog.defaultName, "untitled");
        EXPECT_TRUE(dialog.typeNames.empty());
        if (!test.chosen) {
            EXPECT_EQ(reply.validRecord, 0u);
            EXPECT_EQ(reply.count, 0);
            EXPECT_EQ(reply.selection, nullptr);
            continue;
        }
        ASSERT_EQ(reply.validRecord, 1u);
        ASSERT_EQ(reply.count, 1);
        EXPECT_EQ(std::string(reply.selection[0]), temp.Path(test.chosen));
        EXPECT_EQ(reply.replacing, test.replacing);
        // Hands the reply on to a path reference, the way a caller gets from the old reply to a
        // path it can save to.
        vCFRef saved;
        EXPECT_EQ(saved.SetFromNavReply(&reply), eSuccess);
        EXPECT_EQ(Utf8Of(saved.GetPath()), temp.Path(test.chosen));
    }
    // The last case of the loop left the reply empty, so it is filled once more to give the
    // disposal something to release.
    platform.QueueDialogAnswer(SaveIn(temp.Path(), "last.vlmr"));
    EXPECT_EQ(PutFileDialogOld(path, &reply), eSuccess);
    ASSERT_EQ(reply.validRecord, 1u);
    EXPECT_EQ(NavDisposeReply(&reply), eSuccess);
    EXPECT_EQ(reply.validRecord, 0u);
    EXPECT_EQ(reply.selection, nullptr);
    EXPECT_EQ(reply.storage, nullptr);
    EXPECT_EQ(NavDisposeReply(nullptr), eBadParameter);
    // A null reply is accepted here, unlike in NavDisposeReply, and the call still answers
    // eSuccess.
    EXPECT_EQ(PutFileDialogOld(path, nullptr), eSuccess);
}

namespace {

// A desktop whose file dialog notes the cursors as they are while it is up.
class CursorWatchingDesktop final : public vCDesktopHost {
public:
    explicit CursorWatchingDesktop(FakeAppServices& app)
        : m_app(app)
    {
    }

    // Called while the dialog would be on screen, so this is where the temporary cursor state can
    // be seen. Returning eHandled ends the dialog as a cancel and leaves the reply untouched.
    eResult RunFileDialog(const vCFileDialogSpec&, vCFileDialogReply&) override
    {
        arrowDuring = m_app.systemCursorVisible;
        widgetCursorDuring = m_app.cursorWidgetVisible;
        heartbeatDuring = m_app.heartbeatEnabled;
        return eHandled;
    }
    eResult ConfirmReplace(const char*) override { return eHandled; }
    eResult GetSpecialFolder(eHostFolder, vCHostText&) override { return eCreateFailed; }
    eResult OpenPath(const char*) override { return eFileNotFound; }
    eResult OpenAddress(const char*, bool) override { return eFileNotFound; }
    i32 CountVolumes() override { return 0; }
    bool GetVolume(i32, vCVolumeInfo&) override { return false; }

    // The starting values differ from those expected during the old dialog (1, false and 1), so a
    // dialog that was not run cannot pass.
    u32 arrowDuring { 9 };
    bool widgetCursorDuring { true };
    u32 heartbeatDuring { 9 };

private:
    FakeAppServices& m_app;
};

}

// Over the painting's own pointer the old save dialog shows the system
// arrow while it is up, leaves the heartbeat running, and puts both
// cursors back as they were; the newer dialogs leave the cursors alone.
TEST(OldPutFileDialog, ShowsTheArrowWhileItIsUp)
{
    FakeAppServices app;
    // Both cursors start opposite to what the dialog needs, so the switch and the return are each
    // visible.
    app.systemCursorVisible = 0;
    app.cursorWidgetVisible = true;
    CursorWatchingDesktop desktop(app);
    SetDesktopHost(&desktop);
    vCFRef path;
    NavReplyRecord reply;
    EXPECT_EQ(PutFileDialogOld(path, &reply), eSuccess);
    EXPECT_EQ(desktop.arrowDuring, 1u);
    EXPECT_FALSE(desktop.widgetCursorDuring);
    EXPECT_EQ(desktop.heartbeatDuring, 1u);
    EXPECT_EQ(reply.validRecord, 0u);
    EXPECT_EQ(app.systemCursorVisible, 0u);
    EXPECT_TRUE(app.cursorWidgetVisible);

    // The same desktop notes the cursors again, overwriting the values from the old dialog. The
    // arrow now reads 0 and the widget cursor true, just as they were before the call.
    EXPECT_EQ(SaveFileDialog(path, nullptr), eHandled);
    // The global pointer is cleared while `desktop` still exists, because it is a local object of
    // this test.
    SetDesktopHost(nullptr);
    EXPECT_EQ(desktop.arrowDuring, 0u);
    EXPECT_TRUE(desktop.widgetCursorDuring);
}
