#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Vorlik/Core/CResourcePool.h"
#include "Vorlik/Core/eResult.h"
#include "Vorlik/Core/vCResourceDirectory.h"
#include "Vorlik/FileIO/vCFile.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/CImage16.h"
#include "Vorlik/Imaging/Images/CImage8.h"
#include "Vorlik/Imaging/Pixels/CPixel.h"
#include "Vorlik/Imaging/Resources/CImageDecodeAhead.h"
#include "Vorlik/Imaging/Resources/vCImageList.h"
#include "Vorlik/Imaging/Resources/vCImageList8.h"
#include "support/CountingHooks.h"
#include "support/FakeAppServices.h"
#include "support/FakeSystemHost.h"
#include "support/ResourceFiles.h"
#include "support/ShellCommands.h"
#include "support/TestText.h"

using resource_files::Bytes;
using resource_files::CompileResources;
using resource_files::OpenFile;
using resource_files::Put32;
using resource_files::ResourceRecord;

// Images and image lists read from resource files. The PNG files are written
// by Pillow with known pixels; the well-formed resource file is made by the
// resource compiler, the damaged one record by record from the published
// layout.

namespace {

const char* kPillowScript = R"PY(
import sys
from PIL import Image
folder = sys.argv[1]
swatch = Image.new('RGBA', (3, 2))
swatch.putdata([(255, 0, 0, 255), (0, 255, 0, 128), (0, 0, 255, 255),
                (10, 20, 30, 255), (50, 60, 70, 80), (90, 100, 110, 255)])
swatch.save(folder + '/swatch.png')
grain = Image.new('L', (4, 3))
grain.putdata([x * 20 + y for y in range(3) for x in range(4)])
grain.save(folder + '/grain.png')
Image.new('L', (2, 2), 200).save(folder + '/mask.png')
)PY";

const char* kSource = R"(version 2
imag 1001 Swatch "swatch.png"
imag 1002 Grain "grain.png"
imag 1003 Mask "mask.png"
imlt 2001 Shared shared {
    image Swatch
    image Grain
}
imlt 2002 Private private {
    image Swatch
    image Swatch
}
iml8 2003 Masks private {
    image Grain
    image Mask
}
)";

u32 PixelAt(const CImage& image, i32 x, i32 y)
{
    return image.PixelRow(y)[x];
}

u8 ByteAt(const CImage8& image, i32 x, i32 y)
{
    return image.pixels[i64(y) * image.width + x];
}

class ImageResources : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(PythonSucceeds(kPillowScript, { m_folder.Path() })) << "Python 3 with Pillow is needed";
        std::string errors;
        ASSERT_TRUE(CompileResources(m_folder.Path(), kSource, errors)) << errors;
        ASSERT_EQ(OpenFile(m_file, m_folder.Path("test.vrf")), eSuccess);
        m_app.resourceFile = &m_file;
    }

    Bytes Png(const char* name) { return ReadFileBytes(m_folder.Path(name)); }

    // A resource file of hand-made records, opened in `file`.
    void OpenRecords(vCFile& file, const Bytes& records)
    {
        WriteFileBytes(m_folder.Path("made.vrf"), records);
        ASSERT_EQ(OpenFile(file, m_folder.Path("made.vrf")), eSuccess);
    }

    static Bytes ImagePayload(const Bytes& png)
    {
        Bytes payload;
        Put32(payload, u32(png.size()));
        payload.insert(payload.end(), png.begin(), png.end());
        return payload;
    }

    static Bytes ListPayload(u32 exclusive, i32 count, std::initializer_list<const char16_t*> names)
    {
        Bytes payload;
        Put32(payload, exclusive);
        Put32(payload, u32(count));
        for (const char16_t* name : names)
            resource_files::PutLine(payload, name);
        return payload;
    }

    TempFolder m_folder;
    vCFile m_file;
    FakeAppServices m_app;
    FakeSystemHost m_host;
};

