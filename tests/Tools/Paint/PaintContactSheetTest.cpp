// A contact sheet for a person to look at: every paint tool at two sizes
// over every recorded stroke file, plus the pencil's tilt sweep, drawn as
// straight colour over white and written by Pillow to
// <build>/paint_contact_sheet.png. Pillow reads it back: each tile shows
// paint, and the pencil's side shading widens its marks on a tilted pen.
#include <gtest/gtest.h>

#include <memory>

#include "Tools/Base/ToolHooks.h"
#include "Tools/Paint/CPencilNew.h"
#include "Tools/ToolRegistry.h"
#include "support/Oracles.h"
#include "support/ShellCommands.h"
#include "support/StrokePlayer.h"
#include "support/WholeFiles.h"
#include "support/document/RecordingBackbone.h"

namespace {
const char* const kFiles[] = { "line", "scurve", "reversal", "circle", "spiral", "tap", "still", "fast", "mouse",
    "ramp", "tilt" };
constexpr i32 kTile = 256;

// The rig's cells as RGB over white, tile by tile into the sheet.
void DrawTile(StrokeRig& rig, std::vector<u8>& sheet, i32 sheetWidth, i32 column, i32 row)
{
    for (i32 y = 0; y < kTile && y < rig.map.rect.bottom; ++y)
        for (i32 x = 0; x < kTile && x < rig.map.rect.right; ++x) {
            CPaintCell c = rig.CellAt(x, y);
            u32 a = PixelAlpha(c.colour);
            u8* out = &sheet[(size_t(row * kTile + y) * sheetWidth + size_t(column * kTile + x)) * 3];
            out[0] = u8((PixelRed(c.colour) * a + 255 * (255 - a)) / 255);
            out[1] = u8((PixelGreen(c.colour) * a + 255 * (255 - a)) / 255);
            out[2] = u8((PixelBlue(c.colour) * a + 255 * (255 - a)) / 255);
        }
}
}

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
    const i32 columns = i32(std::size(kFiles));
    const i32 rows = 2 * i32(std::size(tools)) + 1;
    const i32 width = columns * kTile;
    std::vector<u8> sheet(size_t(width) * rows * kTile * 3, 255);
    i32 row = 0;
    for (i32 id : tools)
        for (f32 size : sizes) {
            for (i32 column = 0; column < columns; ++column) {
                StrokePlayer player;
                ASSERT_TRUE(player.Load(kFiles[column])) << player.error;
                auto rig = player.MakeRig();
                if (id == kToolEraser) {
                    // The eraser works on a field of paint.
                    for (i32 y = 0; y < rig->map.rect.bottom; ++y) {
                        rig->cells.MoveTo(0, y);
                        for (i32 x = 0; x < rig->map.rect.right; ++x) {
                            CPaintCell* c = rig->cells.NextCell(false);
                            CPaintCell v {};
                            v.colour = 0xFFB04020u;
                            v.thickness = 200;
                            *c = v;
                        }
                    }
                }
                std::unique_ptr<CToolBase> tool(static_cast<CToolBase*>(MakeTool(id)));
                tool->SetSize(size);
                ManualClock clock;
                ASSERT_EQ(player.Play(*tool, *rig, clock), 0u);
                DrawTile(*rig, sheet, width, column, row);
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
        DrawTile(*rig, sheet, width, column, row);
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
        { raw, png, std::to_string(width), std::to_string(rows * kTile) });
    std::vector<std::vector<long>> inked;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        inked.emplace_back();
        for (long n; words >> n;)
            inked.back().push_back(n);
    }
    ASSERT_EQ(inked.size(), size_t(rows)) << out;
    for (i32 r = 0; r < rows - 1; ++r)
        for (i32 c = 0; c < columns; ++c)
            EXPECT_GT(inked[size_t(r)][size_t(c)], 0) << "row " << r << " " << kFiles[c];
    // Each tool's larger size covers more than its smaller one on the line.
    for (i32 r = 0; r + 1 < rows - 1; r += 2)
        if (r != 4) {
            EXPECT_GT(inked[size_t(r + 1)][0], inked[size_t(r)][0]) << "row " << r;
        }
    // Side shading widens the tilted pencil's marks.
    EXPECT_GT(inked[size_t(rows - 1)][2], inked[size_t(rows - 1)][0]);
}
