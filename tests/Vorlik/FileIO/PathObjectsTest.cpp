/*
 * Checks how path objects split, change, resolve and rebuild their text. In the tables, a row's
 * UTF-8 text becomes a fresh path object, one or more calls run on it, and the text that comes out
 * goes through U8 for comparison. The application-relative tests depend on two process-wide base
 * folders, so they hold an AppFolders object for as long as those folders matter. Tests that need
 * real files create them in a TempFolder, whose name changes from run to run, so their expected
 * paths are built from folder.Path().
 */
#include <gtest/gtest.h>

#include <functional>

#include "Vorlik/FileIO/vAppFolders.h"
#include "Vorlik/FileIO/vCFRef.h"
#include "Vorlik/FileIO/vCFRelative.h"
#include "Vorlik/FileIO/vCFile.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"
#include "support/TestText.h"
#include "support/WholeFiles.h"

namespace {

std::string U8(const vCString& s)
{
    return Utf8Of(s);
}

vCFRef Ref(const std::string& text)
{
    return vCFRef(Utf8String(text));
}

// Sets the two application folders for one test and puts back what was
// there.
class AppFolders {
public:
    // The member initialisers read the current folders before the body overwrites them; read any
    // later, they would save the test's own values.
    AppFolders(const char* contents, const char* app)
        : m_contents(GetAppContentsFolder())
        , m_app(GetAppFolder())
    {
        SetAppFolders(Utf8String(contents), Utf8String(app));
    }
    // Runs on the early return of a failed ASSERT too, so one test's folders do not reach the
    // next.
    ~AppFolders() { SetAppFolders(m_contents, m_app); }

private:
    vCString m_contents;
    vCString m_app;
};

}

TEST(FilePath, GettersTable)
{
    struct Case {
        const char* path;
        const char* root;
        const char* folder;
        const char* fileName;
        const char* name;
        const char* extension;
    };
    // The root of an absolute path is "/", while that of a relative one is its first part without
    // a slash: "docs/sky.png" gives "docs". A bare "sky.png" is its own root and has an empty
    // folder. A trailing slash makes the whole text the folder, yet "/Users/user/" still answers
    // "user" as file name. Colons separate parts in "Disk:Folder:sky.png", which has no slash, but
    // in "/home/u/My Pictures/a:b%41.png" the colon belongs to the name and "%41" is not decoded.
    const Case cases[] = {
        { "/Users/user/Pictures/sky.png", "/", "/Users/user/Pictures/", "sky.png", "sky", ".png" },
        { "/sky.png", "/", "/", "sky.png", "sky", ".png" },
        { "docs/sky.png", "docs", "docs/", "sky.png", "sky", ".png" },
        { "sky.png", "sky.png", "", "sky.png", "sky", ".png" },
        { "/Users/user/", "/", "/Users/user/", "user", "user", "" },
        { "Disk:Folder:sky.png", "Disk", "Disk/Folder/", "sky.png", "sky", ".png" },
        { "/home/u/My Pictures/a:b%41.png", "/", "/home/u/My Pictures/", "a:b%41.png", "a:b%41", ".png" },
        { "", "", "", "", "", "" },
    };
    for (const Case& c : cases) {
        vCFRef path = Ref(c.path);
        EXPECT_EQ(U8(path.GetRoot()), c.root) << c.path;
        EXPECT_EQ(U8(path.GetFolderPath()), c.folder) << c.path;
        EXPECT_EQ(U8(path.GetFileName()), c.fileName) << c.path;
        EXPECT_EQ(U8(path.GetName()), c.name) << c.path;
        EXPECT_EQ(U8(path.GetExtension()), c.extension) << c.path;
        EXPECT_EQ(U8(GetPathExtension(path)), c.extension) << c.path;
        // Matters for the colon row: GetFolderPath answers "Disk/Folder/", but the stored text
        // must still hold its colons.
        EXPECT_EQ(U8(path.path), c.path) << "getters leave the stored text alone";
    }
}

