#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Kinds/support/KindsFixture.h"
#include "Vorlik/Imaging/Resources/CGradient.h"
#include "Vorlik/Widgets/CBackdrop.h"

// The root widget's block, compiled by the resource compiler (hand-written
// by widget_records.py where the compiler refuses it), and the background
// it draws: colour, a picture repeated from the origin (decoded by Pillow
// for the expectation) and a black-to-white gradient at angles and radial.

using namespace kinds_test;

namespace {

const char* const kSource = R"(version 2
imag 501 TileRed "tile_red.png"
grad 600 Ramp {
    stop 0xFF000000 0
    stop 0xFFFFFFFF 1
}
imwg 700 Arrow {
    imag TileRed
    stim 1
    vsbl 1
}
bkdp 800 Plain {
    vsbl 1
}
bkdp 801 Clear {
    colr 0x00123456
}
bkdp 802 Pointed {
    curs "Arrow|3.9,-1.9"
    dcur "Arrow"
    whsb 2
    fscr 1
}
bkdp 803 Tiled {
    imag TileRed
}
bkdp 804 Down {
    grad Ramp
    grop 255
}
bkdp 805 Across {
    grad Ramp
    grop 255
    gran 0.25
}
bkdp 806 Up {
    grad Ramp
    grop 255
    gran 0.5
}
bkdp 807 Radial {
    grad Ramp
    grop 255
    grac 1
}
bkdp 808 Faint {
    grad Ramp
    grop 0
    colr 0xFF405060
}
)";

const char* const kHandWritten = "[('bkdp', 900, 'NotFull', [('fscr', 'u32', 2), ('whsb', 'u32', 0)]), "
                                 "('bkdp', 901, 'NoImage', [('imag', 'text', 'Nowhere')]), "
                                 "('bkdp', 902, 'NoComma', [('curs', 'text', 'Arrow|3')]), "
                                 "('bkdp', 903, 'Glowing', [('glow', 'u32', 1)]), "
                                 "('bkdp', 904, 'NoDefault', [('curs', 'text', 'Arrow|1,1'), "
                                 "('dcur', 'text', 'Other')])]";

class BackdropBlocks : public ResourceFixture {
protected:
    void SetUp() override { Compile(kSource, kHandWritten); }

    CBackdrop* Load(const char* name)
    {
        m_host.alerts.clear();
        return CBackdrop::CreateFromRes(Text(name));
    }

    // The background of a root of w × h drawn into a fresh image, all of it
    // or the clip.
    static std::vector<u32> Draw(CBackdrop* root, i32 w, i32 h, CIntRect clip = CIntRect())
    {
        root->SetSize(w, h, 0);
        CImage image(w, h);
        if (clip.IsEmpty())
            clip = CIntRect(0, 0, w, h);
        EXPECT_EQ(root->Render(clip, &image, 255), eSuccess);
        std::vector<u32> out;
        for (i32 y = 0; y < h; ++y) {
            for (i32 x = 0; x < w; ++x)
                out.push_back(u32(image.PixelRow(y)[x]));
        }
        return out;
    }
};

u32 Grey(u32 pixel)
{
    return pixel & 0xFF;
}

}

// Without 'colr' the ground is 0xFF303050; a colour of alpha 0 still draws
// opaque; a gradient of opacity 0 changes nothing.
TEST_F(BackdropBlocks, ColourIsOpaqueWithItsDefault)
{
    struct Case {
        const char* name;
        u32 expected;
    } cases[] = { { "Plain", 0xFF303050 }, { "Clear", 0xFF123456 }, { "Faint", 0xFF405060 } };
    for (const Case& c : cases) {
        CBackdrop* root = Load(c.name);
        ASSERT_NE(root, nullptr) << c.name;
        EXPECT_EQ(root->GetWidgetType(), kBackdropType);
        EXPECT_EQ(root->GetEventMask(), 0x1FFu) << "every event, whatever the block says";
        for (u32 pixel : Draw(root, 9, 7))
            ASSERT_EQ(pixel, c.expected) << c.name;
        delete root;
    }
}

// The picture repeats from the root's origin, also in a clip that starts
// inside a repeat.
TEST_F(BackdropBlocks, ImageRepeatsFromTheOrigin)
{
    Decoded tile = Pillow("tile_red.png", "RGBA");
    ASSERT_EQ(tile.width, 16);
    CBackdrop* root = Load("Tiled");
    ASSERT_NE(root, nullptr);
    const i32 w = 45, h = 31;
    CIntRect clip(5, 7, 40, 30);
    std::vector<u32> drawn = Draw(root, w, h, clip);
    for (i32 y = clip.top; y < clip.bottom; ++y) {
        for (i32 x = clip.left; x < clip.right; ++x)
            ASSERT_EQ(drawn[size_t(y * w + x)], tile.argb[size_t((y % 12) * 16 + x % 16)]) << x << "," << y;
    }
    EXPECT_EQ(drawn[0], 0u) << "nothing outside the clip";
    delete root;
}

