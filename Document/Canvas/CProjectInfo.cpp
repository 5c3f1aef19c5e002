/*
 * Builds a painting's description from defaults or given values; the paper preset is held by
 * pointer and not deleted here.
 */
#include "Document/Canvas/CProjectInfo.h"

CProjectInfo::CProjectInfo()
    : name("%%%")
{
}

CProjectInfo::CProjectInfo(i32 width_, i32 height_, const vCString& name_, const vCString& tracingImagePath_,
    CCanvasInfo* paperPreset_)
    : width(width_)
    , height(height_)
    , name(name_)
    , tracingImagePath(tracingImagePath_)
    , paperPreset(paperPreset_)
{
}

CProjectInfo::~CProjectInfo() = default;
