// The in-window menu bar as the program builds it, on the headless
// platform: its layout, the handle, the window buttons, the zoom
// percentage and its entry, undo and redo, and the system menus it builds
// and carries out (their commands, the ticks and states set as Edit and
// View open, and their greying under a modal pane).
#include <gtest/gtest.h>
#include <gdk/gdkkeysyms.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Interface/CDVXBackdrop.h"
#include "Interface/Controls/CVL2Control.h"
#include "Interface/Menus/COSMenuManager.h"
#include "Interface/Panes/Menus/CVL2MenuBar.h"
#include "Interface/Panes/Paper/CNewFile.h"
#include "Interface/Panes/Prompts/CSavePrompt.h"
#include "Vorlik/Core/CTextList.h"
#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Widgets/Text/CTxEdWidget.h"
#include "Vorlik/Widgets/Text/CTxWidget.h"
#include "support/PaneRig.h"
#include "support/TestText.h"

namespace {

// Turns a message's param back into the address it carries. The step through intptr_t gives the
// integer a pointer's own width before the cast. Nothing checks T, so the caller must name the
// type the message really points at.
template<typename T>
T* At(i64 param)
{
    return reinterpret_cast<T*>(intptr_t(param));
}

// A null list yields an empty vector: the loop tests the pointer before asking for the count.
std::vector<u32> IDsOf(CTextList* list)
{
    std::vector<u32> ids;
    for (i32 i = 0; list && i < list->GetCount(); ++i)
        ids.push_back(u32(list->GetID(i)));
    return ids;
}

bool Holds(const std::vector<u32>& ids, u32 id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

// The fields at the end are the painting's state. The answer function reads them at the moment of
// a call, so a test changes a field first and then sends the message, or opens the menu, that
// makes the bar ask again.
class MenuBarPane : public PaneRig {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PaneRig::SetUp());
        // The painting's state as the bar asks for it.
        controller.answer = [this](const RecordingController::Call& call) -> i64 {
            // Writes the value for a query that brings an address. A set leaves the param alone
            // but is still answered 0, so the bar sees success either way.
            auto flag = [&](u32 value) {
                if (!call.isSet && call.param)
                    *At<u32>(call.param) = value;
                return 0;
            };
            switch (call.id) {
            case CVL2MenuBar::kZoomMessage:
                // A zoom that is set is recorded but not copied into the zoom field. Later queries
                // still get 1.0, which is why the zoom entry can start from 100 again after an
                // earlier case has sent 2.5.
                if (call.isSet && call.param)
                    sentZooms.push_back(*At<f32>(call.param));
                else if (call.param)
                    *At<f32>(call.param) = zoom;
                return 0;
            case CVL2MenuBar::kCanUndoMessage:
                return flag(canUndo);
            case CVL2MenuBar::kCanRedoMessage:
                return flag(canRedo);
            case CVL2MenuBar::kActiveLayerMessage:
                // Setting the active layer is refused with -1, the same answer an unknown message
                // gets; a query gets the field.
                if (call.isSet)
                    return -1;
                *At<i32>(call.param) = activeLayer;
                return 0;
            case CVL2MenuBar::kLayerCountMessage:
                *At<i32>(call.param) = 3;
                return 0;
            case CVL2MenuBar::kCurrentToolMessage:
                return flag(currentTool);
            case CVL2MenuBar::kLayerBlendMessage:
                // The param points at two u32 values, with the blend mode in the second. A set is
                // read from there and a query is answered there; the first value is left unread.
                if (call.isSet)
                    sentBlends.push_back(At<u32>(call.param)[1]);
                else
                    At<u32>(call.param)[1] = activeBlend;
                return 0;
            case CVL2MenuBar::kTracingLoadedMessage:
                // As the canvas answers: the tracing image itself, a pointer
                // wider than a flag.
                if (!call.isSet && call.param)
                    *At<CImage*>(call.param) = tracingLoaded ? &tracingPicture : nullptr;
                return 0;
            case CVL2MenuBar::kUpdateAtStartMessage:
                // For a set the new value is stored first, and the call to flag then merely
                // answers 0, since it writes nothing back for a set.
                if (call.isSet)
                    updateAtStart = *At<u32>(call.param);
                return flag(updateAtStart);
            default:
                return -1;
            }
        };
        ASSERT_NE(Bar(), nullptr);
        // Whatever the bar asks or sends while it is built and first ticked is dropped here, so a
        // test's counts start from zero.
        Tick();
        controller.calls.clear();
    }

