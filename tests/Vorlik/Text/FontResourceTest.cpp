/*
 * Loads fonts from resource records, font files and installed families, and checks the faces, pool
 * entries and errors that result. The fixture starts the font library before a test, then empties
 * the font pool and stops the library afterwards. Tests place their resource file behind the fake
 * application services, where record lookups find it. Lookups by name go through vCFont::GetFont
 * and the pool, while direct loads fill a vCFont the test owns. The later tests cover size limits,
 * the glyph cache tied to a face, kerning pairs and a font whose library has stopped.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "Vorlik/Core/MemHooks.h"
#include "Vorlik/Core/vCResourceDirectory.h"
#include "Vorlik/FileIO/vCFile.h"
#include "Vorlik/Text/CGlyphCache.h"
#include "Vorlik/Text/vCFont.h"
#include "Vorlik/Text/vFontLibrary.h"
#include "Vorlik/Text/vSystemFonts.h"
#include "support/FakeAppServices.h"
#include "support/FakeSystemHost.h"
#include "support/PrivateFonts.h"
#include "support/ResourceFiles.h"
#include "support/ShellCommands.h"
#include "support/WholeFiles.h"
#include "support/Oracles.h"

using resource_files::BuiltResourcesFolder;
using resource_files::Bytes;
using resource_files::CompileResources;
using resource_files::OpenFile;
using resource_files::ResourceRecord;

// Fonts from 'font' records, font files and installed families, and the
// font pool that finds them. The well-formed resource file is made by the
// resource compiler from the Debian font files; damaged records are built
// byte by byte from the published layout. Family names are checked against
// fontconfig's own fc-query, and fontconfig sees only the fonts a test puts
// in its private folder.

namespace {

constexpr u32 kFontType = 0x666F6E74;

// The largest single request made through the allocation hooks while it
// lives.
class LargestRequest {
public:
    // One instance may live at a time. A second would save the first one's lambda as the function
    // to forward to, and that lambda would then call itself without end.
    LargestRequest()
        : m_alloc(MemHookAlloc)
        , m_realloc(MemHookRealloc)
    {
        s_largest = 0;
        // The forwarding targets are static because a lambda that becomes a plain function pointer
        // cannot capture this object. They must be set before the hooks are swapped, since the
        // lambdas call through them.
        s_alloc = m_alloc;
        s_realloc = m_realloc;
        MemHookAlloc = [](size_t bytes) { return s_alloc(Note(bytes)); };
        MemHookRealloc = [](void* block, size_t bytes) { return s_realloc(block, Note(bytes)); };
    }
    // Restoring in the destructor puts the hooks back even when a failed ASSERT leaves the test
    // early.
    ~LargestRequest()
    {
        MemHookAlloc = m_alloc;
        MemHookRealloc = m_realloc;
    }
    size_t Largest() const { return s_largest; }

private:
    // Hands the size back unchanged so it can wrap the argument of the forwarded call. For a
    // reallocation it records the whole new size, not the growth.
    static size_t Note(size_t bytes)
    {
        s_largest = bytes > s_largest ? bytes : s_largest;
        return bytes;
    }
    MemAllocFunc m_alloc;
    MemReallocFunc m_realloc;
    static inline size_t s_largest = 0;
    static inline MemAllocFunc s_alloc = nullptr;
    static inline MemReallocFunc s_realloc = nullptr;
};

// Only the first family name is asked for, as a font file may list several. Error output is
// discarded, so a failing query shows up as a mismatch in the caller's comparison.
std::string FamilyOfFile(const std::string& path)
{
    return RunCommand("fc-query -f '%{family[0]}' " + Quote(path) + " 2>/dev/null");
}

class FontTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SKIP_IF_MISSING((!HaveTestFonts()) ? std::string("fonts-dejavu-core and fonts-liberation2 are needed") : std::string());
        ASSERT_EQ(InitFontLibrary(), eSuccess);
    }

    // GoogleTest runs this even when SetUp skipped or failed, so DoneFontLibrary must accept a
    // library that never started. The pool is emptied first, so its fonts are destroyed while the
    // library that holds their faces is still running.
    void TearDown() override
    {
        m_app.pools[kFontPool].RemoveAll();
        DoneFontLibrary();
    }

    // Compiles `source` into the folder's test.vrf and opens it as the
    // application's second resource file.
    void OpenCompiled(const std::string& source)
    {
        std::string errors;
        // A failed ASSERT here returns from this helper only. The calling test goes on, and its
        // own lookups then fail too.
        ASSERT_TRUE(CompileResources(m_folder.Path(), "version 2\n" + source, errors)) << errors;
        ASSERT_EQ(OpenFile(m_file, m_folder.Path("test.vrf")), eSuccess);
        m_app.secondResourceFile = &m_file;
    }

    void OpenRecords(const Bytes& records)
    {
        WriteFileBytes(m_folder.Path("made.vrf"), records);
        ASSERT_EQ(OpenFile(m_file, m_folder.Path("made.vrf")), eSuccess);
        m_app.secondResourceFile = &m_file;
    }

    // Answers an empty string when the font, its face or the family name is null, so a comparison
    // reports a failure instead of crashing the test.
    static std::string Family(const vCFont* font)
    {
        return font && font->face && font->face->family_name ? font->face->family_name : "";
    }

    // Members are destroyed in reverse order: the services that point at m_file go first, then the
    // file, and last the folder that contains it.
    TempFolder m_folder;
    vCFile m_file;
    FakeAppServices m_app;
    FakeSystemHost m_host;
};

// The count is passed apart from the bytes so that a test can write one that does not match what
// follows.
Bytes FontPayload(u32 count, const Bytes& bytes)
{
    Bytes payload;
    resource_files::Put32(payload, count);
    payload.insert(payload.end(), bytes.begin(), bytes.end());
    return payload;
}

}

TEST_F(FontTest, LoadsRecordsOfTheSecondResourceFileByIdAndName)
{
    // The record names differ from the families inside the files, so the checks below can tell a
    // lookup by record name from one by family name.
    OpenCompiled(std::string("font 9100 Helvetica \"") + kLiberationSans + "\"\nfont 9110 VL2_Kabel \"" + kDejaVuSans
        + "\"\n");
    vCFont byId;
    ASSERT_EQ(byId.GetFromRes(9110), eSuccess);
    EXPECT_EQ(Family(&byId), FamilyOfFile(kDejaVuSans));
    EXPECT_EQ(byId.name, vCString("VL2_Kabel"));
    // The loaded data is as long as the font file itself; the count that precedes it in the record
    // is not part of it.
    EXPECT_EQ(byId.fontData.count, i32(ReadFileBytes(kDejaVuSans).size()));
    vCFont byName;
    ASSERT_EQ(byName.GetFromRes(vCString("Helvetica")), eSuccess);
    EXPECT_EQ(Family(&byName), FamilyOfFile(kLiberationSans));
    EXPECT_EQ(byName.resourceID, 9100u);
    // Loading again replaces the face; a record that is not there answers
    // 22 without an alert and leaves the font empty.
    ASSERT_EQ(byName.GetFromRes(9110), eSuccess);
    EXPECT_EQ(Family(&byName), FamilyOfFile(kDejaVuSans));
    EXPECT_EQ(byName.GetFromRes(vCString("Nowhere")), eResNotFound);
    EXPECT_EQ(byName.face, nullptr);
    EXPECT_EQ(byName.fontData.count, 0);
    EXPECT_TRUE(m_host.alerts.empty());
}

TEST_F(FontTest, TheBuiltResourceFileHoldsTheFacesTheRendererAsksFor)
{
    std::string built = BuiltResourcesFolder().string() + "/system.vrf";
    SKIP_IF_MISSING((!PathExists(built)) ? std::string("the application's resources are not built") : std::string());
    ASSERT_EQ(OpenFile(m_file, built), eSuccess);
    m_app.secondResourceFile = &m_file;
    struct Case {
        const char* name;
        const char* file;
        const char* style;
    } cases[] = {
        { "Helvetica", "LiberationSans-Regular.ttf", "Regular" },
        { "Helvetica Bold", "LiberationSans-Bold.ttf", "Bold" },
        { "Helvetica Italic", "LiberationSans-Italic.ttf", "Italic" },
        { "Helvetica Bold Italic", "LiberationSans-BoldItalic.ttf", "Bold Italic" },
    };
    for (const Case& c : cases) {
        vCFont font;
        ASSERT_EQ(font.GetFromRes(vCString(c.name)), eSuccess) << c.name;
        EXPECT_EQ(Family(&font), FamilyOfFile(std::string("/usr/share/fonts/truetype/liberation2/") + c.file));
        EXPECT_EQ(std::string(font.face->style_name), c.style);
    }
    vCFont kabel;
    ASSERT_EQ(kabel.GetFromRes(vCString("VL2_Kabel")), eSuccess);
    EXPECT_EQ(kabel.fontData.count, i32(ReadFileBytes(kDejaVuSans).size()));
}

TEST_F(FontTest, DamagedRecordsAreRefusedWithTheirAlertAndLeaveNothingBehind)
{
    Bytes font = ReadFileBytes(kDejaVuSans);
    // The first 300 bytes keep the start of a real font file but lose nearly all of its content,
    // so the face cannot be made although the record's count is right.
    Bytes cut(font.begin(), font.begin() + 300);
    struct Case {
        const char* what;
        Bytes payload;
        eResult result;
        const char* alert;
    } cases[] = {
        { "a count past the record", FontPayload(0x7FFFFFF0u, cut), eResReadError, "Font load size failed." },
        { "a count one past the record", FontPayload(u32(cut.size() + 1), cut), eResReadError,
            "Font load size failed." },
        { "no count at all", Bytes { 1, 2 }, eResReadError, "Font load size failed." },
        { "a cut font file", FontPayload(u32(cut.size()), cut), eCreateFailed,
            "Font failed to create from loaded resources." },
        { "no font bytes", FontPayload(0, {}), eCreateFailed, "Font failed to create from loaded resources." },
        { "bytes that are no font", FontPayload(6, Bytes { 'n', 'o', 'f', 'o', 'n', 't' }), eCreateFailed,
            "Font failed to create from loaded resources." },
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes records = ResourceRecord(kFontType, 7, u"Bad", c.payload);
        // A well-formed record after the damaged one must not be taken in.
        Bytes after = ResourceRecord(kFontType, 8, u"Good", FontPayload(u32(font.size()), font));
        records.insert(records.end(), after.begin(), after.end());
        vCFile file;
        WriteFileBytes(m_folder.Path("made.vrf"), records);
        ASSERT_EQ(OpenFile(file, m_folder.Path("made.vrf")), eSuccess);
        m_app.secondResourceFile = &file;
        m_host.alerts.clear();
        // Watching starts after the test has written and opened its own file, so the limit below
        // applies to the load under test.
        LargestRequest largest;
        EXPECT_EQ(vCFont::CreateFromRes(7, nullptr, nullptr), c.result);
        // The first case claims 0x7FFFFFF0 bytes, almost 2 GiB, in front of 300 real ones. Staying
        // under 1 MiB shows that the count is checked against the record before memory is
        // requested for it.
        EXPECT_LT(largest.Largest(), size_t(1) << 20);
        ASSERT_EQ(m_host.alerts.size(), 1u);
        EXPECT_NE(m_host.alerts[0].informativeText.find(c.alert), std::string::npos) << m_host.alerts[0].informativeText;
        EXPECT_EQ(m_app.pools[kFontPool].objects.count, 0);
        // This repeats the load on a font the test can inspect, since CreateFromRes gives none
        // back. It comes after the alert count is checked because it may raise an alert of its
        // own.
        vCFont direct;
        direct.GetFromRes(7);
        EXPECT_EQ(direct.face, nullptr);
        EXPECT_EQ(direct.fontData.count, 0);
        // The file is local to this pass of the loop, so the services must let go of it before it
        // is destroyed.
        m_app.secondResourceFile = nullptr;
    }
}

TEST_F(FontTest, FindsInstalledFamiliesOnlyUnderTheirOwnNames)
{
    PrivateFonts installed({ kDejaVuSans, kLiberationSans });
    char path[kFontPathBytes];
    i32 index = -1;
    ASSERT_EQ(FindSystemFontFile("DejaVu Sans", path, &index), eSuccess);
    EXPECT_EQ(std::string(path), installed.PathOf(kDejaVuSans));
    EXPECT_EQ(index, 0);
    // Letter case in the family name does not matter, and the face index may be left out by a
    // caller that has no use for it.
    ASSERT_EQ(FindSystemFontFile("liberation SANS", path), eSuccess);
    EXPECT_EQ(std::string(path), installed.PathOf(kLiberationSans));
    // fontconfig offers a substitute for anything; none of these is there.
    for (const char* missing : { "Helvetica", "DejaVu Sans Bold", "Liberation Sans Italic", "DejaVu", "" })
        EXPECT_EQ(FindSystemFontFile(missing, path), eCreateFailed) << missing;
}

TEST_F(FontTest, TheSystemPathOfAFamilyIsItsFilesOrHelveticas)
{
    PrivateFonts installed({ kDejaVuSans });
    vCString path;
    ASSERT_EQ(GetSystemFontPath(vCString("dejavu sans"), path), eSuccess);
    char utf8[512];
    path.ToUtf8(utf8, sizeof utf8);
    EXPECT_EQ(std::string(utf8), installed.PathOf(kDejaVuSans));
    // Neither the family nor "Helvetica" is installed.
    EXPECT_EQ(GetSystemFontPath(vCString("Nowhere Sans"), path), eCreateFailed);
    // The path still held the DejaVu file from the call above, so this shows that a failure
    // empties it.
    EXPECT_EQ(path.length, 0);
}

TEST_F(FontTest, APathThatWouldNotFitIsRefusedNotCut)
{
    // The long name makes the path at least kFontPathBytes long. A path of exactly that length is
    // already too long, because the terminating zero needs a byte as well.
    std::string longName(240, 'f');
    PrivateFonts installed({ kDejaVuSans }, longName);
    ASSERT_GE(installed.PathOf(kDejaVuSans).size(), size_t(kFontPathBytes));
    char path[kFontPathBytes];
    EXPECT_EQ(FindSystemFontFile("DejaVu Sans", path), eCreateFailed);
    EXPECT_EQ(path[0], 0);
}

TEST_F(FontTest, GetFontLooksInThePoolThenTheRecordsThenTheSystemThenStandsIn)
{
    PrivateFonts installed({ kDejaVuSans });
    OpenCompiled(std::string("font 9100 Helvetica \"") + kLiberationSans + "\"\nfont 9120 Recorded \"" + kDejaVuSans
        + "\"\n");
    vCFont* recorded = nullptr;
    ASSERT_EQ(vCFont::GetFont(&recorded, vCString("Recorded")), eSuccess);
    // Font data in memory marks a font that came from a record. The system font further down has a
    // count of 0 because it was opened from its file.
    EXPECT_GT(recorded->fontData.count, 0);
    vCFont* again = nullptr;
    ASSERT_EQ(vCFont::GetFont(&again, vCString("Recorded")), eSuccess);
    EXPECT_EQ(again, recorded);

    vCFont* system = nullptr;
    ASSERT_EQ(vCFont::GetFont(&system, vCString("DejaVu Sans")), eSuccess);
    EXPECT_EQ(system->fontData.count, 0);
    EXPECT_EQ(Family(system), FamilyOfFile(kDejaVuSans));

    // Neither a record nor installed: the "Helvetica" record stands in,
    // pooled under the asked name, and found there the next time.
    vCFont* missing = nullptr;
    ASSERT_EQ(vCFont::GetFont(&missing, vCString("Nowhere Sans")), eSuccess);
    EXPECT_EQ(Family(missing), FamilyOfFile(kLiberationSans));
    EXPECT_EQ(missing->name, vCString("Nowhere Sans"));
    vCFont* pooled = nullptr;
    ASSERT_EQ(vCFont::GetFont(&pooled, vCString("Nowhere Sans")), eSuccess);
    EXPECT_EQ(pooled, missing);
    EXPECT_EQ(m_app.pools[kFontPool].objects.count, 3);
}

TEST_F(FontTest, WithoutAHelveticaRecordFontconfigsSubstituteStandsIn)
{
    // DejaVu Sans is the one font fontconfig can see here, so its substitute for an unknown family
    // is known in advance.
    PrivateFonts installed({ kDejaVuSans });
    vCFont* font = nullptr;
    ASSERT_EQ(vCFont::GetFont(&font, vCString("Nowhere Sans")), eSuccess);
    EXPECT_EQ(Family(font), FamilyOfFile(kDejaVuSans));
    EXPECT_EQ(font->name, vCString("Nowhere Sans"));
}

TEST_F(FontTest, NothingIsMadeBeforeTheLibraryStarts)
{
    DoneFontLibrary();
    // The second call finds the library already stopped and must do nothing; TearDown relies on
    // the same rule.
    DoneFontLibrary();
    // Any non-null address will do. It is never dereferenced and only shows that a failing GetFont
    // overwrites the caller's pointer with null.
    vCFont* font = reinterpret_cast<vCFont*>(&m_file);
    EXPECT_EQ(vCFont::GetFont(&font, vCString("Helvetica")), eCreateFailed);
    EXPECT_EQ(font, nullptr);
    EXPECT_EQ(vCFont::CreateFromSystem(vCString("DejaVu Sans"), 0), eCreateFailed);
    EXPECT_EQ(vCFont::CreateFromFile(vCString(kDejaVuSans), vCString("F"), 1), eCreateFailed);
    EXPECT_EQ(m_app.pools[kFontPool].objects.count, 0);
    ASSERT_EQ(InitFontLibrary(), eSuccess);
    FT_Library first = GetFontLibrary();
    // Starting a running library must keep the same FT_Library, because a new one would leave open
    // faces tied to the old.
    ASSERT_EQ(InitFontLibrary(), eSuccess);
    EXPECT_EQ(GetFontLibrary(), first);
}

TEST_F(FontTest, FontFilesOpenByTheirUtf8Path)
{
    // The name mixes characters of one, two and three UTF-8 bytes, so a conversion that treated
    // bytes as characters would not find the file.
    std::string copy = m_folder.Path("Schrift-é日本.ttf");
    WriteFileBytes(copy, ReadFileBytes(kDejaVuSans));
    vCString path;
    ASSERT_EQ(path.SetFromUtf8(copy.c_str()), eSuccess);
    ASSERT_EQ(vCFont::CreateFromFile(path, vCString("Mine"), 77), eSuccess);
    vCFont* font = nullptr;
    ASSERT_EQ(vCFont::GetFont(&font, vCString("Mine")), eSuccess);
    EXPECT_EQ(font->resourceID, 77u);
    EXPECT_EQ(Family(font), FamilyOfFile(kDejaVuSans));
    EXPECT_EQ(vCFont::CreateFromFile(vCString("/no/such/font.ttf"), vCString("None"), 1), eCreateFailed);
    EXPECT_EQ(m_app.pools[kFontPool].objects.count, 1);
}

TEST_F(FontTest, SizesOutsideTheUsableRangeNeverReachFreeType)
{
    vCFont font;
    // There is no face yet, so even a valid size is refused.
    EXPECT_EQ(font.SetPixelSize(12, 1.0f), eCreateFailed);
    ASSERT_EQ(font.OpenFileFace(kDejaVuSans, 0), eSuccess);
    ASSERT_EQ(font.SetPixelSize(12, 1.0f), eSuccess);
    EXPECT_EQ(font.face->size->metrics.y_ppem, 12);
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    const f32 inf = std::numeric_limits<f32>::infinity();
    // Size and scale are judged together as well as alone: 500 is a usable size, but 500 * 2.5 =
    // 1250 is past the limit. The call with 1000 at the end shows the largest size tested that
    // still works.
    struct Case {
        f32 size;
        f32 scale;
    } cases[] = { { 0, 1 }, { -3, 1 }, { 1001, 1 }, { nan, 1 }, { inf, 1 }, { 12, nan }, { 12, 0 }, { 12, -1 },
        { 500, 2.5f } };
    for (const Case& c : cases) {
        EXPECT_EQ(font.SetCharSize(c.size, c.scale), eCreateFailed) << c.size << " x " << c.scale;
        // SetPixelSize takes an integer, and converting NaN or infinity to one is undefined, so
        // those sizes go through SetCharSize alone.
        if (std::isfinite(c.size) && c.size == std::trunc(c.size)) {
            EXPECT_EQ(font.SetPixelSize(i32(c.size), c.scale), eCreateFailed) << c.size << " x " << c.scale;
        }
        // A refused call must change neither the remembered size nor FreeType's, so both still
        // show the 12 set before the loop.
        EXPECT_EQ(font.pixelSize, 12);
        EXPECT_EQ(font.face->size->metrics.y_ppem, 12);
    }
    // A width that rounds to no pixel would mean "as high" to FreeType.
    EXPECT_EQ(font.SetPixelSize(12, 0.01f), eCreateFailed);
    EXPECT_EQ(font.SetPixelSize(1000, 1.0f), eSuccess);
}

TEST_F(FontTest, OnlyARealSizeChangeDropsTheGlyphCache)
{
    vCFont font;
    ASSERT_EQ(font.OpenFileFace(kDejaVuSans, 0), eSuccess);
    ASSERT_EQ(font.SetCharSize(14.0f, 1.0f), eSuccess);
    CGlyphCache* cache = CGlyphCache::Make(font.face);
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->entries.count, CGlyphCache::kEntryCount);
    ASSERT_EQ(font.SetCharSize(14.0f, 1.0f), eSuccess);
    EXPECT_EQ(CGlyphCache::Of(font.face), cache);
    ASSERT_EQ(font.SetCharSize(14.0f, 1.5f), eSuccess);
    EXPECT_EQ(CGlyphCache::Of(font.face), nullptr);
    // The scale stretches the width alone: 14 * 1.5 = 21 pixels across, while the height stays at
    // 14, as the last check shows.
    EXPECT_EQ(font.face->size->metrics.x_ppem, 21);
    // A pixel size marks the point size unset, so the same point size
    // reaches FreeType again.
    ASSERT_EQ(font.SetPixelSize(20, 1.0f), eSuccess);
    EXPECT_EQ(font.pointSize, -1.0f);
    ASSERT_NE(CGlyphCache::Make(font.face), nullptr);
    ASSERT_EQ(font.SetCharSize(14.0f, 1.5f), eSuccess);
    EXPECT_EQ(CGlyphCache::Of(font.face), nullptr);
    EXPECT_EQ(font.pixelSize, -1);
    EXPECT_EQ(font.face->size->metrics.y_ppem, 14);
}

TEST_F(FontTest, OwnKerningPairsAreRoundedToWholePixels)
{
    vCFont font;
    ASSERT_EQ(font.OpenFileFace(kDejaVuSans, 0), eSuccess);
    ASSERT_EQ(font.face->units_per_EM, 2048);
    // 16 pixels on 2048 units is a horizontal scale of one half.
    ASSERT_EQ(font.SetPixelSize(16, 1.0f), eSuccess);
    ASSERT_EQ(font.face->size->metrics.x_scale, 0x8000);
    i32 value = -1;
    // DejaVu Sans has kerning of its own; the font has no pairs yet.
    ASSERT_TRUE(FT_HAS_KERNING(font.face));
    EXPECT_EQ(font.GetKerning('A', 'V', &value), eGenericFailure);
    ASSERT_EQ(font.AddKerning('A', 'V', 100), eSuccess);
    ASSERT_EQ(font.AddKerning('T', 'o', 20), eSuccess);
    ASSERT_EQ(font.AddKerning('A', 'T', -100), eSuccess);
    ASSERT_EQ(font.GetKerning('A', 'V', &value), eSuccess);
    EXPECT_EQ(value, 64);
    ASSERT_EQ(font.GetKerning('T', 'o', &value), eSuccess);
    EXPECT_EQ(value, 0);
    ASSERT_EQ(font.GetKerning('A', 'T', &value), eSuccess);
    EXPECT_EQ(value, -64);
    // A pair is ordered, so kerning stored for A then V says nothing about V then A.
    EXPECT_EQ(font.GetKerning('V', 'A', &value), eGenericFailure);
    // A pair added again replaces its value.
    ASSERT_EQ(font.AddKerning('A', 'V', 20), eSuccess);
    EXPECT_EQ(font.kerningPairs.count, 3);
    ASSERT_EQ(font.GetKerning('A', 'V', &value), eSuccess);
    EXPECT_EQ(value, 0);
    // Ascending by left code, then right code.
    for (i32 i = 1; i < font.kerningPairs.count; ++i) {
        const vCFont::CKerning* a = font.kerningPairs[i - 1];
        const vCFont::CKerning* b = font.kerningPairs[i];
        EXPECT_TRUE(a->left < b->left || (a->left == b->left && a->right < b->right));
    }
}

TEST_F(FontTest, AFontOutlivingTheLibraryLetsGoOfItsClosedFace)
{
    // The font is on the heap so the test can choose when it dies: after its face was closed and
    // the library started again.
    vCFont* font = new vCFont;
    ASSERT_EQ(font->OpenFileFace(kDejaVuSans, 0), eSuccess);
    ASSERT_EQ(font->SetPixelSize(16, 1.0f), eSuccess);
    ASSERT_NE(CGlyphCache::Make(font->face), nullptr);
    // Stopping the library closes the face and its glyph cache with it.
    DoneFontLibrary();
    EXPECT_EQ(font->SetPixelSize(20, 1.0f), eCreateFailed);
    ASSERT_EQ(InitFontLibrary(), eSuccess);
    // The new library does not bring the old face back. The font must stay unusable, and its
    // destructor must not close the face a second time.
    EXPECT_EQ(font->SetPixelSize(20, 1.0f), eCreateFailed);
    delete font;
}
