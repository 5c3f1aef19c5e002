#include <gtest/gtest.h>
#include <gdk/gdk.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Document/Canvas/CProxyCanvas.h"
#include "Document/Layers/CLayer.h"
#include "Document/Presets/CCanvasInfo.h"
#include "Interface/Controls/CVL2Control.h"
#include "Interface/Controls/CVL2TextEdit.h"
#include "Interface/InterfaceMessages.h"
#include "Interface/Panes/Colour/CVL2FloatingColour.h"
#include "Interface/Panes/Paper/CNewFile.h"
#include "Interface/Panes/Paper/CVL2GrainPicker.h"
#include "Interface/Popups/CVL2PopupManager.h"
#include "Vorlik/FileIO/vCFRef.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Widgets/CCoWidget.h"
#include "Vorlik/Widgets/Kinds/CImWidget.h"
#include "Vorlik/Widgets/Text/CTxEdWidget.h"
#include "Vorlik/Widgets/Text/CTxWidget.h"
#include "support/Oracles.h"
#include "support/PaneRig.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/ShellCommands.h"
#include "support/TempFolder.h"
#include "support/TestText.h"

// The new painting pane in the running interface: what it shows at each
// showing, its size fields, the start image, the paper settings, Create
// and Cancel, and its presets in a private data folder.

namespace {

namespace fs = std::filesystem;

// What the new-painting command carried, copied during the call.
struct Created {
    i32 width;
    i32 height;
    std::string name;
    std::string tracing;
    std::string grain;
    bool hasPaper;
};

class NewFile : public PaneRig {
protected:
    void SetUp() override
    {
        data.Set(folder.Path("data"));
        ASSERT_NO_FATAL_FAILURE(PaneRig::SetUp());
        pane = Backdrop().newPainting;
        ASSERT_NE(pane, nullptr);
        painting = CProjectInfo(800, 600, Utf8String("sky"), vCString(), nullptr);
        controller.current = &painting;
        controller.answer = [this](const RecordingController::Call& call) -> i64 {
            if (call.id == kNewPaintingMessage && call.param) {
                const auto* info = reinterpret_cast<const CProjectInfo*>(intptr_t(call.param));
                created.push_back({ info->width, info->height, Utf8Of(info->name), Utf8Of(info->tracingImagePath),
                    info->paperPreset ? Utf8Of(info->paperPreset->paperName) : "", info->paperPreset != nullptr });
                return i64(createAnswer);
            }
            return -1;
        };
    }
    void Show() { ASSERT_EQ(pane->Show(1, 1, 0), eSuccess) << "showing"; }
    void Key(u32 keyval) { Host().InjectKey(keyval, true); }
    void Type(const std::string& digits)
    {
        for (char c : digits)
            Key(GDK_KEY_0 + u32(c - '0'));
    }
    CTxEdWidget* Field(CVL2TextEdit* field) { return field->GetTextWidget(); }
    std::string Text(CVL2TextEdit* field) { return Utf8Of(Field(field)->GetText()); }
    CWidget* Widget(u32 id) { return pane->root->FindByID(id); }
    std::string PresetFolder() { return folder.Path("data/velmora/presets"); }
    // A preset file written by the document's own writer.
    void WritePreset(const std::string& file, const char* name, f32 depth = 0.5f)
    {
        fs::create_directories(PresetFolder());
        CCanvasInfo info;
        info.presetName = Utf8String(name);
        info.paperName = Utf8String("PP_RoughPaper");
        info.grainDepth = depth;
        vCFRef path(Utf8String(PresetFolder() + "/" + file));
        ASSERT_EQ(info.SaveToFile(&path), eSuccess);
    }
    bool Shown(u32 id)
    {
        CWidget* widget = Widget(id);
        return widget && widget->IsVisible();
    }

    TempFolder folder;
    ScopedEnvironmentVariable data { "XDG_DATA_HOME" };
    CNewFile* pane { nullptr };
    CProjectInfo painting;
    std::vector<Created> created;
    u32 createAnswer { 0 };
};

std::string Identify(const std::string& file)
{
    return RunCommand("identify -format '%w %h' " + Quote(file) + "[0]");
}

}

