#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "support/DemoProcess.h"
#include "support/Oracles.h"
#include "support/ResourceFiles.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"
#include "support/WholeFiles.h"

// A compiled tree of colour and image widgets carrying every kind of effect
// the resource compiler writes, shown in a real window by the application
// object: the window on the screen must show exactly the offscreen image the
// tree was drawn into.

namespace {

const char* const kDemo = VELMORA_BINARY_DIR "/tests/apps/colour_window_demo";
const char* const kRootName = "Velmora Colour Widgets";
const char* const kArtefacts = VELMORA_BINARY_DIR "/tests/artefacts";

// An 8-bit RGBA picture with opaque, translucent and clear parts, so the
// silhouette effects follow its alpha rather than its rectangle.
const char* const kPictureScript = R"(
import sys
from PIL import Image, ImageDraw
image = Image.new("RGBA", (120, 90), (0, 0, 0, 0))
draw = ImageDraw.Draw(image)
draw.ellipse((6, 6, 84, 84), fill=(230, 180, 40, 255))
draw.rectangle((60, 20, 114, 70), fill=(40, 120, 220, 150))
draw.ellipse((30, 30, 60, 60), fill=(250, 250, 250, 60))
for x in range(0, 120, 8):
    draw.line((x, 86, x + 4, 89), fill=(200, 40, 90, 255))
image.save(sys.argv[1])
data = open(sys.argv[1], "rb").read()
# 8 bits a sample, colour type 6 (RGBA), no background chunk.
assert data[24] == 8 and data[25] == 6 and b"bKGD" not in data
)";

// Ground 0xFF30405A; two panels and two pictures, one picture inside a
// panel, with shadows, glows, cut-outs, borders and gradients below,
// between and over them.
const char* const kTreeSource = R"(version 2
imag 100 Picture "picture.png"
cowg 1 Ground {
    xsiz 1024
    ysiz 768
    vsbl 1
    colr 0xFF30405A
    hier Panel Glass Badge
}
cowg 2 Panel {
    xpos 80
    ypos 70
    xsiz 360
    ysiz 260
    vsbl 1
    colr 0xFFC06040
    shad {
        radius 9
        offset 10 12
        opacity 220
    }
    glow {
        slot 1
        colour 0x40FFA0
        radius 14
        opacity 160
    }
    ctot {
        slot 2
        overlay over
        radius 3
        offset 2 2
    }
    brde {
        slot 1
        overlay over
        style 2 top left
        width 2
    }
    grdf {
        slot 3
        type radial
        blend overlay
        overlay between
        centre 0.3 0.4
        stop 0xFF2040E0 0.5
    }
    hier Inset
}
imwg 3 Inset {
    imag Picture
    stim 1
    xpos 200
    ypos 130
    vsbl 1
    shad {
        radius 4
        offset 5 5
        clip outside
    }
    glow {
        slot 1
        colour 0xFFFFFF
        radius 6
    }
    ctot {
        slot 2
        overlay over
        colour 0x200010
    }
    brde {
        slot 3
        overlay over
    }
    grdf {
        slot 1
        angle 0.125
        blend screen
        overlay over
        opacity 140
    }
}
cowg 4 Glass {
    xpos 520
    ypos 120
    xsiz 300
    ysiz 420
    vsbl 1
    colr 0x9060C0A0
    shad {
        colour 0x100020
        radius 20
        offset -6 14
        opacity 255
        clip outside
    }
    glow {
        slot 2
        radius 3
        opacity 40
        clip inside
        overlay over
    }
    ctot {
        slot 1
        overlay between
        radius 6
        offset 4 3
        opacity 128
    }
    brde {
        slot 2
        overlay between
        top 0xFFFFFFFF
        left 0x80FFFFFF
        right 0x60000000
        bottom 0xFF000000
        style 4 right bottom
        width 3
        opacity 200
    }
    grdf {
        slot 3
        type angular
        blend softlight
        overlay over
        stop 0xFFFF0000 0.25
        stop 0xFF00FF00 0.75
    }
}
imwg 5 Badge {
    imag Picture
    stim 1
    xpos 150
    ypos 520
    vsbl 1
    shad {
        radius 0
        offset 12 -8
        opacity 180
    }
    glow {
        slot 1
        colour 0xFF2020
        radius 25
        offset 3 3
        opacity 255
    }
    ctot {
        slot 3
        overlay over
        radius 2
        offset -2 -1
        opacity 200
    }
    brde {
        slot 1
        overlay over
        width 4
    }
    grdf {
        slot 2
        angle 0.3
        blend multiply
        overlay over
        stop 0xFFFFFF00 0.2
    }
}
)";

// The demo showing the tree of a resource file, ended when the test ends.
class TreeDemo : public DemoProcess {
public:
    TreeDemo(const std::string& tree, const std::string& dump, const std::string& move)
        : DemoProcess(kDemo,
              { { "VELMORA_DEMO_TREE", tree }, { "VELMORA_DEMO_DUMP", dump }, { "VELMORA_DEMO_MOVE", move } })
    {
    }
};

