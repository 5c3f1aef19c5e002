/*
 * Compiles one resource script, loads its widgets under a test root and compares pixels. The first
 * test draws each attached effect alone through DrawnBox and checks the touched pixels against the
 * widget's effectArea. The second applies random changes and has WindowShowsTheTree compare the
 * window with a full render after each one. CompiledTree supplies the open resource file the
 * widgets are created from, so it has to be built, and its compiled flag checked, before any
 * widget is loaded.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "support/FakeAppServices.h"
#include "support/FakeSystemHost.h"
#include "support/Oracles.h"
#include "support/ResourceFiles.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"
#include "support/widgets/TestRootWidget.h"
#include "Vorlik/FileIO/vCFile.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Widgets/CCoWidget.h"
#include "Vorlik/Widgets/CWidgetEffectBase.h"
#include "Vorlik/Widgets/Effects/EffectDrawing.h"

// A compiled tree of colour and image widgets with effects on every layer.
// Each effect, drawn alone on a wide target, stays inside the area its widget
// claims for its effects, which is all the tree ever redraws or clips to. And
// changed step by step: after each change the window, which only redraws
// what the tree reported dirty, equals a fresh render of the whole tree. An
// effect whose reach was left out of a widget's dirty area (a shadow's
// offset, a glow's spread, an effect drawn over the children) would leave a
// stale trail behind.

namespace {

// The same size as Ground in the script, so Ground covers the whole root at the start; change them
// together.
constexpr i32 kRedrawRootWidth = 240;
constexpr i32 kRedrawRootHeight = 180;

// An 8-bit RGBA picture with opaque, translucent and clear parts.
const char* const kPictureScript = R"(
import sys
from PIL import Image, ImageDraw
image = Image.new("RGBA", (40, 30), (0, 0, 0, 0))
draw = ImageDraw.Draw(image)
draw.ellipse((2, 2, 28, 28), fill=(230, 180, 40, 255))
draw.rectangle((20, 6, 38, 24), fill=(40, 120, 220, 150))
image.save(sys.argv[1])
)";

// Panel, Glass and Badge sit on Ground, and Inset sits inside Panel. Panel, Glass and Badge carry
// five effects each and Inset three, 18 in all, a total the first test counts. Within a widget no
// two effects may share both layer and slot, because the later would replace the earlier and the
// count would fall short.
const char* const kTreeSource = R"(version 2
imag 100 Picture "picture.png"
cowg 1 Ground {
    xsiz 240
    ysiz 180
    vsbl 1
    colr 0xFF30405A
    hier Panel Glass Badge
}
cowg 2 Panel {
    xpos 20
    ypos 20
    xsiz 90
    ysiz 70
    vsbl 1
    colr 0xFFC06040
    shad {
        radius 5
        offset 7 9
    }
    glow {
        slot 1
        radius 8
        opacity 160
        overlay between
    }
    ctot {
        slot 2
        overlay over
        radius 3
    }
    brde {
        slot 1
        overlay over
        width 2
    }
    grdf {
        slot 3
        type radial
        blend overlay
        overlay between
    }
    hier Inset
}
imwg 3 Inset {
    imag Picture
    stim 1
    xpos 30
    ypos 25
    vsbl 1
    shad {
        radius 3
        offset 4 4
    }
    glow {
        slot 1
        radius 6
        overlay over
    }
    grdf {
        slot 2
        blend screen
        overlay over
        opacity 120
    }
}
cowg 4 Glass {
    xpos 130
    ypos 30
    xsiz 80
    ysiz 110
    vsbl 1
    colr 0x9060C0A0
    shad {
        radius 12
        offset -6 10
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
        radius 4
        opacity 128
    }
    brde {
        slot 2
        overlay between
        width 3
    }
    grdf {
        slot 3
        type angular
        blend softlight
        overlay over
    }
}
imwg 5 Badge {
    imag Picture
    stim 1
    xpos 60
    ypos 120
    vsbl 1
    shad {
        radius 0
        offset 9 -6
    }
    glow {
        slot 1
        colour 0xFF2020
        radius 14
        offset 3 3
        opacity 255
    }
    ctot {
        slot 3
        overlay over
        offset -2 -1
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
    }
}
)";

// A constructor can't use the fatal ASSERT macros, so failures are recorded as non-fatal ones and
// left in compiled for the test to assert on.
class CompiledTree {
public:
    CompiledTree()
    {
        int status = -1;
        // The picture has to exist before compiling, because the script's imag entry refers to it
        // by file name.
        RunPythonCode(kPictureScript, { m_temp.Path("picture.png") }, &status);
        EXPECT_EQ(status, 0);
        std::string errors;
        compiled = resource_files::CompileResources(m_temp.Path(), kTreeSource, errors);
        EXPECT_TRUE(compiled) << errors;
        // From here compiled also means that the file could be opened, so one flag covers both
        // steps.
        if (compiled)
            compiled = resource_files::OpenFile(m_file, m_temp.Path("test.vrf")) == eSuccess;
        m_app.resourceFile = &m_file;
    }
    ~CompiledTree() { m_file.Close(); }

    bool compiled { false };

private:
    // Declared first and so destroyed last: the file inside the folder is closed before the folder
    // object goes.
    TempFolder m_temp;
    FakeAppServices m_app;
    FakeSystemHost m_host;
    vCFile m_file;
};

// Ground is left out because it has no effects. The second test fills its widget list in this
// order and uses the same index for the name in its failure message.
const char* const kNames[] = { "Panel", "Inset", "Glass", "Badge" };

// The box of pixels an effect changes when drawn alone over grey, in its
// widget's coordinates. The blurred effects are asked for far more than
// their reach, which their kernels must end within; the others fill or edge
// whatever they are given, so they get their bounds, as the tree's clip does.
CIntRect DrawnBox(CWidgetEffectBase* effect, i32 w, i32 h)
{
    u32 type = effect->GetEffectType();
    bool blurred = type == kShadowEffectType || type == kGlowEffectType || type == kCutoutEffectType;
    // Has to exceed the reach of every blurred effect, or a spill would be cut off by the image
    // edge and go unseen. The farthest here is Glass's shadow: radius 12 spreads about 26 pixels,
    // and its offset of 10 makes 36 downwards.
    constexpr i32 kRoom = 80;
    constexpr CPixel kGrey = 0xFF808080;
    CImage target;
    // A right edge left of the left edge marks failure, which the caller can tell from the empty
    // box of an effect that changed nothing.
    if (target.SetSize(w + 2 * kRoom, h + 2 * kRoom) != eSuccess)
        return CIntRect(0, 0, -1, -1);
    // Puts the widget's point (0, 0) at pixel (80, 80), leaving room on all four sides.
    target.offsetX = kRoom;
    target.offsetY = kRoom;
    {
        // Scoped so that this navigator is gone before Render draws into the same image.
        CImNav nav(&target);
        nav.Fill(kGrey);
    }
    CIntRect asked = blurred ? CIntRect(-kRoom, -kRoom, w + kRoom, h + kRoom) : effect->bounds;
    if (effect->Render(asked, &target, 255) != eSuccess)
        return CIntRect(0, 0, -1, -1);
    CIntRect box(0, 0, 0, 0);
    bool any = false;
    CImNav nav(&target);
    for (i32 y = 0; y < nav.height; ++y) {
        for (i32 x = 0; x < nav.width; ++x) {
            // Any difference counts, alpha included. A pixel the effect blends back to exactly
            // this grey can't be told from an untouched one.
            if (nav.Row32(y)[x] == kGrey)
                continue;
            // Converts back to widget coordinates with exclusive right and bottom edges: pixel
            // (80, 80) becomes {0, 0, 1, 1}. That lets the box be compared directly with an effect
            // area.
            CIntRect pixel(x - kRoom, y - kRoom, x - kRoom + 1, y - kRoom + 1);
            // The first changed pixel has to replace the initial box instead of extending it.
            // Otherwise an effect touching only x from 10 to 20 would be reported as starting at
            // 0.
            if (!any) {
                box = pixel;
                any = true;
            } else {
                box.left = std::min(box.left, pixel.left);
                box.top = std::min(box.top, pixel.top);
                box.right = std::max(box.right, pixel.right);
                box.bottom = std::max(box.bottom, pixel.bottom);
            }
        }
    }
    return box;
}

::testing::AssertionResult WindowShowsTheTree(TestRootWidget& root)
{
    CImage whole(kRedrawRootWidth, kRedrawRootHeight);
    // Drawn into a separate image, which serves as the reference for what the window has gathered
    // from its partial redraws.
    if (root.RenderWholeInto(whole) != eSuccess)
        return ::testing::AssertionFailure() << "the full render failed";
    for (i32 y = 0; y < kRedrawRootHeight; ++y) {
        for (i32 x = 0; x < kRedrawRootWidth; ++x) {
            // The comparison is exact, without tolerance, so a partial redraw must blend to the
            // very same values as a full one.
            if (root.WindowPixel(x, y) != whole.PixelRow(y)[x]) {
                return ::testing::AssertionFailure() << "differs at " << x << "," << y << ": window " << std::hex
                                                     << root.WindowPixel(x, y) << ", full render "
                                                     << whole.PixelRow(y)[x];
            }
        }
    }
    return ::testing::AssertionSuccess();
}

}

TEST(EffectRedraw, EveryEffectDrawsInsideItsWidgetsEffectArea)
{
    SKIP_IF_MISSING(MissingPython({ "PIL" }));
    CompiledTree tree;
    ASSERT_TRUE(tree.compiled);
    TestRootWidget root(kRedrawRootWidth, kRedrawRootHeight, 0xFFFFFFFF);
    CWidget* ground = CCoWidget::CreateFromRes(u32(1));
    ASSERT_NE(ground, nullptr);
    ASSERT_EQ(root.AddChild(ground, 1), eSuccess);
    int attached = 0;
    int drawing = 0;
    // As loaded, then resized (which rebuilds every effect).
    for (int pass = 0; pass < 2; ++pass) {
        for (const char* name : kNames) {
            CWidget* widget = ground->FindByName(vCString(name));
            ASSERT_NE(widget, nullptr) << name;
            if (pass == 1) {
                // The growth is added to the current size, so Panel goes from 90 by 70 to 107 by
                // 79. The areas and boxes below are then measured at the new size.
                ASSERT_EQ(widget->SetSize(widget->GetWidth() + 17, widget->GetHeight() + 9, 1), eSuccess);
            }
            // effectArea is kept in the parent's coordinates, while DrawnBox answers in the
            // widget's own. For Panel at x 20, an area edge at 3 becomes -17.
            CIntRect area = widget->effectArea - CIntPoint(widget->rect.left, widget->rect.top);
            for (i32 layer = 0; layer < CWidget::kEffectLayers; ++layer) {
                for (i32 slot = 0; slot < CWidget::kEffectSlots; ++slot) {
                    CWidgetEffectBase* effect = widget->effects[layer][slot];
                    if (!effect)
                        continue;
                    ++attached;
                    CIntRect box = DrawnBox(effect, widget->GetWidth(), widget->GetHeight());
                    // Stops on the failure box, whose right edge is -1; an empty box passes.
                    ASSERT_GE(box.right, box.left) << name << " layer " << layer << " slot " << slot;
                    // An effect that changed nothing has no box to check. It is left out of
                    // drawing, so the final comparison of the counts still catches it.
                    if (box.right == box.left)
                        continue;
                    ++drawing;
                    EXPECT_TRUE(box.left >= area.left && box.top >= area.top && box.right <= area.right
                        && box.bottom <= area.bottom)
                        << name << " layer " << layer << " slot " << slot << " pass " << pass << ": drawn {"
                        << box.left << ", " << box.top << ", " << box.right << ", " << box.bottom
                        << "}, effect area {" << area.left << ", " << area.top << ", " << area.right << ", "
                        << area.bottom << "}";
                }
            }
        }
    }
    // All eighteen chunks of the source became effects, and each draws
    // something over grey.
    EXPECT_EQ(attached, 2 * 18);
    EXPECT_EQ(drawing, attached);
}

TEST(EffectRedraw, EveryChangeLeavesTheWindowAsAFullRender)
{
    SKIP_IF_MISSING(MissingPython({ "PIL" }));
    CompiledTree tree;
    ASSERT_TRUE(tree.compiled);

    for (u32 seed = 1; seed <= 6; ++seed) {
        // The generator gives the same numbers for the same seed, so the seed and step in a
        // failure message are enough to repeat the run with the same build.
        std::mt19937 random(seed);
        // Each seed gets a new root and newly loaded widgets, so changes made under one seed don't
        // carry over into the next. The compiled file is shared.
        TestRootWidget root(kRedrawRootWidth, kRedrawRootHeight, 0xFFFFFFFF);
        CWidget* ground = CCoWidget::CreateFromRes(u32(1));
        ASSERT_NE(ground, nullptr);
        ASSERT_EQ(root.AddChild(ground, 1), eSuccess);
        std::vector<CWidget*> widgets;
        for (const char* name : kNames) {
            widgets.push_back(ground->FindByName(vCString(name)));
            ASSERT_NE(widgets.back(), nullptr) << name;
        }
        // Checked before any change, so that a fault in the first drawing isn't blamed on step 0.
        ASSERT_TRUE(WindowShowsTheTree(root)) << "seed " << seed << " at the start";
        for (int step = 0; step < 30; ++step) {
            size_t pick = random() % widgets.size();
            CWidget* widget = widgets[pick];
            std::string what;
            switch (random() % 5) {
            case 0:
                what = "move";
                // Moves by -20 to 20 across and -15 to 15 down. The cast comes before the
                // subtraction because the generator's numbers are unsigned and would wrap below
                // zero.
                ASSERT_EQ(widget->MoveBy(i32(random() % 41) - 20, i32(random() % 31) - 15, 1), eSuccess);
                break;
            case 1:
                what = "resize";
                // Sizes run from 10 to 89 by 10 to 69, so a widget never becomes empty.
                ASSERT_EQ(widget->SetSize(10 + i32(random() % 80), 10 + i32(random() % 60), 1), eSuccess);
                break;
            case 2:
                what = "show or hide";
                widget->SetVisible(widget->IsVisible() ? 0 : 1, 1);
                break;
            case 3:
                what = "reorder";
                // Matters for Panel, Glass and Badge, which can overlap on Ground. Inset is
                // Panel's only child and has no sibling to pass.
                widget->BringToFront(1);
                break;
            default:
                what = "opacity";
                widget->SetOpacity(random() % 256, 1);
                break;
            }
            // Checked after every step and fatal, because stale pixels could stay in the window
            // and make later steps fail for a change they didn't cause.
            ASSERT_TRUE(WindowShowsTheTree(root)) << "seed " << seed << ", step " << step << ": " << what << " "
                                                  << kNames[pick];
        }
    }
}