TEST_F(ImageResources, LoadsCompiledImagesByIdAndByName)
{
    CImage byId;
    ASSERT_EQ(byId.GetFromRes(1001, &m_file), eSuccess);
    ASSERT_EQ(byId.width, 3);
    ASSERT_EQ(byId.height, 2);
    EXPECT_EQ(PixelAt(byId, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(PixelAt(byId, 1, 0), 0x8000FF00u);
    EXPECT_EQ(PixelAt(byId, 1, 1), 0x50323C46u);
    EXPECT_EQ(byId.resourceID, 1001u);

    // The application's file, found through its directory.
    vCResourceDirectory directory;
    ASSERT_EQ(directory.Build(&m_file), eSuccess);
    m_app.resourceDirectory = &directory;
    CImage8* grain = CImage8::CreateFromRes(Utf8String("Grain"));
    ASSERT_NE(grain, nullptr);
    ASSERT_EQ(grain->width, 4);
    ASSERT_EQ(grain->height, 3);
    for (i32 y = 0; y < 3; ++y) {
        for (i32 x = 0; x < 4; ++x)
            EXPECT_EQ(ByteAt(*grain, x, y), x * 20 + y) << x << "," << y;
    }
    EXPECT_EQ(grain->name, Utf8String("Grain"));
    delete grain;
    EXPECT_TRUE(m_host.alerts.empty());
}

TEST_F(ImageResources, MissingRecordsAnswer22WithoutAnAlert)
{
    CImage image;
    EXPECT_EQ(image.GetFromRes(4040, &m_file), eResNotFound);
    EXPECT_EQ(image.GetFromRes(Utf8String("Nothing"), &m_file), eResNotFound);
    // A list record is no image, whatever its id or name.
    EXPECT_EQ(image.GetFromRes(2001, &m_file), eResNotFound);
    EXPECT_EQ(CImage::CreateFromRes(Utf8String("Shared"), &m_file), nullptr);
    EXPECT_EQ(CImage8::CreateFromRes(4040, &m_file), nullptr);
    EXPECT_EQ(vCImageList::CreateFromRes(Utf8String("Masks"), &m_file), nullptr);
    EXPECT_TRUE(m_host.alerts.empty());

    // With a directory a missing key is known at once.
    vCResourceDirectory directory;
    ASSERT_EQ(directory.Build(&m_file), eSuccess);
    m_app.resourceDirectory = &directory;
    EXPECT_EQ(image.GetFromRes(4040), eResNotFound);
    EXPECT_EQ(image.width, 0);
}

TEST_F(ImageResources, WithoutAnApplicationTheDefaultFileIsRefused)
{
    SetAppServices(nullptr);
    CImage image;
    EXPECT_EQ(image.GetFromRes(1001), eBadParameter);
    EXPECT_EQ(CImage::GetPooledFromRes(1001), nullptr);
    EXPECT_EQ(vCImageList::CreateFromRes(2001), nullptr);
    // A stream of the caller's own needs no application.
    EXPECT_EQ(image.GetFromRes(1001, &m_file), eSuccess);
    SetAppServices(&m_app);
}

TEST_F(ImageResources, PooledImageIsLoadedOnceAndSharedAfterwards)
{
    CImage* first = CImage::GetPooledFromRes(1001);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->pooled, 1u);
    EXPECT_EQ(m_app.pools[kImagePool].objects.count, 1);

    // With no resource file left to read, the second call can only answer
    // from the pool.
    m_app.resourceFile = nullptr;
    EXPECT_EQ(CImage::GetPooledFromRes(1001), first);
    EXPECT_EQ(CImage::GetPooledFromRes(Utf8String("Swatch")), first);
    EXPECT_EQ(m_app.pools[kImagePool].objects.count, 1);

    // The pool's Swatch is 32-bit: it is not handed out as an 8-bit image.
    EXPECT_EQ(CImage8::GetPooledFromRes(Utf8String("Swatch")), nullptr);
    m_app.resourceFile = &m_file;
    CImage8* mask = CImage8::GetPooledFromRes(Utf8String("Mask"));
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->bitsPerPixel, 8);
    EXPECT_EQ(CImage8::GetPooledFromRes(1003), mask);
    EXPECT_EQ(CImage::GetPooledFromRes(1003), nullptr);
}

