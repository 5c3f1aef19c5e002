#pragma once

#include "Vorlik/Core/eResult.h"

class CWidget;
class CWidgetEffectGradient;

// The framed panels and the two-halved confirm bar that the full-window
// paper editors share. The bar's gradients are its top-layer effects 1
// (over the right half, the confirming one) and 2 (over the left half,
// the cancelling one); its user objects 0 and 1 are their time steps.

// The pane frame (image 4151) nine-sliced over the panel's picture, kept
// in run-length form. 22 for a panel that is no image widget.
eResult FramePanel(CWidget* panel);

// Frames the bar and readies both highlights and their steps; 22 without
// either gradient, 24 when a step cannot be made.
eResult SetUpConfirmBar(CWidget* bar);

// The gradient of an effect slot (1 right, 2 left), or null.
CWidgetEffectGradient* ConfirmBarHighlight(CWidget* bar, u32 slot);

// One heartbeat: the half under the pointer rises by 1 every 2 ms up to
// 80, the other fades; the bar is blitted when a highlight changed.
void StepConfirmBar(CWidget* bar);

// Both highlights dark at once, their steps at rest.
void ResetConfirmBar(CWidget* bar);

// Whether a pointer at the bar's local x stands on the confirming half.
bool OnConfirmingHalf(const CWidget* bar, i32 localX);
