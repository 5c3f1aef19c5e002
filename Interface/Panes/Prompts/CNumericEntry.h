#pragma once

#include "Interface/Panes/Base/CVL2PromptPane.h"
#include "Vorlik/Core/CIntPoint.h"
#include "Vorlik/Core/vCStringTable.h"

class CVL2RadialControl;

// What the numeric entry shows, on the caller's stack for the call to Show.
struct CNumericEntrySetup {
    // The dial's label, or 0xFFFFFFFF for none.
    vStringID labelID;
    // Where the pane's top-left corner goes; a coordinate of -1 leaves it.
    CIntPoint position;
    // The dial's first value in hundredths.
    i32 initialValue;
};

// The number prompt: a dial, OK and Cancel. Closed with OK (the button or
// Return) it sends its owner 0xFF001033 with the address of the dial's
// value, which lives on the pane's stack: the owner copies it during the
// call. Cancel and Escape send nothing. The dial reports to the pane only
// at the end of a drag, and the pane reads it when OK is chosen.
class CNumericEntry : public CVL2PromptPane {
public:
    static constexpr u32 kTreeID = 105000;
    static constexpr u32 kOkID = 105010;
    static constexpr u32 kCancelID = 105011;
    static constexpr u32 kDialID = 105020;
    static constexpr vStringID kDialLabelText = 100753;
    static constexpr vStringID kNoLabel = 0xFFFFFFFFu;
    static constexpr f32 kPeak = 80.0f;
    static constexpr i32 kNarrowest = 70;

    CVL2RadialControl* dial { nullptr };

    CNumericEntry();
    ~CNumericEntry() override;

    eResult Setup() override;
    // param: the address of a CNumericEntrySetup (6 without one); 24
    // without the frame picture.
    eResult OnShowing(u32 animate, u32 redraw, i64 param) override;
    eResult OnClose(i64 param) override;

    static eResult OnRootKey(void* context, CWidget* widget, vHandled* handled, i32 key);

private:
    u32 m_dialLabel { kDialLabelText };
};
