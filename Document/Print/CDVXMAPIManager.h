#pragma once

#include "Vorlik/Core/vCCmdTarget.h"

// Handing a painting to the mail program: nothing on this platform. Its
// operations answer as an idle hand-off would; nothing creates one.
class CDVXMAPIManager : public vCCmdTarget {
public:
    ~CDVXMAPIManager() override;

    virtual u32 Start() { return 0; }
    virtual u32 GetState() const { return state; }
    virtual u32 Send() { return 0; }

    u32 state { 0 };
};