    CVL2MenuBar* Bar() { return Backdrop().menuBar; }
    CWidget* Widget(u32 id) { return Bar()->root->FindByID(id); }
    // Looks through the bar's controls by controlID, where Widget searches the widget tree. The
    // control is needed for IsEnabled; null when no control has the ID.
    CVL2Control* Button(u32 id)
    {
        for (CVL2Control* control : Bar()->buttons)
            if (control->controlID == id)
                return control;
        return nullptr;
    }
    std::string ZoomText() { return Utf8Of(Bar()->zoomText->GetText()); }
    vMenusHeadless& Menus() { return platform.GetHeadlessMenus(); }
    // The first item with the command anywhere in the bar.
    const vMenusHeadless::Item* Item(u32 commandID)
    {
        // FindItem fills in the menu that directly holds the item and its index there, which may
        // be a submenu far below the root. Without a match the result is null, so tests must check
        // it before reading text or ticks.
        vMenuRef menu = nullptr;
        i32 index = -1;
        if (!Menus().FindItem(Menus().GetRootMenu(), commandID, menu, index))
            return nullptr;
        return Menus().GetItem(menu, index);
    }
    // False means either greyed or not found. A test that expects false is therefore best paired
    // with one that expects true for the same command, as the zoom entry and modal tests do.
    bool ItemActive(u32 commandID)
    {
        vMenuRef menu = nullptr;
        i32 index = -1;
        return Menus().FindItem(Menus().GetRootMenu(), commandID, menu, index) && Menus().IsItemActive(menu, index);
    }
    void Type(const std::string& keys)
    {
        // Printable ASCII characters have key values equal to their character codes, so they pass
        // straight through. Backspace has a key value of its own and needs the mapping.
        for (char c : keys)
            Press(c == '\b' ? u32(GDK_KEY_BackSpace) : u32(c));
    }
    void Press(u32 keyval)
    {
        Host().InjectKey(keyval, true);
        Host().InjectKey(keyval, false);
    }

    f32 zoom { 1.0f };
    std::vector<f32> sentZooms;
    std::vector<u32> sentBlends;
    u32 canUndo { 0 };
    u32 canRedo { 0 };
    i32 activeLayer { 1 };
    // Tool numbers double as the command IDs of the tool items, so this value can be compared
    // directly with an item's ID.
    u32 currentTool { 4903 };
    u32 activeBlend { 3000000221u };
    u32 tracingLoaded { 0 };
    CImage tracingPicture;
    u32 updateAtStart { 0 };
};

}

// ---- building ----

TEST_F(MenuBarPane, SetupTrimsTheMenuListsAndBuildsTheSystemMenus)
{
    // The lists are fetched from the pool after setup has run, so the trimming has to show in the
    // pooled lists themselves.
    std::vector<u32> options = IDsOf(CTextList::GetPooledFromRes(CVL2MenuBar::kOptionsMenu));
    EXPECT_EQ(options, (std::vector<u32> { 3000000116u, 3000000117u, 3000000118u, 3000000119u }))
        << "the separator that ended the options is gone, and 120 and 121 never came in";
    std::vector<u32> file = IDsOf(CTextList::GetPooledFromRes(CVL2MenuBar::kFileMenu));
    ASSERT_FALSE(file.empty());
    EXPECT_FALSE(Holds(file, 3000000110u));
    // Two entries went from the end: the item 110 and the separator before it. That leaves 109
    // last, with 108 directly in front of it.
    EXPECT_EQ(file.back(), 3000000109u);
    EXPECT_EQ(file[file.size() - 2], 3000000108u) << "the separator before Quit went with it";

    ASSERT_NE(Bar()->systemMenus, nullptr);
    EXPECT_EQ(Backdrop().systemMenus, Bar()->systemMenus) << "the root greys them under modal panes";
    std::vector<std::string> titles = Menus().GetBarTitles();
    ASSERT_FALSE(titles.empty());
    // The first title belongs to the application menu and its text is not checked. Erasing it
    // needs a non-empty list, hence the assertion before.
    titles.erase(titles.begin());
    EXPECT_EQ(titles, (std::vector<std::string> { "File", "Edit", "View", "Tools", "Help" }))
        << "after the application menu";
    const vMenusHeadless::Item* pageSetup = Item(3000000109u);
    ASSERT_NE(pageSetup, nullptr);
    EXPECT_EQ(pageSetup->text, "Page Setup\u2026");
    EXPECT_EQ(Item(3000000110u), nullptr);
}