TEST(FilePath, SettersTable)
{
    using Setter = std::function<eResult(vCFRef&)>;
    // `set` is the one call made on a new path, `after` the text it must leave and `type` the Mac
    // type it must leave. A refused call is held to the same two fields, so its row repeats the
    // starting path.
    struct Case {
        const char* path;
        const char* what;
        Setter set;
        eResult result;
        const char* after;
        OSType type;
    };
    // The type a new path starts with, expected wherever the setter has no reason to assign one.
    const OSType none = kNoOSType;
    const OSType jpeg = MakeOSType('J', 'P', 'E', 'G');
    const OSType text = MakeOSType('T', 'E', 'X', 'T');
    // SetName replaces only the part before the extension, so "sea" turns sky.png into sea.png.
    // SetRoot puts the new root in front of the old absolute path. SetExtension with kNoOSType
    // finds the type from the extension itself: ".jpg" gives JPEG. Its second argument decides
    // whether a name without an extension gains one: with 0 "readme" keeps its name but still
    // takes the TEXT type, with 1 it becomes "readme.txt". A bare "sky.png" counts as a root, so a
    // new name goes below it: "sky.png/sea.png".
    const Case cases[] = {
        { "/Users/user/Pictures/sky.png", "name", [](vCFRef& p) { return p.SetName(vCString("sea")); }, eSuccess,
            "/Users/user/Pictures/sea.png", none },
        { "/Users/user/Pictures/sky.png", "folder", [](vCFRef& p) { return p.SetFolder(vCString("/Users/bob")); },
            eSuccess, "/Users/bob/sky.png", none },
        { "/Users/user/Pictures/sky.png", "root", [](vCFRef& p) { return p.SetRoot(vCString("/Volumes/Disk")); },
            eSuccess, "/Volumes/Disk/Users/user/Pictures/sky.png", none },
        { "/Users/user/Pictures/sky.png", "ext", [](vCFRef& p) { return p.SetExtension(vCString(".jpg"), 0, kNoOSType); },
            eSuccess, "/Users/user/Pictures/sky.jpg", jpeg },
        { "/Users/user/Pictures/sky.png", "ext no dot",
            [&](vCFRef& p) { return p.SetExtension(vCString("jpg"), 0, jpeg); }, eSuccess,
            "/Users/user/Pictures/sky.jpg", jpeg },
        { "/Users/user/Pictures/sky.png", "type",
            [](vCFRef& p) { return p.SetFileType(eFileTypeJPEG, 0, vCString(""), 0); }, eSuccess,
            "/Users/user/Pictures/sky.jpg", jpeg },
        { "/Users/user/Pictures/sky.png", "type 24",
            [](vCFRef& p) { return p.SetFileType(eFileTypeLastIndex, 0, vCString(""), 0); }, eBadParameter,
            "/Users/user/Pictures/sky.png", none },
        { "/a/b/readme", "ext kept off", [](vCFRef& p) { return p.SetExtension(vCString(".txt"), 0, kNoOSType); },
            eSuccess, "/a/b/readme", text },
        { "/a/b/readme", "ext added", [](vCFRef& p) { return p.SetExtension(vCString(".txt"), 1, kNoOSType); },
            eSuccess, "/a/b/readme.txt", text },
        { "/sky.png", "name at root", [](vCFRef& p) { return p.SetName(vCString("sea")); }, eSuccess, "/sea.png", none },
        { "docs/sky.png", "relative name", [](vCFRef& p) { return p.SetName(vCString("sea")); }, eSuccess,
            "docs/sea.png", none },
        { "sky.png", "bare name", [](vCFRef& p) { return p.SetName(vCString("sea")); }, eSuccess, "sky.png/sea.png",
            none },
        { "Disk:Folder:sky.png", "colon text", [](vCFRef& p) { return p.SetName(vCString("sea")); }, eSuccess,
            "Disk/Folder/sea.png", none },
        { "/home/u/a.png", "name with colon", [](vCFRef& p) { return p.SetName(vCString("b:c")); }, eSuccess,
            "/home/u/b:c.png", none },
        { "", "unset", [](vCFRef& p) { return p.SetName(vCString("sea")); }, eInvalidObject, "", none },
        { "/a/sky.png", "empty name", [](vCFRef& p) { return p.SetName(vCString("")); }, eBadParameter, "/a/sky.png",
            none },
        // Outside names that would leave the folder or split into folders.
        { "/a/sky.png", "slash name", [](vCFRef& p) { return p.SetName(vCString("x/y")); }, eBadParameter,
            "/a/sky.png", none },
        { "/a/sky", "dot-dot name", [](vCFRef& p) { return p.SetName(vCString("..")); }, eBadParameter, "/a/sky", none },
        { "/a/sky.png", "dot-dot folder", [](vCFRef& p) { return p.SetFolder(vCString("/x/../../etc")); }, eBadParameter,
            "/a/sky.png", none },
        { "/a/sky.png", "control name", [](vCFRef& p) { return p.SetName(vCString("a\x01")); }, eBadParameter,
            "/a/sky.png", none },
    };
    for (const Case& c : cases) {
        vCFRef path = Ref(c.path);
        EXPECT_EQ(c.set(path), c.result) << c.what;
        EXPECT_EQ(U8(path.path), c.after) << c.what;
        EXPECT_EQ(path.fileType, c.type) << c.what;
    }
}