// Records 7 and 8 hold one picture, 9 another; 10 is cut short.
class ImageTwins : public ImageResources {
protected:
    void SetUp() override
    {
        ImageResources::SetUp();
        if (HasFatalFailure())
            return;
        Bytes records;
        const struct {
            u32 id;
            const char16_t* name;
            const char* file;
        } made[] = { { 7, u"Grain", "grain.png" }, { 8, u"GrainAgain", "grain.png" }, { 9, u"Mask", "mask.png" } };
        for (const auto& m : made) {
            Bytes record = ResourceRecord(CImageBase::kResourceType, m.id, m.name, ImagePayload(Png(m.file)));
            records.insert(records.end(), record.begin(), record.end());
        }
        Bytes cut = ResourceRecord(CImageBase::kResourceType, 10, u"Cut", { 0x10, 0x00 });
        records.insert(records.end(), cut.begin(), cut.end());
        OpenRecords(m_twins, records);
    }

    void TearDown() override { CImageDecodeAhead::Drop(); }

    vCFile m_twins;
};

// The second record of a picture already in the pool as an 8-bit image is
// copied from it, not decoded: a mark made in the pooled pixels shows in
// the copy. Other pictures, and 32-bit loads, are decoded as ever.
TEST_F(ImageTwins, ASecondRecordOfAPooledPictureIsCopiedFromIt)
{
    CImage8* pooled = CImage8::GetPooledFromRes(7, &m_twins);
    ASSERT_NE(pooled, nullptr);
    EXPECT_EQ(ByteAt(*pooled, 3, 2), 62);
    pooled->pixels[0] = 250;

    std::unique_ptr<CImage8> twin(CImage8::CreateFromRes(8, &m_twins));
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(twin->width, 4);
    EXPECT_EQ(twin->height, 3);
    EXPECT_EQ(ByteAt(*twin, 0, 0), 250);
    EXPECT_EQ(ByteAt(*twin, 3, 2), 62);
    EXPECT_EQ(twin->pooled, 0u);

    std::unique_ptr<CImage8> other(CImage8::CreateFromRes(9, &m_twins));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(ByteAt(*other, 0, 0), 200);

    std::unique_ptr<CImage> wide(CImage::CreateFromRes(8, &m_twins));
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(PixelAt(*wide, 0, 0), 0xFF000000u);
}

// A decode started ahead is taken by the first load of the same picture,
// under any record: a load of another picture leaves it waiting.
TEST_F(ImageTwins, ADecodeAheadIsTakenByTheFirstLoadOfItsPicture)
{
    m_app.resourceFile = &m_twins;
    ASSERT_EQ(CImage8::DecodeAheadFromRes(7), eSuccess);
    EXPECT_TRUE(CImageDecodeAhead::IsPending());

    std::unique_ptr<CImage8> mask(CImage8::CreateFromRes(9));
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(ByteAt(*mask, 1, 1), 200);
    EXPECT_TRUE(CImageDecodeAhead::IsPending());
    // A 32-bit load of the picture decodes its own.
    std::unique_ptr<CImage> wide(CImage::CreateFromRes(8));
    ASSERT_NE(wide, nullptr);
    EXPECT_TRUE(CImageDecodeAhead::IsPending());

    std::unique_ptr<CImage8> grain(CImage8::CreateFromRes(8));
    ASSERT_NE(grain, nullptr);
    EXPECT_FALSE(CImageDecodeAhead::IsPending());
    for (i32 y = 0; y < 3; ++y) {
        for (i32 x = 0; x < 4; ++x)
            EXPECT_EQ(ByteAt(*grain, x, y), x * 20 + y) << x << ", " << y;
    }
    EXPECT_EQ(grain->name, Utf8String("GrainAgain"));
    m_app.resourceFile = &m_file;
}

TEST_F(ImageTwins, ADecodeAheadThatCannotStartLeavesNothingWaiting)
{
    m_app.resourceFile = &m_twins;
    EXPECT_EQ(CImage8::DecodeAheadFromRes(4040), eResNotFound);
    EXPECT_FALSE(CImageDecodeAhead::IsPending());
    // A damaged record is left for the load that needs it to report, once.
    EXPECT_NE(CImage8::DecodeAheadFromRes(10), eSuccess);
    EXPECT_FALSE(CImageDecodeAhead::IsPending());
    EXPECT_TRUE(m_host.alerts.empty());
    EXPECT_EQ(CImage8::CreateFromRes(10), nullptr);
    ASSERT_EQ(m_host.alerts.size(), 1u);
    EXPECT_NE(m_host.alerts[0].informativeText.find("Image8 load size failed."), std::string::npos);
    // One nothing takes is dropped, and dropping twice is harmless.
    ASSERT_EQ(CImage8::DecodeAheadFromRes(9), eSuccess);
    CImageDecodeAhead::Drop();
    CImageDecodeAhead::Drop();
    EXPECT_FALSE(CImageDecodeAhead::IsPending());
    std::unique_ptr<CImage8> mask(CImage8::CreateFromRes(9));
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(ByteAt(*mask, 0, 0), 200);
    m_app.resourceFile = &m_file;
}