TEST_F(MenuBarPane, IsA250WideBarCentredAtTheTopWithItsGroupsInPlace)
{
    CWidget* root = Bar()->root;
    EXPECT_EQ(root->GetWidth(), 250);
    // In the 1024 wide window this is 512 - 125 = 387, which puts the right end at 637.
    EXPECT_EQ(root->rect.left, 1024 / 2 - 125);
    EXPECT_EQ(root->rect.top, -6) << "closed, the bar's upper rows stay above the window";
    EXPECT_EQ(Widget(CVL2MenuBar::kZoomGroupID)->rect.left, 12);
    // The window buttons from the right end inward, 2 apart.
    EXPECT_EQ(Widget(CVL2MenuBar::kQuitHolderID)->rect.right, 250 - 12);
    EXPECT_EQ(Widget(CVL2MenuBar::kWindowZoomHolderID)->rect.right, Widget(CVL2MenuBar::kQuitHolderID)->rect.left - 2);
    EXPECT_EQ(Widget(CVL2MenuBar::kMinimiseHolderID)->rect.right,
        Widget(CVL2MenuBar::kWindowZoomHolderID)->rect.left - 2);
    // Undo in the middle of the room between zoom and the window buttons.
    const i32 left = Widget(CVL2MenuBar::kZoomGroupID)->rect.right + 2;
    const i32 right = Widget(CVL2MenuBar::kMinimiseHolderID)->rect.left - 2;
    CWidget* undo = Widget(CVL2MenuBar::kUndoGroupID);
    // The room and the group's width are halved separately, and the rounding matters: a room of
    // 100 and a width of 41 give 50 - 20 = 30, where halving the difference would give 29.
    EXPECT_EQ(undo->rect.left, left + ((right - left) / 2 - undo->GetWidth() / 2));
    EXPECT_EQ(Bar()->buttons.count, 8);
    EXPECT_FALSE(Bar()->zoomField->IsVisible());
    // Nine dividers: the two ends, one left of each window button, right
    // of the zoom group, and three round the undo group.
    int dividers = 0;
    // The dividers share one resource ID, so a lookup by ID could not count them; the root's
    // direct children are gone through instead.
    for (i32 i = 0; i < root->GetChildCount(); ++i)
        dividers += root->GetChild(i)->resourceID == CVL2MenuBar::kDividerID ? 1 : 0;
    EXPECT_EQ(dividers, 9);
    // The handle has to lie between x 12 and 52 in the bar.
    EXPECT_TRUE(Bar()->handle->rect.left >= 12 && Bar()->handle->rect.right <= 12 + 40) << "over the handle's piece";
}

// ---- the handle ----

TEST_F(MenuBarPane, AClickOnTheHandleTogglesAndADragSlidesWithinTheWindow)
{
    CWidget* root = Bar()->root;
    const CIntPoint handle = Middle(Bar()->handle);
    // The press point comes first, then the moves made while the button is held, then the release
    // point.
    Click(handle, { { handle.x + 3, handle.y } }, { handle.x + 4, handle.y });
    // The value 1 goes with the tucked position, top at -29, and 0 with the resting one, top at
    // -6.
    EXPECT_EQ(Bar()->open, 1u) << "4 pixels sideways is still a click";
    // The slide takes several ticks. It has to finish before the top is measured and before the
    // handle's new middle is worked out for the next click.
    for (int i = 0; i < 100; ++i)
        Tick();
    EXPECT_EQ(root->rect.top, -29);
    const CIntPoint tucked = Middle(Bar()->handle);
    Click(tucked);
    EXPECT_EQ(Bar()->open, 0u);
    for (int i = 0; i < 100; ++i)
        Tick();
    EXPECT_EQ(root->rect.top, -6);

    const i32 left = root->rect.left;
    const CIntPoint at = Middle(Bar()->handle);
    // The move to +5 passes the slack of 4 and becomes the drag's starting point. The move to +45
    // then shifts the bar by 45 - 5 = 40.
    Click(at, { { at.x + 5, at.y }, { at.x + 45, at.y } }, { at.x + 45, at.y });
    EXPECT_EQ(Bar()->open, 0u) << "a drag never toggles";
    EXPECT_EQ(root->rect.left, left + 40) << "the drag starts once past 4 pixels, from there";
    const CIntPoint from = Middle(Bar()->handle);
    // The first move starts the drag and the second asks for a place far outside the window, so
    // the bar stops at 0. The drag back stops at 1024 - 250 = 774 in the same way.
    Click(from, { { from.x - 5, from.y }, { from.x - 2000, from.y } }, { from.x - 2000, from.y });
    EXPECT_EQ(root->rect.left, 0);
    const CIntPoint back = Middle(Bar()->handle);
    Click(back, { { back.x + 5, back.y }, { back.x + 3000, back.y } }, { back.x + 3000, back.y });
    EXPECT_EQ(root->rect.left, 1024 - 250);
}

