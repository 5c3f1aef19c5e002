// The inside of every paint tool's straight stroke, judged from outside the
// code: the stroke replay program paints a straight line with the real tool
// at three sizes and two pressures and writes the cells, and a NumPy script
// (interior_statistics.py) measures the stroke's interior against the
// numbers of the tool's own rules: thickness within the bounds its pressure
// gives, one colour for one load, and for the oil brush streaks that run
// with the stroke on an evenly lit surface. The tests' models of the tools
// follow the same formulas as the tools; these statistics do not.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "support/Oracles.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"

namespace {
const std::string kProgram = VELMORA_BINARY_DIR "/tools/strokereplay/strokereplay";
const std::string kScript = VELMORA_SOURCE_DIR "/tests/Tools/Paint/interior_statistics.py";

// Runs the script over the named tools and expects every check it printed
// to hold; answers how many checks it printed.
int ExpectInteriorsHold(const std::vector<std::string>& tools)
{
    TempFolder folder;
    std::vector<std::string> arguments { kProgram, folder.Path("") };
    arguments.insert(arguments.end(), tools.begin(), tools.end());
    int status = -1;
    const std::string report = RunPythonScript(kScript, arguments, &status);
    std::printf("%s", report.c_str());
    EXPECT_NE(status, 2) << "a replay did not run:\n" << report;
    std::istringstream lines(report);
    std::string line;
    int checks = 0;
    while (std::getline(lines, line)) {
        ++checks;
        EXPECT_EQ(line.find(" FAIL "), std::string::npos) << line;
    }
    EXPECT_EQ(status, 0) << report;
    return checks;
}
}

struct ToolChecks {
    const char* tool;
    // Checks printed for each of three sizes by two pressures.
    int perCase;
};

class PaintInterior : public ::testing::TestWithParam<ToolChecks> { };

// Every tool: thickness within its bounds and one colour; the oil brush
// also streaks along the stroke and lights without speckle.
TEST_P(PaintInterior, StraightStrokeInteriorHoldsTheToolsNumbers)
{
    SKIP_IF_MISSING(MissingPython({ "numpy", "PIL" }));
    EXPECT_EQ(ExpectInteriorsHold({ GetParam().tool }), 3 * 2 * GetParam().perCase);
}

INSTANTIATE_TEST_SUITE_P(Tools, PaintInterior,
    ::testing::Values(ToolChecks { "oil", 4 }, ToolChecks { "pencil", 2 }, ToolChecks { "crayon", 2 },
        ToolChecks { "chalk", 2 }, ToolChecks { "pen", 2 }, ToolChecks { "knife", 2 }, ToolChecks { "eraser", 2 },
        ToolChecks { "smudge", 2 }, ToolChecks { "tube", 2 }, ToolChecks { "glitter", 2 },
        ToolChecks { "airbrush", 2 }, ToolChecks { "roller", 2 }),
    [](const ::testing::TestParamInfo<ToolChecks>& info) { return std::string(info.param.tool); });
