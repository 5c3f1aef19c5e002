#include <gtest/gtest.h>
#include <gdk/gdk.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Document/Canvas/CCanvas.h"
#include "Document/Layers/CLayer.h"
#include "Document/Presets/CCanvasInfo.h"
#include "Interface/Controls/CVL2Control.h"
#include "Interface/InterfaceMessages.h"
#include "Interface/Panes/Paper/CVL2PaperControls.h"
#include "Interface/Popups/CVL2PopupManager.h"
#include "Vorlik/FileIO/vCFRef.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Widgets/Kinds/CImWidget.h"
#include "Vorlik/Widgets/Text/CTxWidget.h"
#include "support/PaneRig.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/TempFolder.h"
#include "support/TestText.h"

// The paper controls in the running interface over a recording controller
// that plays the layer: what a showing reads, how many preset rows the
// window's height gives, the pages, the values the controls store, the
// grain swatch, applying and cancelling, and the presets in a private data
// folder.

namespace {

namespace fs = std::filesystem;
using Pane = CVL2PaperControls;

// An owner that records what it hears.
class OwnerProbe final : public vCCmdTarget {
public:
    u32 HandleMessage(vMessageID id, vCCmdTarget*, i64 param, u32 isSet) override
    {
        heard.push_back({ id, param, isSet });
        return 0;
    }
    struct Heard {
        vMessageID id;
        i64 param;
        u32 isSet;
    };
    std::vector<Heard> heard;
};

class PaperControls : public PaneRig {
protected:
    void SetUp() override
    {
        data.Set(folder.Path("data"));
        ASSERT_NO_FATAL_FAILURE(PaneRig::SetUp());
        pane = static_cast<Pane*>(Backdrop().paperControls);
        ASSERT_NE(pane, nullptr);
        layer.paperName = Utf8String("PP_RoughPaper");
        controller.answer = [this](const RecordingController::Call& call) -> i64 {
            // The pane's own entry is the one it sends.
            if (call.id == kLayerPaperInfoMessage) {
                CCanvasInfo* entry = pane->paper;
                if (!entry)
                    return 6;
                if (!call.isSet) {
                    entry->CopyFrom(layer);
                    return 0;
                }
                if (applyAnswer == 0)
                    layer.CopyFrom(*entry);
                return applyAnswer;
            }
            return -1;
        };
    }
    void Show(i64 param = -1) { ASSERT_EQ(pane->Show(1, 1, param), eSuccess) << "showing"; }
    void Key(u32 keyval) { Host().InjectKey(keyval, true); }
    CWidget* Widget(u32 id) { return pane->root->FindByID(id); }
    CVL2Control* Control(u32 id) { return pane->FindControl(id); }
    std::string PresetFolder() { return folder.Path("data/velmora/presets"); }
    void WritePreset(const std::string& file, const char* name, f32 depth = 0.5f)
    {
        fs::create_directories(PresetFolder());
        CCanvasInfo info;
        info.presetName = Utf8String(name);
        info.paperName = Utf8String("PP_FinePaper");
        info.grainDepth = depth;
        vCFRef path(Utf8String(PresetFolder() + "/" + file));
        ASSERT_EQ(info.SaveToFile(&path), eSuccess);
    }
    // The dial turned to `value` as the user turns it: the dial takes the
    // value, then tells the pane.
    void Turn(u32 id, f32 value)
    {
        CVL2Control* dial = Control(id);
        ASSERT_NE(dial, nullptr) << id;
        dial->HandleMessage(kControlValueMessage, pane, i64(reinterpret_cast<intptr_t>(&value)), 1);
        pane->HandleMessage(kControlValueChangedMessage, dial, i64(reinterpret_cast<intptr_t>(&value)), 1);
    }
    f32 Shown(u32 id)
    {
        f32 value = -1.0f;
        Control(id)->HandleMessage(kControlValueMessage, pane, i64(reinterpret_cast<intptr_t>(&value)), 0);
        return value;
    }
    bool CellFilled(i32 i) { return pane->cells[i]->FindByID(Pane::kCellButtonID)->IsVisible(); }
    std::string CellName(i32 i)
    {
        return Utf8Of(static_cast<CTxWidget*>(pane->cells[i]->FindByID(Pane::kCellNameID))->GetText());
    }
    CImWidget* Indicator() { return static_cast<CImWidget*>(Widget(Pane::kInvertIndicatorID)); }
    std::vector<RecordingController::Call> Sets()
    {
        std::vector<RecordingController::Call> sets;
        for (const auto& call : controller.CallsOf(kLayerPaperInfoMessage)) {
            if (call.isSet)
                sets.push_back(call);
        }
        return sets;
    }
    CIntPoint BarHalf(bool right)
    {
        CIntRect r = InRoot(Widget(Pane::kConfirmBarID));
        return CIntPoint(right ? r.right - 20 : r.left + 20, (r.top + r.bottom) / 2);
    }