TEST_F(NewFile, TheRootMakesItHiddenAndItCoversTheWindowWhenShown)
{
    ASSERT_NE(pane->root, nullptr);
    EXPECT_FALSE(pane->IsVisible());
    EXPECT_EQ(pane->root->GetWidth(), 1);
    EXPECT_EQ(pane->root->GetHeight(), 1);
    EXPECT_EQ(Backdrop().listeners[kListenerNewPainting], static_cast<vCCmdTarget*>(pane));
    // Made right after the clean brush, before the busy pane: the first of
    // the modal panes.
    EXPECT_EQ(Backdrop().panes[1], static_cast<CVL2Pane*>(pane));

    ASSERT_NO_FATAL_FAILURE(Show());
    EXPECT_TRUE(pane->IsVisible());
    EXPECT_EQ(pane->root->GetWidth(), Backdrop().GetWidth());
    EXPECT_EQ(pane->root->GetHeight(), Backdrop().GetHeight());
    EXPECT_EQ(Backdrop().modalPaneCount, 1);
    EXPECT_EQ(Backdrop().GetModalTop(), pane->root);
    EXPECT_TRUE(Field(pane->widthField)->HasFocus());
    // The current painting's size.
    EXPECT_EQ(Text(pane->widthField), "800");
    EXPECT_EQ(Text(pane->heightField), "600");
    // The panels stand one under the other, centred.
    const u32 order[] = { 2100, 2200, 100720, 100750, 100510 };
    for (size_t i = 0; i < 5; ++i) {
        CWidget* panel = Widget(order[i]);
        ASSERT_NE(panel, nullptr);
        EXPECT_NEAR(panel->rect.left + panel->GetWidth() / 2, Backdrop().GetWidth() / 2, 1);
        if (i > 0) {
            EXPECT_EQ(panel->rect.top, Widget(order[i - 1])->rect.bottom + 10) << order[i];
        }
    }
    EXPECT_EQ(Widget(100720)->GetHeight(), 367);

    // Escape cancels from the width field, which has the keys at first.
    ASSERT_TRUE(pane->widthField->GetTextWidget()->HasFocus());
    Key(GDK_KEY_Escape);
    EXPECT_FALSE(pane->IsVisible());
    EXPECT_EQ(pane->root->GetWidth(), 1);
    EXPECT_EQ(Backdrop().modalPaneCount, 0);
    EXPECT_EQ(pane->previewCanvas, nullptr);
}

// Every panel and every control in it stands whole inside the window and
// apart from the other panels, down to the smallest window a supported
// screen leaves: one column where the window is tall enough, else the
// presets right of the rest, two cells a row where the window is narrow
// too, a page holding the cells shown. The size typed and Create clicked
// make the painting at every size; a window that grows again gets the
// full panel back.
TEST_F(NewFile, EveryControlFitsTheWindowAndCreatesThePainting)
{
    struct Case {
        i32 width;
        i32 height;
        bool oneColumn;
        i32 columns;
    };
    const Case cases[] = {
        { 1024, 768, true, 3 }, // the window's own size
        { 862, 480, false, 2 }, // the window-size button at a doubled scale on 1920 x 1080
        { 1022, 579, false, 3 }, // a 1024 x 600 screen under a window manager
        { 958, 494, false, 3 }, // 1920 x 1080 at a doubled scale
        { 920, 521, false, 2 }, // the window-size button on 1024 x 600
        // Where one arrangement gives way to the next: the column takes 745
        // rows, the panels side by side 930 columns, with 10 round them.
        { 1024, 764, false, 3 },
        { 950, 600, false, 3 },
        { 949, 600, false, 2 },
        { 1024, 765, true, 3 },
    };
    for (i32 i = 0; i < 5; ++i)
        ASSERT_NO_FATAL_FAILURE(WritePreset("p" + std::to_string(i) + ".vlmp", "p"));
    const u32 panels[] = { 2100, 2200, 100720, 100750, 100510 };
    for (size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        ASSERT_EQ(Backdrop().SetSize(c.width, c.height, 0), eSuccess);
        ASSERT_NO_FATAL_FAILURE(Show());
        const CIntRect window(0, 0, c.width, c.height);
        for (u32 id : panels) {
            const CIntRect r = InRoot(Widget(id));
            EXPECT_EQ(r & window, r) << id << " reaches out of the window";
            for (u32 other : panels) {
                if (other != id) {
                    EXPECT_TRUE((r & InRoot(Widget(other))).IsEmpty()) << id << " meets " << other;
                }
            }
            std::vector<CWidget*> inside { Widget(id) };
            while (!inside.empty()) {
                CWidget* widget = inside.back();
                inside.pop_back();
                for (i32 j = 0; j < widget->GetChildCount(); ++j) {
                    CWidget* child = widget->GetChild(j);
                    if (!child->IsVisible())
                        continue;
                    EXPECT_EQ(InRoot(child) & r, InRoot(child)) << child->resourceID << " reaches out of " << id;
                    inside.push_back(child);
                }
            }
        }
        const CIntRect presets = InRoot(Widget(100720));
        const CIntRect image = InRoot(Widget(2200));
        if (c.oneColumn) {
            EXPECT_EQ(presets.top, image.bottom + 10);
        } else {
            EXPECT_EQ(presets.left, image.right + 10);
        }
        EXPECT_EQ(pane->thumbnails.count, 2 * c.columns);
        EXPECT_EQ(pane->FindControl(CNewFile::kNextPageID)->IsEnabled(), c.columns < 3 ? 1u : 0u);
        ASSERT_NE(pane->previewCanvas, nullptr);
        ASSERT_NE(pane->previewCanvas->GetLayer(0), nullptr);
        EXPECT_EQ(pane->previewCanvas->GetLayer(0)->GetWidth(), pane->previewWidget->GetWidth());

        // A click in a field without the focus selects its text.
        Click(Middle(Field(pane->heightField)));
        Click(Middle(Field(pane->widthField)));
        Type(std::to_string(300 + k));
        Key(GDK_KEY_Tab);
        Type(std::to_string(200 + k));
        const CIntRect bar = InRoot(Widget(CNewFile::kButtonBarID));
        Click(CIntPoint(bar.left + bar.Width() * 3 / 4, (bar.top + bar.bottom) / 2));
        ASSERT_EQ(created.size(), k + 1);
        EXPECT_EQ(created[k].width, i32(300 + k));
        EXPECT_EQ(created[k].height, i32(200 + k));
        EXPECT_FALSE(pane->IsVisible());
    }
}