TEST(FilePath, PrefixesAndTails)
{
    // The comparison ignores case and asks for a strictly longer path, so "/a/b" does not start
    // with itself. It compares characters, not whole folder names, which is why "/a/bc" starts
    // with "/a/b".
    EXPECT_EQ(Ref("/Users/User/sky.png").StartsWithPath(Ref("/users/user")), 1u);
    EXPECT_EQ(Ref("/a/b").StartsWithPath(Ref("/a/b")), 0u);
    EXPECT_EQ(Ref("/a/bc").StartsWithPath(Ref("/a/b")), 1u);
    EXPECT_EQ(Ref("/a/bc").StartsWithPath(Ref("/a/x")), 0u);
    // The prefix here carries its trailing slash, so what remains is "sky.png" with no slash in
    // front. When the prefix does not match, as in the next check, the answer is empty text.
    EXPECT_EQ(U8(Ref("/Users/user/sky.png").GetRelativePart(Ref("/Users/user/"))), "sky.png");
    EXPECT_EQ(U8(Ref("/a").GetRelativePart(Ref("/abc"))), "");
}

TEST(FilePath, FileTypeByExtensionOrMacType)
{
    // The upper-case extension must be recognised like ".png".
    vCFRef png = Ref("/a/b.PNG");
    EXPECT_EQ(png.GetFileType(), eFileTypePNG);
    vCFRef bare = Ref("/a/b");
    EXPECT_EQ(bare.GetFileType(), eFileTypeNone);
    // With no extension to go by, the Mac type decides. The same path answered eFileTypeNone just
    // before, when no type was set.
    bare.fileType = MakeOSType('8', 'B', 'P', 'S');
    EXPECT_EQ(bare.GetFileType(), eFileTypePSD);
    vCFRef odd = Ref("/a/b.xyz");
    EXPECT_EQ(odd.GetFileType(), eFileTypeNone);
}

TEST(FilePath, ResolvingNamesTheItemOrItsFolderOrNothing)
{
    TempFolder folder;
    // "%41" is the escape for "A" in a URL. Using it in a real file name shows that plain path
    // text reaches the file system undecoded.
    WriteFileBytes(folder.Path("a%41.png"), { 1, 2, 3 });
    vCFRef present = Ref(folder.Path("a%41.png"));
    FSRef* ref = present.GetFSRef();
    // ASSERT rather than EXPECT, because the next lines dereference the pointer.
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(std::string(ref->path), folder.Path("a%41.png"));
    EXPECT_EQ(ref->isFolder, 0u);
    EXPECT_EQ(present.GetFileSize(), 3);
    // No escape: the name with "A" is another, missing file.
    vCFRef other = Ref(folder.Path("aA.png"));
    EXPECT_EQ(other.Exists(), 0u);
    // A missing file answers -1 as its size.
    EXPECT_EQ(other.GetFileSize(), -1);

    vCFRef missing = Ref(folder.Path("new file.png"));
    // A file that does not exist yet still resolves, but to the folder that would hold it. A
    // caller must look at isFolder to tell the two outcomes apart, since both return a non-null
    // reference.
    ref = missing.GetFSRef();
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(std::string(ref->path), folder.Path() + "/");
    EXPECT_EQ(ref->isFolder, 1u);

    // Neither the file nor its folder: nothing, and no stale reference.
    vCFRef nowhere = Ref(folder.Path("no/such/file"));
    EXPECT_EQ(nowhere.GetFSRef(), nullptr);
    EXPECT_FALSE(nowhere.fsRef.IsSet());

    // PathToFSRef answers 0 on success, and empty text resolves to "/". The same reference is then
    // reused for a path that fails, which shows that a failure clears the earlier "/" instead of
    // leaving it behind.
    FSRef root;
    EXPECT_EQ(PathToFSRef(vCString(""), &root), 0u);
    EXPECT_EQ(std::string(root.path), "/");
    EXPECT_EQ(PathToFSRef(Utf8String(folder.Path("missing")), &root), 1u);
    EXPECT_FALSE(root.IsSet());
}

