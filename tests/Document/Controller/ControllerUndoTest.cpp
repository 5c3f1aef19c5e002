#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <functional>
#include <string>
#include <ostream>
#include <vector>

#include "Document/Cells/CPaintCellNav.h"
#include "Document/Cells/CResizeParams.h"
#include "Document/Layers/CLayer.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Controller/ControllerSupport.h"
#include "support/BuiltStringTable.h"
#include "support/CellFixtures.h"
#include "support/FileSizeLimit.h"
#include "support/Oracles.h"
#include "support/ShellCommands.h"
#include "support/WholeFiles.h"
#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/Core/vCStringTable.h"
#include "Vorlik/FileIO/vCFile.h"
#include "Vorlik/Platform/vDesktop.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/FakeAppServices.h"
#include "support/ResourceFiles.h"
#include "support/TestText.h"

using namespace cell_fixtures;
using Bytes = std::vector<u8>;

namespace {

constexpr i32 kWidth = 40;
constexpr i32 kHeight = 30;


// A controller whose canvas resize is the simplest that records: the
// layers are recorded, then emptied at the new size, then the resize may
// fail as the test asks.
class ResizingBackbone final : public CDVXBackbone {
public:
    eResult answer { eSuccess };
    bool failEarly { false };

protected:
    eResult ResizeCanvas(CResizeParams* params, bool recordUndo) override
    {
        if (failEarly)
            return answer;
        if (recordUndo) {
            eResult result = RecordCanvasResize(&canvas->layers, params, nullptr);
            if (result != eSuccess)
                return result;
        }
        eResult result = canvas->SetSize(params->width, params->height);
        for (i32 i = 0; result == eSuccess && i < canvas->LayerCount(); ++i)
            result = canvas->GetLayer(i)->ResizeCells(params->width, params->height);
        return result == eSuccess ? answer : result;
    }
};

class ControllerUndoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(texts.loaded);
        vCCmdTarget::SetAppTarget(&backbone);
        ASSERT_EQ(backbone.Init(), eSuccess);
        canvas = backbone.canvas;
        ASSERT_EQ(canvas->SetSize(kWidth, kHeight), eSuccess);
        ASSERT_EQ(backbone.undoStore.Init(kWidth, kHeight), eSuccess);
    }

    // n layers of different paint, each told apart by its paper gloss.
    void MakeLayers(i32 n)
    {
        for (i32 i = 0; i < n; ++i) {
            ASSERT_EQ(canvas->InsertLayer(i), eSuccess);
            CLayer* layer = canvas->GetLayer(i);
            FillMapPaint(*layer->GetCellMap(), u32(17 + i));
            // Inside gloss's range: a layer read back from the undo store
            // keeps only values a layer can have.
            layer->paperGloss = 0.25f + f32(i) / 16.0f;
            layer->paperColour = 0xFF102030u + u32(i) * 0x10101u;
        }
    }
    struct Snapshot {
        Bytes cells;
        f32 gloss;
        u32 paper;
        bool operator==(const Snapshot&) const = default;
        friend void PrintTo(const Snapshot& s, std::ostream* out)
        {
            u64 hash = 1469598103934665603ull;
            for (u8 b : s.cells)
                hash = (hash ^ b) * 1099511628211ull;
            *out << "{" << s.cells.size() << " cell bytes #" << std::hex << hash << std::dec << ", gloss "
                 << s.gloss << ", paper " << std::hex << s.paper << std::dec << "}";
        }
    };
    Snapshot Take(i32 index) const
    {
        CLayer* layer = canvas->GetLayer(index);
        if (!layer)
            return { {}, -1.0f, 0 };
        return { DumpCells(*layer->GetCellMap()), layer->paperGloss, layer->paperColour };
    }
    std::vector<Snapshot> TakeAll() const
    {
        std::vector<Snapshot> all;
        for (i32 i = 0; i < canvas->LayerCount(); ++i)
            all.push_back(Take(i));
        return all;
    }
    void Undo() { backbone.HandleMessage(0xFF000007, nullptr, 0, 1); }
    void Redo() { backbone.HandleMessage(0xFF000008, nullptr, 0, 1); }

    // A paint record over the area of layer `index`, then the paint.
    eResult Stroke(i32 index, const CIntRect& area, u32 seed)
    {
        canvas->SetActiveLayer(index);
        CPaintCellMap* map = canvas->GetLayer(index)->GetCellMap();
        eResult result = canvas->BeginPaintUndo();
        CPaintCellNav nav(map);
        if (result == eSuccess)
            result = backbone.SaveUndoRect(area, &nav);
        CPaintCellMap paint;
        paint.Resize(kWidth, kHeight);
        FillMapPaint(paint, seed);
        CPaintCellNav from(&paint);
        CPaintCellNav to(map);
        for (i32 y = area.top; y < area.bottom; ++y)
            for (i32 x = area.left; x < area.right; ++x) {
                from.MoveTo(x, y);
                to.MoveTo(x, y);
                const CPaintCell* source = from.CurrentCell(true);
                CPaintCell cell = source ? *source : CPaintCell {};
                to.SetCell(&cell);
            }
        eResult committed = canvas->CommitUndo();
        return result != eSuccess ? result : committed;
    }

    BuiltStringTable texts;
    ControllerEnvironment env;
    ResizingBackbone backbone;
    CCanvas* canvas { nullptr };
};

}

