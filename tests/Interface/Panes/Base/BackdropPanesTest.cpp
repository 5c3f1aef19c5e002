#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Interface/InterfaceMessages.h"
#include "support/PaneRig.h"

// The main root widget's side of the panes: it makes them from rows, owns
// them, lists the docked ones, tells them of a resize, hides and shows them
// all, closes and reopens the docked ones, and passes its messages on to
// the panes that listen, in their order.

namespace {

class BackdropPanes : public PaneRig {
protected:
    u32 QueryDockedClosed()
    {
        u32 closed = 7;
        EXPECT_EQ(Send(kDockedPanesShownMessage, i64(reinterpret_cast<intptr_t>(&closed)), 0), 0u);
        return closed;
    }
    u32 SetDockedShown(u32 shown)
    {
        return Send(kDockedPanesShownMessage, i64(reinterpret_cast<intptr_t>(&shown)), 1);
    }
    void PlayOut()
    {
        for (int i = 0; i < 60; ++i)
            Tick(10);
    }
    // Only the test's docked panes are up: the product's are put out of
    // sight.
    void HideProductDockedPanes()
    {
        for (CWidget* root : Backdrop().dockedRoots) {
            if (root)
                root->SetVisible(0, 0);
        }
    }
};

// What the row functions saw.
std::vector<CVL2Pane*> gKept;
int gMade = 0;

CVL2Pane* MakeHandleless()
{
    ++gMade;
    return new CTestHandlelessPane;
}

CVL2Pane* MakeNothing() { return nullptr; }

void KeepInList(CDVXBackdrop&, CVL2Pane* pane) { gKept.push_back(pane); }

}

TEST_F(BackdropPanes, AResizeTellsEachDockedPaneTheOldSize)
{
    const i32 product = Backdrop().dockedPanes.count;
    CTestDockedPane* first = AddDocked({ -6.0f, 0.0f }, { -29.0f, 0.0f });
    CTestDockedPane* second = AddDocked({ 0.0f, 340.0f }, { 0.0f, 400.0f });
    CTestModalPane* modal = AddModal();
    ASSERT_EQ(Backdrop().dockedPanes.count, product + 2);
    ASSERT_EQ(Backdrop().dockedRoots.count, product + 2);
    EXPECT_EQ(Backdrop().dockedRoots[product + 1], second->root);
    ASSERT_EQ(Backdrop().SetSize(800, 600, 0), eSuccess);
    ASSERT_EQ(Backdrop().SetSize(10, 10, 0), eSuccess);
    for (CTestPane* pane : { static_cast<CTestPane*>(first), static_cast<CTestPane*>(second) }) {
        auto told = pane->MessagesOf(kBackdropResizedMessage);
        ASSERT_EQ(told.size(), 2u);
        EXPECT_EQ(told[0].point, CIntPoint(1024, 768));
        EXPECT_EQ(told[1].point, CIntPoint(800, 600));
        EXPECT_EQ(told[0].isSet, 1u);
    }
    EXPECT_TRUE(modal->MessagesOf(kBackdropResizedMessage).empty()) << "only docked panes";
}

TEST_F(BackdropPanes, HideAllTakesTheVisibleDockedPanesAndBringsBackThoseWithContent)
{
    HideProductDockedPanes();
    CTestDockedPane* kept = AddDocked({ -6.0f, 0.0f }, { -29.0f, 0.0f });
    CTestDockedPane* empty = AddDocked({ 0.0f, 340.0f }, { 0.0f, 400.0f });
    CTestDockedPane* away = AddDocked({ 300.0f, 0.0f }, { 300.0f, 40.0f });
    away->root->SetVisible(0, 0);
    Send(kHideAllPanesMessage, 0);
    EXPECT_FALSE(kept->IsVisible());
    EXPECT_FALSE(empty->IsVisible());
    ASSERT_EQ(Backdrop().hiddenPanes.count, 2);
    Send(kHideAllPanesMessage, 0);
    EXPECT_EQ(Backdrop().hiddenPanes.count, 2) << "twice is once";

    // A pane shown meanwhile asks to be taken back into hiding, once.
    away->root->SetVisible(1, 0);
    Backdrop().RememberHiddenPane(away);
    Backdrop().RememberHiddenPane(away);
    EXPECT_EQ(Backdrop().hiddenPanes.count, 3);

    empty->content = 0;
    Send(kShowAllPanesMessage, 0);
    EXPECT_TRUE(kept->IsVisible());
    EXPECT_FALSE(empty->IsVisible()) << "nothing to show";
    EXPECT_TRUE(away->IsVisible());
    EXPECT_EQ(Backdrop().hiddenPanes.count, 0);
    Backdrop().RememberHiddenPane(away);
    EXPECT_EQ(Backdrop().hiddenPanes.count, 0) << "only while the panes are hidden";
}

