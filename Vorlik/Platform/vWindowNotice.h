#pragma once

class vWindowHost;

// A message shown inside a window's own content, drawn by the program
// itself: what an alert falls back on where its dialog cannot be built
// (the room the toolkit needs for one is gone), so the painter still sees
// it. The platform knows only this face; the toolkit above draws it.
class vWindowNotice {
public:
    virtual ~vWindowNotice() = default;

    // Shows the message over `window`'s content and returns once the
    // painter has dismissed it (or the window is gone); false where it
    // could not be shown at all.
    virtual bool Show(vWindowHost& window, const char* mainText, const char* informativeText) = 0;
};
