#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "Document/Controller/CDVXBackbone.h"
#include "Interface/InterfaceMessages.h"
#include "Interface/InterfaceText.h"
#include "Interface/Panes/Colour/CVL2SwatchPane.h"
#include "Interface/Popups/CVL2PopupManager.h"
#include "Interface/Popups/CVL2PopupMenu.h"
#include "Vorlik/Imaging/Images/CImNav.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Platform/Backends/vPlatformHeadless.h"
#include "Vorlik/Widgets/Kinds/CImWidget.h"
#include "support/PaneRig.h"
#include "support/RealControllerRig.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/TempFolder.h"

// The swatch pane at the window's right edge: a slot per swatch of the
// controller's list, never fewer than five and a spare once five are in
// use, laid out in columns in the height the colour picker leaves; its
// slots pick and keep colours, its handle slides and drags it, it keeps
// its relative height through resizes, and its menu's choices load, save
// and clear the swatches through the controller.

namespace {

constexpr vMessageID kSwatch = 0xFF001048;
constexpr vMessageID kSwatchCount = 0xFF001049;
constexpr vMessageID kColourQuery = 0xFF000014;
constexpr vMessageID kSetColour = 0xF1000002;
constexpr vMessageID kClearSwatches = 0xFF00104B;

// Chooses an entry of the pane's menu, opened as its button opens it.
void ChooseFromMenu(CDVXBackdrop& backdrop, u32 choice)
{
    CVL2SwatchPane& pane = *backdrop.swatches;
    pane.HandleMessage(kButtonClickedMessage, pane.menuButton, 0, 1);
    CVL2PopupManager* manager = backdrop.popupManager;
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(manager->IsOpen());
    ASSERT_GT(manager->menus.count, 0);
    EXPECT_EQ(manager->menus[0]->menuID, CVL2SwatchPane::kMenuListID);
    manager->CloseAll(manager->menus[0], i32(choice));
}

// The recording controller's swatch list.
class SwatchPane : public PaneRig {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PaneRig::SetUp());
        ASSERT_NE(Backdrop().swatches, nullptr);
        controller.answer = [this](const RecordingController::Call& call) -> i64 {
            if (call.id == kSwatchCount && !call.isSet) {
                *reinterpret_cast<i32*>(call.param) = i32(list.size());
                return 0;
            }
            if (call.id == kSwatch && !call.isSet) {
                auto* entry = reinterpret_cast<CSwatchEntry*>(call.param);
                entry->colour = entry->index >= 0 && entry->index < i32(list.size()) ? list[entry->index] : 0x00FFFFFFu;
                return 0;
            }
            if (call.id == kSwatch && call.isSet) {
                auto* entry = reinterpret_cast<const CSwatchEntry*>(call.param);
                if (entry->index >= i32(list.size()))
                    list.resize(entry->index + 1, 0x00FFFFFFu);
                list[entry->index] = entry->colour;
                return 0;
            }
            if (call.id == kColourQuery && !call.isSet) {
                *reinterpret_cast<CPixel*>(call.param) = paint;
                return 0;
            }
            return -1;
        };
    }
    CVL2SwatchPane& Pane() { return *Backdrop().swatches; }
    CWidget* Slot(i32 i) { return Pane().swatches[i]->widget; }
    static CIntPoint Corner(const CWidget* widget) { return CIntPoint(widget->rect.left, widget->rect.top); }
    void Rebuild(std::vector<u32> entries)
    {
        list = std::move(entries);
        ASSERT_EQ(Pane().Rebuild(0), eSuccess);
    }

    std::vector<u32> list;
    CPixel paint { 0xFF2080C0u };
};

}

