#pragma once

#include "Interface/Panes/Base/CVL2Pane.h"

// A modal pane whose root covers the whole window over a softened copy of
// what the window showed, and which shows and hides itself at once, with no
// transition: its OnShowing ends in ShowItself and its OnHiding in
// HideItself, which answer 2 (the base Show and Hide have already counted
// the modal pane). Hidden, the root is shrunk to 1 × 1, so the pane holds no
// full-window picture while nobody sees it.
//
// The root must be an image widget ('imwg') authored hidden; the pane sets
// modal and the kind itself.
class CVL2FullWindowPane : public CVL2Pane {
public:
    CVL2FullWindowPane();

protected:
    // The root takes its parent's size (no redraw) and, as its picture, the
    // window's offscreen picture blurred (DrawBlurredWindow). A failed blur
    // leaves the root's plain fill: the pane still shows. Answers the
    // resize's code.
    eResult CoverWindow();
    // Root in front and visible (no redraw), with the keyboard focus, then
    // the top of the modal stack; `focus` (when given) takes the focus
    // after that. The root is blitted when redraw is set. Answers 2.
    eResult ShowItself(u32 redraw, CWidget* focus = nullptr);
    // Off the modal stack, the focus back to the main root widget, hidden
    // and shrunk to 1 × 1 (no redraw); blitted when redraw is set. Answers 2.
    eResult HideItself(u32 redraw);
};