TEST_F(ControllerUndoTest, DeletedLayerComesBackWithPaintAndPaper)
{
    MakeLayers(3);
    std::vector<Snapshot> before = TakeAll();
    ASSERT_EQ(backbone.RecordLayer(2, canvas->GetLayer(2), nullptr), eSuccess);
    canvas->RemoveLayer(2);
    Undo();
    ASSERT_EQ(canvas->LayerCount(), 3);
    EXPECT_EQ(TakeAll(), before);
    Redo();
    ASSERT_EQ(canvas->LayerCount(), 2);
    EXPECT_EQ(Take(0), before[0]);
    EXPECT_EQ(Take(1), before[1]);
}

TEST_F(ControllerUndoTest, LayerEditsUndoAndRedo)
{
    struct Case {
        const char* name;
        i32 layers;
        eResult (*edit)(CCanvas*);
    };
    const Case cases[] = {
        { "merge 0 into 1", 3,
            [](CCanvas* c) {
                CLayerPair p { 0, 1 };
                return c->MergeLayers(&p, true);
            } },
        { "move 0 to 2", 3,
            [](CCanvas* c) {
                CLayerPair p { 0, 2 };
                return c->MoveLayer(&p, true);
            } },
        { "duplicate 1 to 2", 3,
            [](CCanvas* c) {
                CLayerPair p { 1, 2 };
                return c->DuplicateLayer(&p, true);
            } },
        { "flatten 4", 4, [](CCanvas* c) { return c->FlattenLayers(true); } },
        { "add above 1", 3,
            [](CCanvas* c) {
                c->SetActiveLayer(1);
                return c->AddLayerAbove(true, true);
            } },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        for (CLayer* layer : canvas->layers)
            delete layer;
        canvas->layers.RemoveAll();
        ASSERT_EQ(backbone.undoStore.Init(kWidth, kHeight), eSuccess);
        MakeLayers(k.layers);
        std::vector<Snapshot> before = TakeAll();
        ASSERT_EQ(k.edit(canvas), eSuccess);
        std::vector<Snapshot> after = TakeAll();
        ASSERT_NE(after, before);
        Undo();
        EXPECT_EQ(TakeAll(), before);
        Redo();
        EXPECT_EQ(TakeAll(), after);
        Undo();
        EXPECT_EQ(TakeAll(), before);
    }
}

TEST_F(ControllerUndoTest, StrokeUndoesAndRedoesExactly)
{
    MakeLayers(2);
    Snapshot before = Take(1);
    Snapshot other = Take(0);
    ASSERT_EQ(Stroke(1, CIntRect(3, 5, 29, 27), 91), eSuccess);
    Snapshot after = Take(1);
    ASSERT_NE(after, before);
    i32 undoNotices = env.view.Count(kUndoStateMessage);
    i32 paintNotices = env.view.Count(0xFF001051);
    Undo();
    EXPECT_EQ(Take(1), before);
    EXPECT_EQ(Take(0), other);
    EXPECT_GT(env.view.Count(kUndoStateMessage), undoNotices);
    EXPECT_EQ(env.view.Count(0xFF001051), paintNotices + 1) << "a paint record tells of the layer's paint";
    // One record undoes once.
    Undo();
    EXPECT_EQ(Take(1), before);
    Redo();
    EXPECT_EQ(Take(1), after);
    Redo();
    EXPECT_EQ(Take(1), after);

    // Layer records tell of the history, never of a layer's paint.
    paintNotices = env.view.Count(0xFF001051);
    CLayerPair pair { 0, 1 };
    ASSERT_EQ(canvas->MoveLayer(&pair, true), eSuccess);
    undoNotices = env.view.Count(kUndoStateMessage);
    Undo();
    EXPECT_GT(env.view.Count(kUndoStateMessage), undoNotices);
    EXPECT_EQ(env.view.Count(0xFF001051), paintNotices);
}