// Started with five empty slots, laid out and centred on the window's
// height; in a window so low that only five rows fit, four stand in the
// first column below its free top and one atop the second.
TEST_F(SwatchPane, StartsWithFiveEmptySlotsInColumns)
{
    ASSERT_EQ(Pane().swatches.count, 5);
    for (i32 i = 0; i < 5; ++i) {
        EXPECT_EQ(Slot(i)->GetUserData(CVL2SwatchPane::kColourWord), 0x00FFFFFFu);
        EXPECT_EQ(Slot(i)->GetUserData(CVL2SwatchPane::kIndexWord), uintptr_t(i));
        EXPECT_EQ(Slot(i)->rect, CIntRect(22, 32 + 25 * i, 42, 52 + 25 * i)) << i;
    }
    CWidget* root = Pane().root;
    EXPECT_EQ(root->GetWidth(), 22 + 20 + 11);
    EXPECT_EQ(root->GetHeight(), 7 + 6 * 25);
    EXPECT_EQ(root->rect.top, 768 / 2 - root->GetHeight() / 2);
    EXPECT_EQ(root->rect.right, 1024 + 6) << "counted from the right edge";
    EXPECT_EQ(Pane().openPos.x, f32(12 - root->GetWidth()));

    ASSERT_EQ(Backdrop().SetSize(1024, 150, 0), eSuccess);
    Pane().Layout();
    for (i32 i = 0; i < 4; ++i)
        EXPECT_EQ(Corner(Slot(i)), CIntPoint(22, 32 + 25 * i)) << i;
    EXPECT_EQ(Corner(Slot(4)), CIntPoint(47, 7));
    EXPECT_EQ(root->GetWidth(), 47 + 20 + 11);
    EXPECT_EQ(root->GetHeight(), 132);
    // Lower still, five rows a column all the same.
    ASSERT_EQ(Backdrop().SetSize(1024, 60, 0), eSuccess);
    Pane().Layout();
    EXPECT_EQ(Corner(Slot(4)), CIntPoint(47, 7));
    EXPECT_EQ(root->rect.top, 0) << "kept inside the free height";
}

// One slot an entry; at least five; a spare once five are all in use.
TEST_F(SwatchPane, HasASlotAnEntryAndASpare)
{
    struct Case {
        std::vector<u32> entries;
        i32 slots;
    };
    const u32 a = 0xFFFF0000u;
    const Case cases[] = {
        { {}, 5 },
        { { a, a }, 5 },
        { { a, a, 0x00FFFFFFu, a, a }, 5 },
        { { a, a, a, a, a }, 6 },
        { { a, a, a, a, a, a, a }, 8 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries.size());
        Rebuild(c.entries);
        ASSERT_EQ(Pane().swatches.count, c.slots);
        for (i32 i = 0; i < c.slots; ++i) {
            u32 expected = i < i32(c.entries.size()) ? c.entries[i] : 0x00FFFFFFu;
            EXPECT_EQ(Slot(i)->GetUserData(CVL2SwatchPane::kColourWord), expected);
        }
    }
}

// A filled slot shows its colour inside the empty slot's rim; an empty one
// stays clear there.
TEST_F(SwatchPane, AFilledSlotShowsItsColour)
{
    Rebuild({ 0xFF10A040u });
    auto pixel = [&](i32 i, i32 x, i32 y) {
        CImage* image = static_cast<CImWidget*>(Slot(i))->GetImage();
        if (image->IsCompressed())
            image->Decompress();
        CImNav nav(image);
        return nav.Row32(y)[x];
    };
    EXPECT_EQ(pixel(0, 10, 10), 0xFF10A040u);
    EXPECT_EQ(PixelAlpha(pixel(1, 10, 10)), 0u) << "clear inside";
    EXPECT_EQ(pixel(0, 10, 0), pixel(1, 10, 0)) << "the same rim";
    EXPECT_EQ(PixelAlpha(pixel(1, 10, 0)), 255u);
}

// A click on a filled slot makes its colour the paint colour; a click on an
// empty one keeps the paint colour in it and shows it there.
TEST_F(SwatchPane, SlotsPickAndKeepColours)
{
    Rebuild({ 0xFFC03020u });
    Tick();
    Click(PaneRig::Middle(Slot(0)));
    ASSERT_EQ(controller.Count(kSetColour), 1);
    EXPECT_EQ(u32(controller.CallsOf(kSetColour)[0].param), 0xFFC03020u);

    controller.calls.clear();
    Click(PaneRig::Middle(Slot(2)));
    EXPECT_EQ(controller.Count(kSetColour), 0);
    ASSERT_EQ(list.size(), 3u) << "kept at index 2";
    EXPECT_EQ(list[2], paint);
    EXPECT_EQ(list[1], 0x00FFFFFFu);
    ASSERT_EQ(Pane().swatches.count, 5);
    EXPECT_EQ(Slot(2)->GetUserData(CVL2SwatchPane::kColourWord), paint);
    Tick();
    // The rebuilt slot picks it again.
    controller.calls.clear();
    Click(PaneRig::Middle(Slot(2)));
    ASSERT_EQ(controller.Count(kSetColour), 1);
    EXPECT_EQ(u32(controller.CallsOf(kSetColour)[0].param), paint);
}

