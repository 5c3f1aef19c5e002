#pragma once

#include "Vorlik/Core/Types.h"

// An application event the host hands to the application before its own
// handling: a command (class 'cmds', kind 1, with the command record's
// attributes, 1 when it came from a menu, and id) or a menu about to open
// (class 'menu', kind 4). The menu's record is what the menu's maker
// attached to it: null for a menu the program did not build (the
// application menu).
struct CAppCommandEvent {
    static constexpr u32 kCommandClass = 0x636D6473; // 'cmds'
    static constexpr u32 kMenuClass = 0x6D656E75; // 'menu'
    static constexpr u32 kProcessCommand = 1;
    static constexpr u32 kMenuOpening = 4;
    static constexpr u32 kFromMenu = 1;

    u32 eventClass { 0 };
    u32 kind { 0 };
    u32 attributes { 0 };
    u32 commandID { 0 };
    const void* menuRecord { nullptr };
};
