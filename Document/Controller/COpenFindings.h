#pragma once

#include "Vorlik/Core/eResult.h"

// What an open of a painting found besides its answer, for its alert.
struct COpenFindings {
    // It failed after the painting in hand was given up, and a new untitled
    // painting stands in place of the half-read one.
    bool leftStandIn { false };
    // The file is a painting of this program's own (its header lines are),
    // and it failed for what the file holds: it ends too early or does not
    // hold together.
    bool damagedPainting { false };
    // Why the painting's tracing image could not be shown (0 when it was,
    // or there is none); its field is kept for saving.
    eResult tracingUnshown { eSuccess };
    // The damaged painting carries a version word later than this
    // program's: a later version wrote it, and it is told so.
    bool laterVersion { false };
    // Why a layer's paper image could not be shown (0 when every one was);
    // the layer keeps its field for saving. The first such layer's reason.
    eResult paperUnshown { eSuccess };
};