TEST_F(ImageResources, DamagedImageRecordsShowTheirAlerts)
{
    Bytes records;
    auto add = [&](u32 id, const char16_t* name, const Bytes& payload) {
        Bytes record = ResourceRecord(CImageBase::kResourceType, id, name, payload);
        records.insert(records.end(), record.begin(), record.end());
    };
    Bytes junk;
    Put32(junk, 5);
    for (char c : std::string("hello"))
        junk.push_back(u8(c));
    add(1, u"Junk", junk);
    Bytes beyond;
    Put32(beyond, 100000);
    add(2, u"Beyond", beyond);
    // A whole PNG whose length word also claims the next record's bytes: a
    // decoder would ignore them, so only the record's end can tell.
    Bytes png = Png("swatch.png");
    Bytes greedy;
    Put32(greedy, u32(png.size() + 8));
    greedy.insert(greedy.end(), png.begin(), png.end());
    add(4, u"Greedy", greedy);
    add(5, u"Next", ImagePayload(Png("grain.png")));
    add(3, u"Cut", { 0x10, 0x00 });
    vCFile file;
    OpenRecords(file, records);

    struct Case {
        u32 id;
        const char* alert;
    };
    const Case cases[] = {
        { 1, "Image failed to load from resources." },
        { 2, "Image failed to load from resources." },
        { 4, "Image failed to load from resources." },
        { 3, "Image load size failed." },
    };
    for (const Case& c : cases) {
        m_host.alerts.clear();
        CImage image;
        EXPECT_NE(image.GetFromRes(c.id, &file), eSuccess) << c.id;
        ASSERT_EQ(m_host.alerts.size(), 1u) << c.id;
        EXPECT_NE(m_host.alerts[0].informativeText.find(c.alert), std::string::npos)
            << m_host.alerts[0].informativeText;
        EXPECT_EQ(image.width, 0);
    }
    m_host.alerts.clear();
    CImage next;
    EXPECT_EQ(next.GetFromRes(5, &file), eSuccess);
    EXPECT_EQ(next.width, 4);
    // The record was reported once this start, as a 32-bit image; the next
    // start reports it for the 8-bit load too.
    EXPECT_EQ(CImage8::CreateFromRes(Utf8String("Cut"), &file), nullptr);
    EXPECT_TRUE(m_host.alerts.empty());
    m_app.pools[kImagePool].RemoveAll();
    EXPECT_EQ(CImage8::CreateFromRes(Utf8String("Cut"), &file), nullptr);
    ASSERT_EQ(m_host.alerts.size(), 1u);
    EXPECT_NE(m_host.alerts[0].informativeText.find("Image8 load size failed."), std::string::npos);
}

// Length words near the largest a record could hold, on a record of a few
// hundred bytes: each is refused with its alert before anything of that size
// is asked for, whether or not a memory stream could grow that far.
TEST_F(ImageResources, AHugeLengthWordAllocatesNothingNearIt)
{
    Bytes png = Png("swatch.png");
    for (u32 length : { 0x7FFFFFF0u, 0x7FFF0000u, 0x10000000u }) {
        Bytes payload;
        Put32(payload, length);
        payload.insert(payload.end(), png.begin(), png.end());
        Bytes records = ResourceRecord(CImageBase::kResourceType, 7, u"Huge", payload);
        vCFile file;
        OpenRecords(file, records);
        // Each depth on a start of its own (a damaged record is reported
        // once a start), then once more in the same start, quietly.
        for (int load : { 0, 1, 2 }) {
            const bool grey = load > 0;
            SCOPED_TRACE(std::to_string(length) + (grey ? " 8-bit" : " 32-bit") + (load == 2 ? " again" : ""));
            if (load < 2)
                m_app.pools[kImagePool].RemoveAll();
            m_host.alerts.clear();
            CountingHooks hooks;
            eResult result = eSuccess;
            if (grey) {
                CImage8 image;
                result = image.GetFromRes(7, &file);
            } else {
                CImage image;
                result = image.GetFromRes(7, &file);
            }
            EXPECT_NE(result, eSuccess);
            if (load < 2) {
                ASSERT_EQ(m_host.alerts.size(), 1u);
                EXPECT_NE(m_host.alerts[0].informativeText.find("failed to load from resources."), std::string::npos)
                    << m_host.alerts[0].informativeText;
            } else {
                EXPECT_TRUE(m_host.alerts.empty());
            }
            EXPECT_LT(hooks.largestSize, size_t(1) << 20);
        }
    }
}

