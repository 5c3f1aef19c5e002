#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Tools/Base/CToolBase.h"
#include "Tools/ToolRegistry.h"
#include "Vorlik/Core/vCMemFile.h"
#include "support/ShellCommands.h"
#include "support/StrokePlayer.h"
#include "support/WholeFiles.h"

namespace paint_test {

inline std::vector<double> Numbers(const std::string& text)
{
    std::vector<double> values;
    std::istringstream in(text);
    for (double v; in >> v;)
        values.push_back(v);
    return values;
}

// Rows of whitespace-separated numbers, one a line.
inline std::vector<std::vector<double>> Rows(const std::string& text)
{
    std::vector<std::vector<double>> rows;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            rows.push_back(Numbers(line));
    return rows;
}

// Writes the lines to `fileName` in the build folder and has Python, after
// `prelude` (a model's import), print `call` for each line: an expression
// over the line's words `w` giving a row of numbers. The rows, one a line.
// Call through ASSERT_NO_FATAL_FAILURE.
inline void ModelRowsOverLines(const std::string& prelude, const std::string& call, const char* fileName,
    const std::string& lines, std::vector<std::vector<double>>& rows)
{
    std::string input = std::string(VELMORA_BINARY_DIR) + "/" + fileName;
    ASSERT_TRUE(WriteFileText(input, lines));
    std::string code = prelude
        + "for line in open(sys.argv[1]):\n"
          "    w = line.split()\n"
          "    r = "
        + call + "\n    print(*r)\n";
    rows = Rows(RunPythonCode(code, { input }));
}

// Saves a tool's block and loads it into `into`; the load's result.
inline eResult SaveAndLoad(CToolBase& from, CToolBase& into)
{
    vCMemFile file;
    file.SeekToStart();
    eResult r = from.SaveSettings(&file);
    if (r != eSuccess)
        return r;
    file.SeekToStart();
    return into.LoadSettings(&file);
}

// A state for a tool's PaintCell: previous and current head pressure and
// grain range, the dab kind.
inline void SetHeads(CToolBase& tool, f32 previousPressure, f32 currentPressure, i32 prevLow, i32 prevHigh,
    i32 curLow, i32 curHigh, i32 kind)
{
    tool.previousHead.sample.point.pressure = previousPressure;
    tool.currentHead.sample.point.pressure = currentPressure;
    tool.previousHead.grainLow = prevLow;
    tool.previousHead.grainHigh = prevHigh;
    tool.currentHead.grainLow = curLow;
    tool.currentHead.grainHigh = curHigh;
    tool.dabKind = kind;
}

// Plays every recorded stroke file with each tool twice, each run over a
// fresh rig that `fill` prepares: the first run changes the prepared cells,
// the second paints the same cells as the first. With `sample`, each tool
// plays only every third file, the files turning from one tool to the next
// (the sanitizer build's share of the whole table).
inline void ExpectEveryReplayRepeats(const std::vector<i32>& tools, const std::function<void(StrokeRig&)>& fill,
    bool sample = false)
{
    for (size_t t = 0; t < tools.size(); ++t)
        for (size_t f = 0; f < std::size(kStrokeFiles); ++f) {
            if (sample && (t + f) % 3 != 0)
                continue;
            const i32 id = tools[t];
            const char* name = kStrokeFiles[f];
            StrokePlayer player;
            ASSERT_TRUE(player.Load(name)) << name << ": " << player.error;
            std::vector<u8> first;
            for (int run = 0; run < 2; ++run) {
                ManualClock clock;
                auto rig = player.MakeRig();
                fill(*rig);
                std::unique_ptr<CToolBase> tool(static_cast<CToolBase*>(MakeTool(id)));
                ASSERT_TRUE(tool) << id;
                ASSERT_EQ(player.Play(*tool, *rig, clock), 0u) << id << " " << name;
                std::vector<u8> cells = rig->CellBytes();
                if (run == 0) {
                    first = cells;
                    StrokeRig blank(rig->map.rect.right, rig->map.rect.bottom);
                    fill(blank);
                    EXPECT_FALSE(cells == blank.CellBytes()) << id << " " << name;
                } else {
                    EXPECT_TRUE(cells == first) << id << " " << name;
                }
            }
        }
}

// A contact sheet: tiles of kSheetTile × kSheetTile RGB pixels.
constexpr i32 kSheetTile = 256;

// The rig's cells as RGB over white into the sheet's tile at (column, row).
inline void DrawSheetTile(StrokeRig& rig, std::vector<u8>& sheet, i32 sheetWidth, i32 column, i32 row)
{
    for (i32 y = 0; y < kSheetTile && y < rig.map.rect.bottom; ++y)
        for (i32 x = 0; x < kSheetTile && x < rig.map.rect.right; ++x) {
            CPaintCell c = rig.CellAt(x, y);
            u32 a = PixelAlpha(c.colour);
            u8* out = &sheet[(size_t(row * kSheetTile + y) * sheetWidth + size_t(column * kSheetTile + x)) * 3];
            out[0] = u8((PixelRed(c.colour) * a + 255 * (255 - a)) / 255);
            out[1] = u8((PixelGreen(c.colour) * a + 255 * (255 - a)) / 255);
            out[2] = u8((PixelBlue(c.colour) * a + 255 * (255 - a)) / 255);
        }
}

}
