#pragma once

#include "Vorlik/Core/Types.h"

class CImage;
class CIntRect;
class CStrokeSample;
class vCCmdTarget;

// What the canvas view needs of the pointer overlay that lives above the
// document (the tools' cursor manager, owned by the main root widget): the
// pointer and outline brought up to date for the widget under the pointer,
// the outline drawn into the view's pixels, and which cross pointer the
// user chose. The owner installs it with SetCursorOverlay and takes it out
// (null) before it goes; without one the view draws no outline.
class vCCursorOverlay {
public:
    virtual ~vCCursorOverlay() = default;

    // widget: the widget under the pointer, null when it left them all;
    // sample: the pointer in canvas cells, or null for the tool's own head.
    virtual void UpdateCursor(vCCmdTarget* widget, const CStrokeSample* sample, u32 blit) = 0;
    // clip in the view widget's coordinates, view the image it renders into.
    virtual void DrawBrushOutline(const CIntRect& clip, CImage* view) = 0;
    // 0 for the plain cross pointer (id 34), non-zero for the other (41).
    virtual u32 GetPointerShape() const = 0;
};

void SetCursorOverlay(vCCursorOverlay* overlay);
vCCursorOverlay* GetCursorOverlay();
