/*
 * Writes small widget records into a resource file and checks what the application builds from
 * them. A test hands a spec to Write, reads a record by name through Load or a creating function,
 * then compares the result code, the alerts collected by the host and the widget's fields. Write
 * comes first, because the record is looked up in the file it produced. Several failures share a
 * result code, so the alert text tells them apart.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/FakeAppServices.h"
#include "support/FakeSystemHost.h"
#include "support/ResourceFiles.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"
#include "support/WholeFiles.h"
#include "support/WidgetRecordsFixture.h"
#include "Vorlik/Core/vCResourceDirectory.h"
#include "Vorlik/FileIO/vCFile.h"
#include "Vorlik/Widgets/CCoWidget.h"
#include "Vorlik/Widgets/CWidget.h"
#include "Vorlik/Widgets/CWidgetConstructor.h"

// Widget blocks written by an independent script from the published layout
// (support/widget_records.py) or by the resource compiler, read through the
// application's resource file.

namespace {

using widget_records::Text;

class WidgetBlocks : public widget_records::RecordsFixture {
protected:
    WidgetBlocks()
        : RecordsFixture("blocks.vrf")
    {
    }
};

// One usrd text of the form index|kind|number and what loading it must give. For real the stored
// word is the bit pattern of a single precision float, so 0.25 is expected as 0x3E800000.
struct UserDataCase {
    const char* text;
    eResult result;
    // The slot written and its word; a text that passes but stores nothing
    // has no slot (-1).
    i32 slot;
    uintptr_t word;
};

}

// An int is fitted to an unsigned 32 bit word: 3.9 is cut to 3, -3 becomes 0 and 1e10 stops at
// 0xFFFFFFFF. Index 8 and an unknown kind give eBadParameter, a missing separator gives eHandled,
// and index -1 is accepted without storing.
TEST_F(WidgetBlocks, UserDataTexts)
{
    const UserDataCase cases[] = {
        { "8|int|1", eBadParameter, -1, 0 },
        { "-1|int|5", eSuccess, -1, 0 },
        { "2|int|-3", eSuccess, 2, 0 },
        { "2|int|3.9", eSuccess, 2, 3 },
        { "1|real|0.25", eSuccess, 1, 0x3E800000 },
        { "3|int|1e10", eSuccess, 3, 0xFFFFFFFF },
        { "1|float|2", eBadParameter, -1, 0 },
        { "no separator", eHandled, -1, 0 },
        { "4|int", eHandled, -1, 0 },
    };
    for (const UserDataCase& c : cases) {
        // Every slot starts at 7, so "stores nothing" and "stores 0" differ.
        std::string chunks = "[";
        for (int i = 0; i < 8; ++i)
            chunks += "('usrd', 'text', '" + std::to_string(i) + "|int|7'), ";
        // The tested text follows the fillers, so a value it stores replaces the 7 already in that
        // slot.
        chunks += "('usrd', 'text', '" + std::string(c.text) + "')]";
        Write("[('wdgt', 1, 'W', " + chunks + ")]");
        CWidget widget;
        EXPECT_EQ(Load(widget, "W"), c.result) << c.text;
        if (c.result != eSuccess) {
            EXPECT_TRUE(Alerted(c.text[0] == '8' ? "Widget usrd index too high." : "Widget usrd.")) << c.text;
            continue;
        }
        // With c.slot at -1 no slot matches, so all eight must still hold 7. This also catches a
        // write to a wrong slot.
        for (i32 slot = 0; slot < 8; ++slot)
            EXPECT_EQ(widget.GetUserData(u32(slot)), slot == c.slot ? c.word : 7u) << c.text << " slot " << slot;
    }
}

// Blanks around the index and trailing letters after the number are tolerated. Were x1F read as 0,
// slot 0 would be a valid target and the first load would succeed. The good second chunk does not
// rescue that block.
TEST_F(WidgetBlocks, TheHexIndexAndPaddedNumberAreReadLikeTheProgramReadsThem)
{
    Write("[('wdgt', 1, 'W', [('usrd', 'text', ' x1F |int| 12abc'), ('usrd', 'text', '6|int| 12abc')])]");
    CWidget widget;
    // Index 0x1F is too high; the reader refuses it.
    EXPECT_EQ(Load(widget, "W"), eBadParameter);
    Write("[('wdgt', 1, 'W', [('usrd', 'text', '6|int| 12abc')])]");
    CWidget second;
    ASSERT_EQ(Load(second, "W"), eSuccess);
    EXPECT_EQ(second.GetUserData(6), 12u);
}

// Each bad block is loaded into an existing widget for its result and alert, and again through
// CreateFromRes, which must return null so that the caller gets no half-read widget. The good vsbl
// chunk after the unknown tag shows that such a tag fails the block instead of being skipped.
TEST_F(WidgetBlocks, FramingFailures)
{
    struct Case {
        const char* what;
        std::string spec;
        eResult result;
        const char* alert;
    } cases[] = {
        { "an empty block", "[('wdgt', 1, 'W', [])]", eFileIOError, "Error reading widget data chunk type." },
        { "a block longer than its record", "[('wdgt', 1, 'W', [('vsbl', 'u32', 1)], 5000), ('wdgt', 2, 'X', [('vsbl', 'u32', 1)])]",
            eResReadError, "Error reading widget data block size." },
        { "a text whose end lies outside the block", "[('wdgt', 1, 'W', [('usrd', 'rawtext', '1|int|5')])]",
            eFileIOError, "Widget usrd." },
        { "an unknown tag before a good chunk", "[('wdgt', 1, 'W', [('zzzz', 'u32', 1), ('vsbl', 'u32', 1)])]",
            eBadParameter, "Unrecognised chunk in widget." },
        { "a cut flag", "[('wdgt', 1, 'W', [('vsbl', 'bytes', '6c627376 0100')])]", eFileIOError, "Widget vsbl." },
        { "a float that is not finite", "[('wdgt', 1, 'W', [('xpos', 'bytes', '736f7078 0000807f')])]", eResReadError,
            "Widget xpsp." },
        { "an effect chunk on a plain widget", "[('wdgt', 1, 'W', [('shad', 'u32', 1)])]", eBadParameter,
            "Unrecognised chunk in widget." },
    };
    for (const Case& c : cases) {
        Write(c.spec);
        CWidget widget;
        EXPECT_EQ(Load(widget, "W"), c.result) << c.what;
        EXPECT_TRUE(Alerted(c.alert)) << c.what;
        EXPECT_EQ(CWidget::CreateFromRes(Text("W")), nullptr) << c.what;
    }
}

// A plain flag is set by exactly 1, so focs 2 leaves canGetFocus at 0. Repeated chunks are applied
// in order, so hrtb 1 followed by hrtb 0 leaves its event out of the mask.
TEST_F(WidgetBlocks, FlagsCountOnlyWhenExactlyOneAndTheLastChunkWins)
{
    Write("[('wdgt', 1, 'W', [('vsbl', 'u32', 1), ('focs', 'u32', 2), ('xszr', 'u32', 1), ('xszr', 'u32', 2),"
          " ('yszr', 'u32', 1), ('yszr', 'u32', 3), ('hrtb', 'u32', 1), ('kydn', 'u32', 1), ('hrtb', 'u32', 0),"
          " ('lbdn', 'u32', 1), ('lbup', 'u32', 7), ('opac', 'u32', 300), ('xpos', 'f32', 0.5), ('autt', 'u32', 9),"
          " ('ttrt', 'bytes', '74727474')])]");
    CWidget widget;
    ASSERT_EQ(Load(widget, "W"), eSuccess);
    EXPECT_EQ(widget.visible, 1u);
    EXPECT_EQ(widget.canGetFocus, 0u);
    // The size mode is no plain flag: 1 sets sizeRelative, 2 sets sizeInset without clearing
    // sizeRelative, and 3 clears both. So 1 then 2 ends with both set, and 1 then 3 with neither.
    EXPECT_EQ(widget.axisX.sizeRelative, 1u);
    EXPECT_EQ(widget.axisX.sizeInset, 1u);
    EXPECT_EQ(widget.axisY.sizeRelative, 0u);
    EXPECT_EQ(widget.axisY.sizeInset, 0u);
    // lbdn and lbup act on the same bit: lbdn 1 sets it and the later lbup 7, not being 1, clears
    // it, so eLButtonEvent is absent.
    EXPECT_EQ(widget.eventMask, u32(eMessageEvent | eKeyEvent));
    EXPECT_EQ(widget.opacity, 300u);
    EXPECT_EQ(widget.axisX.position, 0.5f);
    EXPECT_EQ(widget.resourceID, 1u);
}

// Index 0 is the front, and later list entries lie in front of earlier ones. A second hier chunk
// adds to the children already there, so A, B and then C end up as C, B, A with ids 4, 3, 2.
TEST_F(WidgetBlocks, ChildrenAreListedBackToFront)
{
    Write("[('wdgt', 1, 'Pane', [('vsbl', 'u32', 1), ('hier', 'hier', [('A', 'wdgt'), ('B', 'cowg')]),"
          " ('hier', 'hier', [('C', 'wdgt')])]),"
          " ('wdgt', 2, 'A', [('vsbl', 'u32', 1)]), ('cowg', 3, 'B', [('colr', 'u32', 0x80112233)]),"
          " ('wdgt', 4, 'C', [('hier', 'hier', [])])]");
    CWidget* pane = CWidget::CreateFromRes(Text("Pane"));
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->GetChildCount(), 3);
    EXPECT_EQ(pane->GetChild(0)->resourceID, 4u);
    EXPECT_EQ(pane->GetChild(1)->resourceID, 3u);
    EXPECT_EQ(pane->GetChild(2)->resourceID, 2u);
    EXPECT_EQ(pane->GetChild(1)->GetWidgetType(), kCoWidgetType);
    EXPECT_EQ(static_cast<CCoWidget*>(pane->GetChild(1))->colour, 0x80112233u);
    EXPECT_EQ(pane->FindByName(Text("C")), pane->GetChild(0));
    delete pane;
}

// A widget that is its own child, directly or by way of B, must be refused, as building it has no
// natural end. The nesting limit returns the same eResReadError, so the alert shows that the cycle
// itself was noticed.
TEST_F(WidgetBlocks, AChildListThatContainsItselfFails)
{
    for (const char* spec : { "[('wdgt', 1, 'A', [('hier', 'hier', [('A', 'wdgt')])])]",
             "[('wdgt', 1, 'A', [('hier', 'hier', [('B', 'cowg')])]), ('cowg', 2, 'B', [('hier', 'hier', [('A', 'wdgt')])])]" }) {
        Write(spec);
        CWidget widget;
        EXPECT_EQ(Load(widget, "A"), eResReadError) << spec;
        EXPECT_TRUE(Alerted("Widget hierarchy contains itself.")) << spec;
    }
}

// Builds a chain in which each record lists the next as its one child: depth 10 gives N0 to N9,
// with an empty list in N9. CountWidgets includes the root, so it must equal the depth.
TEST_F(WidgetBlocks, NestingIsLimited)
{
    for (int depth : { 10, CWidget::kMaxNesting + 5 }) {
        std::string spec = "[";
        for (int i = 0; i < depth; ++i) {
            std::string next = i + 1 < depth ? "[('N" + std::to_string(i + 1) + "', 'wdgt')]" : "[]";
            spec += "('wdgt', " + std::to_string(i + 1) + ", 'N" + std::to_string(i) + "', [('hier', 'hier', " + next
                + ")]), ";
        }
        spec += "]";
        Write(spec);
        CWidget widget;
        eResult result = Load(widget, "N0");
        if (depth <= CWidget::kMaxNesting) {
            EXPECT_EQ(result, eSuccess);
            EXPECT_EQ(widget.CountWidgets(), depth);
        } else {
            EXPECT_EQ(result, eResReadError);
            EXPECT_TRUE(Alerted("Widget hierarchy nested too deeply."));
        }
    }
}

// A child that cannot be built fails its parent too. The S record exists, so it is its type stwg
// that is refused, and loading Pane raises one alert for the type and another for the hierarchy.
TEST_F(WidgetBlocks, TheConstructorRefusesWhatItCannotBuild)
{
    Write("[('imag', 7, 'Logo', [('', 'bytes', '00000000')]), ('wdgt', 1, 'Pane', [('hier', 'hier', [('S', 'stwg')])]),"
          " ('stwg', 2, 'S', [('vsbl', 'u32', 1)]), ('wdgt', 3, 'Logo2', [('vsbl', 'u32', 1)]),"
          " ('wdgt', 4, 'Empty', [('hier', 'hier', [('', 'wdgt')])])]");
    CWidget pane;
    EXPECT_EQ(Load(pane, "Pane"), eResReadError);
    EXPECT_TRUE(Alerted("Unrecognised type in widget constructor."));
    EXPECT_TRUE(Alerted("Error constructing widget hierarchy."));

    CWidget empty;
    EXPECT_EQ(Load(empty, "Empty"), eResReadError);
    EXPECT_TRUE(Alerted("No res name in widget constructor."));

    // Loading Pane already raised this alert text, so the list is emptied to prove that the next
    // call raises it. Logo exists, but as an imag record.
    m_host.alerts.clear();
    EXPECT_EQ(CWidgetConstructor::CreateWidgetNamed(Text("Logo")), nullptr);
    EXPECT_TRUE(Alerted("Unrecognised type in widget constructor."));
    m_host.alerts.clear();
    // A name without a record gives null and no alert, unlike the other refusals, so the null is
    // the sole sign of failure.
    EXPECT_EQ(CWidgetConstructor::CreateWidgetNamed(Text("Nobody")), nullptr);
    EXPECT_TRUE(m_host.alerts.empty());
    EXPECT_EQ(CWidgetConstructor::CreateWidgetNamed(vCString()), nullptr);
    EXPECT_TRUE(Alerted("No res name in widget constructor."));

    CWidget* built = CWidgetConstructor::CreateWidgetNamed(Text("Logo2"));
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->resourceID, 3u);
    delete built;

    CWidget parent;
    // Given a parent, the constructor also attaches the new widget to it, so it is not deleted
    // here as the parentless one above is.
    CWidget* byID = CWidgetConstructor::CreateWidgetByID(3, kWidgetType, &parent, nullptr);
    ASSERT_NE(byID, nullptr);
    EXPECT_EQ(parent.GetChild(0), byID);
}

// The compiler's output and the script's, for the same widgets, are the same
// bytes, and the program reads what was written.
TEST_F(WidgetBlocks, CompiledTreesMatchTheIndependentWriterAndLoad)
{
    std::string errors;
    ASSERT_TRUE(resource_files::CompileResources(m_temp.Path(),
        "version 2\n"
        "wdgt 900 Pane {\n"
        "    xsiz 300\n    ysiz 200\n    vsbl 1\n    lbdn 1\n    usrd \"2|real|0.25\"\n"
        "    hier Back Front\n"
        "}\n"
        "cowg 901 Back {\n    xszr 2\n    xsiz 20\n    ysiz 0.25\n    yszr 1\n    vsbl 1\n    colr 0xFF102030\n}\n"
        "cowg 902 Front {\n    xpos 10\n    xpsd 1\n    xgrd 1\n    xsiz 50\n    ysiz 10\n    vsbl 1\n"
        "    opac 127\n    lbdn 1\n    colr 0x80FFFFFF\n}\n",
        errors))
        << errors;
    // Records and chunks must keep the order of the source text above, because the files are
    // compared as bytes. The version line becomes the vers record with id 2.
    Write("[('vers', 2, '', []),"
          " ('wdgt', 900, 'Pane', [('xsiz', 'f32', 300), ('ysiz', 'f32', 200), ('vsbl', 'u32', 1), ('lbdn', 'u32', 1),"
          " ('usrd', 'text', '2|real|0.25'), ('hier', 'hier', [('Back', 'cowg'), ('Front', 'cowg')])]),"
          " ('cowg', 901, 'Back', [('xszr', 'u32', 2), ('xsiz', 'f32', 20), ('ysiz', 'f32', 0.25), ('yszr', 'u32', 1),"
          " ('vsbl', 'u32', 1), ('colr', 'u32', 0xFF102030)]),"
          " ('cowg', 902, 'Front', [('xpos', 'f32', 10), ('xpsd', 'u32', 1), ('xgrd', 'u32', 1), ('xsiz', 'f32', 50),"
          " ('ysiz', 'f32', 10), ('vsbl', 'u32', 1), ('opac', 'u32', 127), ('lbdn', 'u32', 1),"
          " ('colr', 'u32', 0x80FFFFFF)])]");
    EXPECT_EQ(ReadFileBytes(m_temp.Path("test.vrf")), ReadFileBytes(m_temp.Path("blocks.vrf")));

    for (const char* file : { "test.vrf", "blocks.vrf" }) {
        Open(m_temp.Path(file));
        CWidget root;
        root.SetSize(300, 200, 0);
        CWidget* pane = CWidget::CreateFromRes(900);
        ASSERT_NE(pane, nullptr);
        ASSERT_EQ(root.AddChild(pane, 0), eSuccess);
        EXPECT_EQ(pane->GetUserData(2), 0x3E800000u);
        ASSERT_EQ(pane->GetChildCount(), 2);
        CWidget* front = pane->GetChild(0);
        CWidget* back = pane->GetChild(1);
        // Back is inset by 20 and a quarter of the pane high: 300 - 20 = 280 and 200 * 0.25 = 50.
        // Front is measured from the right: its right edge is 300 - 10 = 290 and its left edge 290
        // - 50 = 240.
        EXPECT_EQ(back->rect, CIntRect(0, 0, 280, 50));
        EXPECT_EQ(front->rect, CIntRect(240, 0, 290, 10));
        EXPECT_EQ(front->opacity, 127u);
        EXPECT_EQ(static_cast<CCoWidget*>(front)->colour, 0x80FFFFFFu);
        EXPECT_EQ(front->eventMask, u32(eMessageEvent | eLButtonEvent));
    }
}