TEST_F(MenuBarPane, KeepsItsCentreAtTheSameShareOfAWiderWindow)
{
    CWidget* root = Bar()->root;
    Host().InjectResize(1000, 768);
    Tick();
    // Centres the bar in a 1000 wide window: left 375, middle 500, half the width. At 2000 wide
    // the same half puts the middle at 1000.
    root->SetX(500 - 125, 0);
    Host().InjectResize(2000, 768);
    Tick();
    EXPECT_EQ((root->rect.left + root->rect.right) / 2, 1000);
    // The middle is now 1875 of 2000. The same share of 1000 is about 937, which would put the
    // right end near 1062, so the clamp has to bring it back to 1000.
    root->SetX(2000 - 250, 0);
    Host().InjectResize(1000, 768);
    Tick();
    EXPECT_EQ(root->rect.right, 1000) << "clamped to the window";
}

// ---- buttons ----

TEST_F(MenuBarPane, ZoomButtonsSendTheirStepsAndThePercentFollowsTheZoom)
{
    Click(Middle(Widget(CVL2MenuBar::kZoomInID)));
    Click(Middle(Widget(CVL2MenuBar::kZoomOutID)));
    Click(Middle(Widget(CVL2MenuBar::kZoomInID)));
    std::vector<vMessageID> steps;
    // The messages are collected in the order they were sent, since counts alone would not show a
    // step sent the wrong way round.
    for (const auto& call : controller.calls)
        if (call.id == CVL2MenuBar::kZoomInMessage || call.id == CVL2MenuBar::kZoomOutMessage)
            steps.push_back(call.id);
    EXPECT_EQ(steps, (std::vector<vMessageID> { CVL2MenuBar::kZoomInMessage, CVL2MenuBar::kZoomOutMessage,
                         CVL2MenuBar::kZoomInMessage }));

    // The message carries the factor's address, not its value. 33.3 percent rounds down to 33.
    f32 factor = 0.333f;
    Send(CVL2MenuBar::kZoomMessage, i64(intptr_t(&factor)));
    EXPECT_EQ(ZoomText(), "33%");
    // 0.125 is exact in binary, so the percentage is a true tie at 12.5. Rounding to even would
    // show 12.
    factor = 0.125f;
    Send(CVL2MenuBar::kZoomMessage, i64(intptr_t(&factor)));
    EXPECT_EQ(ZoomText(), "13%") << "halves away from zero";
    // The new painting message brings no factor. The text can reach 250% only if the bar sends its
    // own zoom query, which this field answers.
    zoom = 2.5f;
    Send(CVL2MenuBar::kNewPaintingMessage, 0);
    EXPECT_EQ(ZoomText(), "250%") << "a new painting's zoom is asked for";
}

TEST_F(MenuBarPane, UndoAndRedoAreFaintUntilTheUndoStoreHasSomething)
{
    CVL2Control* undo = Button(CVL2MenuBar::kUndoButtonID);
    CVL2Control* redo = Button(CVL2MenuBar::kRedoButtonID);
    ASSERT_TRUE(undo && redo);
    EXPECT_EQ(undo->IsEnabled(), 0u);
    // Opacity 48 marks a disabled button and 200 an enabled one; both flags start at 0.
    EXPECT_EQ(undo->widget->GetOpacity(), 48u);
    EXPECT_EQ(redo->widget->GetOpacity(), 48u);
    Click(Middle(undo->widget));
    EXPECT_EQ(controller.Count(CVL2MenuBar::kUndoMessage), 0) << "a faint button takes no click";

    // Changing the field alone does not reach the bar. The undo state message makes it ask again,
    // and the tick comes before the result is checked.
    canUndo = 1;
    Send(CVL2MenuBar::kUndoStateMessage, 0);
    Tick();
    EXPECT_EQ(undo->IsEnabled(), 1u);
    EXPECT_EQ(undo->widget->GetOpacity(), 200u);
    EXPECT_EQ(redo->widget->GetOpacity(), 48u);
    Click(Middle(undo->widget));
    // The calls are not cleared in between, so a total of 1 also covers the earlier click on the
    // faint button.
    EXPECT_EQ(controller.Count(CVL2MenuBar::kUndoMessage), 1);

    canRedo = 1;
    Send(CVL2MenuBar::kUndoStateMessage, 0);
    Tick();
    Click(Middle(redo->widget));
    EXPECT_EQ(controller.Count(CVL2MenuBar::kRedoMessage), 1);
}