TEST(FileReference, FromUrlsReferencesAndReplies)
{
    // One object goes through the whole test, so each refused call is checked against the path
    // left by the last successful one.
    vCFRef ref(vCString("/old"));
    EXPECT_EQ(ref.SetFromURL("file:///Users/user/My%20Pictures/sky.png"), eSuccess);
    EXPECT_EQ(U8(ref.path), "/Users/user/My Pictures/sky.png");
    // The "localhost" host is dropped from the path. Escapes are decoded once: "100%25%20done"
    // becomes "100% done", and the new "%" is not read as the start of another escape.
    EXPECT_EQ(ref.SetFromURL("file://localhost/a/100%25%20done/"), eSuccess);
    EXPECT_EQ(U8(ref.path), "/a/100% done/");
    EXPECT_EQ(ref.SetFromURL("file:///a/Gr%C3%BC%C3%9Fe"), eSuccess);
    // The literal is split because a hex escape takes every hex digit that follows it, and "e" is
    // one.
    EXPECT_EQ(U8(ref.path), "/a/Gr\xC3\xBC\xC3\x9F" "e");
    // A NUL in a path is refused, the text kept.
    EXPECT_EQ(ref.SetFromURL("file:///a/b%00c"), eBadParameter);
    EXPECT_EQ(ref.SetFromURL(nullptr), eBadParameter);
    EXPECT_EQ(U8(ref.path), "/a/Gr\xC3\xBC\xC3\x9F" "e");

    TempFolder folder;
    FSRef resolved;
    ASSERT_EQ(PathToFSRef(Utf8String(folder.Path()), &resolved), 0u);
    EXPECT_EQ(ref.AssignFSRef(&resolved), eSuccess);
    // A reference to a folder gives a path with a trailing slash, which folder.Path() itself
    // lacks.
    EXPECT_EQ(U8(ref.path), folder.Path() + "/");
    // A reference that was never resolved is refused, and the previous path stays.
    FSRef clear;
    EXPECT_EQ(ref.SetFromFSRef(&clear), eBadParameter);
    EXPECT_EQ(U8(ref.path), folder.Path() + "/");

    const char* chosen[] = { "/first/a b.png", "/second.png" };
    NavReplyRecord reply;
    // With two files chosen, only the first becomes the path. Its space is kept as it is, since
    // these are plain paths and not URLs.
    reply.count = 2;
    reply.selection = chosen;
    EXPECT_EQ(ref.AssignNavReply(&reply), eSuccess);
    EXPECT_EQ(U8(ref.path), "/first/a b.png");
    NavReplyRecord empty;
    // A reply with nothing selected is an error of its own kind, eCreateFailed and not
    // eBadParameter.
    EXPECT_EQ(ref.SetFromNavReply(&empty), eCreateFailed);
    EXPECT_EQ(U8(ref.path), "/first/a b.png");

    // The plain vCFPath does not support these conversions and says so with eNotImplemented, even
    // for input that vCFRef accepts.
    vCFPath plain(vCString("/x"), ePathKindFile, kNoOSType, kNoOSType);
    EXPECT_EQ(plain.SetFromURL("file:///y"), eNotImplemented);
    EXPECT_EQ(plain.AssignFSRef(&resolved), eNotImplemented);
}

TEST(FileReference, TextIsKeptAsGiven)
{
    vCFRef ref(vCString("Disk:Folder:sky.png"));
    // The constructor does not rewrite colons to slashes; GetFileName handles them when it is
    // called.
    EXPECT_EQ(U8(ref.path), "Disk:Folder:sky.png");
    EXPECT_EQ(ref.kind, ePathKindFileRef);
    EXPECT_EQ(U8(ref.GetFileName()), "sky.png");
    ref.Clear();
    EXPECT_EQ(ref.IsValid(), 0u);
    EXPECT_EQ(ref.fileType, kNoOSType);
}

