#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/vCString.h"
#include "Vorlik/FileIO/vCFRef.h"

class CCanvasInfo;
class CImage;

// What describes a painting: its size, name and file, whether it has
// unsaved changes and, for a new painting, the tracing image to load, the
// paper of its first layer (null: the built-in paper) and the image that
// layer is painted with as it is made (an image opened as a painting).
class CProjectInfo {
public:
    CProjectInfo();
    // The path stays empty and the painting unmodified.
    CProjectInfo(i32 width, i32 height, const vCString& name, const vCString& tracingImagePath,
        CCanvasInfo* paperPreset);
    virtual ~CProjectInfo();

    i32 width { 800 };
    i32 height { 600 };
    vCString name;
    vCFRef path;
    u32 modified { 0 };
    vCString tracingImagePath;
    CCanvasInfo* paperPreset { nullptr };
    // Pasted into the new painting's layer as part of making it, so that
    // its paint is measured before the painting in hand is given up; the
    // sender keeps it. Never part of the open painting's own record.
    const CImage* image { nullptr };
};
