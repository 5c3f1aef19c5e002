/*
 * Checks lists of file types: how they are built, how their entries are numbered, and how paths
 * are matched and filtered against them. A list holds built-in types and custom ones separately,
 * and its methods number the two together in different orders. Matching looks at a path's
 * extension and its Mac type, which PathWithType sets by hand.
 */
#include <gtest/gtest.h>

#include "Vorlik/FileIO/vCFRef.h"
#include "Vorlik/FileIO/vCFTypeList.h"
#include "support/TestText.h"

namespace {

std::vector<i32> TypesOf(const vCFTypeList& list)
{
    return std::vector<i32>(list.types.begin(), list.types.end());
}

vCFRef PathWithType(const char* text, OSType type)
{
    vCFRef path(Utf8String(text));
    path.fileType = type;
    return path;
}

}

TEST(FileTypeList, BuildingFromGroupsAndTypes)
{
    vCFTypeList list;
    EXPECT_EQ(list.AddGroup(eFileTypeImageFlag), eSuccess);
    // eFileTypeLastIndex ends the argument list and is not added itself. The image group supplied
    // 3 to 6, so the added type 21 sits at position 4, where GetPCType joins the extensions of all
    // four.
    list.AddTypes(eFileTypeAllImages, eFileTypeLastIndex);
    EXPECT_EQ(TypesOf(list), (std::vector<i32> { 3, 4, 5, 6, 21 }));
    EXPECT_EQ(Utf8Of(list.GetPCType(4)), ".bmp,.jpg,.png,.psd");
    EXPECT_TRUE(list.GetPCType(5).IsEmpty());

    vCFTypeList other;
    other.AddTypes(eFileTypeLastIndex);
    // The refused group must leave the list empty, as the count shows.
    EXPECT_EQ(other.AddGroup(eFileTypeGroupFlag), eBadParameter);
    EXPECT_EQ(other.GetCount(), 0);
    EXPECT_EQ(other.AddGroup(eFileTypeTextFlag), eSuccess);
    EXPECT_EQ(other.AddGroup(eFileTypeVorlikFlag), eSuccess);
    EXPECT_EQ(other.AddGroup(eFileTypeAudioFlag), eSuccess);
    EXPECT_EQ(TypesOf(other), (std::vector<i32> { 9, 10, 11, 14, 15, 18 }));

    other.InsertAt(eFileTypePNG, 1);
    EXPECT_EQ(TypesOf(other), (std::vector<i32> { 9, 5, 10, 11, 14, 15, 18 }));
    // The list has 7 entries, so inserting at 9 grows it to 10 and puts the new type exactly at
    // index 9.
    other.InsertAt(eFileTypeBMP, 9);
    EXPECT_EQ(other.types.count, 10);
    EXPECT_EQ(other.types[9], eFileTypeBMP);

    other = list;
    EXPECT_EQ(TypesOf(other), TypesOf(list));
}

TEST(FileTypeList, TwoNumberingsOverBuiltInAndCustomEntries)
{
    vCFTypeList list;
    list.AddGroup(eFileTypeImageFlag);
    list.AddCustomType(77, Utf8String("Velmora Painting"), Utf8String(".xyz"), kNoOSType);
    // Here and in IndexOfPath the built-in types come first: four images at 0 to 3, then the
    // custom one at 4. GetTypeAt and IndexOfType put custom types first, so 77 is at 0 and type 5
    // at 1 + 2 = 3. Position 5, after both, means all files.
    EXPECT_EQ(Utf8Of(list.GetPCType(4)), ".xyz");
    EXPECT_EQ(Utf8Of(list.GetDescription(4)), "Velmora Painting");
    EXPECT_EQ(Utf8Of(list.GetDescription(1)), "JPEG Image (*.jpg)");
    EXPECT_EQ(list.IndexOfPath(vCFRef(Utf8String("/a/b.xyz"))), 4);
    EXPECT_EQ(list.GetTypeAt(0), 77u);
    EXPECT_EQ(list.GetTypeAt(1), 3u);
    EXPECT_EQ(list.GetTypeAt(5), 1u);
    EXPECT_EQ(list.IndexOfType(77), 0);
    EXPECT_EQ(list.IndexOfType(5), 3);
    EXPECT_EQ(list.IndexOfType(u32(-1)), 5);
    EXPECT_EQ(list.IndexOfType(eFileTypeAll), 5);
    EXPECT_EQ(list.IndexOfType(eFileTypeImageFlag), -1);

    vCFTypeList copy;
    copy = list;
    ASSERT_EQ(copy.customTypes.count, 1);
    EXPECT_EQ(copy.customTypes[0].id, 77u);
    EXPECT_EQ(Utf8Of(copy.customTypes[0].description), "Velmora Painting");
}