// A field shows a size a painting may have as soon as it is left; Tab goes
// from one field to the other with its text selected.
TEST_F(NewFile, TheSizeFieldsKeepToSizesAPaintingMayHave)
{
    struct Case {
        const char* typed;
        const char* shown;
    };
    const Case cases[] = { { "20", "50" }, { "40000", "32000" }, { "51", "51" }, { "640", "640" }, { "31999", "31999" } };
    ASSERT_NO_FATAL_FAILURE(Show());
    // A click in a field that has no focus selects its whole text.
    Click(Middle(Field(pane->heightField)));
    Click(Middle(Field(pane->widthField)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_TRUE(Field(pane->widthField)->HasFocus());
        Type(c.typed);
        Key(GDK_KEY_Tab);
        EXPECT_EQ(Text(pane->widthField), c.shown);
        EXPECT_TRUE(Field(pane->heightField)->HasFocus());
        // The height's text is selected: typing replaces it.
        Type("300");
        EXPECT_EQ(Text(pane->heightField), "300");
        Key(GDK_KEY_Tab);
        EXPECT_TRUE(Field(pane->widthField)->HasFocus());
    }
    EXPECT_TRUE(created.empty());
}

// The first Return leaves the field, the second creates the painting with
// the size, the new painting's name, no start image and the paper.
TEST_F(NewFile, ReturnLeavesTheFieldThenCreates)
{
    ASSERT_NO_FATAL_FAILURE(Show());
    Click(Middle(Field(pane->widthField)));
    Type("640");
    Key(GDK_KEY_Tab);
    Type("480");
    Key(GDK_KEY_Return);
    EXPECT_TRUE(pane->IsVisible());
    EXPECT_TRUE(created.empty());
    Key(GDK_KEY_Return);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].width, 640);
    EXPECT_EQ(created[0].height, 480);
    EXPECT_EQ(created[0].name, "Untitled");
    EXPECT_EQ(created[0].tracing, "");
    EXPECT_TRUE(created[0].hasPaper);
    EXPECT_EQ(created[0].grain, "PP_FinePaper");
    EXPECT_FALSE(pane->IsVisible());
    EXPECT_EQ(Backdrop().modalPaneCount, 0);
}

// Sizes outside the range are clamped at Create too; a field that holds no
// number creates nothing; a refused painting keeps the pane up with the
// reason shown.
TEST_F(NewFile, CreateClampsRefusesEmptyFieldsAndReportsFailures)
{
    ASSERT_NO_FATAL_FAILURE(Show());
    // The width is selected at the showing.
    Key(GDK_KEY_BackSpace);
    EXPECT_EQ(Text(pane->widthField), "");
    EXPECT_EQ(pane->CreatePainting(), eBadParameter);
    EXPECT_TRUE(created.empty());
    EXPECT_TRUE(pane->IsVisible());

    Field(pane->widthField)->SetText(Utf8String("7"), 1, 0);
    Field(pane->heightField)->SetText(Utf8String("99999"), 1, 0);
    createAnswer = 24;
    EXPECT_EQ(pane->CreatePainting(), eCreateFailed);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].width, 50);
    EXPECT_EQ(created[0].height, 32000);
    EXPECT_TRUE(pane->IsVisible());
    ASSERT_EQ(app->errors.size(), 1u);
    EXPECT_EQ(app->errors[0].code, eCreateFailed);
    EXPECT_NE(app->errors[0].detail.find("new painting could not be made"), std::string::npos);
}

// Escape and Cancel give the painting back the modified flag it had when
// the pane came up, whatever happened since (the save prompt's "don't
// save" clears it).
TEST_F(NewFile, CancelRestoresTheModifiedFlagReadAtTheShowing)
{
    controller.modified = 1;
    ASSERT_NO_FATAL_FAILURE(Show());
    controller.modified = 0;
    Key(GDK_KEY_Escape);
    EXPECT_FALSE(pane->IsVisible());
    EXPECT_EQ(controller.modified, 1u);

    controller.modified = 0;
    ASSERT_NO_FATAL_FAILURE(Show());
    controller.modified = 1;
    // The left half of the bar is Cancel.
    CWidget* bar = Widget(CNewFile::kButtonBarID);
    CIntRect r = InRoot(bar);
    Click(CIntPoint(r.left + 20, (r.top + r.bottom) / 2));
    EXPECT_FALSE(pane->IsVisible());
    EXPECT_EQ(controller.modified, 0u);
    EXPECT_TRUE(created.empty());
}

