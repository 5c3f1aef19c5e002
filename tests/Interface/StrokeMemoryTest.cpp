#include <gdk/gdk.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Document/Cells/CPaintCellMap.h"
#include "Document/Cells/CPaintRoom.h"
#include "Document/Layers/CLayer.h"
#include "support/CappedHooks.h"
#include "support/MemoryCaps.h"
#include "support/RealControllerRig.h"
#include "support/TempFolder.h"
#include "support/TestText.h"
#include "support/document/AvailableMemory.h"

// Oil strokes across a large painting, with the real controller and tools,
// until the memory runs out: under a cap on the memory allocations give, an
// address space limit and a memory control group (those two in a forked
// copy of the test). The program is never ended by it; the stroke that
// cannot get its memory is taken back whole and leaves no step to undo;
// one alert says there is not enough memory, however many strokes meet the
// shortage after it; a stroke over paint already there is still painted;
// once the memory is lifted the painting is saved, and undoing each stroke
// painted brings the blank painting back.

// Named, not anonymous: the test files of a directory are built together.
namespace stroke_memory {

constexpr i32 kWidth = 3000, kHeight = 4800;
// Bands of paint a brush of some 300 cells lays, one under the other.
constexpr i32 kBand = 300;
constexpr i32 kBands = kHeight / kBand;
constexpr i64 kMegabyte = i64(1) << 20;
const char* const kNotPainted = "The stroke was not painted: the painting and its undo history are as they were.";

// What went wrong in a run of strokes, as a forked copy answers it.
enum eStrokeFault {
    kAllWell = 0,
    kNeverRefused,
    kNothingPainted,
    kNotTold,
    kRefusedOverPaint,
    kNotSaved,
    kUndoSteps,
    kNotUndoneWhole,
    kNotLifted,
};

const char* FaultName(int status)
{
    static const char* const names[] = { "all well", "no stroke was refused",
        "no stroke was painted before the memory ran out", "the painter was not told once that memory ran out",
        "a stroke over paint already there was refused", "the painting could not be saved",
        "the steps to undo are not the strokes painted", "undoing every step did not bring the blank painting back",
        "the memory could not be lifted" };
    return status >= 0 && status < int(std::size(names)) ? names[status] : "the copy failed on its own";
}

class StrokeMemory : public RealControllerRig<vPlatformHeadless> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartWithPainting());
        Root().transitionsOn = 0;
        // The strokes reach the canvas, not a pane over it.
        Key(GDK_KEY_Return, 0);
    }

public:
    // A new painting, fitted in the window, oil with a brush some 300
    // cells wide.
    void NewPainting()
    {
        CProjectInfo painting(kWidth, kHeight, Utf8String("Wide"), vCString(), nullptr);
        ASSERT_EQ(backbone.HandleMessage(kNewPaintingMessage, app, i64(reinterpret_cast<intptr_t>(&painting)), 1), 0u);
        Key(GDK_KEY_d, 0);
        Key(GDK_KEY_1, 0);
        SetToolSize(2.8f);
        app->errors.clear();
    }
    void Key(u32 keyval, u32 modifiers) { Host().InjectKey(keyval, true, modifiers); }

    // The window point over cell (x, y).
    CIntPoint WindowPoint(i32 x, i32 y)
    {
        CFloatPoint p { f32(x), f32(y) };
        backbone.canvas->CanvasToView(p);
        CIntPoint at(i32(p.x), i32(p.y));
        Root().canvasWidget->LocalToRoot(at);
        return at;
    }

    // A mouse stroke from the left of the painting to its right along
    // row y, its motions and release coming in one burst.
    void Stroke(i32 y)
    {
        std::vector<CIntPoint> path;
        for (i32 x = 60; x <= kWidth - 60; x += 120)
            path.push_back(WindowPoint(x, y));
        Host().InjectMotion(path[0].x, path[0].y);
        {
            vPumpScope pump;
            Host().InjectButton(1, true, path[0].x, path[0].y);
            for (const CIntPoint& p : path)
                Host().InjectMotion(p.x, p.y);
            Host().InjectButton(1, false, path.back().x, path.back().y);
        }
        vInputRouter::Get().DeliverQueued();
    }

    // The layer's paint, as one number: every tile that holds paint, by
    // its place.
    u64 Paint()
    {
        const CPaintCellMap* map = backbone.canvas->GetLayer(0)->GetCellMap();
        u64 hash = 1469598103934665603ull;
        for (i32 i = 0; i < map->TileCount(); ++i) {
            const CPaintCellMap::CPaintCellTile* tile = map->PeekTile(i);
            const u8* cells = tile ? tile->pixels : nullptr;
            const size_t bytes = size_t(CPaintCellMap::kTileBytes);
            if (!cells || (cells[0] == 0 && memcmp(cells, cells + 1, bytes - 1) == 0))
                continue;
            hash = (hash ^ u64(i)) * 1099511628211ull;
            for (size_t b = 0; b < bytes; ++b)
                hash = (hash ^ cells[b]) * 1099511628211ull;
        }
        return hash;
    }

    // Band after band until two strokes in a row are refused, then one
    // over the first band again; once the memory is lifted, the painting
    // saved and every step undone.
    int PaintUntilRefused(const std::string& saveFolder, const std::function<bool()>& lift)
    {
        const u64 blank = Paint();
        int painted = 0, refusedInARow = 0;
        for (i32 band = 0; band < kBands && refusedInARow < 2; ++band) {
            const u64 before = Paint();
            Stroke(band * kBand + kBand / 2);
            if (Paint() == before) {
                ++refusedInARow;
            } else {
                ++painted;
                refusedInARow = 0;
            }
        }
        if (refusedInARow < 2)
            return kNeverRefused;
        if (painted == 0)
            return kNothingPainted;
        if (app->errors.size() != 1 || app->errors[0].code != eOutOfMemory || app->errors[0].detail != kNotPainted)
            return kNotTold;
        const u64 before = Paint();
        Stroke(kBand / 2);
        if (Paint() == before)
            return kRefusedOverPaint;
        ++painted;
        if (!lift())
            return kNotLifted;
        vPlatformHeadless::DialogAnswer saveAs;
        saveAs.path = saveFolder;
        saveAs.typedName = "bands.vlmr";
        platform.QueueDialogAnswer(saveAs);
        Key(GDK_KEY_s, kModCommand);
        if (!std::filesystem::exists(saveFolder + "/bands.vlmr") || backbone.IsModified() || app->errors.size() != 1)
            return kNotSaved;
        int steps = 0;
        for (; backbone.undoStore.CanUndo() && steps <= painted; ++steps)
            Key(GDK_KEY_z, kModCommand);
        if (steps != painted)
            return kUndoSteps;
        return Paint() == blank ? kAllWell : kNotUndoneWhole;
    }
};

}

