// The canvas picker as the program builds it, on the headless platform with
// a recording controller: its layout for a painting's proportions, the
// thumbnail requests, the view tools' buttons, the tracing label, the menu's
// greyed and ticked entries and its commands, and where the pane may stand
// after a resize or a drag of its handle.
#include <gdk/gdk.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Document/Canvas/CProjectInfo.h"
#include "Document/Layers/CLayer.h"
#include "Interface/CDVXBackdrop.h"
#include "Interface/Controls/CVL2Control.h"
#include "Interface/InterfaceMessages.h"
#include "Interface/InterfaceText.h"
#include "Interface/PanePreferences.h"
#include "Interface/Panes/Canvas/CVL2CanvasPicker.h"
#include "Interface/Panes/Colour/CColPick.h"
#include "Interface/Panes/Menus/CVL2MenuBar.h"
#include "Interface/Panes/Tools/CVL2ToolPicker.h"
#include "Interface/Popups/CVL2PopupManager.h"
#include "Interface/Popups/CVL2PopupMenu.h"
#include "Vorlik/Core/vCMemFile.h"
#include "Vorlik/Core/vTaggedField.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Widgets/Kinds/CImWidget.h"
#include "Vorlik/Widgets/Text/CTxWidget.h"
#include "support/PaneRig.h"
#include "support/TestText.h"

namespace {

template<typename T>
T* At(i64 param)
{
    return reinterpret_cast<T*>(intptr_t(param));
}

using Picker = CVL2CanvasPicker;

struct Blend {
    i32 layer;
    u32 command;
};

class CanvasPicker : public PaneRig {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PaneRig::SetUp());
        controller.answer = [this](const RecordingController::Call& call) -> i64 {
            switch (call.id) {
            case Picker::kThumbnailSizeMessage:
                thumbnailSizes.push_back(*At<CIntPoint>(call.param));
                return thumbnailAnswer;
            case Picker::kLayerPreviewMessage:
                previews.push_back(*At<CLayerImageTarget>(call.param));
                return 0;
            case Picker::kPickerSizeMessage:
                pickerSizes.push_back(*At<CIntPoint>(call.param));
                return 0;
            case Picker::kTracingLoadedMessage:
                *At<CImage*>(call.param) = tracingLoaded ? &tracingImage : nullptr;
                return 0;
            case Picker::kLayerCountMessage:
                *At<i32>(call.param) = layerCount;
                return 0;
            case Picker::kActiveLayerMessage:
                *At<i32>(call.param) = activeLayer;
                return 0;
            case Picker::kTracingColourMessage:
                if (call.isSet)
                    tracingColour = *At<u32>(call.param);
                else
                    *At<u32>(call.param) = tracingColour;
                return 0;
            case Picker::kTracingShownMessage:
                if (!call.isSet)
                    *At<u32>(call.param) = tracingShown;
                return 0;
            case Picker::kLayerBlendMessage:
                if (call.isSet)
                    blendsSent.push_back(*At<Blend>(call.param));
                else
                    At<Blend>(call.param)->command = 3000000219u + u32(At<Blend>(call.param)->layer);
                return 0;
            default:
                return -1;
            }
        };
        ASSERT_NE(Pane(), nullptr);
        ASSERT_EQ(tracingImage.SetSize(8, 8), eSuccess);
        Tick();
    }

    Picker* Pane() { return Backdrop().canvasPicker; }
    CWidget* Widget(u32 id) { return Pane()->root->FindByID(id); }
    CVL2Control* Button(u32 id)
    {
        for (CVL2Control* control : Pane()->buttons)
            if (control->controlID == id)
                return control;
        return nullptr;
    }
    void NewPainting(i32 width, i32 height)
    {
        CProjectInfo info(width, height, vCString("p"), vCString(), nullptr);
        Send(kNewPaintingMessage, i64(intptr_t(&info)));
    }
    void Forget()
    {
        thumbnailSizes.clear();
        previews.clear();
        pickerSizes.clear();
        controller.calls.clear();
        app->errors.clear();
    }
    static bool Holds(const vCArray<u32>& ids, u32 id)
    {
        for (u32 held : ids)
            if (held == id)
                return true;
        return false;
    }
    i32 ToolPickerWidth() { return Backdrop().toolPicker->root->GetWidth(); }
    i32 ColourPickerWidth() { return Backdrop().colourPicker->root->GetWidth(); }
    // The in-window menu bar hidden: nothing of it then bears on the pane,
    // which stands where its centring and its neighbours put it.
    void HideMenuBar() { Backdrop().menuBar->root->SetVisible(0, 0); }
    CIntRect MenuBar() { return Backdrop().menuBar->root->rect; }

    std::vector<CIntPoint> thumbnailSizes;
    std::vector<CLayerImageTarget> previews;
    std::vector<CIntPoint> pickerSizes;
    std::vector<Blend> blendsSent;
    i64 thumbnailAnswer { 0 };
    u32 tracingLoaded { 0 };
    CImage tracingImage;
    i32 layerCount { 3 };
    i32 activeLayer { 1 };
    u32 tracingColour { 0 };
    u32 tracingShown { 0 };
};

}