    TempFolder folder;
    ScopedEnvironmentVariable data { "XDG_DATA_HOME" };
    Pane* pane { nullptr };
    CCanvasInfo layer;
    u32 applyAnswer { 0 };
};

}

// Made by the root with the other panes, hidden and not among the
// listeners; shown, it covers the window and reads the layer it is given,
// the index sign-extended whichever way it came.
TEST_F(PaperControls, TheRootMakesItAndAShowingReadsTheLayer)
{
    EXPECT_FALSE(pane->IsVisible());
    EXPECT_EQ(pane->root->GetWidth(), 1);
    for (vCCmdTarget* listener : Backdrop().listeners)
        EXPECT_NE(listener, static_cast<vCCmdTarget*>(pane));

    for (i64 param : { i64(-1), i64(0xFFFFFFFFu), i64(3) }) {
        SCOPED_TRACE(param);
        controller.calls.clear();
        ASSERT_NO_FATAL_FAILURE(Show(param));
        EXPECT_TRUE(pane->IsVisible());
        EXPECT_EQ(pane->root->GetWidth(), Backdrop().GetWidth());
        EXPECT_EQ(pane->root->GetHeight(), Backdrop().GetHeight());
        EXPECT_EQ(Backdrop().GetModalTop(), pane->root);
        const auto gets = controller.CallsOf(kLayerPaperInfoMessage);
        ASSERT_EQ(gets.size(), 1u);
        EXPECT_EQ(gets[0].isSet, 0u);
        EXPECT_EQ(gets[0].param, param == 3 ? 3 : -1);
        EXPECT_EQ(Utf8Of(pane->paper->paperName), "PP_RoughPaper");
        Key(GDK_KEY_Escape);
        EXPECT_FALSE(pane->IsVisible());
        EXPECT_EQ(pane->root->GetWidth(), 1);
        EXPECT_EQ(Backdrop().modalPaneCount, 0);
        EXPECT_EQ(pane->previewCanvas, nullptr);
    }

    // A layer the document will not read: nothing shows.
    applyAnswer = 0;
    controller.answer = [](const RecordingController::Call& call) -> i64 {
        return call.id == kLayerPaperInfoMessage ? 6 : -1;
    };
    EXPECT_NE(pane->Show(1, 1, -1), eSuccess);
    EXPECT_FALSE(pane->IsVisible());
    EXPECT_EQ(Backdrop().modalPaneCount, 0);
}