// The menu's clear choice clears every swatch through the controller; the
// controller's clear, passed on to the panes, rebuilds the slots.
TEST_F(SwatchPane, ClearingEmptiesTheSlots)
{
    Rebuild({ 0xFF112233u, 0xFF445566u, 0xFF778899u, 0xFFAABBCCu, 0xFFDDEEFFu, 0xFF010203u });
    ASSERT_EQ(Pane().swatches.count, 7);
    // The menu button opens the menu: its first item in place.
    Tick();
    Click(PaneRig::Middle(Pane().menuButton->widget));
    ASSERT_TRUE(Backdrop().popupManager->IsOpen());
    EXPECT_EQ(Backdrop().popupManager->openerID, CVL2SwatchPane::kMenuButtonID);
    Backdrop().popupManager->CloseAll(nullptr, CVL2PopupManager::kNoCommand);
    EXPECT_EQ(controller.Count(kClearSwatches), 0) << "closed without a choice";
    // A choice from another opener's menu is not this pane's.
    vCCmdTarget other;
    CIntPoint corner(100, 100);
    ASSERT_EQ(Backdrop().popupManager->Open(&other, CVL2SwatchPane::kMenuListID, 12345, &corner, 0, nullptr, nullptr),
        eSuccess);
    Pane().HandleMessage(kPopupChoiceMessage, Backdrop().popupManager->menus[0], CVL2SwatchPane::kClearChoice, 1);
    EXPECT_EQ(controller.Count(kClearSwatches), 0);
    Backdrop().popupManager->CloseAll(nullptr, CVL2PopupManager::kNoCommand);
    ChooseFromMenu(Backdrop(), CVL2SwatchPane::kClearChoice);
    ASSERT_EQ(controller.Count(kClearSwatches), 1);
    EXPECT_EQ(controller.CallsOf(kClearSwatches)[0].param, -1);
    list.clear();
    Send(kClearSwatches, -1);
    EXPECT_EQ(Pane().swatches.count, 5);
    for (i32 i = 0; i < 5; ++i)
        EXPECT_EQ(Slot(i)->GetUserData(CVL2SwatchPane::kColourWord), 0x00FFFFFFu);
}

// Saving with no swatches opens no dialog.
TEST_F(SwatchPane, SavingNothingOpensNoDialog)
{
    list.clear();
    ChooseFromMenu(Backdrop(), CVL2SwatchPane::kSaveChoice);
    EXPECT_TRUE(platform.GetDialogs().empty());
}

// Pressing the handle and moving up to 4 pixels, released over it, slides
// the pane; 5 pixels or more drag it along the edge without sliding it,
// stopping at the window's top and at the free height's bottom.
TEST_F(SwatchPane, TheHandleSlidesOrDrags)
{
    CWidget* root = Pane().root;
    CWidget* handle = root->FindByID(CVL2SwatchPane::kHandleID);
    ASSERT_NE(handle, nullptr);
    const i32 top = root->rect.top;
    CIntPoint at = PaneRig::Middle(handle);
    Click(at, { at + CIntPoint(0, 4), at + CIntPoint(0, -4) }, at);
    EXPECT_EQ(Pane().open, 1u) << "a click";
    EXPECT_EQ(root->rect.top, top);
    for (int i = 0; i < 100; ++i)
        Tick();
    at = PaneRig::Middle(handle);
    Click(at, { at + CIntPoint(0, 4) }, at);
    EXPECT_EQ(Pane().open, 0u);
    for (int i = 0; i < 100; ++i)
        Tick();

    at = PaneRig::Middle(handle);
    Click(at, { at + CIntPoint(0, 5), at + CIntPoint(0, 25) }, at + CIntPoint(0, 25));
    EXPECT_EQ(Pane().open, 0u) << "a drag does not slide it";
    EXPECT_EQ(root->rect.top, top + 20) << "the first move beyond the slack only starts the drag";
    at = PaneRig::Middle(handle);
    Click(at, { at + CIntPoint(0, -10), at + CIntPoint(0, -2000) }, at + CIntPoint(0, -2000));
    EXPECT_EQ(root->rect.top, 0);
    at = PaneRig::Middle(handle);
    Click(at, { at + CIntPoint(0, 10), at + CIntPoint(0, 2000) }, at + CIntPoint(0, 2000));
    // Down to the colour picker's top, at the window's bottom right.
    CWidget* picker = Backdrop().FindByID(5000);
    EXPECT_EQ(root->rect.bottom, 768 - (picker ? picker->GetHeight() : 0));
}