// ---- layout ----

// The thumbnail follows the painting's proportions at 60 high, 60 to 400
// wide; frame, root and the pieces drawn into them follow it, the root
// centred in the window, and the document and the tool picker hear the
// sizes.
TEST_F(CanvasPicker, LaysItselfOutForThePaintingsProportions)
{
    HideMenuBar();
    const struct {
        i32 width, height;
        i32 thumbnail;
    } cases[] = {
        { 800, 600, 80 },
        { 3000, 100, 400 },
        { 100, 3000, 60 },
        { 1000, 999, 60 },
        { 1001, 400, 150 },
        { 1000, 1000, 60 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        Forget();
        NewPainting(c.width, c.height);
        // Independent of the pane's arithmetic: the proportion in double,
        // halves away from zero, clamped.
        const i32 expected = std::clamp(i32(std::lround(c.width * 60.0 / c.height)), 60, 400);
        ASSERT_EQ(expected, c.thumbnail);
        ASSERT_EQ(thumbnailSizes.size(), 1u);
        EXPECT_EQ(thumbnailSizes[0], CIntPoint(c.thumbnail, 60));
        EXPECT_EQ(Pane()->thumbnailSize, CIntPoint(c.thumbnail, 60));
        EXPECT_EQ(Pane()->paintingSize, CIntPoint(c.width, c.height));
        CWidget* frame = Widget(Picker::kFrameID);
        EXPECT_EQ(frame->GetWidth(), c.thumbnail + 86);
        EXPECT_EQ(frame->GetHeight(), 95);
        EXPECT_EQ(Pane()->root->GetWidth(), c.thumbnail + 86 + 20);
        EXPECT_EQ(Pane()->root->GetHeight(), 95 + 140);
        EXPECT_EQ(Pane()->root->rect.left, 1024 / 2 - Pane()->root->GetWidth() / 2);
        EXPECT_EQ(Widget(Picker::kThumbnailID)->rect, CIntRect(53, 25, 53 + c.thumbnail, 85));
        EXPECT_EQ(Widget(Picker::kTabID)->rect.top, 36);
        EXPECT_EQ(Widget(Picker::kTabID)->GetWidth(), c.thumbnail);
        EXPECT_EQ(Widget(Picker::kStripID)->GetWidth(), frame->GetWidth() - 78);
        // The right margin's buttons follow the frame's right edge.
        EXPECT_EQ(Widget(Picker::kMenuButtonID)->rect.right, frame->GetWidth() - 5);
        ASSERT_EQ(pickerSizes.size(), 1u);
        EXPECT_EQ(pickerSizes[0], CIntPoint(Pane()->root->GetWidth(), Pane()->root->GetHeight()));
        ASSERT_EQ(previews.size(), 1u);
        EXPECT_EQ(previews[0].widget, Widget(Picker::kThumbnailID));
        EXPECT_EQ(previews[0].layerIndex, -1);
        EXPECT_EQ(previews[0].forceAll, 1u);
        EXPECT_TRUE(app->errors.empty());
    }
}

// The frame is drawn from its picture: the middle column of the frame
// equals the picture's middle column, the ends its ends.
TEST_F(CanvasPicker, DrawsTheFramePictureInThreeSlices)
{
    NewPainting(3000, 100);
    auto* frame = static_cast<CImWidget*>(Widget(Picker::kFrameID));
    CImage* drawn = frame->GetImage();
    CImage* picture = CImage::GetPooledFromRes(Picker::kFrameImageID);
    ASSERT_NE(drawn, nullptr);
    ASSERT_NE(picture, nullptr);
    drawn->Decompress();
    ASSERT_EQ(drawn->width, 486);
    const i32 end = picture->width / 3;
    auto at = [](CImage* image, i32 x, i32 y) { return image->PixelRow(y)[x]; };
    for (i32 y = 0; y < 95; y += 7) {
        EXPECT_EQ(at(drawn, 2, y), at(picture, 2, y)) << y;
        EXPECT_EQ(at(drawn, 485, y), at(picture, picture->width - 1, y)) << y;
        EXPECT_EQ(at(drawn, 243, y), at(picture, end + (243 - end) % (picture->width - 2 * end), y)) << y;
    }
}

// The same size again keeps the layout and asks no new thumbnail size, but
// shows the thumbnail whole again.
TEST_F(CanvasPicker, TheSameSizeAgainOnlyRefreshesTheThumbnail)
{
    NewPainting(800, 600);
    Pane()->root->SetX(300, 0);
    Forget();
    NewPainting(800, 600);
    EXPECT_TRUE(thumbnailSizes.empty());
    EXPECT_TRUE(pickerSizes.empty());
    EXPECT_EQ(Pane()->root->rect.left, 300);
    ASSERT_EQ(previews.size(), 1u);
    EXPECT_EQ(previews[0].forceAll, 1u);
}

// A painting without height has no proportions: nothing changes, and no
// size is asked for (mended: the width would be divided by zero).
TEST_F(CanvasPicker, APaintingOfHeightZeroChangesNothing)
{
    NewPainting(800, 600);
    const CIntRect root = Pane()->root->rect;
    const CIntRect thumbnail = Widget(Picker::kThumbnailID)->rect;
    Forget();
    NewPainting(800, 0);
    EXPECT_TRUE(thumbnailSizes.empty());
    EXPECT_EQ(Pane()->root->rect, root);
    EXPECT_EQ(Widget(Picker::kThumbnailID)->rect, thumbnail);
    EXPECT_EQ(Pane()->paintingSize, CIntPoint(800, 600));
    EXPECT_TRUE(app->errors.empty());
    EXPECT_EQ(Picker::ThumbnailWidth(800, 0), 0);
}

// A refused thumbnail size is reported with the layout's text and leaves
// the painting size unset, so the next painting lays the pane out again.
TEST_F(CanvasPicker, ARefusedLayoutIsReportedAndTriedAgain)
{
    thumbnailAnswer = eOutOfMemory;
    EXPECT_EQ(Send(kNewPaintingMessage, 0), 0u) << "the root keeps no answer";
    NewPainting(800, 600);
    ASSERT_EQ(app->errors.size(), 2u) << "one for the missing painting, one for the refusal";
    EXPECT_EQ(app->errors[1].code, eCreateFailed);
    EXPECT_EQ(app->errors[1].detail, Utf8Of(InterfaceString(Picker::kLayoutFailedText, 0)));
    EXPECT_EQ(Pane()->paintingSize, CIntPoint(-1, -1));
    thumbnailAnswer = 0;
    Forget();
    NewPainting(800, 600);
    EXPECT_EQ(thumbnailSizes.size(), 1u);
    EXPECT_EQ(Pane()->paintingSize, CIntPoint(800, 600));
}

// A resized painting is announced without naming it: the pane lays itself
// out for the application's current painting.
TEST_F(CanvasPicker, AnUnnamedNewPaintingIsTheCurrentOne)
{
    NewPainting(800, 600);
    CProjectInfo resized(1200, 600, vCString("p"), vCString(), nullptr);
    controller.current = &resized;
    Forget();
    EXPECT_EQ(Send(kNewPaintingMessage, 0), 0u);
    ASSERT_EQ(thumbnailSizes.size(), 1u);
    EXPECT_EQ(thumbnailSizes[0], CIntPoint(120, 60));
    EXPECT_TRUE(app->errors.empty());
    controller.current = nullptr;
}

// ---- the thumbnail ----

// After a stroke on the active layer only what changed is drawn; a stroke
// on another layer leaves the thumbnail alone; an undo redraws the layer
// it touched; layer changes show it whole.
TEST_F(CanvasPicker, TheThumbnailFollowsStrokesUndoAndLayerChanges)
{
    NewPainting(800, 600);
    Forget();
    const struct {
        vMessageID message;
        i64 param;
        int requests;
        i32 layer;
        u32 whole;
    } cases[] = {
        { kStrokeEndedViewMessage, 1, 1, 1, 0 },
        { kStrokeEndedViewMessage, -1, 1, -1, 0 },
        { kStrokeEndedViewMessage, 2, 0, 0, 0 },
        { Picker::kUndoTouchedLayerMessage, 2, 1, 2, 0 },
        { Picker::kLayersChangedMessage, 0, 1, -1, 1 },
        { Picker::kActiveLayerChangedMessage, 0, 1, -1, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.message << std::dec << " " << c.param);
        previews.clear();
        Send(c.message, c.param);
        ASSERT_EQ(int(previews.size()), c.requests);
        if (c.requests == 0)
            continue;
        EXPECT_EQ(previews[0].widget, Widget(Picker::kThumbnailID));
        EXPECT_EQ(previews[0].layerIndex, c.layer);
        EXPECT_EQ(previews[0].forceAll, c.whole);
    }
    previews.clear();
    Pane()->OnMessage(Picker::kLayersChangedMessage, nullptr, 0, 0);
    EXPECT_TRUE(previews.empty()) << "a query of the layers is no change";
}

// ---- buttons and label ----

// Selecting a view tool anywhere holds its button lit; another tool leaves
// none lit. The buttons select their tools.
TEST_F(CanvasPicker, TheViewToolButtonsFollowTheCurrentTool)
{
    const struct {
        u32 tool;
        u32 lit;
    } cases[] = {
        { Picker::kMoveTool, Picker::kMoveButtonID },
        { Picker::kZoomTool, Picker::kZoomButtonID },
        { Picker::kRotateTool, Picker::kRotateButtonID },
        { 4900, CVL2Pane::kNoID },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool);
        Send(Picker::kSelectToolMessage, c.tool);
        for (u32 id : { Picker::kMoveButtonID, Picker::kZoomButtonID, Picker::kRotateButtonID }) {
            ASSERT_NE(Button(id), nullptr);
            EXPECT_EQ(Button(id)->highlightMode,
                id == c.lit ? CVL2Control::kHeldHighlighted : CVL2Control::kFollowPointer)
                << id;
            if (id == c.lit) {
                EXPECT_EQ(Widget(id)->GetOpacity(), 240u);
            }
        }
    }
    for (u32 id : { Picker::kMoveButtonID, Picker::kZoomButtonID, Picker::kRotateButtonID }) {
        controller.calls.clear();
        Click(Middle(Widget(id)));
        auto calls = controller.CallsOf(Picker::kSelectToolMessage);
        ASSERT_EQ(calls.size(), 1u) << id;
        EXPECT_EQ(u32(calls[0].param),
            id == Picker::kMoveButtonID ? Picker::kMoveTool
                : id == Picker::kZoomButtonID ? Picker::kZoomTool
                                             : Picker::kRotateTool);
    }
}

