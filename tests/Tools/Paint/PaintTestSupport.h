#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "Tools/Base/CToolBase.h"
#include "Vorlik/Core/vCMemFile.h"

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

}