// A damaged picture is reported by its first load of the start only, and
// every later load of it fails at once with the same code: the paper grain
// is held by two records and loaded by several panes, each of which used
// to show the same alert. Records 7 and 8 hold one damaged picture (a PNG
// whose image data no longer matches its checksum), 9 another (a PNG cut
// in half, its length word saying so), 10 a good one, 11 a length word
// beyond its record; the pictures are damaged here, from Pillow's files.
TEST_F(ImageResources, ADamagedPictureIsReportedOnceAStart)
{
    Bytes swatch = Png("swatch.png");
    Bytes garbled = swatch;
    const std::string png(swatch.begin(), swatch.end());
    const size_t data = png.find("IDAT");
    ASSERT_NE(data, std::string::npos);
    for (size_t i = data + 4; i < data + 8 && i < garbled.size(); ++i)
        garbled[i] ^= 0xA5;
    Bytes half(swatch.begin(), swatch.begin() + i64(swatch.size() / 2));
    Bytes beyond;
    Put32(beyond, 5000);
    beyond.insert(beyond.end(), swatch.begin(), swatch.end());
    Bytes records;
    const struct {
        u32 id;
        const char16_t* name;
        Bytes payload;
    } made[] = { { 7, u"Grain", ImagePayload(garbled) }, { 8, u"RendererGrain", ImagePayload(garbled) },
        { 9, u"Half", ImagePayload(half) }, { 10, u"Good", ImagePayload(Png("grain.png")) },
        { 11, u"Beyond", beyond } };
    for (const auto& m : made) {
        Bytes record = ResourceRecord(CImageBase::kResourceType, m.id, m.name, m.payload);
        records.insert(records.end(), record.begin(), record.end());
    }
    vCFile file;
    OpenRecords(file, records);
    m_app.resourceFile = &file;

    // Loaded ahead, as at start-up, then by the renderer, two canvases and
    // the grain picker, by both records, by id and by name, at both depths.
    ASSERT_EQ(CImage8::DecodeAheadFromRes(8), eSuccess);
    CImageDecodeAhead::Drop();
    EXPECT_TRUE(m_host.alerts.empty()) << "the decode ahead leaves the report to the load";
    EXPECT_EQ(CImage8::GetPooledFromRes(8), nullptr);
    ASSERT_EQ(m_host.alerts.size(), 1u);
    EXPECT_NE(m_host.alerts[0].informativeText.find("Image8 failed to load from resources."), std::string::npos);
    CImage8 first;
    const eResult code = first.GetFromRes(7);
    EXPECT_NE(code, eSuccess);
    EXPECT_EQ(CImage8::CreateFromRes(7), nullptr);
    EXPECT_EQ(CImage8::CreateFromRes(Utf8String("Grain")), nullptr);
    EXPECT_EQ(CImage::GetPooledFromRes(7), nullptr);
    EXPECT_EQ(CImage::CreateFromRes(Utf8String("RendererGrain")), nullptr);
    CImage8 again;
    EXPECT_EQ(again.GetFromRes(8), code) << "the first load's code";
    EXPECT_EQ(m_host.alerts.size(), 1u) << "one alert for the picture";

    // Each other damaged record once; the good picture loads among them.
    for (u32 id : { 9u, 11u, 9u, 11u }) {
        EXPECT_EQ(CImage8::CreateFromRes(id), nullptr) << id;
        EXPECT_EQ(CImage::CreateFromRes(id), nullptr) << id;
    }
    ASSERT_EQ(m_host.alerts.size(), 3u);
    EXPECT_NE(m_host.alerts[1].informativeText.find("Image8 failed to load from resources."), std::string::npos);
    EXPECT_NE(m_host.alerts[2].informativeText.find("Image8 failed to load from resources."), std::string::npos);
    std::unique_ptr<CImage8> good(CImage8::CreateFromRes(10));
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(ByteAt(*good, 3, 2), 62);
    EXPECT_EQ(CImage8::GetPooledFromRes(Utf8String("Good")), CImage8::GetPooledFromRes(10));
    EXPECT_EQ(m_host.alerts.size(), 3u);

    // The notes go with the pool: the next start reports the picture again.
    m_app.pools[kImagePool].RemoveAll();
    m_host.alerts.clear();
    EXPECT_EQ(CImage::CreateFromRes(8), nullptr);
    EXPECT_EQ(CImage8::CreateFromRes(7), nullptr);
    ASSERT_EQ(m_host.alerts.size(), 1u);
    EXPECT_NE(m_host.alerts[0].informativeText.find("Image failed to load from resources."), std::string::npos);
    m_app.resourceFile = &m_file;
}