TEST(AppRelative, JoinsTheBaseFolderAtEveryRead)
{
    AppFolders folders("/Applications/X.app/Contents/", "/Applications/");
    struct Case {
        const char* relative;
        i32 base;
        const char* full;
    };
    // Base 0 joins to the contents folder; 1, 2 and -1 all join to the application folder. Colons
    // and backslashes become slashes. Exactly one leading slash is dropped, so
    // "//Resources/system.vrf" keeps one and the result has "Contents//Resources". Empty relative
    // text gives an empty path and not the base folder, and a text with ".." parts that climb out
    // gives the same empty answer.
    const Case cases[] = {
        { "Resources/system.vrf", 0, "/Applications/X.app/Contents/Resources/system.vrf" },
        { "Resources:system.vrf", 0, "/Applications/X.app/Contents/Resources/system.vrf" },
        { "Resources\\system.vrf", 0, "/Applications/X.app/Contents/Resources/system.vrf" },
        { "/Resources/system.vrf", 0, "/Applications/X.app/Contents/Resources/system.vrf" },
        { "//Resources/system.vrf", 0, "/Applications/X.app/Contents//Resources/system.vrf" },
        { "X.app:Contents:Resources:system.vsf", 1, "/Applications/X.app/Contents/Resources/system.vsf" },
        { "X.app:Contents:Resources:system.vsf", 2, "/Applications/X.app/Contents/Resources/system.vsf" },
        { "X.app:Contents:Resources:system.vsf", -1, "/Applications/X.app/Contents/Resources/system.vsf" },
        { "", 1, "" },
        // Nothing may climb out of the base.
        { "Resources/../../../etc/passwd", 0, "" },
        { "..:secret", 1, "" },
    };
    for (const Case& c : cases) {
        vCFRelative relative(Utf8String(c.relative), c.base);
        EXPECT_EQ(relative.kind, ePathKindRelative);
        EXPECT_EQ(U8(relative.GetPath()), c.full) << c.relative;
        EXPECT_EQ(U8(relative.GetFullPath()), c.full) << c.relative;
    }

    // SetFullPath stores its text without turning colons into slashes, unlike the constructor, so
    // "a:b" survives as a file name.
    vCFRelative raw(vCString(""), 0);
    raw.SetFullPath(vCString("a:b"));
    EXPECT_EQ(U8(raw.GetPath()), "/Applications/X.app/Contents/a:b");

    vCFRelative copied(vCString("Resources:x"), 1);
    copied.fileType = MakeOSType('T', 'E', 'X', 'T');
    vCFRelative target;
    // Assignment must carry the base along with the text; the same text on another base would name
    // another file.
    target = copied;
    EXPECT_EQ(target.base, 1);
    EXPECT_EQ(U8(target.path), "Resources/x");
    // Building a vCFRef from a relative path stores the joined path, here "/Applications/" plus
    // "Resources/x", but keeps the source's kind and Mac type.
    vCFRef full(copied);
    EXPECT_EQ(U8(full.path), "/Applications/Resources/x");
    EXPECT_EQ(full.kind, ePathKindRelative);
    EXPECT_EQ(full.fileType, MakeOSType('T', 'E', 'X', 'T'));

    copied.Clear();
    EXPECT_EQ(copied.base, 0);
    EXPECT_EQ(copied.IsValid(), 0u);
}

TEST(AppRelative, FilesUnderAnApplicationFolderBecomeRelative)
{
    AppFolders folders("/Applications/X.app/Contents/", "/Applications/");
    // The lower-case letters show that the base folder is matched without regard to case. Only the
    // part after the base is stored, and the Mac type goes with it.
    vCFRef file(vCString("/applications/x.app/Contents/Resources/system.vsf"));
    file.fileType = MakeOSType('T', 'E', 'X', 'T');
    vCFRelative out;
    EXPECT_EQ(file.MakeRelative(out, 0), eSuccess);
    EXPECT_EQ(U8(out.path), "Resources/system.vsf");
    EXPECT_EQ(out.base, 0);
    EXPECT_EQ(out.fileType, MakeOSType('T', 'E', 'X', 'T'));

    // A ":" in a file's name stays part of the name.
    vCFRef colon(Utf8String("/Applications/X.app/Contents/Resources/a:b.png"));
    EXPECT_EQ(colon.MakeRelative(out, 0), eSuccess);
    EXPECT_EQ(U8(out.path), "Resources/a:b.png");
    EXPECT_EQ(U8(out.GetPath()), "/Applications/X.app/Contents/Resources/a:b.png");

    // A file outside the base fails, and the output object must keep what it held before the call.
    vCFRelative untouched(vCString("keep"), 1);
    vCFRef elsewhere(vCString("/Users/user/sky.png"));
    EXPECT_EQ(elsewhere.MakeRelative(untouched, 0), eGenericFailure);
    EXPECT_EQ(U8(untouched.path), "keep");
}