// The window-size button fills in the window's size; the image-size
// button waits for a start image, and then gives its size as the image
// file has it (identify), also outside the sizes Create allows.
TEST_F(NewFile, TheSizeButtonsFillInTheWindowAndTheStartImage)
{
    SKIP_IF_MISSING(MissingTool("identify"));
    ASSERT_NO_FATAL_FAILURE(Show());
    Click(Middle(Widget(CNewFile::kWindowSizeID)));
    EXPECT_EQ(Text(pane->widthField), std::to_string(pane->root->GetWidth()));
    EXPECT_EQ(Text(pane->heightField), std::to_string(pane->root->GetHeight()));
    CVL2Control* imageSize = pane->FindControl(CNewFile::kImageSizeID);
    ASSERT_NE(imageSize, nullptr);
    EXPECT_EQ(imageSize->IsEnabled(), 0u);

    REQUIRE_CORPORA();
    const std::string corpora = CorporaPath();
    const char* files[] = { "pngsuite/png/basn2c08.png", "pngsuite/png/s01n3p01.png", "pngsuite/png/basi4a16.png",
        "bmpsuite/g/pal8.bmp", "bmpsuite/g/rgb24.bmp", "bmpsuite/g/pal8os2.bmp" };
    for (const char* file : files) {
        SCOPED_TRACE(file);
        const std::string path = corpora + "/" + file;
        ASSERT_EQ(pane->UseImage(vCFRef(Utf8String(path))), eSuccess);
        EXPECT_EQ(imageSize->IsEnabled(), 1u);
        Click(Middle(Widget(CNewFile::kImageSizeID)));
        EXPECT_EQ(Text(pane->widthField) + " " + Text(pane->heightField), Identify(path));
        auto* name = static_cast<CTxWidget*>(Widget(CNewFile::kImageNameID));
        EXPECT_EQ(Utf8Of(name->GetText()), fs::path(path).filename().string());
    }
    // The start image travels as the tracing image.
    Field(pane->widthField)->SetText(Utf8String("300"), 1, 0);
    Key(GDK_KEY_Return);
    Key(GDK_KEY_Return);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].tracing, corpora + "/" + files[5]);
    EXPECT_EQ(created[0].width, 300);

    // Forgotten at the next showing; the choose button forgets it too.
    ASSERT_NO_FATAL_FAILURE(Show());
    EXPECT_EQ(pane->imagePath, nullptr);
    EXPECT_EQ(imageSize->IsEnabled(), 0u);
    ASSERT_EQ(pane->UseImage(vCFRef(Utf8String(corpora + "/" + files[0]))), eSuccess);
    Click(Middle(Widget(CNewFile::kImageButtonID)));
    EXPECT_EQ(pane->imagePath, nullptr);
    EXPECT_EQ(pane->imageSize, CIntPoint(-1, -1));
    EXPECT_EQ(imageSize->IsEnabled(), 0u);
}

// A damaged file is no start image: the alert says why, nothing breaks.
TEST_F(NewFile, ADamagedStartImageIsRefusedWithAnAlert)
{
    ASSERT_NO_FATAL_FAILURE(Show());
    REQUIRE_CORPORA();
    // Two damaged images of the PNG suite, and a BMP cut short in its pixels.
    std::vector<std::string> files { CorporaPath("pngsuite/png/xcrn0g04.png"), CorporaPath("pngsuite/png/xd9n2c08.png") };
    std::ifstream whole(CorporaPath("bmpsuite/g/rgb24.bmp"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 200u);
    std::ofstream(folder.Path("cut.bmp"), std::ios::binary).write(bytes.data(), 200);
    files.push_back(folder.Path("cut.bmp"));
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        app->errors.clear();
        ASSERT_TRUE(fs::exists(file));
        EXPECT_NE(pane->UseImage(vCFRef(Utf8String(file))), eSuccess);
        EXPECT_EQ(pane->imagePath, nullptr);
        ASSERT_EQ(app->errors.size(), 1u);
        EXPECT_NE(app->errors[0].detail.find("The image could not be loaded."), std::string::npos);
    }
    EXPECT_EQ(pane->CreatePainting(), eSuccess);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].tracing, "");
}

