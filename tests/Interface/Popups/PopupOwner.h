#pragma once

#include <functional>
#include <vector>

#include "Interface/Popups/CVL2PopupMenu.h"
#include "Vorlik/Core/vCCmdTarget.h"

// The one who asks for popups in the tests: every message it hears, with
// the list of the menu that sent it (-1 for none), and an answer of its
// own; onHeard runs inside the message.
class PopupOwner final : public vCCmdTarget {
public:
    struct Heard {
        vMessageID id;
        i64 param;
        i64 menuID;
    };
    u32 HandleMessage(vMessageID id, vCCmdTarget* sender, i64 param, u32) override
    {
        auto* menu = static_cast<CVL2PopupMenu*>(sender);
        heard.push_back({ id, param, menu ? i64(menu->menuID) : -1 });
        if (onHeard)
            onHeard();
        return answer;
    }
    std::vector<Heard> heard;
    u32 answer { 0 };
    std::function<void()> onHeard;
};
