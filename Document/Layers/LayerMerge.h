#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"
#include "Vorlik/Core/vCArray.h"

class CLayer;

// Folds layers together cell by cell, keeping the paint body (thickness,
// wetness, gloss and level) as well as the colour; where a layer's paper
// would stop being reproduced it is baked into the cells. Every buffer is
// made and every paper image locked before the first cell changes, so a
// failure (5) leaves the layers as they were.

// Merges layers[source] into layers[target] (both clamped); equal indexes
// change nothing. The caller deletes the source afterwards.
eResult MergeLayer(vCArray<CLayer*>& layers, i32 target, i32 source);
// Folds every visible layer into the layer that ends at index 0; the caller
// deletes layers 1 and up afterwards.
eResult FlattenLayers(vCArray<CLayer*>& layers);