// Every showing starts from the active layer's paper with the fine grain
// at full opacity; the depth dial shows the magnitude and the inversion
// carries the sign.
TEST_F(NewFile, ThePaperStartsFromTheLayerAndKeepsTheInversionsSign)
{
    // The recording controller leaves the paper as it is: what the pane
    // holds stands for the layer's paper.
    ASSERT_NO_FATAL_FAILURE(Show());
    pane->paper->paperName = Utf8String("PP_RoughPaper");
    pane->paper->paperOpacity = 40;
    pane->paper->grainDepth = 0.4f;
    ASSERT_EQ(pane->Cancel(), eSuccess);
    ASSERT_NO_FATAL_FAILURE(Show());
    EXPECT_EQ(Utf8Of(pane->paper->paperName), "PP_FinePaper");
    EXPECT_EQ(pane->paper->paperOpacity, 255);
    EXPECT_FLOAT_EQ(pane->paper->grainDepth, 0.4f);

    CImWidget* indicator = static_cast<CImWidget*>(Widget(CNewFile::kInvertIndicatorID));
    ASSERT_NE(indicator, nullptr);
    EXPECT_EQ(indicator->GetImageIndex(), 0);
    Click(Middle(Widget(CNewFile::kInvertButtonID)));
    EXPECT_FLOAT_EQ(pane->paper->grainDepth, -0.4f);
    EXPECT_EQ(indicator->GetImageIndex(), 1);
    CVL2Control* depth = pane->FindControl(CNewFile::kDepthDialID);
    ASSERT_NE(depth, nullptr);
    // The dial turned to 0.7, as the user turns it.
    f32 value = 0.7f;
    depth->HandleMessage(kControlValueMessage, pane, i64(reinterpret_cast<intptr_t>(&value)), 1);
    pane->HandleMessage(kControlValueChangedMessage, depth, i64(reinterpret_cast<intptr_t>(&value)), 1);
    EXPECT_FLOAT_EQ(pane->paper->grainDepth, -0.7f);
    f32 shown = -1.0f;
    depth->HandleMessage(kControlValueMessage, pane, i64(reinterpret_cast<intptr_t>(&shown)), 0);
    EXPECT_FLOAT_EQ(shown, 0.7f) << "the dial keeps the magnitude";
    Click(Middle(Widget(CNewFile::kInvertButtonID)));
    EXPECT_FLOAT_EQ(pane->paper->grainDepth, 0.7f);

    struct Case {
        u32 dial;
        f32 value;
    };
    for (const Case& c : { Case { CNewFile::kOpacityDialID, 0.5f }, Case { CNewFile::kScaleDialID, 0.25f },
             Case { CNewFile::kValueDialID, 0.75f } }) {
        value = c.value;
        pane->HandleMessage(kControlValueChangedMessage, pane->FindControl(c.dial), i64(reinterpret_cast<intptr_t>(&value)), 1);
    }
    EXPECT_EQ(pane->paper->paperOpacity, 128);
    EXPECT_FLOAT_EQ(pane->paper->grainScale, 0.25f);
    EXPECT_FLOAT_EQ(pane->paper->paperValueLevel, 0.75f);
}

// The grain button opens the grain picker at the button, moved in as far
// as the window's edges need; the grain chosen there becomes the paper's
// and shows in the swatch.
TEST_F(NewFile, TheGrainButtonOpensThePickerAndTakesItsChoice)
{
    ASSERT_NO_FATAL_FAILURE(Show());
    CWidget* grain = Widget(CNewFile::kGrainButtonID);
    CVL2GrainPicker* picker = Backdrop().grainPicker;
    ASSERT_TRUE(grain && picker);
    auto* swatch = static_cast<CImWidget*>(grain->GetChild(0));
    ASSERT_TRUE(swatch && swatch->GetImage());
    swatch->GetImage()->Decompress();
    const CPixel fine = swatch->GetImage()->PixelRow(5)[5];
    Click(Middle(grain));
    for (int i = 0; i < 40; ++i)
        Tick(10);
    ASSERT_TRUE(picker->IsVisible());
    EXPECT_EQ(picker->owner, static_cast<vCCmdTarget*>(pane));
    EXPECT_EQ(picker->root->rect.left, std::min(InRoot(grain).left, 1024 - picker->root->GetWidth()));
    EXPECT_EQ(picker->root->rect.top, std::min(InRoot(grain).top, 768 - picker->root->GetHeight()));
    for (int i = 0; i < 40; ++i)
        Tick(10);
    CWidget* rough = picker->root->FindByID(100961)->FindByID(CVL2GrainPicker::kButtonID);
    Click(Middle(rough));
    EXPECT_FALSE(picker->IsVisible());
    EXPECT_EQ(Utf8Of(pane->paper->paperName), "PP_RoughPaper");
    swatch->GetImage()->Decompress();
    EXPECT_NE(swatch->GetImage()->PixelRow(5)[5], fine);
    for (int i = 0; i < 40; ++i)
        Tick(10);
    EXPECT_TRUE(pane->IsVisible());
    EXPECT_EQ(Backdrop().modalPaneCount, 1);
}

// ---- presets ----

