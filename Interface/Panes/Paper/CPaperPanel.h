#pragma once

#include "Vorlik/Core/Types.h"

class CCanvasInfo;
class CImWidget;
class CVL2Control;
class vCCmdTarget;

// The paper panel both paper editors show (the new painting's and a
// layer's): the same dials and inversion button under the same ids in both
// trees, and how both show a paper on them.
class CPaperPanel {
public:
    static constexpr u32 kDepthDialID = 100751;
    static constexpr u32 kScaleDialID = 100752;
    static constexpr u32 kOpacityDialID = 100753;
    static constexpr u32 kValueDialID = 100754;
    static constexpr u32 kInvertButtonID = 50000;

    // Shows the paper on `control` when it is a dial or the inversion
    // button (the depth dial shows the magnitude, the indicator the sign);
    // false for any other control.
    static bool ShowValue(CVL2Control* control, const CCanvasInfo& paper, CImWidget* indicator, vCCmdTarget* sender);
};