TEST_F(ImageResources, SixteenBitImagesHaveNoResourceForm)
{
    CImage16 image(2, 2);
    u8* before = image.pixels;
    EXPECT_EQ(image.GetFromRes(1001, &m_file), eNotImplemented);
    EXPECT_EQ(image.GetFromRes(Utf8String("Swatch"), &m_file), eNotImplemented);
    EXPECT_EQ(CImage16::CreateFromRes(1001, &m_file), nullptr);
    EXPECT_EQ(image.pixels, before);
    EXPECT_EQ(image.width, 2);
    ASSERT_EQ(m_host.alerts.size(), 3u);
    EXPECT_NE(m_host.alerts[0].informativeText.find("CImage16::GetFromRes"), std::string::npos);
    EXPECT_NE(m_host.alerts[2].informativeText.find("CImage16::CreateFromRes"), std::string::npos);
}

TEST_F(ImageResources, SharingListsHoldThePoolsImages)
{
    vCImageList* a = vCImageList::CreateFromRes(Utf8String("Shared"));
    vCImageList* b = vCImageList::CreateFromRes(2001);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->ownsImages, 0u);
    ASSERT_EQ(a->images.count, 2);
    ASSERT_EQ(b->images.count, 2);
    EXPECT_EQ(a->images[0], b->images[0]);
    EXPECT_EQ(a->images[1], b->images[1]);
    EXPECT_EQ(a->images[0], m_app.FindResourceByName(kImagePool, Utf8String("Swatch")));
    // Each image went into the pool once, not once per list.
    EXPECT_EQ(m_app.pools[kImagePool].objects.count, 2);
    EXPECT_EQ(a->images[1]->width, 4);
    // The pool still owns both; AddressSanitizer would see a second delete.
    delete a;
    delete b;
    EXPECT_EQ(m_app.pools[kImagePool].objects.count, 2);
}

TEST_F(ImageResources, PrivateListsHoldTheirOwnCopies)
{
    vCImageList* list = vCImageList::CreateFromRes(Utf8String("Private"), &m_file);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->ownsImages, 1u);
    ASSERT_EQ(list->images.count, 2);
    EXPECT_NE(list->images[0], list->images[1]);
    EXPECT_EQ(PixelAt(*list->images[1], 2, 1), 0xFF5A646Eu);
    for (CImage* image : list->images)
        EXPECT_EQ(image->pooled, 1u);
    EXPECT_EQ(m_app.pools[kImagePool].objects.count, 0);
    delete list;

    vCImageList8* masks = vCImageList8::CreateFromRes(2003, &m_file);
    ASSERT_NE(masks, nullptr);
    ASSERT_EQ(masks->images.count, 2);
    EXPECT_EQ(masks->type, vCImageList8::kResourceType);
    EXPECT_EQ(ByteAt(*masks->images[1], 1, 1), 200);
    delete masks;
}