// rows = (list height - 153) / 108, the list as tall as the window leaves
// room for and one row at least; the panels stand 10 apart in the middle.
TEST_F(PaperControls, TheWindowsHeightGivesTheRows)
{
    struct Case {
        i32 height;
        i32 rows;
    };
    // The settings (134) and the bar (44) with 283 pixels round them leave
    // the rest to rows of 108.
    const Case cases[] = { { 768, 2 }, { 1100, 5 }, { 677, 2 }, { 676, 1 }, { 500, 1 }, { 300, 1 }, { 768, 2 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        ASSERT_EQ(Backdrop().SetSize(1024, c.height, 0), eSuccess);
        ASSERT_NO_FATAL_FAILURE(Show());
        CWidget* list = Widget(Pane::kListPanelID);
        CWidget* settings = Widget(Pane::kSettingsPanelID);
        CWidget* bar = Widget(Pane::kConfirmBarID);
        EXPECT_EQ(list->GetHeight(), 108 * c.rows + 153);
        CImage* framed = static_cast<CImWidget*>(list)->GetImage();
        ASSERT_NE(framed, nullptr);
        EXPECT_EQ(framed->height, list->GetHeight()) << "the frame is drawn at the new height";
        EXPECT_EQ(Pane::RowsFor(list->GetHeight()), c.rows);
        EXPECT_EQ(pane->rows, c.rows);
        ASSERT_EQ(pane->cells.count, 3 * c.rows);
        for (i32 i = 0; i < pane->cells.count; ++i) {
            EXPECT_EQ(pane->cells[i]->rect.left, (list->GetWidth() - 390) / 2 + 130 * (i % 3));
            EXPECT_EQ(pane->cells[i]->rect.top, 18 + 108 * (i / 3));
        }
        const i32 block = list->GetHeight() + settings->GetHeight() + 30 + bar->GetHeight();
        EXPECT_EQ(list->rect.top, c.height / 2 - block / 2);
        EXPECT_EQ(settings->rect.top, list->rect.bottom + 10);
        EXPECT_EQ(bar->rect.top, settings->rect.bottom + 10);
        // The large preview and the buttons stay under the last row.
        ASSERT_NE(pane->previewWidget, nullptr);
        EXPECT_GT(pane->previewWidget->rect.top, pane->cells[pane->cells.count - 1]->rect.bottom);
        EXPECT_LE(Widget(Pane::kSavePresetID)->rect.bottom, list->GetHeight());
        Key(GDK_KEY_Escape);
    }
}

// A new account has no data folder: the first showing makes the presets'
// folder and every folder above it, each private to the user (0700).
TEST_F(PaperControls, AMissingPresetFolderIsMadePrivate)
{
    ASSERT_FALSE(fs::exists(folder.Path("data")));
    ASSERT_NO_FATAL_FAILURE(Show());
    for (const std::string& made : { folder.Path("data"), folder.Path("data/velmora"), PresetFolder() })
        EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all) << made;
}

// Seven presets in two rows of three: page 0 holds 0-5, page 1 the
// seventh and five empty cells; the page stays across showings, and when
// the presets have shrunk below it the page shows empty with the way
// back open.
TEST_F(PaperControls, PresetsFillPagesAndThePageIsKept)
{
    for (i32 i = 0; i < 7; ++i)
        ASSERT_NO_FATAL_FAILURE(WritePreset("p" + std::to_string(i) + ".vlmp", ("n" + std::to_string(i)).c_str()));
    ASSERT_NO_FATAL_FAILURE(Show());
    ASSERT_EQ(pane->rows, 2);
    ASSERT_EQ(pane->presets.presets.count, 7);
    CVL2Control* previous = Control(Pane::kPreviousPageID);
    CVL2Control* next = Control(Pane::kNextPageID);
    for (i32 i = 0; i < 6; ++i) {
        EXPECT_TRUE(CellFilled(i));
        EXPECT_EQ(CellName(i), "n" + std::to_string(i));
    }
    EXPECT_EQ(previous->IsEnabled(), 0u);
    EXPECT_EQ(next->IsEnabled(), 1u);

    Click(Middle(Widget(Pane::kNextPageID)));
    EXPECT_EQ(pane->page, 1);
    EXPECT_TRUE(CellFilled(0));
    EXPECT_EQ(CellName(0), "n6");
    for (i32 i = 1; i < 6; ++i)
        EXPECT_FALSE(CellFilled(i)) << i;
    EXPECT_EQ(previous->IsEnabled(), 1u);
    EXPECT_EQ(next->IsEnabled(), 0u);
    // Forward from the last page stays there.
    pane->TurnPage(1, 1);
    EXPECT_EQ(pane->page, 1);

    // A cell gives its preset to the paper and the controls.
    Click(Middle(pane->cells[0]->FindByID(Pane::kCellButtonID)));
    EXPECT_EQ(Utf8Of(pane->paper->presetName), "n6");
    EXPECT_EQ(Utf8Of(pane->paper->paperName), "PP_FinePaper");

    Key(GDK_KEY_Escape);
    EXPECT_EQ(pane->presets.presets.count, 0);
    for (i32 i = 3; i < 7; ++i)
        fs::remove(PresetFolder() + "/p" + std::to_string(i) + ".vlmp");
    ASSERT_NO_FATAL_FAILURE(Show());
    EXPECT_EQ(pane->page, 1);
    for (i32 i = 0; i < 6; ++i)
        EXPECT_FALSE(CellFilled(i)) << i;
    EXPECT_EQ(previous->IsEnabled(), 1u);
    EXPECT_EQ(next->IsEnabled(), 0u);
    Click(Middle(Widget(Pane::kPreviousPageID)));
    EXPECT_EQ(pane->page, 0);
    EXPECT_TRUE(CellFilled(2));
    EXPECT_FALSE(CellFilled(3));
}