// 0xFF00102D closes the visible docked panes (animated) and shows them
// again; its query says whether some are held closed.
TEST_F(BackdropPanes, TheDockedPanesCloseAndComeBack)
{
    HideProductDockedPanes();
    CTestDockedPane* first = AddDocked({ -6.0f, 0.0f }, { -29.0f, 0.0f });
    CTestDockedPane* second = AddDocked({ 0.0f, 340.0f }, { 0.0f, 400.0f });
    CTestDockedPane* away = AddDocked({ 300.0f, 0.0f }, { 300.0f, 40.0f });
    away->root->SetVisible(0, 0);
    EXPECT_EQ(QueryDockedClosed(), 0u);
    EXPECT_EQ(first->MessagesOf(kDockedPanesShownMessage).size(), 0u) << "listeners only";

    EXPECT_EQ(SetDockedShown(0), 0u);
    EXPECT_FALSE(first->IsVisible());
    EXPECT_FALSE(second->IsVisible());
    ASSERT_EQ(Backdrop().closedDockedPanes.count, 2);
    EXPECT_EQ(first->Count("OnHiding"), 1);
    EXPECT_EQ(QueryDockedClosed(), 1u);
    PlayOut();
    EXPECT_EQ(first->Count("OnHidden"), 1) << "the fade ran out";

    EXPECT_EQ(SetDockedShown(1), 0u);
    EXPECT_EQ(Backdrop().closedDockedPanes.count, 0);
    PlayOut();
    EXPECT_TRUE(first->IsVisible());
    EXPECT_TRUE(second->IsVisible());
    EXPECT_FALSE(away->IsVisible()) << "it was not closed by the message";
    EXPECT_EQ(QueryDockedClosed(), 0u);
    EXPECT_EQ(Send(kDockedPanesShownMessage, 0, 1), u32(eBadParameter)) << "no value";
}

// Messages the root does not keep reach the listening panes in their order,
// the cursor overlay last; a query passes on after it is answered.
TEST_F(BackdropPanes, MessagesPassOnInTheListenersOrder)
{
    std::vector<std::string> heard;
    CTestDockedPane* controls = AddDocked({ -6.0f, 0.0f }, { -29.0f, 0.0f }, kListenerToolControls);
    CTestModalPane* picker = AddModal(kListenerCanvasPicker);
    CTestDockedPane* deaf = AddDocked({ 0.0f, 340.0f }, { 0.0f, 400.0f });
    controls->onMessage = [&](CTestPane&, const PaneMessage& m) {
        if (m.id == 0xFF00ABCD)
            heard.push_back("tool controls");
    };
    picker->onMessage = [&](CTestPane&, const PaneMessage& m) {
        if (m.id == 0xFF00ABCD)
            heard.push_back("canvas picker");
    };
    EXPECT_EQ(Send(0xFF00ABCD, 5), 0u);
    EXPECT_EQ(heard, std::vector<std::string>({ "canvas picker", "tool controls" }));
    EXPECT_TRUE(deaf->MessagesOf(0xFF00ABCD).empty());
    auto got = controls->MessagesOf(0xFF00ABCD);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].param, 5);

    EXPECT_EQ(QueryDockedClosed(), 0u);
    EXPECT_EQ(controls->MessagesOf(kDockedPanesShownMessage).size(), 1u);
    EXPECT_EQ(picker->MessagesOf(kDockedPanesShownMessage).size(), 1u);
    // The root's own commands stop at it.
    Send(kPromptCancelMessage, 0);
    EXPECT_TRUE(controls->MessagesOf(kPromptCancelMessage).empty());
}

// A row's pane is kept in the root's field before its build, and let go
// when the build fails; the pane and what it put in the tree are deleted.
TEST_F(BackdropPanes, APaneWhoseTreeLacksItsHandleIsDeleted)
{
    gKept.clear();
    gMade = 0;
    i32 children = Backdrop().GetChildCount();
    i32 owned = Backdrop().panes.count;
    i32 docked = Backdrop().dockedPanes.count;
    // A slot no pane of the product holds at the start: the update pane's,
    // made on first use.
    ASSERT_EQ(Backdrop().listeners[kListenerUpdate], nullptr);
    EXPECT_EQ(Backdrop().AddPane({ MakeHandleless, KeepInList, 1, kListenerUpdate }), eResNotFound);
    EXPECT_EQ(gMade, 1);
    ASSERT_EQ(gKept.size(), 2u);
    EXPECT_NE(gKept[0], nullptr);
    EXPECT_EQ(gKept[1], nullptr);
    EXPECT_EQ(Backdrop().panes.count, owned);
    EXPECT_EQ(Backdrop().dockedPanes.count, docked);
    EXPECT_EQ(Backdrop().listeners[kListenerUpdate], nullptr);
    Tick();
    EXPECT_EQ(Backdrop().GetChildCount(), children) << "its tree went with it";
    EXPECT_EQ(Backdrop().FindByID(test_panes::kHandlelessPane), nullptr);

    EXPECT_EQ(Backdrop().AddPane({ MakeNothing, KeepInList, 0, kNotListening }), eCreateFailed);
    EXPECT_EQ(gKept.size(), 2u);
}

// The product's table makes its panes in order when the window is ready;
// every row's pane is the root's to delete.
TEST_F(BackdropPanes, TheRootOwnsWhatItMade)
{
    EXPECT_EQ(Backdrop().panes.count, i32(ProductPaneRows().size()));
    CTestDockedPane* pane = AddDocked({ -6.0f, 0.0f }, { -29.0f, 0.0f });
    EXPECT_EQ(Backdrop().panes[Backdrop().panes.count - 1], pane);
    // Deleting the pane's tree leaves the pane without a root.
    EXPECT_EQ(Backdrop().DeleteChild(pane->root, 0), eSuccess);
    EXPECT_EQ(pane->root, nullptr);
    EXPECT_EQ(pane->handle, nullptr);
    EXPECT_EQ(Backdrop().dockedRoots[Backdrop().dockedRoots.count - 1], nullptr);
    EXPECT_EQ(pane->Show(1, 1, 0), eHandled);
    Send(kHideAllPanesMessage, 0);
    Send(kShowAllPanesMessage, 0);
}
