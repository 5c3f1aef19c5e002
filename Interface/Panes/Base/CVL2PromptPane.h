#pragma once

#include <initializer_list>

#include "Interface/Panes/Base/CVL2Pane.h"
#include "Vorlik/Core/CIntRect.h"

class CImWidget;
class CWidgetEffectBase;
class CWidgetEffectGradient;

// What the three prompts share: a modal image pane over the frame picture
// 4151, whose buttons are plain widgets of its tree. Each button lights up
// softly while the pointer is over it: a gradient over the root's children
// (the root's top effect layer, index i + 1 for the i-th button), kept off
// everything but the button's corner of the pane, whose opacity a time
// step on the button (its user object 0) moves towards the peak and back.
// A press counts only when it is released over the same button; it plays
// the button sound and hides the pane with the button's id, which the
// pane's OnClose turns into its answer.
class CVL2PromptPane : public CVL2Pane {
public:
    static constexpr u32 kFramePicture = 4151;
    static constexpr i32 kMaxButtons = 3;
    // The highlight rises one step every 2.6 ms and falls one every 3.6 ms.
    static constexpr f32 kRiseInterval = 2.6f;
    static constexpr f32 kFallInterval = 3.6f;
    static constexpr f32 kHighlightInterval = 1.0f;
    static constexpr f32 kHighlightStep = 1.0f;

    ~CVL2PromptPane() override = default;

    // The highlight of a button (by its index), or null.
    CWidgetEffectGradient* Highlight(i32 index) const;
    // The button's index, or -1 for a widget that is none of them.
    i32 ButtonIndex(u32 id) const;
    // Every highlight off at once.
    void ResetHighlights();

    static eResult OnButtonDown(void* context, CWidget* pressed, vHandled* handled, CIntPoint* local);
    static eResult OnButtonHeartbeat(void* context, CWidget* button);

protected:
    // ids: the buttons in the order of their highlights.
    CVL2PromptPane(u32 treeID, std::initializer_list<u32> ids, f32 peak);

    // Finds every button (22 when one is missing) and gives it its
    // highlight track (24) and callbacks.
    eResult SetUpButtons();
    // The frame drawn over the whole root (24 without its picture) and the
    // root's effects brought up to date.
    eResult DrawFrame();
    // The highlight of a button drawn multiplied, kept off the given parts
    // of the root, and nowhere else; an earlier mask goes.
    void MaskHighlight(i32 index, std::initializer_list<CIntRect> kept);
    // OK on the right and Cancel on the left of the bottom: each highlight
    // shows from its button to the root's edge and bottom.
    void MaskOkAndCancel();
    // Whether a button's press hides the pane animated.
    virtual u32 AnimatesClose(u32 buttonID) const;
    CImWidget* RootImage() const;
    CWidget* Button(i32 index) const;
    void PlaySound(i64 sound);

    u32 buttonIDs[kMaxButtons] {};
    i32 buttonCount { 0 };
    f32 peak;
};
