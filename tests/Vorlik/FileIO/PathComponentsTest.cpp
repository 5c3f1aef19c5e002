/*
 * Checks the functions that split toolkit paths into parts and join them again. Tables fix the
 * expected results, including the odd ones for relative texts, trailing slashes and hidden names.
 * The basename and dirname commands then serve as an independent check on absolute paths, and a
 * last table pins down where the toolkit departs from them.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "Vorlik/FileIO/vPathComponents.h"
#include "support/ShellCommands.h"
#include "support/TestText.h"

TEST(PathComponents, SplittingTable)
{
    struct Case {
        const char* path;
        const char* last;
        const char* first;
        const char* middle;
        const char* parent;
        const char* extension;
        const char* base;
    };
    // Two rules hold through the table: base followed by extension gives back last, and where
    // parent is not empty it equals first followed by middle. For "Disk:Folder:sky.png" that is
    // "Disk" and "/Folder/", with the separators turned into "/". The trailing slash case cuts the
    // 4 units of "user" from the 12 of "/Users/user/", which leaves the 8 of "/Users/u".
    const Case cases[] = {
        { "/Users/user/Pictures/sky.png", "sky.png", "/", "Users/user/Pictures/", "/Users/user/Pictures/", ".png", "sky" },
        // Relative texts split at ":" and "\" too.
        { "Disk:Folder:sky.png", "sky.png", "Disk", "/Folder/", "Disk/Folder/", ".png", "sky" },
        { "Disk\\Folder\\sky.png", "sky.png", "Disk", "/Folder/", "Disk/Folder/", ".png", "sky" },
        { "sky.png", "sky.png", "sky.png", "", "", ".png", "sky" },
        { "/", "/", "/", "", "", "", "/" },
        // The cut counts units: the trailing "/" is among them.
        { "/Users/user/", "user", "/", "Users/u", "/Users/u", "", "user" },
        { "archive.tar.gz", "archive.tar.gz", "archive.tar.gz", "", "", ".gz", "archive.tar" },
        { "README", "README", "README", "", "", "", "README" },
        { "", "", "", "", "", "", "" },
        // In an absolute path ":" and "\" belong to the name.
        { "/home/u/a:b.png", "a:b.png", "/", "home/u/", "/home/u/", ".png", "a:b" },
        { "/home/u/back\\slash", "back\\slash", "/", "home/u/", "/home/u/", "", "back\\slash" },
        // Hidden names and names ending in "." have no extension.
        { "/home/u/.profile", ".profile", "/", "home/u/", "/home/u/", "", ".profile" },
        { "/home/u/.profile.bak", ".profile.bak", "/", "home/u/", "/home/u/", ".bak", ".profile" },
        { "/home/u/sky.", "sky.", "/", "home/u/", "/home/u/", "", "sky." },
        { "/home/u/a%41.png", "a%41.png", "/", "home/u/", "/home/u/", ".png", "a%41" },
        { "//a//b", "b", "/", "/a//", "//a//", "", "b" },
    };
    for (const Case& c : cases) {
        // One string serves all six calls, so a function that altered its argument would spoil the
        // later results; the last check in the loop watches for that.
        vCString path = Utf8String(c.path);
        EXPECT_EQ(Utf8Of(NSLastPathComponent(path)), c.last) << c.path;
        EXPECT_EQ(Utf8Of(NSFirstPathComponent(path)), c.first) << c.path;
        EXPECT_EQ(Utf8Of(NSMiddlePath(path)), c.middle) << c.path;
        EXPECT_EQ(Utf8Of(NSParentPath(path)), c.parent) << c.path;
        EXPECT_EQ(Utf8Of(NSPathExtension(path)), c.extension) << c.path;
        EXPECT_EQ(Utf8Of(NSBaseName(path)), c.base) << c.path;
        EXPECT_EQ(Utf8Of(path), c.path) << "the caller's text is not changed";
    }
}

TEST(PathComponents, ComponentList)
{
    // Shared by all the calls below on purpose: NSPathComponents appends to the array and does not
    // clear it first.
    vCArray<vCString> parts;
    EXPECT_EQ(NSPathComponents(vCString("/Users/user/Pictures/sky.png"), &parts), eSuccess);
    std::vector<std::string> got;
    for (const vCString& p : parts)
        got.push_back(Utf8Of(p));
    EXPECT_EQ(got, (std::vector<std::string> { "/", "Users", "user", "Pictures", "sky.png" }));

    EXPECT_EQ(NSPathComponents(vCString("a//b/"), &parts), eSuccess);
    // The 5 parts from before and 2 new ones. The doubled and the trailing "/" add no empty parts,
    // so "a" and "b" stand at 5 and 6.
    EXPECT_EQ(parts.count, 7);
    EXPECT_EQ(Utf8Of(parts[5]), "a");
    EXPECT_EQ(Utf8Of(parts[6]), "b");

    // An empty text is no error; it just adds nothing.
    EXPECT_EQ(NSPathComponents(vCString(""), &parts), eSuccess);
    EXPECT_EQ(parts.count, 7);
    EXPECT_EQ(NSPathComponents(vCString("/x"), nullptr), eBadParameter);
}

TEST(PathComponents, MakePathFromParts)
{
    struct Case {
        const char* root;
        const char* middle;
        const char* name;
        const char* ext;
        const char* path;
    };
    // Each seam gets exactly one separator, whether the parts bring none, one or two: "/", "/a:b/"
    // and "/c" join as "/a:b/c". The dot is treated likewise, so "sky" with "png" and "sky." with
    // "png" both end in "sky.png". Empty root and middle still give a leading "/".
    const Case cases[] = {
        { "/", "Users/user/", "sky", ".png", "/Users/user/sky.png" },
        { "", "", "sky", "", "/sky" },
        { "docs", "/", "sky", "png", "docs/sky.png" },
        { "/", "", "sky.", "png", "/sky.png" },
        { "/", "/a:b/", "/c", ".d", "/a:b/c.d" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8Of(MakePathFromParts(Utf8String(c.root), Utf8String(c.middle), Utf8String(c.name), Utf8String(c.ext))),
            c.path);
    }
}

// basename and dirname of coreutils are the oracle where their rules are the
// ones the toolkit uses; the differences are deliberate and listed below.
TEST(PathComponents, AgreesWithCoreutils)
{
    // All are absolute, because in relative texts the toolkit also splits at ":" and "\", which
    // coreutils does not.
    const std::vector<std::string> paths = {
        "/home/user/Pictures/sky.png",
        "/home/user/my file.png",
        "/home/user/Gr\xC3\xBC\xC3\x9F" "e.png",
        "/home/user/a%41.png",
        "/home/user/a:b.png",
        "/home/user/back\\slash.png",
        "/home/user/.hidden",
        "/home/user/folder/",
        "/sky.png",
        "/",
        "//a//b",
    };
    // One shell run handles all the paths and prints two lines for each, basename first and then
    // dirname. The reading loop below relies on that order and on no path containing a line break.
    std::string script = "for p in";
    for (const std::string& p : paths)
        script += " " + Quote(p);
    script += "; do basename -- \"$p\"; dirname -- \"$p\"; done";
    int status = 0;
    std::istringstream out(RunCommand(script, &status));
    ASSERT_EQ(status, 0);
    for (const std::string& p : paths) {
        std::string base, folder;
        std::getline(out, base);
        std::getline(out, folder);
        vCString path = Utf8String(p);
        EXPECT_EQ(Utf8Of(NSLastPathComponent(path)), base) << p;
        // The parent keeps its trailing "/"; dirname drops it.
        std::string parent = Utf8Of(NSParentPath(path));
        // The root has to be tested first, since it ends in "/" too. For "/home/user/folder/" the
        // cut takes 6 of 18 units and leaves "/home/user/f".
        if (p == "/") {
            EXPECT_EQ(parent, "") << "the root has no parent; dirname answers the root";
        } else if (p.back() == '/') {
            // Deliberate: the cut counts the last name's units and the
            // trailing "/" is among them (a folder text's own folder comes
            // from vCFPath::GetFolderPath).
            EXPECT_EQ(parent, p.substr(0, p.size() - std::string("folder").size())) << p;
        } else {
            // dirname answers "/" for "/sky.png", which already is the slash the parent ends in;
            // another folder gets one added.
            std::string expected = folder == "/" ? "/" : folder + "/";
            // dirname drops both slashes after "a" and answers "//a", while the toolkit keeps
            // them, so adding a single "/" would not match.
            if (p == "//a//b")
                expected = "//a//";
            EXPECT_EQ(parent, expected) << p;
        }
    }
}

TEST(PathComponents, DeliberateDifferencesFromCoreutils)
{
    struct Difference {
        const char* path;
        // The parent path, except in the "Disk:Folder:sky.png" row, where it is the last
        // component.
        const char* ours;
        const char* coreutils;
        const char* why;
    };
    const Difference differences[] = {
        { "sky.png", "", ".", "a bare name has no folder part; dirname answers the working folder" },
        { "Disk:Folder:sky.png", "sky.png", "Disk:Folder:sky.png", "relative toolkit texts separate at ':'" },
        { "/a/b/", "/a/b", "/a", "the parent cut counts the last name's units" },
        { "/", "", "/", "the root has no parent" },
    };
    for (const Difference& d : differences) {
        vCString path = Utf8String(d.path);
        std::string ours = std::string(d.path) == "Disk:Folder:sky.png" ? Utf8Of(NSLastPathComponent(path)) : Utf8Of(NSParentPath(path));
        EXPECT_EQ(ours, d.ours) << d.why;
        // The tool must match the function chosen above: basename for the last component, dirname
        // for the parent.
        std::string tool = std::string(d.path) == "Disk:Folder:sky.png" ? "basename" : "dirname";
        std::string theirs = RunCommand(tool + " -- " + Quote(d.path));
        EXPECT_EQ(theirs, std::string(d.coreutils) + "\n") << d.why;
    }
}