TEST_F(CanvasPicker, TheTracingLabelSaysWhetherAnImageIsLoaded)
{
    auto label = [&] { return Utf8Of(static_cast<CTxWidget*>(Widget(Picker::kTracingLabelID))->GetText()); };
    const std::string none = Utf8Of(InterfaceString(Picker::kTracingLabelID, 0));
    const std::string loaded = Utf8Of(InterfaceString(Picker::kTracingLabelID, 1));
    ASSERT_NE(none, loaded);
    for (vMessageID set : { Picker::kTracingLoadedAsMessage, Picker::kTracingPlacedMessage }) {
        Send(set, 0);
        EXPECT_EQ(label(), loaded) << std::hex << set;
        Send(Picker::kRemoveTracingMessage, 0, 1);
        EXPECT_EQ(label(), none);
    }
}

// Without a tracing image the tracing button loads one (the open dialog,
// here cancelled); with one it shows the tracing pane when there is one.
TEST_F(CanvasPicker, TheTracingButtonLoadsAnImageWhenNoneIsLoaded)
{
    Click(Middle(Widget(Picker::kTracingButtonID)));
    ASSERT_EQ(platform.GetDialogs().size(), 1u);
    EXPECT_EQ(platform.GetDialogs()[0].kind, eFileDialogKind::kOpen);
    EXPECT_EQ(controller.Count(kLoadTracingImageMessage), 0) << "cancelled";
    tracingLoaded = 1;
    Click(Middle(Widget(Picker::kTracingButtonID)));
    EXPECT_EQ(platform.GetDialogs().size(), 1u) << "no second dialog";
    EXPECT_TRUE(app->errors.empty());
}