TEST(AppRelative, FoldersComeFromTheExecutable)
{
    // The empty values matter less than the saving: BuildAppFoldersFromExecutable overwrites the
    // process-wide folders directly, and this object puts the earlier ones back at the end.
    AppFolders keep("", "");
    // The contents folder is the one above "MacOS", and the application folder is the one that
    // holds the bundle. Both end with a slash, as the joining needs.
    BuildAppFoldersFromExecutable("/opt/velmora/Velmora 2.app/Contents/MacOS/velmora");
    EXPECT_EQ(U8(GetAppContentsFolder()), "/opt/velmora/Velmora 2.app/Contents/");
    EXPECT_EQ(U8(GetAppFolder()), "/opt/velmora/");
    // An executable outside a bundle must clear both folders, not leave the values of the previous
    // call.
    BuildAppFoldersFromExecutable("/velmora");
    EXPECT_EQ(U8(GetAppContentsFolder()), "");
    EXPECT_EQ(U8(GetAppFolder()), "");
    // Without base folders the relative text stands alone.
    vCFRelative alone(vCString("Resources:system.vrf"), 0);
    EXPECT_EQ(U8(alone.GetPath()), "Resources/system.vrf");
}

TEST(AppRelative, UpdateListRecordsJoinOnlySafeNames)
{
    AppFolders folders("/Applications/X.app/Contents/", "/Applications/");
    struct Case {
        const char* targetPath;
        const char* fileName;
        const char* relative;
    };
    // Accepted parts are joined with a colon, and an empty target gives the file name alone. A
    // refusal is an empty answer: for ".." or a leading slash in the target, a trailing colon, a
    // control character, or a file name that is empty, "." or "..", or holds a separator. "%41"
    // passes through undecoded.
    const Case cases[] = {
        { "Resources", "system.vrf", "Resources:system.vrf" },
        { "", "system.vrf", "system.vrf" },
        { "Resources:Images", "a b%41.png", "Resources:Images:a b%41.png" },
        { "Resources:", "system.vrf", "" },
        { "..", "system.vrf", "" },
        { "Resources/../..", "x", "" },
        { "Resources", "..", "" },
        { "Resources", ".", "" },
        { "/etc", "passwd", "" },
        { "Resources", "a/b", "" },
        { "Resources", "a:b", "" },
        { "Resources", "", "" },
        { "Res\x01" "ources", "x", "" },
    };
    for (const Case& c : cases) {
        CFileData record;
        record.targetPath = Utf8String(c.targetPath);
        record.fileName = Utf8String(c.fileName);
        EXPECT_EQ(U8(record.GetRelativePath()), c.relative) << c.targetPath << " + " << c.fileName;
    }
    CFileData record;
    record.targetPath = vCString("Resources");
    record.fileName = vCString("system.vrf");
    // The colon form that GetRelativePath answers is what the vCFRelative constructor takes, so
    // the two must agree on the separator.
    vCFRelative installed(record.GetRelativePath(), 0);
    EXPECT_EQ(U8(installed.GetPath()), "/Applications/X.app/Contents/Resources/system.vrf");
}

TEST(AppRelative, OpensThroughTheStream)
{
    TempFolder folder;
    // Ends with a slash because the base folder and the relative text are joined as they stand.
    // The space in the bundle's name is why the shell command below needs Quote.
    std::string contents = folder.Path("Velmora 2.app/Contents/");
    RunCommand("mkdir -p " + Quote(contents + "Resources"));
    WriteFileBytes(contents + "Resources/system.vsf", { 'o', 'k' });
    AppFolders folders(contents.c_str(), (folder.Path() + "/").c_str());
    vCFRelative relative(vCString("Velmora 2.app:Contents:Resources:system.vsf"), 1);
    EXPECT_EQ(relative.Exists(), 1u);
    vCFile file;
    ASSERT_EQ(file.Open(&relative, 1), eSuccess);
    u8 first = 0;
    EXPECT_EQ(file.ReadUChar(first), eSuccess);
    EXPECT_EQ(first, 'o');

    // Climbing out of the base makes the joined path empty, so Open must refuse it before any file
    // is opened.
    vCFRelative escaping(vCString("..:..:etc:passwd"), 1);
    vCFile refused;
    EXPECT_EQ(refused.Open(&escaping, 1), eBadParameter);
    EXPECT_FALSE(refused.IsOpen());
}
