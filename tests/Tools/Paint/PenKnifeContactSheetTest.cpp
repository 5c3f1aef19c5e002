// A contact sheet for a person to look at: the ink pen (plain and covering)
// and the palette knife over every recorded stroke file, on stripes of wet
// and dry paint, drawn as straight colour over white and written by Pillow
// to <build>/pen_knife_contact_sheet.png. Pillow reads it back and finds
// every tile changed from the untouched stripes.
#include <gtest/gtest.h>

#include <memory>

#include "PaintTestSupport.h"
#include "Tools/Base/ToolHooks.h"
#include "Tools/Paint/CPenNew.h"
#include "support/Oracles.h"
#include "support/ShellCommands.h"
#include "support/WholeFiles.h"
#include "support/document/RecordingBackbone.h"

namespace {
void Stripes(StrokeRig& rig)
{
    rig.Fill([](i32 x, i32) {
        bool wet = (x / 24) % 2 == 0;
        CPaintCell v {};
        v.colour = wet ? 0xFFE0B020u : 0xFFA0C0E0u;
        v.thickness = u16(wet ? 2500 : 40);
        v.wetness = u16(wet ? 65535 : 0);
        v.gloss = 120;
        return v;
    });
}
}

using paint_test::DrawSheetTile;
using paint_test::kSheetTile;

TEST(PenKnifeContactSheet, PenAndKnifeOverEveryStroke)
{
    SKIP_IF_MISSING(MissingPython({ "PIL", "numpy" }));
    RegisterTools();
    RecordingBackbone backbone;
    backbone.colour = 0xFF183060u;
    backbone.colourValue = 0.3f;
    SetToolBackbone(&backbone);
    struct Row {
        i32 id;
        u32 covering;
        f32 size;
    };
    // The last row is the untouched stripes, for comparison.
    const Row rows[] = { { kToolPen, 0, 0.3f }, { kToolPen, 1, 0.3f }, { kToolPaletteKnife, 0, 0.5f },
        { kToolPaletteKnife, 1, 0.5f }, { 0, 0, 0.0f } };
    const i32 columns = i32(std::size(kStrokeFiles));
    const i32 height = i32(std::size(rows)) * kSheetTile;
    const i32 width = columns * kSheetTile;
    std::vector<u8> sheet(size_t(width) * height * 3, 255);
    for (i32 r = 0; r < i32(std::size(rows)); ++r)
        for (i32 column = 0; column < columns; ++column) {
            StrokePlayer player;
            ASSERT_TRUE(player.Load(kStrokeFiles[column])) << player.error;
            auto rig = player.MakeRig();
            Stripes(*rig);
            if (rows[r].id != 0) {
                std::unique_ptr<CToolBase> tool(static_cast<CToolBase*>(MakeTool(rows[r].id)));
                tool->SetSize(rows[r].size);
                tool->SetProperty(rows[r].id == kToolPen ? kPropertyCoveringInk : 3000000181u, f32(rows[r].covering));
                ManualClock clock;
                ASSERT_EQ(player.Play(*tool, *rig, clock), 0u);
            }
            DrawSheetTile(*rig, sheet, width, column, r);
        }
    SetToolBackbone(nullptr);

    std::string raw = std::string(VELMORA_BINARY_DIR) + "/pen_knife_contact_sheet.rgb";
    std::string png = std::string(VELMORA_BINARY_DIR) + "/pen_knife_contact_sheet.png";
    ASSERT_TRUE(WriteFileBytes(raw, sheet));
    std::string out = RunPythonCode(
        "import sys, numpy as np\nfrom PIL import Image\n"
        "w, h = int(sys.argv[3]), int(sys.argv[4]); t = 256\n"
        "Image.frombytes('RGB', (w, h), open(sys.argv[1], 'rb').read()).save(sys.argv[2])\n"
        "a = np.asarray(Image.open(sys.argv[2])).astype(int)\n"
        "rows, cols = h // t, w // t\n"
        "for r in range(rows - 1):\n"
        "    print(' '.join(str(int((np.abs(a[r*t:(r+1)*t, c*t:(c+1)*t] - a[(rows-1)*t:, c*t:(c+1)*t]).sum(axis=2) > 6)"
        ".sum())) for c in range(cols)))\n",
        { raw, png, std::to_string(width), std::to_string(height) });
    std::vector<std::vector<double>> changed = paint_test::Rows(out);
    ASSERT_EQ(changed.size(), std::size(rows) - 1) << out;
    for (size_t r = 0; r < changed.size(); ++r)
        for (i32 c = 0; c < columns; ++c) {
            // A knife held still moves paint within one stripe, which a
            // sheet of colours cannot show.
            if (rows[r].id == kToolPaletteKnife && std::string(kStrokeFiles[c]) == "still")
                continue;
            EXPECT_GT(changed[r][size_t(c)], 20) << "row " << r << " " << kStrokeFiles[c];
        }
}