// ---- the menu ----

TEST_F(CanvasPicker, TheMenuGreysWhatCannotActNow)
{
    const struct {
        u32 tracing;
        i32 layers, active;
        std::vector<u32> disabled;
    } cases[] = {
        { 0, 3, 1, { 3000000152u, 3000000153u, 3000000154u, 3000000259u, 3000000261u } },
        { 1, 3, 1, {} },
        { 1, 1, 1, { 3000000208u, 3000000211u } },
        { 1, 3, 0, { 3000000210u, 3000000212u } },
        { 0, 1, 0,
            { 3000000152u, 3000000153u, 3000000154u, 3000000259u, 3000000261u, 3000000208u, 3000000211u, 3000000210u,
                3000000212u } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tracing << " " << c.layers << " " << c.active);
        tracingLoaded = c.tracing;
        layerCount = c.layers;
        activeLayer = c.active;
        vCArray<u32> disabled, ticked;
        Pane()->MenuStates(disabled, ticked);
        std::vector<u32> got(disabled.begin(), disabled.end());
        std::vector<u32> want = c.disabled;
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
        EXPECT_TRUE(Holds(ticked, 3000000219u + u32(c.active))) << "the active layer's blend";
    }
    tracingColour = 1;
    tracingShown = 1;
    vCArray<u32> disabled, ticked;
    Pane()->MenuStates(disabled, ticked);
    EXPECT_TRUE(Holds(ticked, 3000000154u));
    EXPECT_TRUE(Holds(ticked, 3000000153u));
}

