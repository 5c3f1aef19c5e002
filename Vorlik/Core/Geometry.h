#pragma once

#include "Vorlik/Core/CFloatPoint.h"
#include "Vorlik/Core/CFloatRect.h"
#include "Vorlik/Core/CFloatVector3.h"
#include "Vorlik/Core/CIntPoint.h"
#include "Vorlik/Core/CIntRect.h"
#include "Vorlik/Core/CStrokePoint.h"