// Takes the window's screenshot into the artefacts as `name`.png, keeps the
// offscreen dump beside it as `name`Offscreen.png, and reports what the
// comparison script found: the offscreen image must be opaque (the window
// has no alpha to show), the shadows and glow must have reached it, and the
// screenshot must match it pixel for pixel.
std::string ShootAndCompare(const std::string& id, const std::string& dump, const std::string& name)
{
    std::filesystem::create_directories(kArtefacts);
    std::string settled = std::string(kArtefacts) + "/" + name + ".ppm";
    std::string shot = std::string(kArtefacts) + "/" + name + ".png";
    std::string expected = std::string(kArtefacts) + "/" + name + "Offscreen.png";
    if (!ShootWhenSettled(id, settled))
        return "no settled screenshot";
    printf("Window screenshot: %s\nOffscreen image: %s\n", shot.c_str(), expected.c_str());
    return RunPythonCode(R"(
import os
import sys
import numpy as np
from PIL import Image
settled = Image.open(sys.argv[4]).convert("RGB")
settled.save(sys.argv[1])
os.remove(sys.argv[4])
shot = np.asarray(settled).astype(int)
# A window with a menu bar is as much taller as the bar is high: the root's
# part is its lowest 768 rows.
if shot.shape[1] == 1024 and shot.shape[0] > 768:
    shot = shot[-768:]
raw = open(sys.argv[2], "rb").read()
offscreen = Image.frombytes("RGBA", (1024, 768), raw, "raw", "BGRA")
offscreen.save(sys.argv[3])
expected = np.asarray(offscreen).astype(int)
print("clear", int((expected[:, :, 3] != 255).sum()))
ground = np.array([0x30, 0x40, 0x5A])
# Just outside each widget where its shadow or glow falls: not the ground.
for name, x, y in (("panel shadow", 80 + 360 + 6, 70 + 260 + 8), ("badge glow", 150 + 60, 520 + 90 + 10)):
    print(name, int((expected[y, x, :3] == ground).all()))
if shot.shape != expected[:, :, :3].shape:
    print("size", shot.shape[1], shot.shape[0])
else:
    differ = (shot != expected[:, :, :3]).any(axis=2)
    print("differing", int(differ.sum()))
    ys, xs = np.nonzero(differ)
    if len(xs):
        print("first", int(xs[0]), int(ys[0]), shot[ys[0], xs[0]].tolist(), expected[ys[0], xs[0]].tolist())
)", { shot, dump, expected, settled });
}

void ExpectShownExactly(const std::string& report)
{
    EXPECT_NE(report.find("clear 0\n"), std::string::npos) << report;
    EXPECT_NE(report.find("panel shadow 0\n"), std::string::npos) << report;
    EXPECT_NE(report.find("badge glow 0\n"), std::string::npos) << report;
    EXPECT_NE(report.find("differing 0\n"), std::string::npos) << report;
}

}

// The tree as first shown, then with the glass pane and its effects moved
// over the panel's corner in the running window, where only what the move
// made dirty is drawn and shown again: both times the window equals the
// offscreen image. The screenshots stay under the build tree's
// tests/artefacts.
TEST(EffectWindow, TreeWithEveryEffectShowsItsOffscreenImage)
{
    SKIP_IF_MISSING(MissingPython({ "PIL", "numpy" }));
    SKIP_IF_MISSING(HaveTool("import") ? std::string() : std::string("ImageMagick's import is missing"));
    TempFolder folder;
    int status = -1;
    RunPythonCode(kPictureScript, { folder.Path("picture.png") }, &status);
    ASSERT_EQ(status, 0);
    std::string errors;
    ASSERT_TRUE(resource_files::CompileResources(folder.Path(), kTreeSource, errors)) << errors;

    std::string dump = folder.Path("offscreen.raw");
    TreeDemo demo(folder.Path("test.vrf"), dump, "Glass -110 -30");
    ASSERT_TRUE(demo.Started());
    std::string id;
    ASSERT_TRUE(WaitFor([&] {
        id = Trimmed(RunCommand("xdotool search --name " + Quote(kRootName) + " 2>/dev/null | head -n 1"));
        return !id.empty();
    }, 20000)) << "no window";
    ASSERT_TRUE(WaitFor([&] { return FileSize(dump) == 1024L * 768 * 4; }, 10000)) << "no offscreen image";
    ExpectShownExactly(ShootAndCompare(id, dump, "EffectWindow"));

    WriteFileText(dump + ".go", "");
    std::string moved = dump + ".moved";
    ASSERT_TRUE(WaitFor([&] { return FileSize(moved) == 1024L * 768 * 4; }, 10000)) << "no image after the move";
    ExpectShownExactly(ShootAndCompare(id, moved, "EffectWindowMoved"));
    // The move changed what is shown.
    EXPECT_NE(ReadFileText(dump), ReadFileText(moved));

    RunPythonScript(VELMORA_SOURCE_DIR "/tests/Vorlik/App/support/close_window.py", { id }, &status);
    ASSERT_EQ(status, 0);
    ASSERT_TRUE(demo.Ended(15000)) << "the demo did not end when its window was closed";
    ASSERT_TRUE(WIFEXITED(demo.Status()));
    EXPECT_EQ(WEXITSTATUS(demo.Status()), 0);
}
