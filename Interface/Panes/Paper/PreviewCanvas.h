#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"

class CProxyCanvas;
class vCCmdTarget;

// The paper editors' preview canvases: each a canvas of its own, lit by the
// controller's renderer and never attached to a view. Replaces `canvas`
// with a new one of width × height, told of its new painting by `sender`.
eResult RemakePreviewCanvas(CProxyCanvas*& canvas, i32 width, i32 height, vCCmdTarget* sender);