// Opacity is stored in 0..255 rounded half away from zero; the depth dial
// shows the magnitude while the inversion carries the sign, and a depth
// of 0 stays 0 whatever the toggle shows.
TEST_F(PaperControls, TheControlsStoreTheirValuesAsTheLayerKeepsThem)
{
    layer.paperOpacity = 255;
    layer.grainDepth = 0.4f;
    layer.grainScale = 0.3f;
    layer.paperValueLevel = 0.2f;
    ASSERT_NO_FATAL_FAILURE(Show());
    EXPECT_FLOAT_EQ(Shown(Pane::kOpacityDialID), 1.0f);
    EXPECT_FLOAT_EQ(Shown(Pane::kDepthDialID), 0.4f);
    EXPECT_FLOAT_EQ(Shown(Pane::kScaleDialID), 0.3f);
    EXPECT_FLOAT_EQ(Shown(Pane::kValueDialID), 0.2f);
    EXPECT_EQ(Indicator()->GetImageIndex(), 0);

    struct Case {
        f32 value;
        i32 stored;
    };
    for (const Case& c : { Case { 0.5f, 128 }, Case { 0.0f, 0 }, Case { 1.0f, 255 }, Case { 0.25f, 64 },
             Case { 0.498f, 127 } }) {
        ASSERT_NO_FATAL_FAILURE(Turn(Pane::kOpacityDialID, c.value));
        EXPECT_EQ(pane->paper->paperOpacity, c.stored) << c.value;
    }
    ASSERT_NO_FATAL_FAILURE(Turn(Pane::kScaleDialID, 0.8f));
    ASSERT_NO_FATAL_FAILURE(Turn(Pane::kValueDialID, 0.6f));
    EXPECT_FLOAT_EQ(pane->paper->grainScale, 0.8f);
    EXPECT_FLOAT_EQ(pane->paper->paperValueLevel, 0.6f);

    Click(Middle(Widget(Pane::kInvertButtonID)));
    EXPECT_EQ(Indicator()->GetImageIndex(), 1);
    EXPECT_FLOAT_EQ(pane->paper->grainDepth, -0.4f);
    ASSERT_NO_FATAL_FAILURE(Turn(Pane::kDepthDialID, 0.7f));
    EXPECT_FLOAT_EQ(pane->paper->grainDepth, -0.7f);
    EXPECT_FLOAT_EQ(Shown(Pane::kDepthDialID), 0.7f);
    ASSERT_NO_FATAL_FAILURE(Turn(Pane::kDepthDialID, 0.0f));
    EXPECT_EQ(pane->paper->grainDepth, 0.0f);
    EXPECT_FALSE(std::signbit(pane->paper->grainDepth));
    ASSERT_NO_FATAL_FAILURE(Turn(Pane::kDepthDialID, 0.3f));
    EXPECT_FLOAT_EQ(pane->paper->grainDepth, -0.3f);
    Click(Middle(Widget(Pane::kInvertButtonID)));
    EXPECT_EQ(Indicator()->GetImageIndex(), 0);
    EXPECT_FLOAT_EQ(pane->paper->grainDepth, 0.3f);

    // A layer whose grain is inverted shows the toggle on.
    Key(GDK_KEY_Escape);
    layer.grainDepth = -0.25f;
    ASSERT_NO_FATAL_FAILURE(Show());
    EXPECT_EQ(Indicator()->GetImageIndex(), 1);
    EXPECT_FLOAT_EQ(Shown(Pane::kDepthDialID), 0.25f);
}

