/*
 * Gives the tests panes whose behaviour they can script and whose calls they can inspect
 * afterwards. Each overridden hook adds its name to one shared list and returns the answer the
 * test set or success, so the list shows the order across different hooks. Setup calls the virtual
 * AttachControls, through which a derived pane fills the control list that Control searches and
 * the destructor empties. Messages are stored with copies of what they point at, then handed to
 * the test's callback.
 */
#include "support/TestPanes.h"

#include <algorithm>

#include "Interface/InterfaceMessages.h"
#include "Vorlik/Widgets/CWidget.h"

namespace {

bool CarriesPoint(vMessageID id)
{
    // For these ids param is read as the address of a CIntPoint. An id whose param is a plain
    // number must stay out, or OnMessage would dereference that number.
    return id == kButtonPressedMessage || id == kButtonClickedMessage || id == kButtonRightPressedMessage
        || id == kButtonRightClickedMessage || id == kBackdropResizedMessage;
}

bool CarriesValue(vMessageID id) { return id == kControlValueChangedMessage || id == kControlValueMessage; }

}

CTestPane::~CTestPane()
{
    for (CVL2Control* control : controls)
        delete control;
}

int CTestPane::Count(const std::string& hook) const { return int(std::count(hooks.begin(), hooks.end(), hook)); }

std::vector<PaneMessage> CTestPane::MessagesOf(vMessageID id) const
{
    std::vector<PaneMessage> found;
    for (const PaneMessage& m : messages) {
        if (m.id == id)
            found.push_back(m);
    }
    return found;
}

CVL2Control* CTestPane::Control(u32 widgetID) const
{
    for (CVL2Control* control : controls) {
        // Controls without a widget are passed over, and the first match wins; an id nobody
        // carries gives null.
        if (control->widget && control->widget->resourceID == widgetID)
            return control;
    }
    return nullptr;
}

eResult CTestPane::Setup()
{
    hooks.push_back("Setup");
    return AttachControls();
}

u32 CTestPane::OnMessage(vMessageID messageID, vCCmdTarget* sender, i64 param, u32 isSet)
{
    PaneMessage m { messageID, sender, param, isSet, CIntPoint(), 0.0f };
    // The copy is made now because the sender's point may be gone when the test looks. With a null
    // param the point stays as constructed and the value 0.
    if (CarriesPoint(messageID) && param)
        m.point = *reinterpret_cast<const CIntPoint*>(intptr_t(param));
    if (CarriesValue(messageID) && param)
        m.value = *reinterpret_cast<const f32*>(intptr_t(param));
    messages.push_back(m);
    // Looked up before the callback runs, so a callback that edits the answers changes the next
    // message's answer, not this one's.
    auto answer = answers.find(messageID);
    u32 result = answer == answers.end() ? 0 : answer->second;
    if (onMessage)
        onMessage(*this, m);
    return result;
}

eResult CTestPane::OnOpenChanging(u32, u32)
{
    hooks.push_back("OnOpenChanging");
    return openChangingAnswer;
}

eResult CTestPane::OnOpenChanged(u32)
{
    hooks.push_back("OnOpenChanged");
    return eSuccess;
}

eResult CTestPane::OnSlideFinished()
{
    hooks.push_back("OnSlideFinished");
    return eSuccess;
}

eResult CTestPane::OnShowing(u32, u32, i64)
{
    hooks.push_back("OnShowing");
    return showingAnswer;
}

eResult CTestPane::OnHiding(u32, u32, i64)
{
    hooks.push_back("OnHiding");
    return hidingAnswer;
}

eResult CTestPane::OnClose(i64)
{
    hooks.push_back("OnClose");
    return closeAnswer;
}

eResult CTestPane::OnHidden()
{
    hooks.push_back("OnHidden");
    if (onHidden)
        onHidden();
    return eSuccess;
}

eResult CTestPane::OnShown()
{
    hooks.push_back("OnShown");
    // Sampled before onShown, which could itself hide or delete the pane.
    visibleWhenShown.push_back(IsVisible());
    if (onShown)
        onShown();
    return eSuccess;
}

CTestDockedPane::CTestDockedPane(CFloatPoint closed, CFloatPoint opened)
{
    resourceID = test_panes::kDockedPane;
    handleWidgetID = test_panes::kHandle;
    kind = kImWidgetType;
    closedPos = closed;
    openPos = opened;
}

eResult CTestDockedPane::AttachControls()
{
    using namespace test_panes;
    // The first failure ends the set-up. Attach lists a control before attaching it, so the one
    // that failed is still deleted with the pane.
    for (u32 id : { kDrawerButton, kKeptCaptionButton, kSixtyButton }) {
        if (eResult result = Attach<CVL2FreeButton>(id); result != eSuccess)
            return result;
    }
    if (eResult result = Attach<CVL2FreeRound>(kRoundButton); result != eSuccess)
        return result;
    for (u32 id : { kFadingButton, kOpaqueButton }) {
        if (eResult result = Attach<CVL2Button>(id); result != eSuccess)
            return result;
    }
    if (eResult result = Attach<CVL2Checkbox>(kCheckbox); result != eSuccess)
        return result;
    // The label's widget id is passed by address, which is why it is a member and not just the
    // constant.
    if (eResult result = Attach<CVL2ToggleControl>(kToggle, &m_toggleLabel); result != eSuccess)
        return result;
    return Attach<CVL2ToggleControl>(kShortToggle, &m_shortToggleLabel);
}

CTestModalPane::CTestModalPane()
{
    resourceID = test_panes::kModalPane;
    kind = kImWidgetType;
    modal = 1;
}

eResult CTestModalPane::AttachControls()
{
    if (eResult result = Attach<CVL2FreeButton>(test_panes::kCloseButton); result != eSuccess)
        return result;
    return Attach<CVL2FreeButton>(test_panes::kDeleteButton);
}

// Nothing of the pane is touched after onDelete: it may delete the pane.
u32 CTestModalPane::OnMessage(vMessageID messageID, vCCmdTarget* sender, i64 param, u32 isSet)
{
    // The base goes first, so the click is recorded and the test's callback has run before the
    // pane reacts to it.
    u32 answer = CTestPane::OnMessage(messageID, sender, param, isSet);
    if (messageID != kButtonClickedMessage)
        return answer;
    // Here the caller gets the result of Hide, not the answer set for the message.
    if (sender == Control(test_panes::kCloseButton))
        return Hide(1, 1, test_panes::kCloseButton);
    if (sender == Control(test_panes::kDeleteButton) && onDelete)
        onDelete(*this);
    return answer;
}

CTestHandlelessPane::CTestHandlelessPane()
{
    resourceID = test_panes::kHandlelessPane;
    handleWidgetID = test_panes::kHandle;
    kind = kImWidgetType;
}