TEST_F(NewFile, AMissingPresetsFolderIsMadeAndThePageIsEmpty)
{
    ASSERT_FALSE(fs::exists(PresetFolder()));
    ASSERT_NO_FATAL_FAILURE(Show());
    EXPECT_TRUE(fs::is_directory(PresetFolder()));
    ASSERT_EQ(pane->thumbnails.count, 6);
    for (CWidget* cell : pane->thumbnails) {
        EXPECT_FALSE(cell->FindByID(CNewFile::kCellButtonID)->IsVisible());
        EXPECT_FALSE(cell->FindByID(CNewFile::kCellNameID)->IsVisible());
    }
    EXPECT_EQ(pane->FindControl(CNewFile::kPreviousPageID)->IsEnabled(), 0u);
    EXPECT_EQ(pane->FindControl(CNewFile::kNextPageID)->IsEnabled(), 0u);
    // Two rows of three, 130 and 108 apart, centred on 390 pixels.
    CWidget* panel = Widget(CNewFile::kPresetPanelID);
    for (i32 i = 0; i < 6; ++i) {
        EXPECT_EQ(pane->thumbnails[i]->rect.left, (panel->GetWidth() - 390) / 2 + 130 * (i % 3));
        EXPECT_EQ(pane->thumbnails[i]->rect.top, 18 + 108 * (i / 3));
    }
}

// Seven presets make two pages; foreign files are passed over; the page
// stays across showings; a click on a cell takes its preset.
TEST_F(NewFile, PresetsFillPagesOfSixAndACellGivesItsPaper)
{
    const char* names[] = { "a1", "a2", "a3", "a4", "a5", "a6", "a7" };
    for (i32 i = 0; i < 7; ++i)
        ASSERT_NO_FATAL_FAILURE(WritePreset(std::string(names[i]) + ".vlmp", names[i], 0.1f * f32(i + 1)));
    {
        std::ofstream foreign(PresetFolder() + "/notes.txt");
        foreign << "not a preset\n";
    }
    fs::create_directories(PresetFolder() + "/sub");
    ASSERT_NO_FATAL_FAILURE(Show());
    ASSERT_EQ(pane->presetList.presets.count, 7);
    CVL2Control* previous = pane->FindControl(CNewFile::kPreviousPageID);
    CVL2Control* next = pane->FindControl(CNewFile::kNextPageID);
    EXPECT_EQ(previous->IsEnabled(), 0u);
    EXPECT_EQ(next->IsEnabled(), 1u);
    auto* firstName = static_cast<CTxWidget*>(pane->thumbnails[0]->FindByID(CNewFile::kCellNameID));
    EXPECT_EQ(Utf8Of(firstName->GetText()), "a1");

    Click(Middle(Widget(CNewFile::kNextPageID)));
    EXPECT_EQ(pane->page, 1u);
    EXPECT_EQ(Utf8Of(firstName->GetText()), "a7");
    EXPECT_TRUE(pane->thumbnails[0]->FindByID(CNewFile::kCellButtonID)->IsVisible());
    for (i32 i = 1; i < 6; ++i)
        EXPECT_FALSE(pane->thumbnails[i]->FindByID(CNewFile::kCellButtonID)->IsVisible());
    EXPECT_EQ(previous->IsEnabled(), 1u);
    EXPECT_EQ(next->IsEnabled(), 0u);

    Click(Middle(pane->thumbnails[0]->FindByID(CNewFile::kCellButtonID)));
    EXPECT_EQ(Utf8Of(pane->paper->paperName), "PP_RoughPaper");
    EXPECT_NEAR(pane->paper->grainDepth, 0.7f, 1e-6);
    EXPECT_EQ(Utf8Of(pane->paper->presetName), "a7");

    ASSERT_EQ(pane->Cancel(), eSuccess);
    EXPECT_EQ(pane->presetList.presets.count, 0);
    ASSERT_NO_FATAL_FAILURE(Show());
    EXPECT_EQ(pane->page, 1u);
    EXPECT_EQ(Utf8Of(firstName->GetText()), "a7");
    EXPECT_EQ(pane->thumbnails.count, 6);
}