// Escape and the bar's left half close without touching the layer; Return
// and the bar's right half give the edited paper to the layer shown (-1,
// the active one, as a 64-bit -1), mark the painting modified and tell
// the owner.
TEST_F(PaperControls, OnlyApplyingGivesThePaperToTheLayer)
{
    OwnerProbe owner;
    ASSERT_NO_FATAL_FAILURE(Show());
    ASSERT_NO_FATAL_FAILURE(Turn(Pane::kOpacityDialID, 0.5f));
    Key(GDK_KEY_Escape);
    ASSERT_NO_FATAL_FAILURE(Show());
    ASSERT_NO_FATAL_FAILURE(Turn(Pane::kOpacityDialID, 0.5f));
    Click(BarHalf(false));
    EXPECT_FALSE(pane->IsVisible());
    EXPECT_TRUE(Sets().empty());
    EXPECT_EQ(controller.Count(kPaintingModifiedMessage), 0);
    EXPECT_EQ(layer.paperOpacity, 255);

    ASSERT_NO_FATAL_FAILURE(Show());
    ASSERT_NO_FATAL_FAILURE(Turn(Pane::kOpacityDialID, 0.5f));
    Key(GDK_KEY_Return);
    EXPECT_FALSE(pane->IsVisible());
    ASSERT_EQ(Sets().size(), 1u);
    EXPECT_EQ(Sets()[0].param, i64(-1));
    EXPECT_EQ(layer.paperOpacity, 128);
    EXPECT_EQ(controller.Count(kPaintingModifiedMessage), 1);

    // Shown with an owner for layer 2: the owner hears of it.
    ASSERT_EQ(pane->Show(1, 1, 2, &owner), eSuccess);
    ASSERT_NO_FATAL_FAILURE(Turn(Pane::kScaleDialID, 0.9f));
    Click(BarHalf(true));
    EXPECT_FALSE(pane->IsVisible());
    ASSERT_EQ(Sets().size(), 2u);
    EXPECT_EQ(Sets()[1].param, 2);
    EXPECT_FLOAT_EQ(layer.grainScale, 0.9f);
    EXPECT_EQ(controller.Count(kPaintingModifiedMessage), 2);
    ASSERT_EQ(owner.heard.size(), 1u);
    EXPECT_EQ(owner.heard[0].id, Pane::kPaperAppliedMessage);
    EXPECT_EQ(owner.heard[0].param, 2);
    EXPECT_EQ(owner.heard[0].isSet, 1u);
    EXPECT_TRUE(app->errors.empty());
    pane->owner = nullptr;
}

// A paper the document refuses keeps the pane up with the edits, the
// reason shown; a later apply that works closes it.
TEST_F(PaperControls, ARefusedApplyKeepsThePaneAndShowsWhy)
{
    ASSERT_NO_FATAL_FAILURE(Show());
    ASSERT_NO_FATAL_FAILURE(Turn(Pane::kOpacityDialID, 0.25f));
    applyAnswer = 24;
    Key(GDK_KEY_Return);
    EXPECT_TRUE(pane->IsVisible());
    EXPECT_EQ(Backdrop().GetModalTop(), pane->root);
    EXPECT_EQ(pane->paper->paperOpacity, 64);
    ASSERT_EQ(app->errors.size(), 1u);
    EXPECT_EQ(app->errors[0].code, eCreateFailed);
    EXPECT_NE(app->errors[0].detail.find("The paper could not be given to the layer."), std::string::npos);
    EXPECT_EQ(controller.Count(kPaintingModifiedMessage), 0);
    Click(BarHalf(true));
    EXPECT_TRUE(pane->IsVisible());
    EXPECT_EQ(app->errors.size(), 2u);

    applyAnswer = 0;
    Key(GDK_KEY_Return);
    EXPECT_FALSE(pane->IsVisible());
    EXPECT_EQ(layer.paperOpacity, 64);
    EXPECT_EQ(controller.Count(kPaintingModifiedMessage), 1);
}

