// A contact sheet for a person to look at: every paint tool at two sizes
// over every recorded stroke file, plus the pencil's tilt sweep, drawn as
// straight colour over white and written by Pillow to
// <build>/paint_contact_sheet.png. Pillow reads it back: each tile shows
// paint, and the pencil's side shading widens its marks on a tilted pen.
#include <gtest/gtest.h>

#include <memory>

#include "PaintTestSupport.h"
#include "Tools/Base/ToolHooks.h"
#include "Tools/Paint/CPencilNew.h"
#include "support/Oracles.h"
#include "support/ShellCommands.h"
#include "support/WholeFiles.h"
#include "support/document/RecordingBackbone.h"

using paint_test::DrawSheetTile;
using paint_test::kSheetTile;

TEST(PaintContactSheet, EveryToolAndSizeOverEveryStroke)
{
    SKIP_IF_MISSING(MissingPython({ "PIL", "numpy" }));
    RegisterTools();
    RecordingBackbone backbone;
    backbone.colour = 0xFF30508Cu;
    backbone.colourValue = 0.3f;
    SetToolBackbone(&backbone);
    const i32 tools[] = { kToolOil, kToolPencil, kToolEraser, kToolCrayon, kToolChalk,
        kToolTube, kToolRoller, kToolGlitter, kToolAirbrush };
    const f32 sizes[] = { 0.2f, 0.8f };
    const i32 columns = i32(std::size(kStrokeFiles));
    const i32 rows = 2 * i32(std::size(tools)) + 1;
    const i32 width = columns * kSheetTile;
    std::vector<u8> sheet(size_t(width) * rows * kSheetTile * 3, 255);
    i32 row = 0;
    for (i32 id : tools)
        for (f32 size : sizes) {
            for (i32 column = 0; column < columns; ++column) {
                StrokePlayer player;
                ASSERT_TRUE(player.Load(kStrokeFiles[column])) << player.error;
                auto rig = player.MakeRig();
                if (id == kToolEraser) {
                    // The eraser works on a field of paint.
                    rig->Fill([](i32, i32) {
                        CPaintCell v {};
                        v.colour = 0xFFB04020u;
                        v.thickness = 200;
                        return v;
                    });
                }
                std::unique_ptr<CToolBase> tool(static_cast<CToolBase*>(MakeTool(id)));
                tool->SetSize(size);
                ManualClock clock;
                ASSERT_EQ(player.Play(*tool, *rig, clock), 0u);
                DrawSheetTile(*rig, sheet, width, column, row);
            }
            ++row;
        }
    // The tilt sweep: the tilt recording with side shading 0, 0.5, 0.75, 1.
    for (i32 column = 0; column < 4; ++column) {
        StrokePlayer player;
        ASSERT_TRUE(player.Load("tilt")) << player.error;
        auto rig = player.MakeRig();
        CPencilNew pencil;
        pencil.SetSize(0.8f);
        pencil.SetProperty(kPropertySideShading, f32(column) / 4.0f + (column == 3 ? 0.25f : 0.0f));
        ManualClock clock;
        ASSERT_EQ(player.Play(pencil, *rig, clock), 0u);
        DrawSheetTile(*rig, sheet, width, column, row);
    }
    SetToolBackbone(nullptr);

    std::string raw = std::string(VELMORA_BINARY_DIR) + "/paint_contact_sheet.rgb";
    std::string png = std::string(VELMORA_BINARY_DIR) + "/paint_contact_sheet.png";
    ASSERT_TRUE(WriteFileBytes(raw, sheet));
    std::string out = RunPythonCode(
        "import sys, numpy as np\nfrom PIL import Image\n"
        "w, h = int(sys.argv[3]), int(sys.argv[4]); t = 256\n"
        "Image.frombytes('RGB', (w, h), open(sys.argv[1], 'rb').read()).save(sys.argv[2])\n"
        "a = np.asarray(Image.open(sys.argv[2]).convert('L')).astype(int)\n"
        "rows, cols = h // t, w // t\n"
        "for r in range(rows):\n"
        "    print(' '.join(str(int((a[r*t:(r+1)*t, c*t:(c+1)*t] < 250).sum())) for c in range(cols)))\n",
        { raw, png, std::to_string(width), std::to_string(rows * kSheetTile) });
    std::vector<std::vector<double>> inked = paint_test::Rows(out);
    ASSERT_EQ(inked.size(), size_t(rows)) << out;
    for (i32 r = 0; r < rows - 1; ++r)
        for (i32 c = 0; c < columns; ++c)
            EXPECT_GT(inked[size_t(r)][size_t(c)], 0) << "row " << r << " " << kStrokeFiles[c];
    // Each tool's larger size covers more than its smaller one on the line.
    for (i32 r = 0; r + 1 < rows - 1; r += 2)
        if (r != 4) {
            EXPECT_GT(inked[size_t(r + 1)][0], inked[size_t(r)][0]) << "row " << r;
        }
    // Side shading widens the tilted pencil's marks.
    EXPECT_GT(inked[size_t(rows - 1)][2], inked[size_t(rows - 1)][0]);
}
