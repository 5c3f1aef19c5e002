/*
 * Shows one field of a paper on one control, picked by the control's id; a dial gets its number by
 * message, the inversion button gets none.
 */
#include "Interface/Panes/Paper/CPaperPanel.h"

#include <cmath>
#include <cstdint>

#include "Document/Presets/CCanvasInfo.h"
#include "Interface/Controls/CVL2Control.h"
#include "Interface/InterfaceMessages.h"
#include "Vorlik/Widgets/Kinds/CImWidget.h"

bool CPaperPanel::ShowValue(CVL2Control* control, const CCanvasInfo& paper, CImWidget* indicator, vCCmdTarget* sender)
{
    f32 value = 0.0f;
    switch (control->controlID) {
    case kDepthDialID:
        value = std::fabs(paper.grainDepth);
        break;
    case kScaleDialID:
        value = paper.grainScale;
        break;
    case kOpacityDialID:
        // Scales the stored opacity to the dial's fraction: 51 shows as 0.2.
        value = f32(paper.paperOpacity) / 255.0f;
        break;
    case kValueDialID:
        value = paper.paperValueLevel;
        break;
    case kInvertButtonID:
        if (indicator)
            indicator->SetImageIndex(paper.grainDepth < 0.0f ? 1 : 0, 0, 1);
        return true;
    default:
        return false;
    }
    // The message carries the address of a local, so the receiver must read it during the call.
    control->HandleMessage(kControlValueMessage, sender, i64(reinterpret_cast<intptr_t>(&value)), 1);
    return true;
}