TEST_F(MenuBarPane, QuitAsksAboutChangesThroughTheSavePrompt)
{
    app->quitForReal = true;
    controller.modified = 1;
    Click(Middle(Widget(CVL2MenuBar::kQuitButtonID)));
    // The request is counted at once, although the prompt it leads to is still waiting for an
    // answer.
    EXPECT_EQ(app->quits, 1);
    ASSERT_NE(Backdrop().savePrompt, nullptr);
    for (int i = 0; i < 100; ++i)
        Tick();
    EXPECT_TRUE(Backdrop().savePrompt->IsVisible()) << "the painting has changes";
    EXPECT_FALSE(ItemActive(3000000104u)) << "File is greyed while the prompt is up";
}

// File > New Painting shows the new painting pane, or first asks through the
// save prompt when the painting has changes.
TEST_F(MenuBarPane, NewPaintingShowsItsPane)
{
    ASSERT_NE(Backdrop().newPainting, nullptr);
    EXPECT_EQ(Bar()->DoMenuCommand(8040, 3000000102u), 2u);
    for (int i = 0; i < 100; ++i)
        Tick();
    EXPECT_TRUE(Backdrop().newPainting->IsVisible());
}

TEST_F(MenuBarPane, NewPaintingAsksFirstAboutChanges)
{
    ASSERT_NE(Backdrop().savePrompt, nullptr);
    controller.modified = 1;
    // The answer is 2 here as well: the command counts as carried out even though it brought up
    // the prompt instead of the new painting pane.
    EXPECT_EQ(Bar()->DoMenuCommand(8040, 3000000102u), 2u);
    for (int i = 0; i < 100; ++i)
        Tick();
    EXPECT_TRUE(Backdrop().savePrompt->IsVisible()) << "the painting has changes";
    EXPECT_FALSE(Backdrop().newPainting->IsVisible());
}

// ---- the zoom entry ----

TEST_F(MenuBarPane, ATypedPercentSetsTheZoomWithinFiveAndEightHundred)
{
    struct Case {
        const char* typed;
        u32 key;
        bool sent;
        f32 factor;
    };
    // The typed text replaces the selected 100. Return and Tab commit it and Escape drops it. The
    // factor is the percentage over 100, held between 0.05 and 8: "1000" would be 10 and becomes
    // 8, "3" would be 0.03 and becomes 0.05.
    const Case cases[] = {
        { "250", GDK_KEY_Return, true, 2.5f },
        { "1000", GDK_KEY_Return, true, 8.0f },
        { "3", GDK_KEY_Return, true, 0.05f },
        { "75", GDK_KEY_Tab, true, 0.75f },
        // Letters are refused: the field keeps the zoom it showed.
        { "abc", GDK_KEY_Return, true, 1.0f },
        // An empty field is no number.
        { "\b", GDK_KEY_Return, false, 0.0f },
        { "250", GDK_KEY_Escape, false, 0.0f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " then key " + std::to_string(c.key));
        // The cases share one fixture, so the zooms sent by the case before must go first.
        sentZooms.clear();
        const i32 modalBefore = Backdrop().modalPaneCount;
        Click(Middle(Widget(CVL2MenuBar::kZoomTextButtonID)));
        ASSERT_EQ(Bar()->IsEnteringZoom(), 1u);
        EXPECT_TRUE(Bar()->zoomField->IsVisible());
        EXPECT_EQ(Utf8Of(Bar()->zoomField->GetText()), "100") << "starts from the zoom, all selected";
        // Opening the entry raises the modal count by one and ending it must lower it again, by
        // whichever key. A missed decrease would leave the menus greyed.
        EXPECT_EQ(Backdrop().modalPaneCount, modalBefore + 1);
        EXPECT_FALSE(ItemActive(3000000104u)) << "the menus are greyed while the entry is open";
        Type(c.typed);
        Press(c.key);
        EXPECT_EQ(Bar()->IsEnteringZoom(), 0u);
        EXPECT_FALSE(Bar()->zoomField->IsVisible());
        EXPECT_EQ(Backdrop().modalPaneCount, modalBefore);
        EXPECT_TRUE(ItemActive(3000000104u));
        // This has to hold before the first element is read below; a cancelled or empty entry must
        // send nothing.
        ASSERT_EQ(sentZooms.size(), c.sent ? 1u : 0u);
        if (c.sent) {
            EXPECT_FLOAT_EQ(sentZooms[0], c.factor);
        }
    }
}