TEST(FileTypeList, MatchingByExtensionThenMacType)
{
    const OSType jpeg = MakeOSType('J', 'P', 'E', 'G');
    struct Case {
        std::vector<i32> types;
        const char* path;
        OSType macType;
        i32 index; // -1: no match
    };
    // Type 21 matches a JPEG by its Mac type, but does not match "picture.bmp" by extension alone.
    // Type 23 accepts a path with neither extension nor Mac type. The index is a position in the
    // row's list, so a PNG in { 3, 4, 5, 6, 21 } gives 2.
    const std::vector<Case> cases = {
        { { 4 }, "/p/picture.JPG", kNoOSType, 0 },
        { { 4 }, "/p/picture.jpeg", jpeg, 0 },
        { { 21 }, "/p/picture.jpeg", jpeg, 0 },
        { { 3, 4, 5, 6 }, "/p/picture", kNoOSType, -1 },
        { { 21 }, "/p/picture.bmp", kNoOSType, -1 },
        { { 3, 4, 5, 6, 21 }, "/p/picture.png", kNoOSType, 2 },
        { { 3, 23 }, "/p/picture", kNoOSType, 1 },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.path);
        vCFTypeList list;
        for (i32 type : test.types)
            list.types.Add(eFileType(type));
        vCFRef path = PathWithType(test.path, test.macType);
        EXPECT_EQ(list.IndexOfPath(path), test.index);
        // Neither valid answer is 7, so a result that was not written is noticed.
        u32 match = 7;
        EXPECT_EQ(list.Matches(path, &match), eSuccess);
        EXPECT_EQ(match, test.index >= 0 ? 1u : 0u);
    }
    // An empty list matches every path, yet IndexOfPath still answers -1 as there is no entry to
    // point at.
    vCFTypeList empty;
    u32 match = 0;
    EXPECT_EQ(empty.Matches(vCFRef(Utf8String("/any")), &match), eSuccess);
    EXPECT_EQ(match, 1u);
    EXPECT_EQ(empty.IndexOfPath(vCFRef(Utf8String("/any.png"))), -1);
}

TEST(FileTypeList, FilterPaths)
{
    // The arrays hold plain pointers, and filtering passes the same pointers on, so each object
    // may be deleted only once.
    vCArray<vCFPath*> in;
    in.Add(new vCFRef(Utf8String("/a.png")));
    in.Add(new vCFRef(Utf8String("/b.txt")));
    in.Add(new vCFRef(Utf8String("/c.PNG")));

    vCFTypeList empty;
    vCArray<vCFPath*> out;
    out.Add(nullptr);
    // An empty list makes the output equal to the input: the null entry is gone and the count is
    // 3, not 4.
    EXPECT_EQ(empty.FilterPaths(in, out, false), eSuccess);
    ASSERT_EQ(out.count, 3);
    EXPECT_EQ(out[1], in[1]);

    vCFTypeList pngs;
    pngs.AddTypes(eFileTypePNG, eFileTypeLastIndex);
    vCArray<vCFPath*> kept;
    vCFPath* earlier = in[0];
    kept.Add(earlier);
    vCFPath* text = in[1];
    // With types in the list, matches are added after what the output already holds, so the count
    // is 1 + 2 = 3. The last argument, true, has rejected paths deleted.
    EXPECT_EQ(pngs.FilterPaths(in, kept, true), eSuccess);
    ASSERT_EQ(kept.count, 3);
    EXPECT_EQ(kept[1], in[0]);
    EXPECT_EQ(kept[2], in[2]);
    // The text file was deleted (the sanitizer would see a second delete).
    in[1] = nullptr;
    (void)text;
    delete in[0];
    delete in[2];
}
