#pragma once

#include "Vorlik/Core/MemHooks.h"
#include "Vorlik/Core/Types.h"

// What each menu of the menu bar carries, so a command chosen in it, or its
// opening, can be traced back to the text list it was built from.
struct COSMenuRecord {
    VORLIK_HOOKED_ALLOCATION

    // The text list's resource id (also the menu's id).
    u32 textListID { 0 };
    // The build's menu id argument; always 0 in this program.
    u32 menuID { 0 };
};

static_assert(sizeof(COSMenuRecord) == 8);