// Deleting the last page's only preset leaves that page, empty, with the
// way back open; a preset whose stored name leads elsewhere deletes only
// its own file; a preset whose file has gone answers code 16 with its path.
TEST_F(NewFile, DeletingRemovesExactlyThePresetsOwnFile)
{
    for (i32 i = 0; i < 7; ++i)
        ASSERT_NO_FATAL_FAILURE(WritePreset("p" + std::to_string(i) + ".vlmp", i == 6 ? "../../x" : "ok"));
    const std::string bait = folder.Path("data/x.vlmp");
    const std::string bait2 = folder.Path("x.vlmp");
    for (const std::string& path : { bait, bait2 }) {
        std::ofstream out(path);
        out << "keep me\n";
    }
    ASSERT_NO_FATAL_FAILURE(Show());
    ASSERT_EQ(pane->presetList.presets.count, 7);
    pane->TurnPage(1, 1);
    ASSERT_EQ(pane->page, 1u);
    ASSERT_EQ(pane->DeletePreset(6), eSuccess);
    EXPECT_FALSE(fs::exists(PresetFolder() + "/p6.vlmp"));
    EXPECT_TRUE(fs::exists(bait));
    EXPECT_TRUE(fs::exists(bait2));
    EXPECT_EQ(pane->presetList.presets.count, 6);
    EXPECT_EQ(pane->page, 1u);
    EXPECT_FALSE(pane->thumbnails[0]->FindByID(CNewFile::kCellButtonID)->IsVisible());
    EXPECT_EQ(pane->FindControl(CNewFile::kPreviousPageID)->IsEnabled(), 1u);
    EXPECT_EQ(pane->FindControl(CNewFile::kNextPageID)->IsEnabled(), 0u);
    EXPECT_TRUE(app->errors.empty());

    fs::remove(PresetFolder() + "/p2.vlmp");
    ASSERT_EQ(pane->DeletePreset(2), eSuccess);
    ASSERT_EQ(app->errors.size(), 1u);
    EXPECT_EQ(app->errors[0].code, eFileIOError);
    EXPECT_NE(app->errors[0].detail.find(PresetFolder() + "/p2.vlmp"), std::string::npos);
    EXPECT_EQ(pane->presetList.presets.count, 6);
    // Out of range: nothing.
    EXPECT_EQ(pane->DeletePreset(-1), eSuccess);
    EXPECT_EQ(pane->DeletePreset(6), eSuccess);
    EXPECT_EQ(fs::directory_iterator(PresetFolder()) == fs::directory_iterator(), false);
}

// Saved through the save dialog in the presets folder under the name the
// user typed, the preset shows with that name; a cancelled dialog saves
// nothing; nothing is written into the installed bundle.
TEST_F(NewFile, ASavedPresetShowsUnderItsName)
{
    ASSERT_NO_FATAL_FAILURE(Show());
    const std::string bundle = VELMORA_PANE_BUNDLE;
    const auto before = fs::last_write_time(bundle);
    vPlatformHeadless::DialogAnswer cancel;
    cancel.cancel = true;
    platform.QueueDialogAnswer(cancel);
    Click(Middle(Widget(CNewFile::kSavePresetID)));
    EXPECT_TRUE(fs::is_empty(PresetFolder()));

    vPlatformHeadless::DialogAnswer save;
    save.typedName = "Oil.vlmp";
    save.path = PresetFolder();
    platform.QueueDialogAnswer(save);
    pane->paper->grainDepth = -0.25f;
    Click(Middle(Widget(CNewFile::kSavePresetID)));
    EXPECT_TRUE(app->errors.empty());
    ASSERT_TRUE(fs::exists(PresetFolder() + "/Oil.vlmp"));
    ASSERT_EQ(pane->presetList.presets.count, 1);
    EXPECT_EQ(Utf8Of(pane->presetList.presets[0]->presetName), "Oil");
    EXPECT_FLOAT_EQ(pane->presetList.presets[0]->grainDepth, -0.25f);
    auto* name = static_cast<CTxWidget*>(pane->thumbnails[0]->FindByID(CNewFile::kCellNameID));
    EXPECT_TRUE(name->IsVisible());
    EXPECT_EQ(Utf8Of(name->GetText()), "Oil");
    EXPECT_EQ(fs::last_write_time(bundle), before);
}

// A right click on a filled cell opens the preset menu; its Delete item
// deletes that cell's preset.
TEST_F(NewFile, ThePresetMenuDeletesTheCellsPreset)
{
    ASSERT_NO_FATAL_FAILURE(WritePreset("first.vlmp", "first"));
    ASSERT_NO_FATAL_FAILURE(WritePreset("second.vlmp", "second"));
    ASSERT_NO_FATAL_FAILURE(Show());
    ASSERT_EQ(pane->presetList.presets.count, 2);
    CVL2PopupManager* menus = Backdrop().popupManager;
    ASSERT_NE(menus, nullptr);
    Click(Middle(pane->thumbnails[1]->FindByID(CNewFile::kCellButtonID)), 3);
    ASSERT_TRUE(menus->IsOpen());
    EXPECT_EQ(menus->openerID, 1u);
    Key(GDK_KEY_Down);
    Key(GDK_KEY_Return);
    EXPECT_FALSE(menus->IsOpen());
    EXPECT_TRUE(fs::exists(PresetFolder() + "/first.vlmp"));
    EXPECT_FALSE(fs::exists(PresetFolder() + "/second.vlmp"));
    ASSERT_EQ(pane->presetList.presets.count, 1);
    EXPECT_FALSE(pane->thumbnails[1]->FindByID(CNewFile::kCellButtonID)->IsVisible());
    // An empty cell has no button to right-click; Escape closes the menu
    // with nothing deleted.
    Click(Middle(pane->thumbnails[0]->FindByID(CNewFile::kCellButtonID)), 3);
    ASSERT_TRUE(menus->IsOpen());
    Key(GDK_KEY_Escape);
    EXPECT_FALSE(menus->IsOpen());
    EXPECT_EQ(pane->presetList.presets.count, 1);
    EXPECT_TRUE(pane->IsVisible());
}