TEST_F(MenuBarPane, AClickOutsideTheZoomFieldEndsTheEntryUnchanged)
{
    Click(Middle(Widget(CVL2MenuBar::kZoomTextButtonID)));
    ASSERT_EQ(Bar()->IsEnteringZoom(), 1u);
    Type("400");
    // The point is well below the bar, so the click lands outside the field and the typed 400 is
    // dropped.
    Click(CIntPoint(500, 500));
    EXPECT_EQ(Bar()->IsEnteringZoom(), 0u);
    EXPECT_TRUE(sentZooms.empty());
    // The sum is zero only when neither message reached the controller since setup, so the click
    // that ends the entry must not cause either of them.
    EXPECT_EQ(controller.Count(0xFF000025) + controller.Count(0xFF000026), 0);
}

// ---- the system menus ----

TEST_F(MenuBarPane, MenuCommandsCarryOutTheirActionsAndAnswer)
{
    // A sent value of 0 means that no message is checked for the row, and a negative param means
    // that the message must go out but its param is not compared.
    struct Row {
        u32 menu;
        u32 command;
        u32 answer;
        vMessageID sent;
        i64 param;
    };
    // The menu and the command are matched as a pair. 3000000108 is answered 2 under 8040 but 0
    // under 8099, and an unknown command under a known menu is answered 0 too. The first two rows
    // send the same message and differ in its param alone.
    const Row rows[] = {
        { 8040, 3000000108u, 2, 0xFF000009, 0 },
        { 8040, 3000000109u, 2, 0xFF000009, 1 },
        { 8041, 3000000111u, 2, 0xFF000007, 0 },
        { 8041, 3000000112u, 2, 0xFF000008, 0 },
        { 8041, 3000000113u, 2, 0, 0 },
        { 8042, 3000000124u, 2, 0xFF001042, 0 },
        { 8042, 3000000151u, 2, 0xFF00002B, -1 },
        { 8042, 3000000152u, 2, 0xFF000030, 0 },
        { 8042, 3000000153u, 2, 0xFF00002D, 2 },
        { 8042, 3000000162u, 2, 0xFF001039, -1 },
        { 8042, 3000000163u, 2, 0xFF001038, -1 },
        { 8042, 3000000164u, 2, 0xFF003024, -1 },
        { 8043, 4905, 2, 0xFF000036, 4905 },
        { 8045, 3000000131u, 2, 0, 0 },
        { 9035, 3000000216u, 2, 0xFF00100F, 1 },
        { 9037, 3000000230u, 2, 0xFF001015, -1 },
        { 8040, 3000000999u, 0, 0, 0 },
        { 8099, 3000000108u, 0, 0, 0 },
    };
    // The tracing image's open dialog (for 3000000151) chooses a picture.
    vPlatformHeadless::DialogAnswer picture;
    picture.path = "/pictures/sketch.png";
    platform.QueueDialogAnswer(picture);
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.menu) + " " + std::to_string(row.command));
        // Cleared per row, so that the single message expected below was sent by this command.
        controller.calls.clear();
        EXPECT_EQ(Bar()->DoMenuCommand(row.menu, row.command), row.answer);
        if (row.sent == 0)
            continue;
        std::vector<RecordingController::Call> sent;
        // Queries are left out, because the bar may ask for a value under the same ID before it
        // sets it.
        for (const auto& call : controller.CallsOf(row.sent))
            if (call.isSet)
                sent.push_back(call);
        ASSERT_EQ(sent.size(), 1u);
        if (row.param >= 0) {
            EXPECT_EQ(sent[0].param, row.param);
        }
    }
    // The param of the blend message is an address, so the mode is checked through the value the
    // answer function copied while the call was running.
    EXPECT_EQ(sentBlends, (std::vector<u32> { 3000000230u }));
    // The count covers the whole table: one row opened a dialog and the others none.
    ASSERT_EQ(platform.GetDialogs().size(), 1u);
    EXPECT_EQ(platform.GetDialogs()[0].kind, eFileDialogKind::kOpen);

    // A failure of the action is the answer.
    controller.answer = [](const RecordingController::Call& call) -> i64 { return call.id == 0xFF000007 ? 22 : -1; };
    // This answer function replaces the fixture's. The controller's 22 must come back unchanged,
    // not as the 2 of a command carried out.
    EXPECT_EQ(Bar()->DoMenuCommand(8041, 3000000111u), 22u);
}