// A black-to-white ramp at full strength: angle 0 runs down with one colour
// a row, 0.25 turns puts the last entries on the left with one colour a
// column, 0.5 turns puts them at the top; radial from the centre reaches
// the last entry at the corners.
TEST_F(BackdropBlocks, GradientDirections)
{
    const i32 w = 64, h = 48;
    CBackdrop* down = Load("Down");
    ASSERT_NE(down, nullptr);
    std::vector<u32> p = Draw(down, w, h);
    EXPECT_EQ(p[0], 0xFF000000u);
    EXPECT_GE(Grey(p[size_t((h - 1) * w)]), 0xF0u);
    for (i32 y = 0; y < h; ++y) {
        for (i32 x = 0; x < w; ++x) {
            ASSERT_EQ(p[size_t(y * w + x)], p[size_t(y * w)]) << "one colour a row";
            ASSERT_EQ(p[size_t(y * w + x)] >> 24, 0xFFu);
        }
        if (y > 0) {
            ASSERT_GT(Grey(p[size_t(y * w)]), Grey(p[size_t((y - 1) * w)])) << y;
        }
    }
    delete down;

    CBackdrop* across = Load("Across");
    ASSERT_NE(across, nullptr);
    p = Draw(across, w, h);
    EXPECT_GE(Grey(p[0]), 0xFCu) << "the last entries at the left";
    EXPECT_LE(Grey(p[size_t(w - 1)]), 0x03u);
    for (i32 x = 0; x < w; ++x) {
        for (i32 y = 0; y < h; ++y)
            ASSERT_EQ(p[size_t(y * w + x)], p[size_t(x)]) << "one colour a column at " << x << "," << y;
        if (x > 0) {
            ASSERT_LT(Grey(p[size_t(x)]), Grey(p[size_t(x - 1)])) << x;
        }
    }
    delete across;

    CBackdrop* up = Load("Up");
    ASSERT_NE(up, nullptr);
    p = Draw(up, w, h);
    EXPECT_GE(Grey(p[0]), 0xFCu) << "the last entries at the top";
    EXPECT_LE(Grey(p[size_t((h - 1) * w)]), 0x08u);
    delete up;

    CBackdrop* radial = Load("Radial");
    ASSERT_NE(radial, nullptr);
    ASSERT_NE(radial->gradient, nullptr);
    p = Draw(radial, w, h);
    const u32 last = (u32(radial->gradient->table[4095]) & 0xFFFFFF) | 0xFF000000;
    EXPECT_EQ(last, 0xFFFFFFFFu);
    // The centre falls on pixel (32, 24): the top-left corner is the
    // farthest and takes the last entry; the others come close.
    EXPECT_EQ(p[0], last);
    for (size_t corner : { size_t(w - 1), size_t((h - 1) * w), size_t(h * w - 1) })
        EXPECT_GE(Grey(p[corner]), 0xF0u) << corner;
    EXPECT_EQ(p[size_t((h / 2) * w + w / 2)], 0xFF000000u) << "the first entry at the centre";
    EXPECT_LT(Grey(p[size_t((h / 2) * w)]), 0xD0u) << "an edge is nearer than a corner";
    delete radial;
}

// 'curs' reads its hot spot truncated toward zero and 'dcur' selects it;
// 'whsb' 2 sets the window flag, 'fscr' 1 (and only 1) asks for the full
// screen.
TEST_F(BackdropBlocks, CursorsAndFlags)
{
    CBackdrop* root = Load("Pointed");
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->cursorList.count, 1);
    EXPECT_EQ(root->cursorList[0].hotSpot, CIntPoint(3, -1));
    EXPECT_EQ(root->GetCursorWidget(), root->cursorList[0].widget);
    EXPECT_EQ(root->cursorHotSpot, CIntPoint(3, -1));
    EXPECT_EQ(root->GetCursorWidget()->GetParent(), root);
    EXPECT_EQ(root->GetChildCount(), 0) << "a cursor is in no child list";
    EXPECT_EQ(root->windowFlag, 1u);
    EXPECT_EQ(root->axisX.size, 10000.0f);
    EXPECT_EQ(root->axisY.size, 10000.0f);
    EXPECT_EQ(root->SetCursorByIndex(1), eBadParameter);
    EXPECT_EQ(root->SetCursorByIndex(-1), eBadParameter);
    EXPECT_EQ(root->GetCursorWidget(), root->cursorList[0].widget) << "a refused index changes nothing";
    EXPECT_EQ(root->SetCursorByName(Text("Nothing")), eBadParameter);
    EXPECT_EQ(root->SetCursorByID(700), eSuccess);
    delete root;

    CBackdrop* plain = Load("NotFull");
    ASSERT_NE(plain, nullptr);
    EXPECT_NE(plain->axisX.size, 10000.0f);
    EXPECT_EQ(plain->windowFlag, 0u);
    delete plain;
}

