/*
 * Writes small resource files of widget records and checks what the shape widgets read from them.
 * Write takes the records as Python list text, each with a type, a number, a name and its chunks,
 * and Load fills a widget from the record of a given name. Good records are checked field by
 * field; bad ones must make Load fail and raise an alert with the expected text. The last test
 * builds a whole tree through the widget constructor instead of loading single widgets.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/FakeAppServices.h"
#include "support/FakeSystemHost.h"
#include "support/ResourceFiles.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"
#include "support/WidgetRecordsFixture.h"
#include "Vorlik/FileIO/vCFile.h"
#include "Vorlik/Widgets/CWidgetConstructor.h"
#include "Vorlik/Widgets/Shapes/CFrameWidget.h"
#include "Vorlik/Widgets/Shapes/CRoRectWidget.h"
#include "Vorlik/Widgets/Shapes/CShadWidget.h"

// Frame, rounded-rectangle and shadow blocks written by the independent
// record writer (tests/Vorlik/Widgets/support/widget_records.py).

namespace {

class ShapeBlocks : public widget_records::RecordsFixture {
protected:
    ShapeBlocks()
        : RecordsFixture("shapes.vrf")
    {
    }
};

}

TEST_F(ShapeBlocks, RoundedRectangleChunks)
{
    // Python reads 1e999 as infinity, which is how the Inf and Bar records get a value that is not
    // finite. The 'bytes' entries give a chunk in hex: the one in NaN is eight bytes long, the one
    // in Short only five.
    Write("[('rrwg', 1, 'Panel', [('rrad', 'f32', 6.5), ('rbwd', 'f32', 2.5), ('rtbh', 'f32', 18.0),"
          " ('rbcl', 'u32', 0x80112233), ('colr', 'u32', 0xC0FFFFFF), ('rctl', 'u32', 0), ('rcbr', 'u32', 2)]),"
          " ('rrwg', 2, 'Again', [('rctl', 'u32', 0), ('rctl', 'u32', 1)]),"
          " ('rrwg', 3, 'Image', [('imag', 'u32', 7)]),"
          " ('rrwg', 4, 'NaN', [('rrad', 'bytes', '646172720000c07f')]),"
          " ('rrwg', 5, 'Inf', [('rbwd', 'f32', 1e999)]),"
          " ('rrwg', 6, 'Bar', [('rtbh', 'f32', -1e999)]),"
          " ('rrwg', 7, 'Short', [('vsbl', 'u32', 1), ('rbcl', 'bytes', '6c63627211')])]");
    CRoRectWidget panel;
    ASSERT_EQ(Load(panel, "Panel"), eSuccess);
    EXPECT_EQ(panel.radius, 6.5f);
    EXPECT_EQ(panel.borderWidth, 2.5f);
    EXPECT_EQ(panel.topBarHeight, 18.0f);
    EXPECT_EQ(panel.borderColour, 0x80112233u);
    EXPECT_EQ(panel.colour, 0xC0FFFFFFu);
    // The rctl and rcbr chunks each clear one bit of the default 15, leaving 6. The value 2 in
    // rcbr clears its corner just as 0 does in rctl, so a nonzero value is not enough to turn a
    // corner on.
    EXPECT_EQ(panel.cornerFlags, 15u & ~1u & ~8u);
    CRoRectWidget again;
    ASSERT_EQ(Load(again, "Again"), eSuccess);
    // Chunks apply in the order they are written: rctl 0 clears the corner and the later rctl 1
    // sets it again.
    EXPECT_EQ(again.cornerFlags, 15u);

    struct Refused {
        const char* name;
        const char* text;
    };
    // The five texts differ, so an alert raised for one record cannot pass for another's. The
    // Image entry shows that a rounded rectangle refuses the imag chunk, although it can be used
    // as an image widget.
    const Refused refused[] = { { "Image", "Unrecognised chunk in widget." }, { "NaN", "RoRectWidget rrad." },
        { "Inf", "RoRectWidget rbwd." }, { "Bar", "RoRectWidget rtbh." }, { "Short", "RoRectWidget rbcl." } };
    for (const Refused& r : refused) {
        CRoRectWidget widget;
        EXPECT_NE(Load(widget, r.name), eSuccess) << r.name;
        EXPECT_TRUE(Alerted(r.text)) << r.name;
    }
}

TEST_F(ShapeBlocks, FrameAndShadowChunks)
{
    Write("[('fmwg', 1, 'Frame', [('frcl', 'u32', 0x80FF0000), ('colr', 'u32', 0xFF00FF00)]),"
          " ('fmwg', 2, 'FrameShort', [('vsbl', 'u32', 1), ('frcl', 'bytes', '6c63726601')]),"
          " ('shwg', 3, 'Shadow', [('swsb', 'u32', 0), ('swsr', 'u32', 1), ('swst', 'u32', 1), ('swrd', 'f32', 3.0)]),"
          " ('shwg', 4, 'ShadowInf', [('swrd', 'f32', 1e999)]),"
          " ('shwg', 5, 'ShadowShort', [('vsbl', 'u32', 1), ('swsl', 'bytes', '6c73777301')]),"
          " ('shwg', 6, 'Plain', [('vsbl', 'u32', 1)])]");
    CFrameWidget frame;
    ASSERT_EQ(Load(frame, "Frame"), eSuccess);
    EXPECT_EQ(frame.frameColour, 0x80FF0000u);
    EXPECT_EQ(frame.colour, 0xFF00FF00u);
    CFrameWidget shortFrame;
    EXPECT_NE(Load(shortFrame, "FrameShort"), eSuccess);
    EXPECT_TRUE(Alerted("FrameWidget frcl."));

    CShadWidget shadow;
    ASSERT_EQ(Load(shadow, "Shadow"), eSuccess);
    // The side chunks change single bits of the default: swsb 0 takes the bottom away, and swsr
    // and swst add the right and the top.
    EXPECT_EQ(shadow.sides, u32(eShadowRight | eShadowTop));
    EXPECT_EQ(shadow.radius, 3.0f);
    CShadWidget plain;
    ASSERT_EQ(Load(plain, "Plain"), eSuccess);
    // A record without shadow chunks keeps the defaults, a bottom shadow in opaque black.
    EXPECT_EQ(plain.sides, u32(eShadowBottom));
    EXPECT_EQ(plain.colour, 0xFF000000u);
    CShadWidget inf;
    EXPECT_NE(Load(inf, "ShadowInf"), eSuccess);
    EXPECT_TRUE(Alerted("ShadWidget swrd."));
    CShadWidget shortShadow;
    EXPECT_NE(Load(shortShadow, "ShadowShort"), eSuccess);
    EXPECT_TRUE(Alerted("ShadWidget swsl."));
}

TEST_F(ShapeBlocks, ChildListsBuildEachKind)
{
    Write("[('wdgt', 1, 'Root', [('hier', 'hier', [('Frame', 'fmwg'), ('Panel', 'rrwg'), ('Shadow', 'shwg')])]),"
          " ('fmwg', 2, 'Frame', [('frcl', 'u32', 0xFF0000FF)]),"
          " ('rrwg', 3, 'Panel', [('rrad', 'f32', 4.0)]),"
          " ('shwg', 4, 'Shadow', [('swsl', 'u32', 1)])]");
    CWidget* root = CWidgetConstructor::CreateWidgetNamed(widget_records::Text("Root"));
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->GetChildCount(), 3);
    // Each kind sets its own bit when both its type and its loaded value are right, so 7 means all
    // three were found, in whatever order the children stand. The type test comes first in each
    // condition because the static_cast is valid only after it.
    u32 seen = 0;
    for (i32 i = 0; i < 3; ++i) {
        CWidget* child = root->GetChild(i);
        if (child->GetWidgetType() == kFrameWidgetType && static_cast<CFrameWidget*>(child)->frameColour == 0xFF0000FF)
            seen |= 1;
        if (child->GetWidgetType() == kRoRectWidgetType && static_cast<CRoRectWidget*>(child)->radius == 4.0f)
            seen |= 2;
        if (child->GetWidgetType() == kShadWidgetType
            && static_cast<CShadWidget*>(child)->sides == u32(eShadowBottom | eShadowLeft))
            seen |= 4;
    }
    EXPECT_EQ(seen, 7u);
    delete root;
}
