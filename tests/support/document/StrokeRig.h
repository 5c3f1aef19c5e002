#pragma once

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
};
