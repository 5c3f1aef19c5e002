#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Interface/Controls/CVL2Button.h"
#include "Interface/Controls/CVL2Checkbox.h"
#include "Interface/Controls/CVL2FreeButton.h"
#include "Interface/Controls/CVL2FreeRound.h"
#include "Interface/Controls/CVL2RadialControl.h"
#include "Interface/Controls/CVL2Slider.h"
#include "Interface/Controls/CVL2TextEdit.h"
#include "Interface/Controls/CVL2ToggleControl.h"
#include "Interface/Panes/Base/CVL2Pane.h"
#include "Vorlik/Core/CIntPoint.h"
#include "Vorlik/Widgets/CWidget.h"

// The test panes of the pane and control tests, whose trees live in the
// pane tests' own bundle (tests/Interface/data/TestPanes.vrs). Each records
// the hooks it ran and the messages it was given, answers its hooks as the
// test sets, and owns its controls.

// The ids of TestPanes.vrs.
namespace test_panes {
constexpr u32 kDockedPane = 990100;
constexpr u32 kHandle = 990101;
constexpr u32 kDrawerButton = 990110;
constexpr u32 kKeptCaptionButton = 990111;
constexpr u32 kSixtyButton = 990112;
constexpr u32 kRoundButton = 990115;
constexpr u32 kFadingButton = 990120;
constexpr u32 kOpaqueButton = 990121;
constexpr u32 kCheckbox = 990130;
constexpr u32 kToggle = 990140;
constexpr u32 kToggleLabelText = 990141;
constexpr u32 kShortToggleLabelText = 990142;
constexpr u32 kShortToggle = 990143;
constexpr u32 kModalPane = 990200;
constexpr u32 kCloseButton = 990210;
constexpr u32 kDeleteButton = 990211;
constexpr u32 kHandlelessPane = 990300;
constexpr u32 kControlsPane = 990500;
constexpr u32 kLabelledSlider = 990510;
constexpr u32 kPlainSlider = 990511;
constexpr u32 kShortSlider = 990512;
constexpr u32 kLabelledDial = 990520;
constexpr u32 kDialLabelText = 990521;
constexpr u32 kUnlabelledDial = 990522;
constexpr u32 kMissingLabelText = 990523;
constexpr u32 kTextEdit = 990530;
constexpr u32 kFieldlessPrompt = 990600;
constexpr u32 kQuestionlessPrompt = 990601;
// The sliders' margins.
constexpr u32 kLabelledMargin = 4;
constexpr u32 kPlainMargin = 6;
constexpr u32 kShortMargin = 20;
}

// A message a test pane was given. Points and values that travel by
// address are copied at the call.
struct PaneMessage {
    vMessageID id;
    vCCmdTarget* sender;
    i64 param;
    u32 isSet;
    CIntPoint point;
    f32 value;
};

class CTestPane : public CVL2Pane {
public:
    ~CTestPane() override;

    // The hooks run, in order: "Setup", "OnShowing", "OnShown", "OnHiding",
    // "OnClose", "OnHidden", "OnOpenChanging", "OnOpenChanged",
    // "OnSlideFinished".
    std::vector<std::string> hooks;
    std::vector<PaneMessage> messages;
    // What the hooks answer.
    eResult showingAnswer { eSuccess };
    eResult hidingAnswer { eSuccess };
    eResult closeAnswer { eSuccess };
    eResult openChangingAnswer { eSuccess };
    u32 content { 1 };
    // OnMessage's answer by message; 0 for the others.
    std::map<vMessageID, u32> answers;
    // Called from OnMessage after the message is recorded.
    std::function<void(CTestPane&, const PaneMessage&)> onMessage;
    // Called from OnShown and OnHidden (the pane may delete itself there).
    std::function<void()> onShown;
    std::function<void()> onHidden;
    // Whether the pane had become visible by the time OnShown ran.
    std::vector<u32> visibleWhenShown;
    // The controls, deleted with the pane.
    std::vector<CVL2Control*> controls;

    int Count(const std::string& hook) const;
    std::vector<PaneMessage> MessagesOf(vMessageID id) const;
    // The control attached to the widget with that id.
    CVL2Control* Control(u32 widgetID) const;
    template<class Kind>
    Kind* ControlOf(u32 widgetID) const
    {
        return static_cast<Kind*>(Control(widgetID));
    }

    eResult Setup() override;
    u32 OnMessage(vMessageID messageID, vCCmdTarget* sender, i64 param, u32 isSet) override;
    eResult OnOpenChanging(u32 isOpen, u32 animate) override;
    eResult OnOpenChanged(u32 isOpen) override;
    eResult OnSlideFinished() override;
    u32 HasContent() override { return content; }
    eResult OnShowing(u32 animate, u32 redraw, i64 param) override;
    eResult OnHiding(u32 animate, u32 redraw, i64 param) override;
    eResult OnClose(i64 param) override;
    eResult OnHidden() override;
    eResult OnShown() override;

protected:
    // Attaches a new control of that class to the widget with that id.
    template<class Kind>
    eResult Attach(u32 widgetID, void* param = nullptr)
    {
        auto* control = new Kind;
        controls.push_back(control);
        return control->Attach(root->FindByID(widgetID), this, param);
    }
    virtual eResult AttachControls() { return eSuccess; }
};

// At the window's left edge with a handle, and one control of each kind.
class CTestDockedPane : public CTestPane {
public:
    CTestDockedPane(CFloatPoint closed, CFloatPoint opened);

protected:
    eResult AttachControls() override;

private:
    u32 m_toggleLabel { test_panes::kToggleLabelText };
    u32 m_shortToggleLabel { test_panes::kShortToggleLabelText };
};

// Modal, in the window's middle, with a close and a delete button. The
// close button hides it (animated); the delete button calls onDelete.
class CTestModalPane : public CTestPane {
public:
    CTestModalPane();

    std::function<void(CTestModalPane&)> onDelete;

    u32 OnMessage(vMessageID messageID, vCCmdTarget* sender, i64 param, u32 isSet) override;

protected:
    eResult AttachControls() override;
};

// The value controls, shown from the start: sliders, dials and a text
// field, each reporting to the pane.
class CTestControlsPane : public CTestPane {
public:
    CTestControlsPane();

protected:
    eResult AttachControls() override;

private:
    u32 m_margins[3] { test_panes::kLabelledMargin, test_panes::kPlainMargin, test_panes::kShortMargin };
    u32 m_dialLabels[2] { test_panes::kDialLabelText, test_panes::kMissingLabelText };
};

// A tree whose handle is missing.
class CTestHandlelessPane : public CTestPane {
public:
    CTestHandlelessPane();
};
