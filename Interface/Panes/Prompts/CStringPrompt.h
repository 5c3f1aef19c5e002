#pragma once

#include "Interface/Panes/Base/CVL2PromptPane.h"
#include "Vorlik/Core/CIntPoint.h"
#include "Vorlik/Core/vCString.h"
#include "Vorlik/Core/vCStringTable.h"

class CTxEdWidget;
class CTxWidget;
class CVL2TextEdit;

// The text prompt: a question, one text field, OK and Cancel. A control
// that wants a typed value shows it with a CStringPromptSetup and itself as
// the owner; closed with OK (the button, Return or Enter) the prompt sends
// the owner 0xFF001032 with the address of the field's text, which lives on
// the prompt's stack: the owner copies it during the call. Cancel and
// Escape send nothing. The pane sizes itself to its question: at least 240
// × 96, wider for a longer line, wrapped into at most 400 pixels (less in a
// narrow window) and taller.
class CStringPrompt : public CVL2PromptPane {
public:
    static constexpr u32 kTreeID = 101000;
    static constexpr u32 kLabelID = 101005;
    static constexpr u32 kFieldID = 101006;
    static constexpr u32 kOkID = 101015;
    static constexpr u32 kCancelID = 101016;
    static constexpr vStringID kNoPrompt = 0xFFFFFFFFu;
    static constexpr f32 kPeak = 80.0f;
    static constexpr i32 kMargin = 10;
    static constexpr i32 kNarrowest = 240;
    static constexpr i32 kWidest = 400;
    static constexpr i32 kHeight = 96;
    // Below the wrapped question: the field, the buttons and the margins.
    static constexpr i32 kBelowQuestion = 76;

    // What the prompt shows, on the caller's stack for the call to Show.
    class CStringPromptSetup : public vCBaseObject {
    public:
        // The question's string id, or kNoPrompt.
        vStringID promptID;
        // Where the pane's top-left corner goes in the window; a coordinate
        // of -1 leaves it where it was.
        CIntPoint position;
        vCString initialText;
        // 1: the field takes integers only.
        u32 integerOnly;
        // The question; when not empty it is used instead of promptID.
        vCString promptText;

        CStringPromptSetup(vStringID prompt, const CIntPoint& at, const vCString& initial, u32 integers,
            const vCString& question);
        virtual ~CStringPromptSetup() = default;
    };

    CVL2TextEdit* textEdit { nullptr };

    CStringPrompt();
    ~CStringPrompt() override;

    eResult Setup() override;
    // param: the address of a CStringPromptSetup; 6 without one, 22 without
    // the question's label, 24 without the frame picture or the field.
    eResult OnShowing(u32 animate, u32 redraw, i64 param) override;
    eResult OnShown() override;
    eResult OnClose(i64 param) override;

    CTxWidget* Label() const;
    CTxEdWidget* Field() const;

    static eResult OnRootKey(void* context, CWidget* widget, vHandled* handled, i32 key);
    static eResult OnFieldKey(void* context, CWidget* widget, vHandled* handled, i32 key);

private:
    // The close a key asks for, or false for a key the prompt leaves be.
    static bool KeyCloses(i32 key, i64& closeAs);
    void ShowQuestion(const CStringPromptSetup& setup, CTxWidget* label);
    void FitToQuestion(CTxWidget* label);
};
