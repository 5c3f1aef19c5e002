#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Controller/ControllerSupport.h"
#include "Document/Cells/CPaintCellNav.h"
#include "Document/Layers/CLayer.h"
#include "Vorlik/Core/vCStream.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Imaging/Images/CImage8.h"
#include "Vorlik/Widgets/CWidget.h"
#include "support/CellFixtures.h"
#include "support/Oracles.h"
#include "support/ShellCommands.h"
#include "support/WholeFiles.h"

// A painting opens with everything its file holds, or the open says what is
// missing, or it is refused as damaged and the painting in hand stays (or a
// stand-in takes its place): never a painting of fewer layers or settings
// under the file's name, which the next save would write over the file.
// The files are paintings this program wrote, then changed as damage or a
// later version of the program would change them.

using cell_fixtures::SupportScript;

namespace painting_whole {

constexpr vMessageID kNewPainting = 0xFF000002;
constexpr vMessageID kSave = 0xFF000003;
constexpr vMessageID kOpen = 0xFF000004;
constexpr vMessageID kSelectTool = 0xFF000036;
constexpr u32 kVersion = 0x00020500;
constexpr u32 kLayerTag = 0xFF003086;
constexpr u32 kTracingImageTag = 0xFF003011;
constexpr u32 kSwatchesTag = 0xFF00308F;

// A tool whose settings block is its id and one word of its own, so a
// block that reached another tool, or none, shows.
class BlockTool final : public vCToolServices {
public:
    explicit BlockTool(i32 id)
        : id(id)
        , word(id * 3)
    {
    }
    u32 HandleMessage(vMessageID, vCCmdTarget*, i64, u32) override { return 0; }
    u32 GetToolID() const override { return u32(id); }
    void ResetStrokeCount() override { }
    void MarkDirty() override { }
    void SetStrokeCount(u32) override { }
    void SetSize(f32) override { }
    f32 GetPressureResponse() const override { return 0.5f; }
    void SetPressureResponse(f32) override { }
    bool IsCleanable() const override { return false; }
    bool GetReloadOnColour() const override { return false; }
    void SetReloadOnColour(bool) override { }
    u32 GetMirrored() const override { return 0; }
    void SetMirrored(u32) override { }
    f32 GetPaintedLength() const override { return 0; }
    void SetPaintedLength(f32) override { }
    f32 GetProperty(u32) const override { return 0; }
    eResult SaveSettings(vCStream* stream) override
    {
        eResult result = stream->WriteLong(id);
        return result == eSuccess ? stream->WriteLong(word) : result;
    }
    eResult LoadSettings(vCStream* stream) override
    {
        i32 readID = 0;
        eResult result = stream->ReadLong(readID);
        if (result == eSuccess && readID != id)
            return eInvalidFile;
        return result == eSuccess ? stream->ReadLong(word) : result;
    }
    u32 PrepareStroke(CCanvas*, const CStrokePoint*) override { return 0; }
    u32 BeginStroke(CCanvas*, CStrokeContext*, const CStrokePoint*) override { return 0; }
    u32 ContinueStroke(CCanvas*, CStrokeContext*, const CStrokePoint*, u32) override { return 0; }
    u32 EndStroke(CCanvas*, CStrokeContext*, const CStrokePoint*) override { return 0; }

