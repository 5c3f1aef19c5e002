#pragma once

#include "Vorlik/Core/Types.h"

// Pointer operations around the tablet state.

// Drops the pointer events queued while the program pumped the loop, so the
// samples a stroke left behind start nothing new. Answers 0.
i32 FlushMouseEvents();

// The pen's button is the left button of the application's queries.
u32 IsPenButtonDown();

// 1 when a pen tablet is attached, else 0.
u32 IsTabletDriverPresent();