// With thumbnails on, a paint step redraws the thumbnail once, over the
// swapped blocks alone, as a redraw of the whole thumbnail would draw them.
TEST_F(ControllerUndoTest, StrokeUndoRedrawsTheThumbnailOverItsBlocks)
{
    struct SizeBack {
        ~SizeBack() { CLayer::displaySize = CIntPoint(); }
    } sizeBack;
    CIntPoint size(13, 9);
    ASSERT_EQ(canvas->HandleMessage(0xFF001023, nullptr, i64(intptr_t(&size)), 1), 0u);
    MakeLayers(2);
    CLayer* layer = canvas->GetLayer(1);
    ASSERT_EQ(layer->InvalidateAll(), eSuccess);
    ASSERT_EQ(Stroke(1, CIntRect(3, 5, 12, 11), 91), eSuccess);
    auto wholeRedraw = [&] {
        CLayer copy;
        EXPECT_EQ(copy.CopyFrom(*layer), eSuccess);
        std::vector<u32> pixels;
        for (i32 y = 0; y < size.y; ++y)
            pixels.insert(pixels.end(), copy.GetDisplayImage()->PixelRow(y), copy.GetDisplayImage()->PixelRow(y) + size.x);
        return pixels;
    };
    auto thumbnail = [&] {
        std::vector<u32> pixels;
        for (i32 y = 0; y < size.y; ++y)
            pixels.insert(pixels.end(), layer->GetDisplayImage()->PixelRow(y), layer->GetDisplayImage()->PixelRow(y) + size.x);
        return pixels;
    };

    // Stale pixels everywhere: the undo redraws those over the stroke's
    // blocks (the top-left 16 × 16 cells), as a whole redraw would, and
    // leaves the far corner.
    for (i32 y = 0; y < size.y; ++y)
        std::fill_n(layer->GetDisplayImage()->PixelRow(y), size.x, 0x01020304u);
    Undo();
    std::vector<u32> want = wholeRedraw(), got = thumbnail();
    EXPECT_NE(got[size_t(2 * size.x + 2)], 0x01020304u) << "a pixel over the stroke is redrawn";
    EXPECT_EQ(got.back(), 0x01020304u) << "the far corner is left";
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_TRUE(got[i] == 0x01020304u || got[i] == want[i]) << "pixel " << i;

    // From a current thumbnail, redo leaves it as a whole redraw does.
    ASSERT_EQ(layer->InvalidateAll(), eSuccess);
    Redo();
    EXPECT_EQ(thumbnail(), wholeRedraw());
}

// The merge is refused and the history stays; the stroke after it goes on
// without its record, and takes the history with it: undoing the earlier
// stroke would have put layer 0's old cells back, but a later stroke over
// them would lose its paint the same way.
TEST_F(ControllerUndoTest, FullDiskDuringAMergeKeepsLayersAndTheStrokeAfterIt)
{
    MakeLayers(3);
    std::vector<Snapshot> painted0 = TakeAll();
    ASSERT_EQ(Stroke(0, CIntRect(0, 0, 20, 20), 5), eSuccess);
    std::vector<Snapshot> stroked = TakeAll();
    size_t alerts = env.alerts->alerts.size();
    {
        FileSizeLimit limit(rlim_t(backbone.undoStore.position + 300));
        ASSERT_TRUE(limit.set);
        CLayerPair pair { 0, 1 };
        EXPECT_NE(canvas->MergeLayers(&pair, true), eSuccess);
        EXPECT_EQ(backbone.undoStore.CanUndo(), 1u) << "the refused merge keeps the history";
        // A second stroke whose record the disk refuses: the paint stays
        // but cannot be undone.
        EXPECT_EQ(Stroke(2, CIntRect(0, 0, kWidth, kHeight), 6), eFileIOError);
    }
    EXPECT_EQ(env.alerts->alerts.size(), alerts + 2) << "the merge and the stroke are each told";
    ASSERT_EQ(canvas->LayerCount(), 3) << "a merge that cannot be recorded does not happen";
    EXPECT_EQ(Take(0), stroked[0]);
    EXPECT_EQ(Take(1), stroked[1]);
    Snapshot unrecorded = Take(2);
    EXPECT_NE(unrecorded, stroked[2]);
    EXPECT_NE(stroked[0], painted0[0]);
    EXPECT_EQ(backbone.undoStore.CanUndo(), 0u);
    Undo();
    EXPECT_EQ(TakeAll(), (std::vector<Snapshot> { stroked[0], stroked[1], unrecorded }));
}