// The paper colour button opens the floating palette on its press, and the
// same press goes on as the pick: held while the palette fades in, dragged
// onto it and released, the pixel under the release is the paper's colour,
// shown in the button's swatch, and the palette is gone again.
TEST_F(NewFile, OnePressOnTheColourButtonPicksThePaperColour)
{
    ASSERT_NO_FATAL_FAILURE(Show());
    CWidget* button = Widget(CNewFile::kColourButtonID);
    ASSERT_NE(button, nullptr);
    const CIntPoint at = Middle(button);
    const u32 before = pane->paper->paperColour;
    // Made by a first click, which pins it, so its place is known; Escape
    // gives the first colour back.
    Click(at);
    CVL2FloatingColour* palette = Backdrop().floatingColour;
    ASSERT_NE(palette, nullptr);
    for (int i = 0; i < 60; ++i)
        Tick();
    ASSERT_TRUE(palette->IsVisible()) << "the palette shows once it has faded in";
    EXPECT_EQ(palette->owner, static_cast<vCCmdTarget*>(pane));
    EXPECT_EQ(palette->pinned, 1u);
    Key(GDK_KEY_Escape);
    for (int i = 0; i < 60; ++i)
        Tick();
    ASSERT_FALSE(palette->IsVisible());
    EXPECT_EQ(pane->paper->paperColour, before);
    EXPECT_TRUE(pane->IsVisible()) << "Escape closed the palette alone";

    CWidget* colours = palette->root->FindByID(CVL2FloatingColour::kFirstPaletteID);
    ASSERT_NE(colours, nullptr);
    const CIntRect r = InRoot(colours);
    const CIntPoint pick(r.left + r.Width() * 2 / 3, r.top + r.Height() / 3);
    CImNav nav(static_cast<CImWidget*>(colours)->GetImage());
    ASSERT_TRUE(nav.locked);
    const u32 expected = PixelWithAlpha(nav.Row32(pick.y - r.top)[pick.x - r.left], 255);
    ASSERT_NE(expected, before);
    // Held still while the palette fades in, then away and onto it.
    std::vector<CIntPoint> path(50, at);
    path.push_back(at + CIntPoint(0, 12));
    path.push_back(pick + CIntPoint(3, 3));
    Click(at, path, pick);
    EXPECT_FALSE(palette->IsVisible()) << "the release closes it";
    EXPECT_EQ(palette->pinned, 0u);
    EXPECT_EQ(pane->paper->paperColour, expected);
    auto* swatch = static_cast<CCoWidget*>(button->GetChild(0));
    ASSERT_EQ(swatch->GetWidgetType(), kCoWidgetType);
    EXPECT_EQ(u32(swatch->GetColour()), expected);
    EXPECT_TRUE(pane->IsVisible());
    for (int i = 0; i < 60; ++i)
        Tick();
    EXPECT_EQ(Backdrop().GetModalTop(), pane->root) << "the new painting pane has the input again";
    EXPECT_EQ(Backdrop().modalPaneCount, 1);
}

// Pinned by a click, a press on the palette picks at once; Return keeps that
// colour as the paper's, Escape gives the paper its first colour back.
TEST_F(NewFile, ThePinnedPaletteKeepsOrCancelsThePaperColour)
{
    struct Case {
        u32 key;
        bool keeps;
    };
    const Case cases[] = { { GDK_KEY_Return, true }, { GDK_KEY_Escape, false } };
    ASSERT_NO_FATAL_FAILURE(Show());
    CWidget* button = Widget(CNewFile::kColourButtonID);
    ASSERT_NE(button, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const u32 before = pane->paper->paperColour;
        Click(Middle(button));
        CVL2FloatingColour* palette = Backdrop().floatingColour;
        ASSERT_NE(palette, nullptr);
        for (int i = 0; i < 60; ++i)
            Tick();
        ASSERT_TRUE(palette->IsVisible());
        CWidget* colours = palette->root->FindByID(CVL2FloatingColour::kFirstPaletteID);
        const CIntRect r = InRoot(colours);
        const CIntPoint pick(r.left + r.Width() / 5 + (c.keeps ? 0 : r.Width() / 2), r.top + r.Height() / 5);
        Click(pick);
        CImNav nav(static_cast<CImWidget*>(colours)->GetImage());
        const u32 picked = PixelWithAlpha(nav.Row32(pick.y - r.top)[pick.x - r.left], 255);
        ASSERT_NE(picked, before);
        EXPECT_EQ(pane->paper->paperColour, picked) << "the paper follows the palette live";
        Key(c.key);
        for (int i = 0; i < 60; ++i)
            Tick();
        EXPECT_FALSE(palette->IsVisible());
        EXPECT_EQ(pane->paper->paperColour, c.keeps ? picked : before);
        EXPECT_EQ(u32(static_cast<CCoWidget*>(button->GetChild(0))->GetColour()), pane->paper->paperColour);
        EXPECT_TRUE(pane->IsVisible());
    }
}
