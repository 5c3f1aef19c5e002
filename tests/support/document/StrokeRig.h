#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Document/Canvas/CCanvas.h"
#include "Document/Canvas/CStrokeContext.h"
#include "Document/Cells/CPaintCellMap.h"
#include "Document/Cells/CPaintCellNav.h"
#include "Vorlik/Imaging/Images/CImNav8.h"
#include "Vorlik/Imaging/Images/CImage8.h"

// A canvas whose render, undo and proxy hooks record their calls instead of
// reaching a renderer and an undo store; each answers what the test sets.
class TestCanvas : public CCanvas {
public:
    struct Call {
        std::string name;
        CIntRect rect;
    };
    std::vector<Call> calls;
    eResult renderAnswer { eSuccess };
    eResult undoAnswer { eSuccess };
    u32 proxy { 0 };

    eResult RenderRect(const CIntRect* rect, u32) override
    {
        calls.push_back({ "render", *rect });
        return renderAnswer;
    }
    eResult SaveUndoRect(const CStrokeContext*, const CIntRect* rect) override
    {
        calls.push_back({ "undo", *rect });
        return undoAnswer;
    }
    u32 IsProxy() const override { return proxy; }
    int Count(const std::string& name) const
    {
        int n = 0;
        for (const Call& c : calls)
            n += c.name == name;
        return n;
    }
};

// What a stroke paints into: a real cell map of the given size, a stroke
// context over it with a paper image (none when the paper size is 0, a
// navigator without pixels), and a test canvas of the same size.
struct StrokeRig {
    CPaintCellMap map;
    CPaintCellNav cells;
    CImage8 paperImage;
    CImNav8 paper;
    CStrokeContext context;
    TestCanvas canvas;

    StrokeRig(i32 width, i32 height, i32 paperWidth = 0, i32 paperHeight = 0, i32 grainDepth = 0)
        : map(width, height)
        , cells(&map)
        , paperImage(paperWidth, paperHeight)
        , paper(&paperImage)
    {
        context.cells = &cells;
        context.paper = &paper;
        context.grainDepth = grainDepth;
        canvas.SetSize(width, height);
    }

    // The cell at (x, y) as a read-only walk sees it (zero for none).
    CPaintCell CellAt(i32 x, i32 y)
    {
        CPaintCellNav reader(static_cast<const CPaintCellMap*>(&map));
        reader.MoveTo(x, y);
        const CPaintCell* c = reader.NextCell(true);
        return c ? *c : CPaintCell {};
    }

    // Sets every cell to what `cell` answers for its place.
    void Fill(const std::function<CPaintCell(i32 x, i32 y)>& cell)
    {
        for (i32 y = 0; y < map.rect.bottom; ++y) {
            cells.MoveTo(0, y);
            for (i32 x = 0; x < map.rect.right; ++x) {
                CPaintCell* c = cells.NextCell(false);
                if (c)
                    *c = cell(x, y);
            }
        }
    }

    // Every cell's bytes, row by row, for comparing two runs cell for cell.
    std::vector<u8> CellBytes()
    {
        std::vector<u8> bytes;
        for (i32 y = 0; y < map.rect.bottom; ++y)
            for (i32 x = 0; x < map.rect.right; ++x) {
                CPaintCell c = CellAt(x, y);
                const u8* b = reinterpret_cast<const u8*>(&c);
                bytes.insert(bytes.end(), b, b + sizeof c);
            }
        return bytes;
    }
};