// The menu button opens list 7097 right of its middle, and below it: the
// pane stands at the window's top, where the menu has no room above; its
// tracing entries greyed without a tracing image, its blend submenus built.
TEST_F(CanvasPicker, TheMenuButtonOpensTheMenu)
{
    CVL2PopupManager* manager = Backdrop().popupManager;
    ASSERT_NE(manager, nullptr);
    CWidget* button = Widget(Picker::kMenuButtonID);
    Click(Middle(button));
    ASSERT_TRUE(manager->IsOpen());
    ASSERT_EQ(manager->menus.count, 3) << "the menu and its two blend submenus";
    CVL2PopupMenu* menu = manager->menus[0];
    EXPECT_EQ(menu->menuID, Picker::kMenuListID);
    auto item = [&](CVL2PopupMenu* in, u32 id) -> CWidget* {
        for (CVL2Control* control : in->items)
            if (u32(control->widget->GetUserData(CVL2PopupMenu::kCommandWord)) == id)
                return control->widget;
        return nullptr;
    };
    for (u32 id : { 3000000152u, 3000000153u, 3000000154u, 3000000259u, 3000000261u }) {
        ASSERT_NE(item(menu, id), nullptr) << id;
        EXPECT_EQ(item(menu, id)->IsActive(), 0u) << id;
    }
    for (u32 id : { 3000000151u, 3000000214u, 3000000216u }) {
        ASSERT_NE(item(menu, id), nullptr) << id;
        EXPECT_EQ(item(menu, id)->IsActive(), 1u) << id;
    }
    int blends = 0;
    for (i32 i = 1; i < manager->menus.count; ++i)
        for (u32 id = 3000000219u; id <= 3000000244u; ++id)
            blends += item(manager->menus[i], id) ? 1 : 0;
    EXPECT_EQ(blends, 26);
    const CIntRect shown = InRoot(menu->menuRoot);
    EXPECT_EQ(shown.left, Middle(button).x);
    EXPECT_EQ(shown.top, Middle(button).y);
    EXPECT_LE(shown.bottom, Backdrop().GetHeight());
    manager->CloseAll(nullptr, CVL2PopupManager::kNoCommand);
    EXPECT_FALSE(manager->IsOpen());
    EXPECT_TRUE(controller.CallsOf(Picker::kClearLayerMessage).empty()) << "a dismissed menu does nothing";
}

