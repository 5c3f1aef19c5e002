/*
 * Checks how folder references store, join, split, compare and create paths. Tests mostly feed
 * text through SetPath, which normalises it, and read the stored path back as UTF-8; a reference
 * built by its constructor keeps the text as given, and some cases depend on that difference.
 * Failed calls are often followed by a second look at the path, because a refusal must leave the
 * old value in place. The tests that need real folders make them inside a TempFolder.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "Vorlik/FileIO/vAppFolders.h"
#include "Vorlik/FileIO/vCFRef.h"
#include "Vorlik/FileIO/vCFolderRef.h"
#include "support/TempFolder.h"
#include "support/TestText.h"
#include "support/WholeFiles.h"

namespace {

std::string PathOf(const vCBasePath& path)
{
    return Utf8Of(path.GetPath());
}

// Goes through SetPath, so text without a closing slash gains one. The result code is dropped
// here; a test that cares about it calls SetPath itself.
vCFolderRef Folder(const std::string& text)
{
    vCFolderRef folder;
    folder.SetPath(Utf8String(text));
    return folder;
}

// A missing path makes stat fail and gives false. stat follows links, so a link to a folder counts
// as a folder.
bool IsFolder(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}

// Without a leading slash, ":" and "\" each turn into a slash. "C:\Data" holds both side by side,
// so it becomes "C//Data" and then gets its closing slash.
TEST(FolderRef, SetPathNormalisesSeparatorsAndEndsInSlash)
{
    struct Case {
        const char* text;
        const char* stored;
    };
    const Case cases[] = {
        { "C:\\Data", "C//Data/" },
        { "Disk:Data", "Disk/Data/" },
        { "/Users/me", "/Users/me/" },
        { "/Users/me/", "/Users/me/" },
        { "", "/" },
        // In an absolute path ":" and "\" are characters of a name on Linux.
        { "/home/me/a:b\\c", "/home/me/a:b\\c/" },
    };
    for (const Case& test : cases) {
        vCFolderRef folder;
        EXPECT_EQ(folder.SetPath(Utf8String(test.text)), eSuccess);
        EXPECT_EQ(PathOf(folder), test.stored) << test.text;
        EXPECT_EQ(folder.kind, ePathKindFolder);
        EXPECT_EQ(folder.IsValid(), 1u);
    }
    // A reference that never got a path is invalid, whereas one given empty text above is valid,
    // because it then holds "/".
    vCFolderRef unset;
    EXPECT_EQ(unset.IsValid(), 0u);
    vCFolderRef kept(Utf8String("/Users/me"));
    EXPECT_EQ(PathOf(kept), "/Users/me");
}

TEST(FolderRef, ReferencesToItemsInside)
{
    vCFolderRef folder = Folder("/a/");
    // The colon in the name acts as a separator, so "/a/" and "a:b.txt" join to "/a/a/b.txt". The
    // caller owns the returned reference and deletes it.
    vCFRef* file = folder.NewFileRef(Utf8String("a:b.txt"));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(Utf8Of(file->GetFullPath()), "/a/a/b.txt");
    delete file;

    vCFolderRef empty;
    file = empty.NewFileRef(Utf8String("x.txt"));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(Utf8Of(file->GetFullPath()), "/x.txt");
    delete file;

    vCFRef made;
    folder.MakeFileRef(Utf8String("x"), made);
    EXPECT_EQ(Utf8Of(made.GetFullPath()), "/a/x");
    // The constructor adds no closing slash and MakeFileRef adds no separator, so "/a" and "x" run
    // together as "/ax". A folder meant for joining has to end in a slash.
    vCFolderRef glued(Utf8String("/a"));
    glued.MakeFileRef(Utf8String("x"), made);
    EXPECT_EQ(Utf8Of(made.GetFullPath()), "/ax");

    vCFolderRef* inner = folder.NewFolderRef(Utf8String("sub"));
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(PathOf(*inner), "/a/sub/");
    delete inner;
    // An unset folder yields no folder reference, although NewFileRef on the same object gave
    // "/x.txt".
    EXPECT_EQ(empty.NewFolderRef(Utf8String("sub")), nullptr);

    vCFolderRef holder;
    EXPECT_EQ(GetFolderRef(vCFRef(Utf8String("/Users/user/sky.png")), holder), eSuccess);
    EXPECT_EQ(PathOf(holder), "/Users/user/");
    EXPECT_EQ(GetFolderRef(vCFRef(), holder), eInvalidObject);
    EXPECT_EQ(PathOf(holder), "/Users/user/");
}

TEST(FolderRef, RelativeToTheApplicationFolders)
{
    // Base 0 selects the first of these folders and base 1 the second. A leading slash in the
    // relative text does not make it absolute: "/Prefs" still lands below the base.
    SetAppFolders(Utf8String("/opt/Velmora 2.app/Contents/"), Utf8String("/opt/"));
    struct Case {
        const char* relative;
        i32 base;
        const char* path;
    };
    const Case cases[] = {
        { "", 0, "/opt/Velmora 2.app/Contents/" },
        { "/Prefs", 0, "/opt/Velmora 2.app/Contents/Prefs/" },
        { "Resources:Brushes", 0, "/opt/Velmora 2.app/Contents/Resources/Brushes/" },
        { "Presets", 1, "/opt/Presets/" },
    };
    for (const Case& test : cases) {
        vCFolderRef folder;
        EXPECT_EQ(folder.SetPathRelative(Utf8String(test.relative), test.base), eSuccess);
        EXPECT_EQ(PathOf(folder), test.path) << test.relative;
    }
    vCFolderRef folder = Folder("/kept/");
    EXPECT_EQ(folder.SetPathRelative(Utf8String("../../etc"), 0), eBadParameter);
    EXPECT_EQ(PathOf(folder), "/kept/");
    // The folders set above belong to no single object, so they would otherwise stay in force for
    // tests that run later.
    BuildAppFolders();
}

// GetName drops the part after the last dot, even for a folder: "Photos 2.0" gives "Photos 2".
TEST(FolderRef, NamesAndParents)
{
    struct Case {
        const char* path;
        const char* name;
        const char* root;
        const char* parent; // "" when there is none
    };
    const Case cases[] = {
        { "/Users/me/a/", "a", "/", "/Users/me/" },
        { "/Users/me/Photos 2.0/", "Photos 2", "/", "/Users/me/" },
        { "/Users/", "Users", "/", "/" },
        { "/x/", "x", "/", "/" },
        { "/", "", "/", "" },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.path);
        vCFolderRef folder = Folder(test.path);
        EXPECT_EQ(Utf8Of(folder.GetName()), test.name);
        EXPECT_EQ(Utf8Of(folder.GetRoot()), test.root);
        // Starts with a recognisable path, so that a write to it by a call that finds no parent
        // would show.
        vCFolderRef parent = Folder("/unchanged/");
        eResult result = folder.GetParent(parent);
        if (test.parent[0]) {
            EXPECT_EQ(result, eSuccess);
            EXPECT_EQ(PathOf(parent), test.parent);
        } else {
            EXPECT_EQ(result, eHandled);
            EXPECT_EQ(PathOf(parent), "/unchanged/");
            EXPECT_EQ(folder.NewParent(), nullptr);
        }
    }
    vCFolderRef empty;
    vCFolderRef parent;
    EXPECT_EQ(empty.GetParent(parent), eHandled);
    EXPECT_TRUE(empty.GetName().IsEmpty());

    vCFRef target(Utf8String("/somewhere/file"));
    Folder("/Users/me/").AssignParentTo(target);
    EXPECT_EQ(Utf8Of(target.GetPath()), "/Users/");
    EXPECT_EQ(target.kind, ePathKindFolder);
    // The root has no parent, and here the target is made invalid. GetParent differs: it leaves
    // its argument untouched.
    Folder("/").AssignParentTo(target);
    EXPECT_EQ(target.IsValid(), 0u);
}

// The argument is the outer folder: "/Users/me/Pictures/" lies within "/users/ME/" and within
// itself, but not within its own subfolder "Holiday".
TEST(FolderRef, IsWithinComparesAsciiWithoutCase)
{
    vCFolderRef pictures = Folder("/Users/me/Pictures/");
    struct Case {
        const char* other;
        u32 within;
    };
    const Case cases[] = {
        { "/users/ME/", 1 },
        { "/Users/me/Pictures/", 1 },
        { "/", 1 },
        { "/Users/you/", 0 },
        { "/Users/me/Pictures/Holiday/", 0 },
    };
    for (const Case& test : cases)
        EXPECT_EQ(pictures.IsWithin(vCFolderRef(Utf8String(test.other))), test.within) << test.other;
}

TEST(FolderRef, ReplacingOnePart)
{
    vCFolderRef folder = Folder("/Users/me/Old.Stuff/");
    // SetName replaces the whole last level, the part after the dot included.
    EXPECT_EQ(folder.SetName(Utf8String("Backup")), eSuccess);
    EXPECT_EQ(PathOf(folder), "/Users/me/Backup/");
    // SetFolder replaces all that comes before the last level and supplies the missing leading
    // slash, so "home/you/" gives "/home/you/Backup/".
    EXPECT_EQ(folder.SetFolder(Utf8String("home/you/")), eSuccess);
    EXPECT_EQ(PathOf(folder), "/home/you/Backup/");
    EXPECT_EQ(folder.SetName(Utf8String("")), eBadParameter);
    EXPECT_EQ(folder.SetName(Utf8String("..")), eBadParameter);
    EXPECT_EQ(folder.SetName(Utf8String("a/b")), eBadParameter);
    EXPECT_EQ(folder.SetFolder(Utf8String("../../")), eBadParameter);
    EXPECT_EQ(PathOf(folder), "/home/you/Backup/");
    vCFolderRef empty;
    EXPECT_EQ(empty.SetName(Utf8String("Backup")), eInvalidObject);
}

TEST(FolderRef, CreateMakesEveryMissingLevel)
{
    TempFolder temp;
    vCFolderRef deep = Folder(temp.Path("a/b/c"));
    ASSERT_FALSE(IsFolder(temp.Path("a")));
    EXPECT_EQ(deep.Create(), eSuccess);
    EXPECT_TRUE(IsFolder(temp.Path("a")));
    EXPECT_TRUE(IsFolder(temp.Path("a/b")));
    EXPECT_TRUE(IsFolder(temp.Path("a/b/c")));
    EXPECT_EQ(deep.Exists(), 1u);
    // Creating a folder that already exists counts as success.
    EXPECT_EQ(deep.Create(), eSuccess);
    ASSERT_NE(deep.GetFSRef(), nullptr);
    EXPECT_TRUE(deep.GetFSRef()->isFolder);

    // A file where the folder (or one above it) should be is a failure.
    WriteFileBytes(temp.Path("plain"), { 'x' });
    EXPECT_EQ(Folder(temp.Path("plain")).Create(), eCreateFailed);
    EXPECT_EQ(Folder(temp.Path("plain/inner")).Create(), eCreateFailed);
    EXPECT_FALSE(IsFolder(temp.Path("plain")));
}

TEST(FolderRef, PathFromAResolvedReferenceIsTheRealPath)
{
    TempFolder temp;
    // Names that a URL would escape: space, percent, accented letter.
    std::string name = "My Files %41 caf\xC3\xA9";
    ASSERT_EQ(mkdir(temp.Path(name).c_str(), 0700), 0);
    FSRef ref;
    // The name has "%41" in it, which would turn into "A" if the path were unescaped like a URL on
    // its way through the reference.
    ASSERT_EQ(PathToFSRef(Utf8String(temp.Path(name)), &ref), 0u);
    EXPECT_EQ(Utf8Of(PathFromFSRef(&ref)), temp.Path(name) + "/");
    vCFolderRef folder;
    EXPECT_EQ(folder.SetFromFSRef(&ref), eSuccess);
    EXPECT_EQ(PathOf(folder), temp.Path(name) + "/");
    // A reference that was never resolved is refused, and the folder keeps the path it had.
    FSRef clear;
    EXPECT_EQ(folder.SetFromFSRef(&clear), eBadParameter);
    EXPECT_EQ(PathOf(folder), temp.Path(name) + "/");
}
