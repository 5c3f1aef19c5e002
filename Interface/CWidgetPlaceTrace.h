#pragma once

class CBackdrop;
class CWidget;

// Where the shown widgets stand, for scripts that drive the real program
// from outside and must click a widget that code places. With
// VELMORA_WIDGET_PLACES naming a file, a file of that name with ".ask"
// added makes the next heartbeat write the file anew and then remove the
// ask: one line per widget whose ancestors are all shown,
//   <depth> <resource id> <left> <top> <right> <bottom>
// in the root's pixels, a widget before its children, front child first,
// the root at depth 0 (resource ids repeat between panes: a script finds
// a widget under its pane's root).
// Likewise "<file>.ppm.ask" has the root's offscreen image as it was last
// drawn, the picture the window must show, written to "<file>.ppm" (a
// binary PPM), for a script to compare with the screen.
// Each file is written beside itself and renamed, so a reader never sees
// half of it. Without the variable nothing is looked at.
class CWidgetPlaceTrace {
public:
    static void AnswerAsk(CBackdrop* root);
};