// The commands, chosen from the manager's menus; a blend on the bottom layer
// does nothing.
TEST_F(CanvasPicker, TheMenuCarriesOutItsCommands)
{
    CVL2PopupManager* manager = Backdrop().popupManager;
    auto choose = [&](u32 menuID, u32 command) {
        Click(Middle(Widget(Picker::kMenuButtonID)));
        EXPECT_TRUE(manager->IsOpen());
        CVL2PopupMenu* from = nullptr;
        for (CVL2PopupMenu* menu : manager->menus)
            if (menu->menuID == menuID)
                from = menu;
        ASSERT_NE(from, nullptr);
        manager->CloseAll(from, i32(command));
    };
    tracingLoaded = 1;
    controller.calls.clear();
    choose(Picker::kMenuListID, 3000000216u);
    auto cleared = controller.CallsOf(Picker::kClearLayerMessage);
    ASSERT_EQ(cleared.size(), 1u);
    EXPECT_EQ(cleared[0].param, 1);
    choose(Picker::kMenuListID, 3000000152u);
    EXPECT_EQ(controller.Count(Picker::kRemoveTracingMessage), 1);
    choose(Picker::kMenuListID, 3000000153u);
    auto shown = controller.CallsOf(Picker::kTracingShownMessage);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().param, 2);
    choose(Picker::kMenuListID, 3000000154u);
    EXPECT_EQ(tracingColour, 1u);
    choose(Picker::kMenuListID, 3000000154u);
    EXPECT_EQ(tracingColour, 0u);
    choose(Picker::kMenuListID, 3000000261u);
    EXPECT_EQ(controller.Count(Picker::kApplyTracingMessage), 1);
    EXPECT_EQ(controller.Count(Picker::kLayersChangedMessage), 1);

    choose(Picker::kBlendMoreMenuID, 3000000240u);
    ASSERT_EQ(blendsSent.size(), 1u);
    EXPECT_EQ(blendsSent[0].layer, 1);
    EXPECT_EQ(blendsSent[0].command, 3000000240u);
    activeLayer = 0;
    choose(Picker::kBlendMenuID, 3000000226u);
    EXPECT_EQ(blendsSent.size(), 1u) << "the bottom layer keeps its blend";
}

// ---- where the pane stands ----

// A wider or narrower window keeps the pane's middle at its share of the
// width, but never over the tool picker or the colour picker.
TEST_F(CanvasPicker, AResizeKeepsTheCentresShareBetweenTheNeighbours)
{
    HideMenuBar();
    NewPainting(800, 600);
    CWidget* root = Pane()->root;
    const i32 w = root->GetWidth();
    const struct {
        i32 x, from, to;
    } cases[] = {
        { 1024 / 2 - w / 2, 1024, 1600 },
        { 400, 1024, 1300 },
        { 300, 1024, 900 },
        { 200, 1024, 500 },
        { 1024 - 250 - w, 1024, 700 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.from << " -> " << c.to);
        Host().InjectResize(c.from, 768);
        Tick();
        root->SetX(c.x, 0);
        Host().InjectResize(c.to, 768);
        Tick();
        const i32 centre = c.x + w / 2;
        const i32 wanted = i32(std::lround(double(c.to) * centre / c.from)) - w / 2;
        const i32 right = c.to - ColourPickerWidth() - w;
        const i32 expected = std::max(std::min(wanted, right), ToolPickerWidth());
        EXPECT_EQ(root->rect.left, expected);
        EXPECT_GE(root->rect.left, ToolPickerWidth());
    }
}