TEST_F(MenuBarPane, OptionCommandsToggleTheirFlagsInPlace)
{
    const u32 sounds = Backdrop().soundsOn;
    const u32 transitions = Backdrop().transitionsOn;
    EXPECT_EQ(Bar()->DoMenuCommand(8091, 3000000116u), 2u);
    EXPECT_EQ(Bar()->DoMenuCommand(8091, 3000000117u), 2u);
    EXPECT_EQ(Backdrop().soundsOn, sounds ? 0u : 1u);
    EXPECT_EQ(Backdrop().transitionsOn, transitions ? 0u : 1u);
    // The outline-only pointer: read from the view, inverted, set.
    u32 mode = 0;
    // The last argument is 0 for a query, and the cursor manager writes its mode to the address
    // given.
    Backdrop().cursorManager.HandleMessage(0xFF001030, nullptr, i64(intptr_t(&mode)), 0);
    EXPECT_EQ(Bar()->DoMenuCommand(8091, 3000000118u), 2u);
    // 7 is neither of the two modes, so a query that writes nothing fails the comparison below.
    u32 after = 7;
    Backdrop().cursorManager.HandleMessage(0xFF001030, nullptr, i64(intptr_t(&after)), 0);
    EXPECT_EQ(after, mode ? 0u : 1u);
    // Checking for updates at start toggles the flag it is ticked from.
    EXPECT_EQ(Bar()->DoMenuCommand(8041, 3000000122u), 2u);
    EXPECT_EQ(updateAtStart, 1u);
    EXPECT_EQ(Bar()->DoMenuCommand(8041, 3000000122u), 2u);
    EXPECT_EQ(updateAtStart, 0u);
}

TEST_F(MenuBarPane, ABlendModeOnTheBottomLayerDoesNothing)
{
    // Layer 0 is the bottom one; the fixture starts on layer 1, where the same command is answered
    // 2.
    activeLayer = 0;
    EXPECT_EQ(Bar()->DoMenuCommand(9037, 3000000230u), 0u);
    EXPECT_TRUE(sentBlends.empty());
}

TEST_F(MenuBarPane, OpeningEditAndViewSetsTheirTicksAndStates)
{
    Backdrop().soundsOn = 0;
    canUndo = 1;
    updateAtStart = 1;
    // Counted from the application menu at 0 and File at 1, Edit is 2 and View is 3.
    vMenuRef edit = Menus().GetBarMenu(2);
    ASSERT_TRUE(Menus().Open(edit));
    EXPECT_FALSE(Item(3000000116u)->checked);
    EXPECT_EQ(Item(3000000117u)->checked, Backdrop().transitionsOn != 0);
    EXPECT_TRUE(Item(3000000122u)->checked);
    // Undo follows canUndo, set to 1 above, and redo follows canRedo, still 0. Opening the menu is
    // what makes the bar ask for both.
    EXPECT_TRUE(Item(3000000111u)->enabled);
    EXPECT_FALSE(Item(3000000112u)->enabled);
    // Choosing the item goes through the bar's command table.
    vMenuRef menu = nullptr;
    i32 index = -1;
    ASSERT_TRUE(Menus().FindItem(edit, 3000000122u, menu, index));
    EXPECT_TRUE(Menus().Choose(menu, index));
    EXPECT_EQ(updateAtStart, 0u);

    vMenuRef view = Menus().GetBarMenu(3);
    ASSERT_TRUE(Menus().Open(view));
    EXPECT_FALSE(Item(3000000152u)->enabled) << "no tracing image loaded";
    EXPECT_FALSE(Item(3000000259u)->enabled);
    for (u32 tool = 4900; tool <= 4915; ++tool) {
        // Not every number in the range has an item, so the gaps are skipped.
        if (const vMenusHeadless::Item* item = Item(tool)) {
            EXPECT_EQ(item->checked, tool == currentTool) << tool;
        }
    }
    // 4907 is never touched, even when it is the tool the painting reports.
    currentTool = 4907;
    // Opening again must also take away the tick that 4903 got the first time, so no tool is
    // ticked afterwards.
    ASSERT_TRUE(Menus().Open(view));
    for (u32 tool = 4900; tool <= 4915; ++tool) {
        if (const vMenusHeadless::Item* item = Item(tool)) {
            EXPECT_FALSE(item->checked) << tool;
        }
    }
    tracingLoaded = 1;
    ASSERT_TRUE(Menus().Open(view));
    EXPECT_TRUE(Item(3000000152u)->enabled);
}