namespace {

// A picture of the canvas's size, no two neighbours alike.
std::unique_ptr<CImage> Picture(i32 w, i32 h)
{
    auto image = std::make_unique<CImage>(w, h);
    for (i32 y = 0; y < h; ++y)
        for (i32 x = 0; x < w; ++x)
            image->PixelRow(y)[x] = 0xFF000000u | u32(x * 7 + y * 3) << 8 | u32(x * y);
    return image;
}

// A command that changes a whole layer, recorded first, and the sentence
// that tells the painter it was refused (before the reason, and after it).
struct WholeLayerCommand {
    const char* name;
    std::string opening;
    std::function<eResult(CCanvas*, const CImage&)> run;
};

const std::string kStillUndone = "; what was done before it can still be undone.";

std::vector<WholeLayerCommand> WholeLayerCommands()
{
    return {
        { "ClearLayer", "The layer was not cleared: it could not be kept for undo (",
            [](CCanvas* canvas, const CImage&) { return canvas->ClearLayer(0); } },
        { "PasteImage", "The image was not pasted into the layer: the layer could not be kept for undo (",
            [](CCanvas* canvas, const CImage& image) { return canvas->PasteImageIntoLayer(&image, 0); } },
        { "PaintImage", "The image was not painted into the layer: the layer could not be kept for undo (",
            [](CCanvas* canvas, const CImage& image) {
                CIntPoint offset(0, 0);
                return canvas->PaintImageIntoLayer(&image, 0, 1.0f, &offset);
            } },
    };
}

}

// A whole-layer command whose record the disk refuses is not made, and the
// strokes before it can still be undone and redone; the painter hears it at
// every refusal, first or later, in the command's own sentence with the
// system's reason. With room again the command is made and undoes.
TEST_F(ControllerUndoTest, ARefusedWholeLayerCommandKeepsTheHistory)
{
    const std::string reason = strerror(EFBIG);
    const std::unique_ptr<CImage> image = Picture(kWidth, kHeight);
    MakeLayers(1);
    for (const WholeLayerCommand& command : WholeLayerCommands()) {
        SCOPED_TRACE(command.name);
        canvas->SetActiveLayer(0);
        const Snapshot before = Take(0);
        ASSERT_EQ(Stroke(0, CIntRect(0, 0, 20, 16), 3), eSuccess);
        ASSERT_EQ(Stroke(0, CIntRect(8, 8, kWidth, kHeight), 4), eSuccess);
        const Snapshot stroked = Take(0);
        const i64 kept = backbone.undoStore.position;
        const size_t alerts = env.alerts->alerts.size();
        {
            FileSizeLimit limit(rlim_t(kept + 300));
            ASSERT_TRUE(limit.set);
            for (int time = 0; time < 2; ++time) {
                EXPECT_NE(command.run(canvas, *image), eSuccess);
                EXPECT_EQ(Take(0), stroked) << "a command that could not be undone is not made";
                EXPECT_EQ(backbone.undoStore.position, kept);
            }
        }
        ASSERT_EQ(env.alerts->alerts.size(), alerts + 2) << "each refusal is told";
        for (size_t i = alerts; i < env.alerts->alerts.size(); ++i)
            EXPECT_EQ(env.alerts->alerts[i].mainText, command.opening + reason + ")" + kStillUndone);
        Undo();
        Undo();
        EXPECT_EQ(Take(0), before) << "both strokes still undo";
        Redo();
        Redo();
        EXPECT_EQ(Take(0), stroked) << "and redo";

        ASSERT_EQ(command.run(canvas, *image), eSuccess);
        EXPECT_NE(Take(0), stroked);
        Undo();
        EXPECT_EQ(Take(0), stroked) << "with room, the command is made and undoes";
        EXPECT_EQ(env.alerts->alerts.size(), alerts + 2);
    }
}