TEST_F(ImageResources, AListWithAMissingNameFailsWhole)
{
    Bytes records = ResourceRecord(CImageBase::kResourceType, 1, u"Swatch", ImagePayload(Png("swatch.png")));
    Bytes more = ResourceRecord(CImageBase::kResourceType, 2, u"Grain", ImagePayload(Png("grain.png")));
    records.insert(records.end(), more.begin(), more.end());
    auto addList = [&](u32 id, const char16_t* name, const Bytes& payload) {
        Bytes record = ResourceRecord(vCImageList::kResourceType, id, name, payload);
        records.insert(records.end(), record.begin(), record.end());
    };
    addList(10, u"Gaps", ListPayload(1, 5, { u"Swatch", u"Grain", u"Nowhere", u"Swatch", u"Grain" }));
    addList(11, u"Empty", ListPayload(0, 0, {}));
    addList(12, u"Negative", ListPayload(1, -4, {}));
    addList(13, u"Overcounted", ListPayload(1, 1000000000, { u"Swatch" }));
    vCFile file;
    OpenRecords(file, records);

    vCImageList list(1);
    EXPECT_EQ(list.GetFromRes(Utf8String("Gaps"), &file), eResReadError);
    EXPECT_EQ(list.images.count, 2);
    ASSERT_EQ(m_host.alerts.size(), 1u);
    const std::string& shown = m_host.alerts[0].informativeText;
    EXPECT_EQ(shown, std::string(GetResultMessage(eResNotFound)) + "\nNowhere");
    EXPECT_EQ(vCImageList::CreateFromRes(10, &file), nullptr);

    struct Case {
        u32 id;
        eResult result;
        u32 owns;
    };
    const Case cases[] = { { 11, eSuccess, 0 }, { 12, eSuccess, 1 } };
    for (const Case& c : cases) {
        vCImageList counted(c.owns ? 0 : 1);
        EXPECT_EQ(counted.GetFromRes(c.id, &file), c.result) << c.id;
        EXPECT_EQ(counted.images.count, 0);
        EXPECT_EQ(counted.ownsImages, c.owns) << c.id;
    }
    // A count far beyond the record's names fails while reading the names,
    // before any image is loaded, and shows nothing.
    m_host.alerts.clear();
    vCImageList over(1);
    EXPECT_NE(over.GetFromRes(13, &file), eSuccess);
    EXPECT_EQ(over.images.count, 0);
    EXPECT_TRUE(m_host.alerts.empty());
}

TEST_F(ImageResources, AddMarksEveryEntryPooled)
{
    vCImageList owning(1);
    CImage* mine = new CImage(2, 2);
    ASSERT_EQ(owning.Add(mine), eSuccess);
    EXPECT_EQ(mine->pooled, 1u);
    EXPECT_EQ(m_app.pools[kImagePool].objects.count, 0);

    vCImageList sharing(0);
    CImage* shared = new CImage(2, 2);
    ASSERT_EQ(sharing.Add(shared), eSuccess);
    EXPECT_EQ(shared->pooled, 1u);
    EXPECT_EQ(m_app.pools[kImagePool].FindByID(0), shared);
    EXPECT_EQ(sharing.Add(nullptr), eBadParameter);
}

}

// A list already holding entries keeps the ownership they came with: a record
// of the other kind is refused rather than making the list delete the
// pool's images, or forget private copies it alone holds.
TEST_F(ImageResources, AppendingKeepsTheOwnershipOfTheEntriesHeld)
{
    vCImageList* shared = vCImageList::CreateFromRes(Utf8String("Shared"));
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->GetFromRes(Utf8String("Private")), eBadParameter);
    EXPECT_EQ(shared->ownsImages, 0u);
    EXPECT_EQ(shared->images.count, 2);
    delete shared;

    vCImageList* owning = vCImageList::CreateFromRes(Utf8String("Private"));
    ASSERT_NE(owning, nullptr);
    EXPECT_EQ(owning->GetFromRes(Utf8String("Shared")), eBadParameter);
    EXPECT_EQ(owning->ownsImages, 1u);
    EXPECT_EQ(owning->images.count, 2);
    // The same kind still appends.
    EXPECT_EQ(owning->GetFromRes(Utf8String("Private")), eSuccess);
    EXPECT_EQ(owning->images.count, 4);
    delete owning;
    EXPECT_EQ(m_app.pools[kImagePool].objects.count, 2);
}