// The blend modes hang below View > Layer: View's opening ticks the active
// layer's mode there, and a mode chosen there reaches the painting.
TEST_F(MenuBarPane, TheBlendModesAreInViewsLayerMenu)
{
    vMenuRef view = Menus().GetBarMenu(3);
    vMenuRef layerMenu = nullptr;
    i32 index = -1;
    // FindItem returns the menu that directly holds the item, which makes layerMenu the starting
    // point of the searches below. A mode found in a different menu must therefore sit in a
    // submenu.
    ASSERT_TRUE(Menus().FindItem(view, 3000000216u, layerMenu, index));
    for (u32 mode = 3000000219u; mode <= 3000000244u; ++mode) {
        vMenuRef found = nullptr;
        ASSERT_TRUE(Menus().FindItem(layerMenu, mode, found, index)) << mode;
        EXPECT_NE(found, layerMenu) << "in a submenu of Layer";
    }
    activeBlend = 3000000235u;
    ASSERT_TRUE(Menus().Open(view));
    EXPECT_TRUE(Item(3000000235u)->checked);
    EXPECT_FALSE(Item(3000000219u)->checked);
    EXPECT_TRUE(Item(3000000219u)->enabled);
    vMenuRef found = nullptr;
    ASSERT_TRUE(Menus().FindItem(layerMenu, 3000000226u, found, index));
    EXPECT_TRUE(Menus().Choose(found, index));
    // Queued input is delivered before the check, so that a choice sent by way of the queue has
    // arrived.
    vInputRouter::Get().DeliverQueued();
    EXPECT_EQ(sentBlends, (std::vector<u32> { 3000000226u }));
    // On the bottom layer the modes are greyed.
    activeLayer = 0;
    // The states are refreshed as the menu opens, so the change of layer shows only after opening
    // View again.
    ASSERT_TRUE(Menus().Open(view));
    EXPECT_FALSE(Item(3000000226u)->enabled);
}

// The Tools menu is a menu of the bar in its own right: opening it ticks
// the current tool even when View has never opened.
TEST_F(MenuBarPane, OpeningToolsTicksTheCurrentTool)
{
    vMenuRef tools = Menus().GetBarMenu(4);
    // Checks the position before relying on it: File, Edit and View stand between the application
    // menu and Tools.
    ASSERT_EQ(Menus().GetBarTitles()[4], "Tools");
    currentTool = 4911;
    ASSERT_TRUE(Menus().Open(tools));
    for (u32 tool = 4900; tool <= 4915; ++tool) {
        if (const vMenusHeadless::Item* item = Item(tool)) {
            EXPECT_EQ(item->checked, tool == 4911u) << tool;
        }
    }
    // The tick has to move with the tool on the next opening: 4900 gains it and 4911 loses it.
    currentTool = 4900;
    ASSERT_TRUE(Menus().Open(tools));
    EXPECT_TRUE(Item(4900)->checked);
    EXPECT_FALSE(Item(4911)->checked);
}

TEST_F(MenuBarPane, AModalPaneGreysTheMenusButQuit)
{
    Backdrop().RaiseModalCount();
    EXPECT_FALSE(ItemActive(3000000104u));
    EXPECT_FALSE(ItemActive(3000000111u));
    vMenuRef application = Menus().GetBarMenu(0);
    // Addressed by position in the application menu, not by command as ItemActive does.
    EXPECT_TRUE(Menus().IsItemActive(application, 1)) << "Quit stays usable";
    EXPECT_TRUE(Menus().Open(application));
    // Modal panes are counted, not flagged. The count goes 1, 2, 1 and the menus stay greyed; they
    // come back when the last decrease reaches 0.
    Backdrop().RaiseModalCount();
    Backdrop().LowerModalCount();
    EXPECT_FALSE(ItemActive(3000000104u)) << "one modal pane is still up";
    Backdrop().LowerModalCount();
    EXPECT_TRUE(ItemActive(3000000104u));
}