// A whole-layer command whose record the disk refuses never wipes paint,
// whatever the history holds: on a painting with nothing to undo (new, or
// just opened) and after a refused stroke dropped the history, the command
// is not made, and each refusal is told in its own sentence with the
// system's reason; with room again it is made and undoes. Only a layer
// without paint and with nothing before it (the one an image opened as a
// painting lands in) takes the change unrecorded, told once that it cannot
// be undone.
TEST_F(ControllerUndoTest, ARefusedWholeLayerCommandNeverWipesPaint)
{
    enum class Before { NothingToUndo, DroppedHistory, BlankLayer };
    const struct {
        const char* name;
        Before before;
    } rows[] = {
        { "NothingToUndo", Before::NothingToUndo },
        { "AfterADroppedHistory", Before::DroppedHistory },
        { "BlankLayerOfANewPainting", Before::BlankLayer },
    };
    const std::string reason = strerror(EFBIG);
    const std::unique_ptr<CImage> image = Picture(kWidth, kHeight);
    MakeLayers(1);
    CLayer* layer = canvas->GetLayer(0);
    for (const auto& row : rows) {
        for (const WholeLayerCommand& command : WholeLayerCommands()) {
            SCOPED_TRACE(std::string(row.name) + " " + command.name);
            layer->GetCellMap()->DeleteAllTiles();
            if (row.before != Before::BlankLayer)
                FillMapPaint(*layer->GetCellMap(), 17);
            ASSERT_EQ(backbone.undoStore.Init(kWidth, kHeight), eSuccess) << "a new painting";
            backbone.undoStore.refusalSaid = false;
            if (row.before == Before::DroppedHistory) {
                ASSERT_EQ(Stroke(0, CIntRect(0, 0, 20, 16), 3), eSuccess);
                FileSizeLimit limit(rlim_t(backbone.undoStore.position));
                ASSERT_TRUE(limit.set);
                ASSERT_EQ(Stroke(0, CIntRect(8, 8, kWidth, kHeight), 4), eFileIOError);
                ASSERT_EQ(backbone.undoStore.CanUndo(), 0u);
            }
            const Snapshot before = Take(0);
            const size_t alerts = env.alerts->alerts.size();
            // The blank layer holds paint after the first time.
            const bool blank = row.before == Before::BlankLayer;
            std::vector<eResult> answers;
            {
                FileSizeLimit limit(0);
                ASSERT_TRUE(limit.set);
                for (int time = 0; time < (blank ? 1 : 2); ++time)
                    answers.push_back(command.run(canvas, *image));
            }
            EXPECT_EQ(backbone.undoStore.CanUndo(), 0u);
            if (blank) {
                EXPECT_EQ(answers[0], eSuccess);
                const Snapshot made = Take(0);
                ASSERT_EQ(env.alerts->alerts.size(), alerts + 1) << "told once";
                EXPECT_EQ(env.alerts->alerts.back().mainText,
                    "The change could not be kept for undo (" + reason + "), so it cannot be undone.");
                layer->GetCellMap()->DeleteAllTiles();
                ASSERT_EQ(command.run(canvas, *image), eSuccess);
                EXPECT_EQ(made, Take(0)) << "a change that loses nothing is made whole";
                continue;
            }
            for (eResult answer : answers)
                EXPECT_NE(answer, eSuccess);
            EXPECT_EQ(Take(0), before) << "the paint is kept";
            ASSERT_EQ(env.alerts->alerts.size(), alerts + 2) << "each refusal is told";
            for (size_t i = alerts; i < env.alerts->alerts.size(); ++i)
                EXPECT_EQ(env.alerts->alerts[i].mainText, command.opening + reason + ").");
            ASSERT_EQ(command.run(canvas, *image), eSuccess);
            EXPECT_NE(Take(0), before);
            Undo();
            EXPECT_EQ(Take(0), before) << "with room, the command is made and undoes";
        }
    }
}

// With undo off for the session (its folder could not be made, which the
// painter was told as the store began), a whole-layer command is made as
// every change is, and nothing more is said.
TEST_F(ControllerUndoTest, WithUndoOffAWholeLayerCommandIsMade)
{
    const std::string cacheFile = env.temp.Write("cachefile", "not a folder");
    const std::unique_ptr<CImage> image = Picture(kWidth, kHeight);
    {
        ScopedEnvironmentVariable variable("XDG_CACHE_HOME", cacheFile);
        vDesktop::RemovePrivateTemporaryFolder();
        CDVXBackbone off;
        vCCmdTarget::SetAppTarget(&off);
        ASSERT_EQ(off.Init(), eSuccess);
        ASSERT_EQ(off.canvas->SetSize(kWidth, kHeight), eSuccess);
        const size_t alerts = env.alerts->alerts.size();
        EXPECT_NE(off.undoStore.Init(kWidth, kHeight), eSuccess);
        ASSERT_EQ(env.alerts->alerts.size(), alerts + 1);
        EXPECT_EQ(env.alerts->alerts.back().mainText.rfind("Changes cannot be undone in this session", 0), 0u);
        ASSERT_EQ(off.canvas->InsertLayer(0), eSuccess);
        for (const WholeLayerCommand& command : WholeLayerCommands()) {
            SCOPED_TRACE(command.name);
            CPaintCellMap* cells = off.canvas->GetLayer(0)->GetCellMap();
            FillMapPaint(*cells, 23);
            const Bytes before = DumpCells(*cells);
            EXPECT_EQ(command.run(off.canvas, *image), eSuccess);
            EXPECT_NE(DumpCells(*cells), before) << "the command is made";
        }
        EXPECT_EQ(env.alerts->alerts.size(), alerts + 1) << "nothing more is said";
        vCCmdTarget::SetAppTarget(&backbone);
    }
    vDesktop::RemovePrivateTemporaryFolder();
}