// The pane is centred at the top like the menu bar, and everything it
// shows stands below the bar's rows: the frame, the thumbnail, the tab and
// every button, whatever the painting's proportions, at the start from the
// place the preferences gave, and after a resize (which keeps both
// centred).
TEST_F(CanvasPicker, ThePaneStandsCentredBelowTheMenuBar)
{
    ASSERT_EQ(MenuBar().left, 1024 / 2 - 250 / 2);
    CWidget* root = Pane()->root;
    const auto clear = [&](i32 window) {
        const CIntRect bar = InRoot(Backdrop().menuBar->root) & CIntRect(0, 0, window, 768);
        ASSERT_FALSE(bar.IsEmpty());
        for (u32 id : { Picker::kFrameID, Picker::kStripID, Picker::kTabID, Picker::kThumbnailID, Picker::kMoveButtonID,
                 Picker::kZoomButtonID, Picker::kRotateButtonID, Picker::kTracingButtonID, Picker::kMenuButtonID,
                 Picker::kHandleID }) {
            const CIntRect shown = InRoot(Widget(id));
            EXPECT_GE(shown.top, bar.bottom) << id << " reaches up to " << shown.top << " into the bar, down to "
                                             << bar.bottom;
        }
    };
    const struct {
        i32 width, height;
    } cases[] = { { 800, 600 }, { 100, 3000 }, { 1280, 720 }, { 3000, 100 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        NewPainting(c.width, c.height);
        EXPECT_EQ(root->rect.left, 1024 / 2 - root->GetWidth() / 2) << "centred";
        EXPECT_EQ(root->rect.top, -3);
        clear(1024);
    }

    Pane()->paintingSize = CIntPoint(-1, -1);
    vCMemFile file;
    ASSERT_EQ(WriteTaggedFloat(&file, 0xFF00309C, 0.5f), eSuccess);
    file.SeekToStart();
    Backdrop().ReadPreferences(&file);
    NewPainting(800, 600);
    EXPECT_EQ(root->rect.left, 1024 / 2 - root->GetWidth() / 2) << "the start's place, the middle";
    clear(1024);

    for (i32 width : { 1600, 1100, 1024 }) {
        SCOPED_TRACE(testing::Message() << "resized to " << width);
        Host().InjectResize(width, 768);
        Tick();
        EXPECT_LE(std::abs((root->rect.left + root->rect.right) / 2 - width / 2), 1) << "at " << root->rect.left;
        clear(width);
    }
}

// Tucked away under the shown menu bar, the pane rises to the place a pane
// at the window's top edge would (its handle and strip in sight below the
// bar); with the bar tucked away too (Tab tucks every docked pane) nothing
// covers the frame, and the pane rises further until no more of it is in
// sight than of a pane at the top edge: the frame ends 8 rows down, the
// strip under it. When the bar comes back alone, the tucked pane follows
// it back down.
TEST_F(CanvasPicker, TuckedAwayThePaneLeavesOnlyItsHandleInSight)
{
    NewPainting(800, 600);
    CWidget* root = Pane()->root;
    CVL2Pane* bar = Backdrop().menuBar;
    const auto settle = [&] {
        for (int i = 0; i < 120; ++i)
            Tick();
    };
    CIntPoint handle = Middle(Pane()->handle);
    Click(handle);
    settle();
    ASSERT_EQ(Pane()->open, 1u);
    EXPECT_EQ(root->rect.top, -87) << "under the bar";
    EXPECT_GE(InRoot(Pane()->handle).top, InRoot(bar->root).bottom) << "the handle in sight below the bar";
    Pane()->SetOpen(0, 0);

    Host().InjectKey(GDK_KEY_Tab, true);
    Host().InjectKey(GDK_KEY_Tab, false);
    settle();
    ASSERT_EQ(bar->open, 1u);
    ASSERT_EQ(Pane()->open, 1u);
    EXPECT_EQ(InRoot(Widget(Picker::kFrameID)).bottom, 8) << "root at " << root->rect.top;

    bar->SetOpen(0, 1);
    settle();
    EXPECT_EQ(root->rect.top, -87) << "back under the bar";
    bar->SetOpen(1, 1);
    settle();
    EXPECT_EQ(InRoot(Widget(Picker::kFrameID)).bottom, 8) << "root at " << root->rect.top;
}

// A drag on the handle moves the pane sideways up to 15 pixels over either
// neighbour, keeping its open state; a click on it opens or closes the pane.
TEST_F(CanvasPicker, AHandleDragMayOverlapEachNeighbourBy15Pixels)
{
    NewPainting(800, 600);
    CWidget* root = Pane()->root;
    Tick(500);
    const i32 top = root->rect.top;
    CIntPoint handle = Middle(Pane()->handle);
    Click(handle, { { handle.x + 6, handle.y }, { handle.x + 3000, handle.y } }, { handle.x + 3000, handle.y });
    EXPECT_EQ(root->rect.left, 1024 - ColourPickerWidth() - root->GetWidth() + 15);
    handle = Middle(Pane()->handle);
    Click(handle, { { handle.x - 6, handle.y }, { handle.x - 2000, handle.y } }, { handle.x - 2000, handle.y });
    EXPECT_EQ(root->rect.left, ToolPickerWidth() - 15);
    EXPECT_EQ(Pane()->open, 0u) << "a drag keeps the open state";
    EXPECT_EQ(root->rect.top, top);

    handle = Middle(Pane()->handle);
    Click(handle, { { handle.x + 2, handle.y } }, { handle.x + 3, handle.y });
    for (int i = 0; i < 80; ++i)
        Tick();
    EXPECT_EQ(Pane()->open, 1u);
    EXPECT_EQ(root->rect.top, -87) << "tucked up";
    EXPECT_EQ(root->rect.left, ToolPickerWidth() - 15) << "where the drag left it";
    handle = Middle(Pane()->handle);
    Click(handle);
    for (int i = 0; i < 80; ++i)
        Tick();
    EXPECT_EQ(Pane()->open, 0u);
    EXPECT_EQ(root->rect.top, top);
}

// The thumbnail's tab slides 7 pixels down while the pointer rests on it
// and back when it leaves.
TEST_F(CanvasPicker, TheTabSlidesDownUnderThePointer)
{
    NewPainting(800, 600);
    CWidget* tab = Widget(Picker::kTabID);
    const CIntRect shown = InRoot(tab);
    // Its bottom rows show under the thumbnail.
    MoveTo(CIntPoint((shown.left + shown.right) / 2, shown.bottom - 3));
    for (int i = 0; i < 30; ++i)
        Tick();
    EXPECT_EQ(tab->rect.top, 43);
    MoveTo(CIntPoint(600, 500));
    for (int i = 0; i < 30; ++i)
        Tick();
    EXPECT_EQ(tab->rect.top, 36);
}

// The menu's paper entry shows the paper pane for the active layer (-1,
// sign-extended, in the layer query it makes).
TEST_F(CanvasPicker, ThePaperEntryShowsThePaperPaneForTheActiveLayer)
{
    CVL2Pane* paper = Backdrop().paperControls;
    ASSERT_NE(paper, nullptr);
    ASSERT_EQ(paper->IsVisible(), 0u);
    CVL2PopupManager* manager = Backdrop().popupManager;
    Click(Middle(Widget(Picker::kMenuButtonID)));
    ASSERT_TRUE(manager->IsOpen());
    controller.calls.clear();
    manager->CloseAll(manager->menus[0], i32(Picker::kPaperEntry));
    for (int i = 0; i < 60 && !paper->IsVisible(); ++i)
        Tick();
    EXPECT_EQ(paper->IsVisible(), 1u);
    EXPECT_TRUE(app->errors.empty());
    auto asked = controller.CallsOf(0xFF001006);
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked[0].param, -1);
    paper->Hide(0, 0, 0);
}

