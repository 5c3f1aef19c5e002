#pragma once

#include "Vorlik/Core/MemHooks.h"

// The root of the toolkit's class tree. It holds nothing; it only routes the
// creation and deletion of every derived object through the allocation hooks.
class vCBaseObject {
public:
    VORLIK_HOOKED_ALLOCATION
};