// The grain swatch shows the named grain in grey (the mean of its red,
// green and blue) under the swatch's own alpha; with no grain named and
// none from the layer (asked for the layer shown) it is white.
TEST_F(PaperControls, TheGrainSwatchShowsTheGrainInGrey)
{
    auto swatch = [&] {
        auto* picture = static_cast<CImWidget*>(Widget(Pane::kGrainButtonID)->GetChild(0))->GetImage();
        if (picture->IsCompressed())
            picture->Decompress();
        return picture;
    };
    ASSERT_NO_FATAL_FAILURE(Show());
    CImage* grain = pane->paper->LoadPaperImage();
    ASSERT_NE(grain, nullptr);
    CImage* shown = swatch();
    for (i32 y = 0; y < shown->height; y += 7) {
        for (i32 x = 0; x < shown->width; x += 5) {
            const CPixel in = grain->PixelRow(y % grain->height)[x % grain->width];
            const CPixel out = shown->PixelRow(y)[x];
            const u32 grey = (PixelRed(in) + PixelGreen(in) + PixelBlue(in)) / 3;
            EXPECT_EQ(PixelRed(out), grey);
            EXPECT_EQ(PixelGreen(out), grey);
            EXPECT_EQ(PixelBlue(out), grey);
        }
    }
    delete grain;
    Key(GDK_KEY_Escape);

    // No grain named and none from the layer.
    layer.paperName = vCString();
    ASSERT_NO_FATAL_FAILURE(Show());
    shown = swatch();
    EXPECT_EQ(shown->PixelRow(shown->height / 2)[shown->width / 2] & 0xFFFFFF, 0xFFFFFFu);
    const auto queries = controller.CallsOf(Pane::kLayerPaperImageMessage);
    ASSERT_FALSE(queries.empty());
    EXPECT_EQ(queries.back().param, -1);
    Key(GDK_KEY_Escape);
}

// The preset menu deletes exactly the file the preset was read from,
// whatever name the preset stores (one that leads elsewhere, one that
// already ends in the extension); a saved preset joins the grid.
TEST_F(PaperControls, DeletingRemovesTheListedFileAndSavingAddsOne)
{
    ASSERT_NO_FATAL_FAILURE(WritePreset("a.vlmp", "../../bait"));
    ASSERT_NO_FATAL_FAILURE(WritePreset("b.vlmp", "b.vlmp"));
    ASSERT_NO_FATAL_FAILURE(WritePreset("c.vlmp", "c"));
    for (const std::string& path : { folder.Path("data/bait.vlmp"), folder.Path("bait.vlmp"),
             PresetFolder() + "/b.vlmp.vlmp" }) {
        std::ofstream out(path);
        out << "keep me\n";
    }
    ASSERT_NO_FATAL_FAILURE(Show());
    ASSERT_EQ(pane->presets.presets.count, 3);
    CVL2PopupManager* menus = Backdrop().popupManager;
    ASSERT_NE(menus, nullptr);
    for (i32 cell : { 1, 0 }) {
        Click(Middle(pane->cells[cell]->FindByID(Pane::kCellButtonID)), 3);
        ASSERT_TRUE(menus->IsOpen());
        EXPECT_EQ(menus->openerID, u32(cell));
        Key(GDK_KEY_Down);
        Key(GDK_KEY_Return);
        EXPECT_FALSE(menus->IsOpen());
    }
    EXPECT_FALSE(fs::exists(PresetFolder() + "/a.vlmp"));
    EXPECT_FALSE(fs::exists(PresetFolder() + "/b.vlmp"));
    EXPECT_TRUE(fs::exists(PresetFolder() + "/c.vlmp"));
    for (const std::string& path : { folder.Path("data/bait.vlmp"), folder.Path("bait.vlmp"),
             PresetFolder() + "/b.vlmp.vlmp" })
        EXPECT_TRUE(fs::exists(path)) << path;
    ASSERT_EQ(pane->presets.presets.count, 1);
    EXPECT_EQ(CellName(0), "c");
    EXPECT_FALSE(CellFilled(1));
    EXPECT_TRUE(pane->IsVisible());
    EXPECT_TRUE(app->errors.empty());

    vPlatformHeadless::DialogAnswer save;
    save.typedName = "Oil.vlmp";
    save.path = PresetFolder();
    platform.QueueDialogAnswer(save);
    ASSERT_NO_FATAL_FAILURE(Turn(Pane::kScaleDialID, 0.75f));
    Click(Middle(Widget(Pane::kSavePresetID)));
    ASSERT_TRUE(fs::exists(PresetFolder() + "/Oil.vlmp"));
    ASSERT_EQ(pane->presets.presets.count, 2);
    // Listed in name order: "O" before "c".
    EXPECT_EQ(CellName(0), "Oil");
    EXPECT_EQ(CellName(1), "c");
    EXPECT_FLOAT_EQ(pane->presets.presets[0]->grainScale, 0.75f);
    EXPECT_TRUE(pane->IsVisible());
    EXPECT_TRUE(Sets().empty()) << "saving a preset leaves the layer alone";
}