// After a resize the pane's middle keeps its share of the height; a
// previous height of 0 leaves it where it is.
TEST_F(SwatchPane, KeepsItsRelativeHeight)
{
    CWidget* root = Pane().root;
    ASSERT_EQ(Backdrop().SetSize(1024, 800, 0), eSuccess);
    root->SetY(400 - root->GetHeight() / 2, 0);
    ASSERT_EQ((root->rect.top + root->rect.bottom) / 2, 400);
    ASSERT_EQ(Backdrop().SetSize(1024, 600, 0), eSuccess);
    EXPECT_EQ((root->rect.top + root->rect.bottom) / 2, 300);
    const i32 top = root->rect.top;
    CIntPoint none(1024, 0);
    EXPECT_EQ(Pane().KeepRelativePosition(&none, 0), eSuccess);
    EXPECT_EQ(root->rect.top, top);
    // Shrunk below the pane: at the top.
    ASSERT_EQ(Backdrop().SetSize(1024, 120, 0), eSuccess);
    EXPECT_EQ(root->rect.top, 0);
}

// With the real controller: slots keep colours in the painting's list, and
// a swatch file saved and loaded through the file dialogs brings the list
// back into the slots.
class SwatchPaneWithController : public RealControllerRig<vPlatformHeadless> {
protected:
    void SetUp() override
    {
        dataVariable.Set(folder.Path("data"));
        ASSERT_NO_FATAL_FAILURE(StartWithPainting(VELMORA_PANE_BUNDLE "/Velmora 2.app/Contents/",
            VELMORA_PANE_BUNDLE "/"));
        ASSERT_NE(app->backdrop->swatches, nullptr);
    }
    void TearDown() override
    {
        Close();
        dataVariable.Restore();
    }
    CVL2SwatchPane& Pane() { return *app->backdrop->swatches; }
    u32 SlotColour(i32 i) { return u32(Pane().swatches[i]->widget->GetUserData(CVL2SwatchPane::kColourWord)); }
    void KeepInEmptySlot(i32 index, CPixel colour)
    {
        backbone.HandleMessage(kSetColour, nullptr, i64(u32(colour)), 1);
        // As a click on the slot does.
        Pane().HandleMessage(kButtonClickedMessage, Pane().swatches[index], 0, 1);
    }

    TempFolder folder;
    ScopedEnvironmentVariable dataVariable { "XDG_DATA_HOME" };
};

TEST_F(SwatchPaneWithController, KeepsSavesAndLoadsTheSwatches)
{
    KeepInEmptySlot(0, 0xFFAA2211u);
    KeepInEmptySlot(3, 0xFF1122AAu);
    ASSERT_EQ(backbone.swatches.count, 4);
    EXPECT_EQ(backbone.swatches[0], 0xFFAA2211u);
    EXPECT_EQ(backbone.swatches[3], 0xFF1122AAu);
    EXPECT_EQ(SlotColour(3), 0xFF1122AAu);

    std::string swatchFolder = folder.Path("data/velmora/") + "Swatches";
    ASSERT_FALSE(std::filesystem::exists(folder.Path("data")));
    vPlatformHeadless::DialogAnswer save;
    save.path = swatchFolder;
    save.typedName = "Evening";
    platform.QueueDialogAnswer(save);
    ChooseFromMenu(*app->backdrop, CVL2SwatchPane::kSaveChoice);
    ASSERT_EQ(platform.GetDialogs().size(), 1u);
    ASSERT_FALSE(platform.GetDialogs()[0].path.empty());
    // The chosen name takes the swatch files' extension.
    const std::string saved = platform.GetDialogs()[0].path + Utf8Of(InterfaceString(3000000004u, 0));
    EXPECT_TRUE(std::filesystem::exists(saved)) << saved;
    // The folders made for it are the user's alone.
    for (const std::string& made : { folder.Path("data"), folder.Path("data/velmora"), swatchFolder }) {
        EXPECT_EQ(std::filesystem::status(made).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all)
            << made;
    }

    ChooseFromMenu(*app->backdrop, CVL2SwatchPane::kClearChoice);
    EXPECT_EQ(backbone.swatches.count, 0);
    EXPECT_EQ(Pane().swatches.count, 5);
    EXPECT_EQ(SlotColour(0), 0x00FFFFFFu);

    vPlatformHeadless::DialogAnswer load;
    load.path = saved;
    platform.QueueDialogAnswer(load);
    ChooseFromMenu(*app->backdrop, CVL2SwatchPane::kLoadChoice);
    ASSERT_EQ(backbone.swatches.count, 4);
    EXPECT_EQ(SlotColour(0), 0xFFAA2211u);
    EXPECT_EQ(SlotColour(1), 0x00FFFFFFu);
    EXPECT_EQ(SlotColour(3), 0xFF1122AAu);
    EXPECT_EQ(Pane().swatches.count, 5);
}
