#pragma once

#include "Vorlik/Core/Types.h"

// Quicksorts with a comparison callback: compare(element, pivot, context)
// at most 0 puts the element before the pivot, so element - pivot sorts
// ascending. Not stable. Runs of equal keys are gathered in one pass and the
// larger part is sorted by iteration, so equal keys cost no more than
// distinct ones and the recursion stays within log2(n) levels; a range that
// keeps splitting badly is finished by a heap sort, so no order of keys
// makes the sort quadratic.

using CompareLongsFunc = i32 (*)(u32 element, u32 pivot, void* context);
using CompareElementsFunc = i32 (*)(void* element, void* pivot, void* context);

// Sorts array[first..last] (inclusive).
void QuickSortLongs(u32* array, i32 first, i32 last, CompareLongsFunc compare, void* context);
void SortLongs(u32* array, i32 count, CompareLongsFunc compare, void* context);

// Elements of elementSize bytes; the comparison receives pointers into the
// array (the pivot stays in place while a range is partitioned).
void QuickSortElements(void* array, i32 first, i32 last, CompareElementsFunc compare, i32 elementSize,
    void* context);
void SortElements(void* array, i32 count, i32 elementSize, CompareElementsFunc compare, void* context);