TEST_F(ControllerUndoTest, FailedResizeTakesBackOnlyItsOwnRecord)
{
    MakeLayers(2);
    ASSERT_EQ(Stroke(0, CIntRect(0, 0, 16, 16), 8), eSuccess);
    std::vector<Snapshot> before = TakeAll();
    CResizeParams params;
    params.width = 25;
    params.height = 12;

    // A resize that records, changes the layers, then fails: its record
    // puts size and cells back.
    backbone.answer = eOutOfMemory;
    EXPECT_EQ(backbone.HandleMessage(0xFF00104D, nullptr, i64(intptr_t(&params)), 1), u32(eOutOfMemory));
    EXPECT_EQ(canvas->width, kWidth);
    EXPECT_EQ(canvas->height, kHeight);
    EXPECT_EQ(backbone.PaintingWidth(), kWidth);
    EXPECT_EQ(TakeAll(), before);
    EXPECT_EQ(backbone.undoStore.BlocksAcross(), 3);

    // One that fails before writing anything leaves the earlier stroke
    // alone: it is still there and still undoes.
    backbone.failEarly = true;
    EXPECT_EQ(backbone.HandleMessage(0xFF00104D, nullptr, i64(intptr_t(&params)), 1), u32(eOutOfMemory));
    EXPECT_EQ(TakeAll(), before);
    Undo();
    EXPECT_NE(TakeAll(), before) << "the stroke was still the last record";
}

TEST_F(ControllerUndoTest, ResizeUndoesAndRedoes)
{
    MakeLayers(2);
    std::vector<Snapshot> before = TakeAll();
    CResizeParams params;
    params.width = 25;
    params.height = 52;
    ASSERT_EQ(backbone.HandleMessage(0xFF00104D, nullptr, i64(intptr_t(&params)), 1), 0u);
    EXPECT_EQ(backbone.PaintingWidth(), 25);
    EXPECT_EQ(backbone.undoStore.BlocksDown(), 4);
    Undo();
    EXPECT_EQ(canvas->width, kWidth);
    EXPECT_EQ(backbone.PaintingHeight(), kHeight);
    EXPECT_EQ(backbone.undoStore.BlocksDown(), 2);
    EXPECT_EQ(TakeAll(), before);
    Redo();
    EXPECT_EQ(canvas->width, 25);
    EXPECT_EQ(canvas->GetLayer(1)->GetHeight(), 52);
    EXPECT_EQ(backbone.PaintingHeight(), 52);
}


TEST_F(ControllerUndoTest, FullDiskDuringAnUndoWriteBackKeepsTheCells)
{
    MakeLayers(1);
    Snapshot before = Take(0);
    ASSERT_EQ(Stroke(0, CIntRect(0, 0, kWidth, kHeight), 4), eSuccess);
    Snapshot after = Take(0);
    size_t alerts = env.alerts->alerts.size();
    {
        // Nothing more may be written, not even in place.
        FileSizeLimit limit(0);
        ASSERT_TRUE(limit.set);
        Undo();
    }
    EXPECT_EQ(Take(0), after) << "a write-back the disk refuses is taken back";
    ASSERT_EQ(env.alerts->alerts.size(), alerts + 1) << "and reported";
    EXPECT_EQ(env.alerts->alerts.back().mainText,
        "The change could not be undone or redone: the undo history cannot be written (" + std::string(strerror(EFBIG))
            + ").");
    // The record is whole: once there is room it undoes exactly.
    Undo();
    EXPECT_EQ(Take(0), before);
    Redo();
    EXPECT_EQ(Take(0), after);
}

