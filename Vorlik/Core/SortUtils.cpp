#include "Vorlik/Core/SortUtils.h"

#include <cstring>

namespace {

// The two element kinds behind one partitioning routine.
struct LongItems {
    u32* array;
    CompareLongsFunc compare;
    void* context;

    i32 Compare(i32 element, i32 pivot) const { return compare(array[element], array[pivot], context); }
    void Swap(i32 a, i32 b) const
    {
        u32 t = array[a];
        array[a] = array[b];
        array[b] = t;
    }
};

struct RawItems {
    u8* array;
    CompareElementsFunc compare;
    size_t size;
    void* context;

    u8* At(i32 index) const { return array + size_t(index) * size; }
    i32 Compare(i32 element, i32 pivot) const { return compare(At(element), At(pivot), context); }
    // Four bytes at a time, then the rest byte by byte.
    void Swap(i32 a, i32 b) const
    {
        if (a == b)
            return;
        u8* p = At(a);
        u8* q = At(b);
        size_t words = size / 4;
        for (size_t w = 0; w < words; ++w, p += 4, q += 4) {
            u32 x, y;
            memcpy(&x, p, 4);
            memcpy(&y, q, 4);
            memcpy(p, &y, 4);
            memcpy(q, &x, 4);
        }
        for (size_t r = 0; r < size % 4; ++r, ++p, ++q) {
            u8 t = *p;
            *p = *q;
            *q = t;
        }
    }
};

// Splits first..last around the middle element into elements before it,
// elements equal to it and elements after it. The pivot waits at `first`
// (so the comparison always sees it in one place) and joins its equals at
// the end. On return first..*lessEnd come before and *greaterStart..last
// after.
template<typename Items>
void Partition(const Items& items, i32 first, i32 last, i32* lessEnd, i32* greaterStart)
{
    items.Swap(first, i32((i64(first) + last) >> 1));
    i32 lt = first + 1; // first unknown-or-equal after the "before" run
    i32 i = first + 1;
    i32 gt = last;
    while (i <= gt) {
        i32 c = items.Compare(i, first);
        if (c < 0) {
            items.Swap(lt, i);
            ++lt;
            ++i;
        } else if (c == 0) {
            ++i;
        } else {
            items.Swap(i, gt);
            --gt;
        }
    }
    items.Swap(first, lt - 1);
    *lessEnd = lt - 2;
    *greaterStart = gt + 1;
}

template<typename Items>
void SiftDown(const Items& items, i32 first, i32 root, i32 end)
{
    for (;;) {
        i64 child = 2 * i64(root - first) + 1 + first;
        if (child >= end)
            return;
        if (child + 1 < end && items.Compare(i32(child), i32(child + 1)) < 0)
            ++child;
        if (items.Compare(root, i32(child)) >= 0)
            return;
        items.Swap(root, i32(child));
        root = i32(child);
    }
}

// The fallback for ranges that keep splitting badly (a middle pivot meets
// its worst case on some orders, organ pipes among them).
template<typename Items>
void HeapSort(const Items& items, i32 first, i32 last)
{
    i32 end = last + 1;
    for (i32 root = first + (end - first) / 2 - 1; root >= first; --root)
        SiftDown(items, first, root, end);
    for (i32 top = last; top > first; --top) {
        items.Swap(first, top);
        SiftDown(items, first, first, top);
    }
}

template<typename Items>
void QuickSort(const Items& items, i32 first, i32 last, i32 depthBudget)
{
    while (first < last) {
        if (depthBudget-- <= 0) {
            HeapSort(items, first, last);
            return;
        }
        i32 lessEnd, greaterStart;
        Partition(items, first, last, &lessEnd, &greaterStart);
        // Recurse into the smaller side, loop on the larger.
        if (i64(lessEnd) - first < i64(last) - greaterStart) {
            QuickSort(items, first, lessEnd, depthBudget);
            first = greaterStart;
        } else {
            QuickSort(items, greaterStart, last, depthBudget);
            last = lessEnd;
        }
    }
}

// Twice the depth of a balanced split before the heap sort takes over.
template<typename Items>
void IntroSort(const Items& items, i32 first, i32 last)
{
    if (first >= last)
        return;
    i32 depth = 0;
    for (i64 n = i64(last) - first + 1; n > 1; n >>= 1)
        ++depth;
    QuickSort(items, first, last, 2 * depth);
}

}

void QuickSortLongs(u32* array, i32 first, i32 last, CompareLongsFunc compare, void* context)
{
    if (!array || !compare)
        return;
    IntroSort(LongItems { array, compare, context }, first, last);
}

void SortLongs(u32* array, i32 count, CompareLongsFunc compare, void* context)
{
    QuickSortLongs(array, 0, count - 1, compare, context);
}

void QuickSortElements(void* array, i32 first, i32 last, CompareElementsFunc compare, i32 elementSize,
    void* context)
{
    if (!array || !compare || elementSize <= 0)
        return;
    IntroSort(RawItems { static_cast<u8*>(array), compare, size_t(elementSize), context }, first, last);
}

void SortElements(void* array, i32 count, i32 elementSize, CompareElementsFunc compare, void* context)
{
    QuickSortElements(array, 0, count - 1, compare, elementSize, context);
}