using namespace stroke_memory;

// Each way the memory runs short, on a new painting of 3000 x 4800 (more
// paint than any of the limits holds): the
// allocations held to 30 MB more than the painting took, the address space
// to 160 MB more than the copy holds, a control group of 200 MB (the copy's
// own pages it writes count from nothing there).
TEST_F(StrokeMemory, StrokesUntilTheMemoryRunsOutAreTakenBackWholeAndToldOnce)
{
    struct Case {
        const char* name;
        std::function<int(StrokeMemory&, const std::string&)> run;
    };
    auto inCopy = [](eMemoryCap cap, i64 bytes) {
        return [cap, bytes](StrokeMemory& t, const std::string& folder) {
            CappedOutcome outcome = RunCapped(cap, bytes, [&] {
                // The copy looks at its own limit, not at room the test
                // was granted before it began.
                CCanvas::SetMemoryRoomSources(nullptr);
                return t.PaintUntilRefused(folder, [cap] { return LiftMemoryCap(cap); });
            });
            if (!outcome.capped) {
                std::printf("Skipped under %s: %s\n", MemoryCapName(cap), outcome.why.c_str());
                return 0;
            }
            EXPECT_EQ(outcome.signal, 0) << "the copy was ended by a signal";
            return outcome.status;
        };
    };
    const Case cases[] = {
        { "an address space limit", inCopy(eMemoryCap::kAddressSpace, 160 * kMegabyte) },
        { "a memory control group", inCopy(eMemoryCap::kControlGroup, 200 * kMegabyte) },
        { "allocations refused past a cap",
            [](StrokeMemory& t, const std::string& folder) {
                auto hooks = std::make_unique<CappedHooks>(30 * kMegabyte);
                i64 refused = 0;
                const int status = t.PaintUntilRefused(folder, [&] {
                    refused = hooks->refused;
                    hooks.reset();
                    return true;
                });
                EXPECT_GT(refused, 0);
                return status;
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        ASSERT_NO_FATAL_FAILURE(NewPainting());
        const int status = c.run(*this, folder.Path());
        EXPECT_EQ(status, kAllWell) << FaultName(status);
    }
}

// Two spells of running short, a stroke painted whole between them, on a
// machine that has only the program's reserve to give while each lasts:
// the first refusal of each spell is told, the strokes after it in the same
// spell are not. The bands stand apart, so that a stroke of the second
// spell needs tiles the slabs made for the one before it cannot hold.
TEST_F(StrokeMemory, EachSpellOfRefusedStrokesIsToldOnce)
{
    TempFolder folder;
    ASSERT_NO_FATAL_FAILURE(NewPainting());
    const u64 blank = Paint();
    i32 band = -3;
    auto nextBand = [&band] {
        band += 3;
        return band * kBand + kBand / 2;
    };
    for (size_t spell = 1; spell <= 2; ++spell) {
        SCOPED_TRACE("spell " + std::to_string(spell));
        {
            AvailableMemory machine(folder, CPaintRoom::kReserveBytes);
            for (int stroke = 0; stroke < 2; ++stroke) {
                const u64 before = Paint();
                Stroke(nextBand());
                EXPECT_EQ(Paint(), before) << "a stroke was painted in the program's reserve";
                ASSERT_EQ(app->errors.size(), spell) << "stroke " << stroke << " of the spell";
                EXPECT_EQ(app->errors.back().code, eOutOfMemory);
                EXPECT_EQ(app->errors.back().detail, kNotPainted);
            }
        }
        const u64 before = Paint();
        Stroke(nextBand());
        ASSERT_NE(Paint(), before) << "with the memory back the stroke was not painted";
        EXPECT_EQ(app->errors.size(), spell);
    }
    EXPECT_NE(Paint(), blank);
}