namespace {

// The photograph as Pillow decodes it, cut or scaled to w × h, as RGBA.
std::vector<u8> Photograph(const std::string& file, i32 w, i32 h, const std::string& out)
{
    int status = -1;
    RunPythonCode("import sys\n"
                  "from PIL import Image\n"
                  "im = Image.open(sys.argv[1]).convert('RGBA').resize((int(sys.argv[2]), int(sys.argv[3])))\n"
                  "open(sys.argv[4], 'wb').write(im.tobytes())\n",
        { file, std::to_string(w), std::to_string(h), out }, &status);
    return status == 0 ? ReadFileBytes(out) : std::vector<u8>();
}

// Paint of the photograph's colours, thicker where it is darker.
void FillFromPhotograph(CPaintCellMap& map, const std::vector<u8>& rgba)
{
    CPaintCellNav nav(&map);
    for (i32 y = 0; y < nav.height; ++y) {
        nav.MoveTo(0, y);
        for (i32 x = 0; x < nav.width; ++x) {
            const u8* p = &rgba[(size_t(y) * size_t(nav.width) + size_t(x)) * 4];
            u32 colour = 0xFF000000u | u32(p[0]) << 16 | u32(p[1]) << 8 | p[2];
            CPaintCell c { colour, u16(1 + (765 - p[0] - p[1] - p[2])), u16(p[1]), u8(p[2]), u8(p[0]) };
            nav.SetCell(&c);
        }
    }
}

}

TEST_F(ControllerUndoTest, PhotographsComeBackCellForCell)
{
    SKIP_IF_MISSING(MissingPython({ "PIL" }));
    REQUIRE_CORPORA();
    const std::string folder = CorporaPath("jpeg/libjpeg-turbo/");
    const i32 w = 227, h = 149;
    std::vector<u8> first = Photograph(folder + "testimgari.jpg", w, h, env.temp.Path("a.rgba"));
    std::vector<u8> second = Photograph(folder + "monkey16.png", w, h, env.temp.Path("b.rgba"));
    ASSERT_EQ(first.size(), size_t(w) * h * 4);
    ASSERT_EQ(second.size(), size_t(w) * h * 4);
    ASSERT_EQ(canvas->SetSize(w, h), eSuccess);
    ASSERT_EQ(backbone.undoStore.Init(w, h), eSuccess);
    ASSERT_EQ(canvas->InsertLayer(0), eSuccess);
    ASSERT_EQ(canvas->InsertLayer(1), eSuccess);
    FillFromPhotograph(*canvas->GetLayer(0)->GetCellMap(), first);
    FillFromPhotograph(*canvas->GetLayer(1)->GetCellMap(), second);
    canvas->GetLayer(1)->opacity = 0.6f;
    std::vector<std::vector<Snapshot>> steps { TakeAll() };
    // A stroke of the second photograph across the first, the layer above
    // merged down onto it, then one more stroke; every state is kept to
    // come back to.
    {
        canvas->SetActiveLayer(0);
        CIntRect area(31, 17, 190, 120);
        ASSERT_EQ(canvas->BeginPaintUndo(), eSuccess);
        CPaintCellNav nav(canvas->GetLayer(0)->GetCellMap());
        ASSERT_EQ(backbone.SaveUndoRect(area, &nav), eSuccess);
        CPaintCellMap photo;
        ASSERT_EQ(photo.Resize(w, h), eSuccess);
        FillFromPhotograph(photo, second);
        CPaintCellNav from(&photo, &area);
        CPaintCellNav to(canvas->GetLayer(0)->GetCellMap(), &area);
        for (i32 y = 0; y < from.height; ++y)
            for (i32 x = 0; x < from.width; ++x) {
                from.MoveTo(x, y);
                to.MoveTo(x, y);
                CPaintCell c = *from.CurrentCell(true);
                to.SetCell(&c);
            }
        ASSERT_EQ(canvas->CommitUndo(), eSuccess);
    }
    steps.push_back(TakeAll());
    CLayerPair pair { 1, 0 };
    ASSERT_EQ(canvas->MergeLayers(&pair, true), eSuccess);
    steps.push_back(TakeAll());
    ASSERT_EQ(Stroke(0, CIntRect(0, 0, w, h), 12), eSuccess);
    steps.push_back(TakeAll());
    for (size_t i = 1; i < steps.size(); ++i)
        ASSERT_NE(steps[i], steps[i - 1]) << "step " << i << " changed the painting";
    for (size_t i = steps.size() - 1; i > 0; --i) {
        Undo();
        EXPECT_EQ(TakeAll(), steps[i - 1]) << "undo to state " << i - 1;
    }
    for (size_t i = 1; i < steps.size(); ++i) {
        Redo();
        EXPECT_EQ(TakeAll(), steps[i]) << "redo to state " << i;
    }
}