// The preferences keep the pane open and where its middle stands across the
// window, as for the other docked panes (they open a pane, never close one).
TEST_F(CanvasPicker, ThePreferencesKeepThePanesOpenFlagAndPlace)
{
    const CPanePreferenceRow& row = ProductPreferencePanes().rows[2];
    ASSERT_EQ(row.openTag, 0xFF003098u);
    ASSERT_EQ(row.place, ePanePlace::kCentreX);
    ASSERT_TRUE(row.root && row.isOpen && row.open);
    EXPECT_EQ(row.root(Backdrop()), Pane()->root);
    Pane()->SetOpen(0, 0);
    EXPECT_EQ(row.isOpen(Backdrop()), 0u);
    row.open(Backdrop());
    EXPECT_EQ(Pane()->open, 1u);
    EXPECT_EQ(row.isOpen(Backdrop()), 1u);
    Pane()->root->SetX(300, 0);
    vCMemFile file;
    ASSERT_EQ(Backdrop().WritePreferences(&file), eSuccess);
    Pane()->SetOpen(0, 0);
    Pane()->root->SetX(100, 0);
    file.SeekToStart();
    Backdrop().ReadPreferences(&file);
    EXPECT_EQ(Pane()->open, 1u);
    EXPECT_EQ(Pane()->root->rect.left, 300);
}

// At start-up the preferences are read before the first painting lays the
// pane out: that layout keeps the middle they gave (inside the window), a
// later painting centres the pane again. Widths are root widths for
// thumbnails 80 (800 x 600) and 400 (3000 x 100) wide: 186 and 506.
TEST_F(CanvasPicker, TheFirstPaintingKeepsThePlaceThePreferencesGave)
{
    HideMenuBar();
    const struct {
        f32 share;
        i32 width, height;
        i32 left;
    } cases[] = {
        { 300.0f / 1024.0f, 800, 600, 300 - 186 / 2 },
        { 0.5f, 800, 600, 512 - 186 / 2 },
        { 0.98f, 3000, 100, 1024 - 506 },
        { 0.0f, 3000, 100, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "share " << c.share);
        // As at a start: no painting laid out yet.
        Pane()->paintingSize = CIntPoint(-1, -1);
        vCMemFile file;
        ASSERT_EQ(WriteTaggedFloat(&file, 0xFF00309C, c.share), eSuccess);
        file.SeekToStart();
        Backdrop().ReadPreferences(&file);
        NewPainting(c.width, c.height);
        EXPECT_EQ(Pane()->root->rect.left, c.left);
        NewPainting(1000, 999);
        EXPECT_EQ(Pane()->root->rect.left, 512 - Pane()->root->GetWidth() / 2) << "a later painting";
    }
}