    i32 id;
    i32 word;
};

vCToolServices* MakeBlockTool(i32 id)
{
    return new BlockTool(id);
}

// Paint on most cells of a layer, every channel used, different per seed.
void Paint(CLayer* layer, u32 seed)
{
    CPaintCellNav nav(layer->GetCellMap());
    for (i32 y = 0; y < nav.height; ++y) {
        nav.MoveTo(0, y);
        for (i32 x = 0; x < nav.width; ++x) {
            u32 h = (u32(x) * 2654435761u) ^ (u32(y) * 40503u) ^ (seed * 97u);
            h ^= h >> 15;
            CPaintCell c { 0x20000000u | (h & 0xDFFFFFFFu), u16(1 + h % 700), u16(h >> 9), u8(h >> 2), u8(h >> 13) };
            nav.SetCell(h % 5 == 0 ? nullptr : &c);
        }
    }
}

// One field of a project file: where its header starts, its tag and its
// payload's length; `inner` for a field inside a layer record.
struct Span {
    size_t start;
    u32 tag;
    i64 length;
    bool inner;
};

// Where the first field starts: past the two header lines and the version.
size_t FirstField(const std::vector<u8>& bytes)
{
    size_t at = 0;
    for (i32 line = 0; line < 2; ++line) {
        while (at < bytes.size() && bytes[at] != '\n')
            ++at;
        at += 2;
    }
    return at + 4;
}

void AddSpans(const std::vector<u8>& bytes, size_t from, size_t end, bool inner, std::vector<Span>& spans)
{
    for (size_t at = from; at + 12 <= end;) {
        Span span { at, 0, 0, inner };
        memcpy(&span.tag, &bytes[at], 4);
        memcpy(&span.length, &bytes[at + 4], 8);
        if (span.length <= 0 || u64(span.length) > end - at - 12)
            return;
        spans.push_back(span);
        if (span.tag == kLayerTag && !inner)
            AddSpans(bytes, at + 12, at + 12 + size_t(span.length), true, spans);
        at += 12 + size_t(span.length);
    }
}

// Every field of the file, the fields inside its layer records included,
// in the order of the file.
std::vector<Span> Spans(const std::vector<u8>& bytes)
{
    std::vector<Span> spans;
    AddSpans(bytes, FirstField(bytes), bytes.size(), false, spans);
    return spans;
}

// The file's top level fields, each its tag and its payload, leaving out
// what an open does not keep: the preview, drawn afresh, and the view
// (zoom, rotation, position), fitted afresh to the window.
std::vector<std::vector<u8>> KeptFields(const std::vector<u8>& bytes)
{
    std::vector<std::vector<u8>> kept;
    for (const Span& span : Spans(bytes)) {
        if (span.inner || span.tag == 0xFF003081 || (span.tag >= 0xFF003083 && span.tag <= 0xFF003085))
            continue;
        kept.emplace_back(bytes.begin() + i64(span.start), bytes.begin() + i64(span.start + 12) + span.length);
    }
    return kept;
}

void PutVersion(std::vector<u8>& bytes, u32 version)
{
    memcpy(&bytes[FirstField(bytes) - 4], &version, 4);
}

std::vector<u8> Field(u32 tag, const std::vector<u8>& payload)
{
    std::vector<u8> out(12);
    i64 length = i64(payload.size());
    memcpy(&out[0], &tag, 4);
    memcpy(&out[4], &length, 8);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

class PaintingWholeTest : public ::testing::Test {
protected:
    void SetUp() override { SetToolMaker(&MakeBlockTool); }
    void TearDown() override { vCCmdTarget::SetAppTarget(nullptr); }

    std::unique_ptr<CDVXBackbone> MakeBackbone(i32 width, i32 height)
    {
        auto backbone = std::make_unique<CDVXBackbone>();
        vCCmdTarget::SetAppTarget(backbone.get());
        EXPECT_EQ(backbone->Init(), eSuccess);
        CProjectInfo info(width, height, vCString("Mine"), vCString(), nullptr);
        backbone->HandleMessage(kNewPainting, nullptr, i64(intptr_t(&info)), 1);
        views.push_back(std::make_unique<CWidget>());
        EXPECT_EQ(backbone->canvas->AttachView(views.back().get()), eSuccess);
        return backbone;
    }

    static u32 Send(CDVXBackbone& backbone, vMessageID id, const std::string& path, const char* name = "Opened")
    {
        vCCmdTarget::SetAppTarget(&backbone);
        CProjectInfo info;
        info.name = vCString(name);
        if (!path.empty())
            info.path.SetFullPath(vCString(path.c_str()));
        return backbone.HandleMessage(id, nullptr, i64(intptr_t(&info)), 1);
    }

    // A painting of three painted layers as a painter leaves it: a paper
    // image on the second, a negative grain depth and a blend mode on the
    // third, the active and second layer and the tracing settings changed,
    // a tool chosen; with `traced`, a tracing image and swatches too. Saved
    // by the program; the file's bytes.
    std::vector<u8> Written(bool traced)
    {
        auto painting = MakeBackbone(120, 90);
        CCanvas* canvas = painting->canvas;
        for (i32 i = 1; i < 3; ++i)
            EXPECT_EQ(canvas->InsertLayer(i), eSuccess);
        for (i32 i = 0; i < 3; ++i)
            Paint(canvas->GetLayer(i), u32(i + 1));
        CImage8* grain = new CImage8(16, 12);
        for (i32 i = 0; i < 16 * 12; ++i)
            grain->pixels[i] = u8(i * 7);
        canvas->GetLayer(1)->SetPaperImage(grain);
        canvas->GetLayer(2)->SetGrainDepth(-0.25f);
        canvas->GetLayer(2)->SetBlendMode(3);
        canvas->SetActiveLayer(1);
        canvas->SetSecondLayerIndex(2);
        canvas->tracingOption = 2;
        canvas->tracingMode = 1;
        canvas->tracingOpacity = 0.375f;
        canvas->tracingOffset = CIntPoint(5, -7);
        painting->currentColour = CPixel(0xFF102030);
        painting->HandleMessage(kSelectTool, nullptr, 4902, 1);
        if (traced) {
            CImage* image = new CImage(30, 20);
            for (i32 y = 0; y < 20; ++y)
                for (i32 x = 0; x < 30; ++x)
                    image->PixelRow(y)[x] = CPixel(0xFF000000u | u32(x * 8) << 16 | u32(y * 12));
            canvas->SetTracingImage(image);
            painting->swatches.Add(CPixel(0xFF00AA55));
        }
        const std::string path = temp.Path(traced ? "traced.vlmr" : "written.vlmr");
        EXPECT_EQ(Send(*painting, kSave, path), 0u);
        return ReadFileBytes(path);
    }

    // Opens `bytes` over a saved painting of its own and checks the one
    // rule: an open that answers 0 and says nothing holds everything the
    // file held (saved again, it gives the same fields); one that fails
    // calls the painting damaged, or made by a later version, and leaves
    // the painting in hand as it was or a stand-in with no file. Answers
    // what it found: 'w' whole, 't' told, 'r' refused, 'x' broken.
    char Outcome(const std::vector<u8>& bytes, const std::vector<u8>& original, const std::string& what)
    {
        SCOPED_TRACE(what);
        const std::string path = temp.Path("case.vlmr");
        EXPECT_TRUE(WriteFileBytes(path, bytes));
        auto reader = MakeBackbone(70, 50);
        const std::string own = temp.Path("own.vlmr");
        EXPECT_EQ(Send(*reader, kSave, own, "Mine"), 0u);
        const u32 answer = Send(*reader, kOpen, path);
        const COpenFindings found = reader->OpenFindings();
        if (answer != 0) {
            EXPECT_TRUE(found.damagedPainting) << "refused without calling the painting damaged: " << answer;
            if (found.leftStandIn) {
                EXPECT_TRUE(reader->projectInfo.path.GetFullPath().IsEmpty());
                EXPECT_TRUE(reader->projectInfo.name == "Untitled");
            } else {
                EXPECT_TRUE(reader->projectInfo.path.GetFullPath() == vCString(own.c_str()));
                EXPECT_EQ(reader->PaintingWidth(), 70);
                EXPECT_EQ(reader->canvas->LayerCount(), 1);
            }
            EXPECT_EQ(ReadFileBytes(path), bytes);
            return found.damagedPainting ? 'r' : 'x';
        }
        if (found.tracingUnshown != eSuccess)
            return 't';
        const std::string again = temp.Path("again.vlmr");
        EXPECT_EQ(Send(*reader, kSave, again), 0u);
        const bool whole = KeptFields(ReadFileBytes(again)) == KeptFields(original);
        EXPECT_TRUE(whole) << "opened as less than the file holds, without a word";
        return whole ? 'w' : 'x';
    }

    // Cuts the painting at every field boundary, and flips every field's
    // tag (each of its bytes inverted, and its lowest bit, which turns
    // most tags into a neighbour's), every `stride`th case (every lowest
    // bit whatever the stride): no
    // case may open as less than it holds without a word, and every cut
    // short of the whole file is refused as damaged.
    void WalkCutsAndFlips(i32 stride)
    {
        for (bool traced : { false, true }) {
            const std::vector<u8> original = Written(traced);
            const std::vector<Span> spans = Spans(original);
            ASSERT_GT(spans.size(), 40u);
            i32 index = 0;
            // The tracing image and the swatches are written only when the
            // painting has them: a file cut just before them is a painting
            // without them, which nothing in it can tell.
            for (const Span& span : spans) {
                if (traced && (span.tag == kTracingImageTag || span.tag == kSwatchesTag))
                    continue;
                if (index++ % stride != 0)
                    continue;
                std::vector<u8> cut(original.begin(), original.begin() + i64(span.start));
                EXPECT_EQ(Outcome(cut, original, "cut at " + std::to_string(span.start)), 'r');
            }
            i32 refused = 0;
            for (const Span& span : spans) {
                for (i32 flip = 0; flip < 5; ++flip) {
                    // Every lowest bit: those turn a tag into one the
                    // reader knows, the hardest to tell.
                    if (flip < 4 && index++ % stride != 0)
                        continue;
                    std::vector<u8> changed = original;
                    if (flip < 4)
                        changed[span.start + size_t(flip)] ^= 0xFF;
                    else
                        changed[span.start] ^= 0x01;
                    char outcome = Outcome(changed, original,
                        "tag " + std::to_string(span.tag) + " at " + std::to_string(span.start) + " flip "
                            + std::to_string(flip));
                    EXPECT_NE(outcome, 'x');
                    refused += outcome == 'r';
                }
            }
            EXPECT_GT(refused, 0);
        }
    }

    ControllerEnvironment env;
    TempFolder& temp { env.temp };
    std::vector<std::unique_ptr<CWidget>> views;
};

class PaintingWholeExhaustive : public PaintingWholeTest { };

// Another version word, as a later version that changes the format would
// write or as one damaged byte makes it: the painting still holds its
// layer records, so it is read as the current format and opens whole,
// under its own name, unchanged.
TEST_F(PaintingWholeTest, AnyVersionWordOpensAPaintingOfLayerRecordsWhole)
{
    const std::vector<u8> original = Written(false);
    for (u32 version : { 0x00020501u, 0x00020600u, 0x00030000u, 0x00020400u, 0x00010203u, 0u, 0xFFFFFFFFu,
             0x00020505u, 0x000205FFu, 0xFF020500u, 0x00000500u }) {
        std::vector<u8> changed = original;
        PutVersion(changed, version);
        EXPECT_EQ(Outcome(changed, original, "version " + std::to_string(version)), 'w');
    }
}

// A later version word on a painting this program cannot read whole (a
// field it does not know) is refused with the reason that a later version
// wrote it; under this program's own word, or an earlier one, the same
// painting is damaged. A file of the older format's other name holding
// layer records is no older painting: refused as damaged, never opened
// blank.
TEST_F(PaintingWholeTest, WhatCannotBeReadIsToldForItsTrueReason)
{
    const std::vector<u8> original = Written(false);
    std::vector<u8> unknown = original;
    const std::vector<u8> extra = Field(0xFF003300, { 1, 2, 3, 4 });
    unknown.insert(unknown.end(), extra.begin(), extra.end());
    struct Case {
        u32 version;
        bool later;
    };
    for (const Case& c : { Case { 0x00020600u, true }, Case { 0x00020501u, true }, Case { kVersion, false },
             Case { 0x00010000u, false } }) {
        SCOPED_TRACE(c.version);
        std::vector<u8> changed = unknown;
        PutVersion(changed, c.version);
        EXPECT_EQ(Outcome(changed, original, "unknown field"), 'r');
        auto reader = MakeBackbone(70, 50);
        const std::string path = temp.Path("later.vlmr");
        ASSERT_TRUE(WriteFileBytes(path, changed));
        EXPECT_EQ(Send(*reader, kOpen, path), 17u);
        EXPECT_EQ(reader->OpenFindings().laterVersion, c.later);
        EXPECT_TRUE(reader->OpenFindings().damagedPainting);
    }
    // "Velmora" is the product line; the older format's other name.
    std::vector<u8> older(original.begin(), original.begin() + 26);
    const std::string name = "Dravemox\n\r";
    older.insert(older.end(), name.begin(), name.end());
    older.insert(older.end(), original.begin() + i64(FirstField(original)) - 4, original.end());
    EXPECT_EQ(Outcome(older, original, "older name"), 'r');
}

// Cut where a field ends, as a copy stopped short: before the first layer
// record, after each of the three, after the fields the writer puts after
// the layers; or one layer record's tag, or its channel count's, damaged:
// each is refused as damaged before the painting in hand is given up.
TEST_F(PaintingWholeTest, APaintingCutAtAFieldBoundaryOrWithADamagedTagIsRefused)
{
    const std::vector<u8> original = Written(false);
    const std::vector<Span> spans = Spans(original);
    std::vector<size_t> layers, channelCounts;
    size_t afterLayers = 0;
    for (const Span& span : spans) {
        if (span.tag == kLayerTag)
            layers.push_back(span.start);
        if (span.tag == 0xFF003089)
            channelCounts.push_back(span.start);
        if (span.tag == kLayerTag)
            afterLayers = span.start + 12 + size_t(span.length);
    }
    ASSERT_EQ(layers.size(), 3u);
    ASSERT_EQ(channelCounts.size(), 3u);
    auto cut = [&](size_t at) { return std::vector<u8>(original.begin(), original.begin() + i64(at)); };
    EXPECT_EQ(Outcome(cut(layers[0]), original, "before the layers"), 'r');
    EXPECT_EQ(Outcome(cut(layers[1]), original, "after one layer"), 'r');
    EXPECT_EQ(Outcome(cut(layers[2]), original, "after two layers"), 'r');
    EXPECT_EQ(Outcome(cut(afterLayers), original, "after the layers"), 'r');
    EXPECT_EQ(Outcome(cut(afterLayers + 16), original, "after the active layer"), 'r');
    for (size_t at : { layers[1], channelCounts[1] }) {
        std::vector<u8> changed = original;
        changed[at + 3] ^= 0x10;
        EXPECT_EQ(Outcome(changed, original, "tag at " + std::to_string(at)), 'r');
    }
}

// A painting of this format's version word whose document record makes a
// painting but holds no layer record, or no field after it, promised paint
// it does not hold: damaged (the fixture script's file).
TEST_F(PaintingWholeTest, ADocumentRecordWithoutLayersIsDamaged)
{
    SKIP_IF_MISSING(MissingPython({ "PIL" }));
    const std::string path = temp.Path("bare.vlmr");
    int status = -1;
    RunPythonScript(SupportScript("project_fixture.py"), { "doc-49x600", path }, &status);
    ASSERT_EQ(status, 0);
    std::vector<u8> bare = ReadFileBytes(path);
    // The same record with a size a painting may have.
    const i32 width = 60;
    memcpy(&bare[bare.size() - 8], &width, 4);
    EXPECT_EQ(Outcome(bare, {}, "a document record alone"), 'r');
}

// Every cut at a field boundary and every damaged tag of two paintings
// the program wrote, a sample under the sanitizers.
TEST_F(PaintingWholeTest, ASampleOfCutsAndDamagedTagsOpensWholeOrIsTold)
{
    WalkCutsAndFlips(9);
}

TEST_F(PaintingWholeExhaustive, EveryCutAndDamagedTagOpensWholeOrIsTold)
{
    WalkCutsAndFlips(1);
}

// An older painting (the fixture script's) cut inside its colour or relief
// image, or whose colour image does not decode, is damaged and called so,
// not opened blank or with its colours only, nor said to be a file that
// could not be opened. A painting of either format with two tracing images,
// which no writer puts, is damaged too, not opened with one of them shown
// and said to be without one.
TEST_F(PaintingWholeTest, OlderPaintingsAndTracingImagesAreToldWhatIsTrue)
{
    SKIP_IF_MISSING(MissingPython({ "PIL" }));
    const std::string path = temp.Path("older.vlmr");
    int status = -1;
    RunPythonScript(SupportScript("project_fixture.py"), { "dravemox", path }, &status);
    ASSERT_EQ(status, 0);
    const std::vector<u8> older = ReadFileBytes(path);
    std::vector<Span> images;
    for (const Span& span : Spans(older))
        if (span.tag == 0xFF00300B || span.tag == 0xFF00300C)
            images.push_back(span);
    ASSERT_EQ(images.size(), 2u);
    for (const Span& image : images) {
        std::vector<u8> cut(older.begin(), older.begin() + i64(image.start) + 12 + image.length / 2);
        EXPECT_EQ(Outcome(cut, {}, "cut in image " + std::to_string(image.tag)), 'r');
    }
    // The colour image's pixel data zeroed past its PNG header: it no longer
    // decodes, its length still true.
    std::vector<u8> undecodable = older;
    for (i64 i = 40; i < images[0].length; ++i)
        undecodable[images[0].start + 12 + size_t(i)] = 0;
    EXPECT_EQ(Outcome(undecodable, {}, "an undecodable older image"), 'r');
    // Its signature zeroed: no image format of any codec.
    std::vector<u8> unknownFormat = older;
    for (size_t i = 0; i < 8; ++i)
        unknownFormat[images[0].start + 12 + i] = 0;
    EXPECT_EQ(Outcome(unknownFormat, {}, "an older image of no known format"), 'r');

    const std::vector<u8> traced = Written(true);
    std::vector<u8> twice = traced;
    std::vector<u8> tracingField;
    for (const Span& span : Spans(traced))
        if (span.tag == kTracingImageTag)
            tracingField.assign(traced.begin() + i64(span.start), traced.begin() + i64(span.start + 12) + span.length);
    ASSERT_FALSE(tracingField.empty());
    twice.insert(twice.end(), tracingField.begin(), tracingField.end());
    EXPECT_EQ(Outcome(twice, traced, "two tracing images"), 'r');
    std::vector<u8> olderTwice = older;
    for (i32 i = 0; i < 2; ++i)
        olderTwice.insert(olderTwice.end(), tracingField.begin(), tracingField.end());
    EXPECT_EQ(Outcome(olderTwice, {}, "an older painting of two tracing images"), 'r');
}

} // namespace painting_whole
