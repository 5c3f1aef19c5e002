#pragma once

// What the widget targets do with a widget that read: put it under a root
// of their own and draw the root.

#include "Vorlik/Imaging/Images/CImage.h"
#include "Vorlik/Widgets/CWidget.h"

namespace fuzzing {

// Adds `widget` to `root`. A layout that fails comes after the insertion,
// so the child list may hold it already: it is taken out and deleted, and
// the answer is false.
inline bool AdoptOrDelete(CWidget& root, CWidget* widget)
{
    if (root.AddChild(widget, 0) == eSuccess)
        return true;
    i32 index = root.GetChildIndex(widget);
    if (index >= 0)
        root.children.RemoveAt(index, 1);
    delete widget;
    return false;
}

// The root's whole w × h area prepared and drawn into an image.
inline void DrawRoot(CWidget& root, i32 w, i32 h)
{
    CImage target(w, h);
    CIntRect all(0, 0, w, h);
    root.PreRenderTree(all, &target, 255);
    root.RenderTree(all, &target, 255);
}

} // namespace fuzzing