TEST_F(ControllerUndoTest, RecordWritersAnswerAFullDiskAndKeepNoHalfRecord)
{
    MakeLayers(3);
    std::vector<Snapshot> before = TakeAll();
    ASSERT_EQ(Stroke(1, CIntRect(2, 2, 30, 25), 3), eSuccess);
    std::vector<Snapshot> stroked = TakeAll();
    const i64 kept = backbone.undoStore.position;
    CLayerPair pair { 0, 2 };
    CResizeParams params;
    params.width = 10;
    params.height = 10;
    struct Case {
        const char* name;
        std::function<eResult()> write;
    };
    const std::vector<Case> cases {
        { "layer", [&] { return backbone.RecordLayer(1, canvas->GetLayer(1), nullptr); } },
        { "merge", [&] { return backbone.RecordLayerMerge(&pair, canvas->GetLayer(2), canvas->GetLayer(0), nullptr); } },
        { "all layers", [&] { return backbone.RecordAllLayers(&canvas->layers, nullptr); } },
        { "resize", [&] { return backbone.RecordCanvasResize(&canvas->layers, &params, nullptr); } },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        {
            // Room for the header and a little of the payload only.
            FileSizeLimit limit(rlim_t(kept + 200));
            ASSERT_TRUE(limit.set);
            EXPECT_NE(k.write(), eSuccess);
        }
        EXPECT_EQ(backbone.undoStore.position, kept);
        EXPECT_EQ(backbone.undoStore.CanRedo(), 0u) << "no half record is offered";
    }
    // Small records fit; the history after them is whole.
    EXPECT_EQ(TakeAll(), stroked) << "no writer changed a layer";
    ASSERT_EQ(canvas->MoveLayer(&pair, true), eSuccess);
    Undo();
    EXPECT_EQ(TakeAll(), stroked);
    Undo();
    EXPECT_EQ(TakeAll(), before);
}

TEST_F(ControllerUndoTest, ATakenBackRecordLeavesTheOneBeforeIt)
{
    MakeLayers(2);
    std::vector<Snapshot> before = TakeAll();
    ASSERT_EQ(Stroke(0, CIntRect(5, 5, 35, 25), 9), eSuccess);
    std::vector<Snapshot> stroked = TakeAll();
    const i64 kept = backbone.undoStore.position;
    // An edit that recorded, then failed, takes its record back.
    CLayerPair pair { 1, 1 };
    ASSERT_EQ(backbone.RecordLayerDuplicated(&pair), eSuccess);
    ASSERT_EQ(backbone.DropLastUndoRecord(), eSuccess);
    EXPECT_EQ(backbone.undoStore.position, kept);
    EXPECT_EQ(backbone.undoStore.CanRedo(), 0u) << "the failed edit cannot be redone";
    Redo();
    EXPECT_EQ(TakeAll(), stroked);
    // The next record takes its place.
    ASSERT_EQ(Stroke(1, CIntRect(0, 0, 12, 12), 10), eSuccess);
    std::vector<Snapshot> second = TakeAll();
    Undo();
    EXPECT_EQ(TakeAll(), stroked);
    Undo();
    EXPECT_EQ(TakeAll(), before);
    Redo();
    Redo();
    EXPECT_EQ(TakeAll(), second);
}

namespace {

std::vector<CPixel> Pixels(const CImage* image)
{
    std::vector<CPixel> out;
    for (i32 y = 0; y < image->height; ++y) {
        const CPixel* row = image->PixelRow(y);
        out.insert(out.end(), row, row + image->width);
    }
    return out;
}

}

// Undoing and redoing a stroke lights the display image again where the
// cells changed, so what the window shows is the painting as it now is.
TEST_F(ControllerUndoTest, StrokeUndoLightsTheDisplayAgain)
{
    MakeLayers(1);
    ASSERT_NE(canvas->displayImage, nullptr);
    ASSERT_EQ(canvas->Render(canvas->displayImage, true, -1), eSuccess);
    const std::vector<CPixel> before = Pixels(canvas->displayImage);
    ASSERT_EQ(Stroke(0, CIntRect(3, 5, 29, 27), 91), eSuccess);
    ASSERT_EQ(canvas->Render(canvas->displayImage, true, -1), eSuccess);
    const std::vector<CPixel> after = Pixels(canvas->displayImage);
    ASSERT_NE(after, before);
    Undo();
    EXPECT_EQ(Pixels(canvas->displayImage), before);
    Redo();
    EXPECT_EQ(Pixels(canvas->displayImage), after);
}
