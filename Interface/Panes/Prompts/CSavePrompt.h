#pragma once

#include "Interface/Panes/Base/CVL2PromptPane.h"

// The save-changes prompt: a fixed question (its text lives in the tree)
// and Save, Don't Save and Cancel along the bottom. The main root widget
// shows it with the pending action of the command it interrupted; the
// answer goes to the main root widget, which resumes that command:
// 0xFF00001D to save, 0xFF00001E not to save, 0xFF00001F to cancel, each
// with the pending action. Return and Y save and N does not, closing at
// once; Escape and the Cancel button fade it out.
class CSavePrompt : public CVL2PromptPane {
public:
    static constexpr u32 kTreeID = 1000;
    static constexpr u32 kSaveID = 1031;
    static constexpr u32 kDontSaveID = 1032;
    static constexpr u32 kCancelID = 1033;
    static constexpr f32 kPeak = 50.0f;

    // What the requester gave when it showed the prompt.
    i32 replyParam { -1 };

    CSavePrompt();
    ~CSavePrompt() override = default;

    eResult Setup() override;
    eResult OnShowing(u32 animate, u32 redraw, i64 param) override;
    // Sends the answer; 3 when its handler took it (0 or 3), else the
    // handler's failure. Nothing of the pane is used after the answer: a
    // resumed quit ends the program.
    eResult OnClose(i64 param) override;

    static eResult OnRootKey(void* context, CWidget* widget, vHandled* handled, i32 key);

protected:
    u32 AnimatesClose(u32 buttonID) const override { return buttonID == kCancelID ? 1 : 0; }

private:
    void MaskHighlights();
};