// A missing picture, a cursor text without its comma, an effect chunk and
// a default cursor that is not listed each fail the read with their alert.
TEST_F(BackdropBlocks, BadBlocksFailWithTheirAlert)
{
    struct Case {
        const char* name;
        const char* alert;
    } cases[] = {
        { "NoImage", "Backdrop image load failed!" },
        { "NoComma", "Backdrop curs." },
        { "Glowing", "Unrecognised chunk in widget." },
        { "NoDefault", "Backdrop default cursor init failed!" },
    };
    for (const Case& c : cases) {
        CBackdrop* root = Load(c.name);
        EXPECT_EQ(root, nullptr) << c.name;
        delete root;
        EXPECT_TRUE(Alerted(c.alert)) << c.name;
    }
}

// The compiler refuses what the program would fail on.
TEST_F(BackdropBlocks, CompilerRefusesWhatTheProgramFails)
{
    struct Case {
        const char* body;
        const char* message;
    } cases[] = {
        { "imag Nowhere", "no 'imag' record is named" },
        { "grad Nowhere", "no 'grad' record is named" },
        { "curs \"Arrow|1\"", "recordName|x,y" },
        { "curs \"Arrow|1,2\"\n    dcur \"Other\"", "default cursor" },
        { "grop 256", "an opacity" },
        { "gran nan", "32-bit float" },
        { "glow 1", "take no effect chunk" },
        { "fscr 2", "a flag" },
    };
    for (const Case& c : cases) {
        std::string source = std::string("version 2\nimwg 1 Arrow {\n    vsbl 1\n}\nbkdp 2 Root {\n    ") + c.body
            + "\n}\n";
        std::string errors;
        EXPECT_TRUE(Refused(source, errors)) << c.body;
        EXPECT_NE(errors.find(c.message), std::string::npos) << c.body << ": " << errors;
    }
}

// The background pixel for pixel against backdrop_model.py, which computes
// it from the written rules: the row entry of angle 0, the 16.16
// accumulator at angles (started from the clip's left edge), the radial
// distance in double precision with its single-precision scale, the end
// entries past the table, and the blend toward each entry by its alpha and
// the gradient's strength.
TEST(BackdropBackground, EqualsTheModelOfItsRules)
{
    TempFolder temp;
    FakeAppServices app;
    CGradient* gradient = new CGradient(CPixel(0xFF102040), CPixel(0xFFF0E0A0));
    gradient->AddPoint(CPixel(0x80C03070), 0.45f);
    gradient->AddPoint(CPixel(0x00FFFFFF), 0.8f);
    gradient->BuildTable();
    const std::string table = temp.Path("table");
    WriteFileBytes(table, gradient->table, 4096 * 4);
    struct Case {
        const char* mode;
        f32 angle;
        f32 cx;
        f32 cy;
        u32 opacity;
        CIntRect clip;
    } cases[] = {
        { "down", 0.0f, 0.5f, 0.5f, 200, CIntRect(0, 0, 97, 61) },
        { "angle", 0.125f, 0.5f, 0.5f, 255, CIntRect(0, 0, 97, 61) },
        { "angle", 0.3f, 0.5f, 0.5f, 77, CIntRect(13, 7, 90, 55) },
        { "angle", 0.7f, 0.5f, 0.5f, 200, CIntRect(0, 0, 97, 61) },
        { "angle", -0.25f, 0.5f, 0.5f, 255, CIntRect(0, 0, 97, 61) },
        { "radial", 0.0f, 0.5f, 0.5f, 255, CIntRect(0, 0, 97, 61) },
        { "radial", 0.0f, 0.3f, 0.83f, 140, CIntRect(5, 3, 97, 61) },
    };
    CBackdrop root;
    root.gradient = gradient;
    root.backColour = CPixel(0x00336699);
    ASSERT_EQ(root.SetSize(97, 61, 0), eSuccess);
    for (const Case& c : cases) {
        root.gradientRadial = std::string(c.mode) == "radial";
        root.gradientAngle = c.angle;
        root.gradientCentreX = c.cx;
        root.gradientCentreY = c.cy;
        root.gradientOpacity = i32(c.opacity);
        CImage image(97, 61);
        ASSERT_EQ(root.Render(c.clip, &image, 255), eSuccess);
        const std::string out = temp.Path("model");
        int status = -1;
        RunPythonScript(std::string(VELMORA_SOURCE_DIR) + "/tests/Vorlik/Widgets/support/backdrop_model.py",
            { table, out, "97", "61", std::to_string(c.clip.left), std::to_string(c.clip.top),
                std::to_string(c.clip.right), std::to_string(c.clip.bottom), "0x00336699", std::to_string(c.opacity),
                c.mode, std::to_string(c.angle), std::to_string(c.cx), std::to_string(c.cy) },
            &status);
        ASSERT_EQ(status, 0) << c.mode;
        std::string bytes = ReadFileText(out);
        ASSERT_EQ(bytes.size(), size_t(c.clip.Width()) * c.clip.Height() * 4) << c.mode;
        size_t i = 0;
        for (i32 y = c.clip.top; y < c.clip.bottom; ++y) {
            for (i32 x = c.clip.left; x < c.clip.right; ++x, ++i) {
                u32 expected = 0;
                std::memcpy(&expected, bytes.data() + i * 4, 4);
                ASSERT_EQ(u32(image.PixelRow(y)[x]), expected)
                    << c.mode << " " << c.angle << " at " << x << "," << y;
            }
        }
    }
}
