/*
 * Compares the sort routines with std::sort over several input shapes and record sizes. The
 * comparison callbacks also count their calls and check the pointers they are given, through the
 * context argument that the sort passes along. That way a test catches slow partitioning, stray
 * pointers and torn records as well as a wrong order. Fixed random seeds keep the data the same
 * from run to run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "Vorlik/Core/SortUtils.h"

namespace {

struct Counter {
    u64 comparisons { 0 };
};

// Compares instead of subtracting, because a u32 difference may not fit an i32: 4000000000 - 0
// would come out as -294967296 and reverse the order.
i32 CompareValues(u32 element, u32 pivot, void* context)
{
    ++static_cast<Counter*>(context)->comparisons;
    return element < pivot ? -1 : element > pivot ? 1 : 0;
}

// A name that matches none of the tests gives the organ pipe, which is what "pipe" relies on. For
// n = 5 that is 0 1 2 2 1, and "reversed" gives 5 4 3 2 1.
std::vector<u32> Shape(const char* shape, size_t n, std::mt19937& random)
{
    std::vector<u32> v(n);
    for (size_t i = 0; i < n; ++i) {
        if (!strcmp(shape, "random"))
            v[i] = u32(random());
        else if (!strcmp(shape, "equal"))
            v[i] = 42;
        else if (!strcmp(shape, "few"))
            v[i] = u32(random() % 3);
        else if (!strcmp(shape, "sorted"))
            v[i] = u32(i);
        else if (!strcmp(shape, "reversed"))
            v[i] = u32(n - i);
        else // organ pipe
            v[i] = u32(std::min(i, n - i));
    }
    return v;
}

// Records of a given size whose payload is derived from the key, so a record
// torn apart by a faulty swap is noticed.
struct Records {
    size_t size;
    std::vector<u8> bytes;
    u8* base() { return bytes.data(); }
    u32 Key(size_t i) const
    {
        u32 k;
        // Copied rather than read through a u32 pointer, since records of 5 or 7 bytes leave most
        // keys unaligned. The size must be at least 4.
        memcpy(&k, bytes.data() + i * size, 4);
        return k;
    }
};

struct ElementContext {
    const u8* base;
    size_t size;
    size_t count;
    u64 comparisons { 0 };
    bool strayPointer { false };
};

i32 CompareRecords(void* element, void* pivot, void* context)
{
    auto* c = static_cast<ElementContext*>(context);
    ++c->comparisons;
    for (void* p : { element, pivot }) {
        const u8* b = static_cast<const u8*>(p);
        // Both pointers must lie inside the array and on the start of a record. With 5-byte
        // records offset 10 passes and 12 does not, and a pivot copied to a buffer elsewhere is
        // flagged too.
        if (b < c->base || b >= c->base + c->size * c->count || (b - c->base) % c->size != 0)
            c->strayPointer = true;
    }
    u32 a, b;
    memcpy(&a, element, 4);
    memcpy(&b, pivot, 4);
    return a < b ? -1 : a > b ? 1 : 0;
}

}

TEST(SortUtils, SortLongsAgreesWithStdSortOnEveryShape)
{
    std::mt19937 random(3);
    for (const char* shape : { "random", "equal", "few", "sorted", "reversed", "pipe" }) {
        for (size_t n : { 0, 1, 2, 3, 10, 1000, 200000 }) {
            std::vector<u32> values = Shape(shape, n, random);
            std::vector<u32> expected = values;
            std::sort(expected.begin(), expected.end());
            Counter counter;
            SortLongs(values.data(), i32(n), CompareValues, &counter);
            ASSERT_EQ(values, expected) << shape << " " << n;
            // Not quadratic: a quicksort on these shapes stays near n log n.
            f64 bound = 4.0 * f64(n) * std::log2(f64(n) + 2) + 10;
            // For n = 1000 the bound is about 39,885 comparisons, where a quadratic sort needs
            // around 500,000. Adding 2 inside the logarithm keeps it finite at n = 0, and the
            // final 10 gives the tiny sizes some room.
            EXPECT_LT(f64(counter.comparisons), bound) << shape << " " << n;
        }
    }
}

TEST(SortUtils, AMillionEqualKeysTakeOnePass)
{
    std::vector<u32> values(1000000, 7);
    Counter counter;
    SortLongs(values.data(), i32(values.size()), CompareValues, &counter);
    // Keys equal to the pivot must all be set aside in the first partition. Splitting them in
    // halves again and again would take about twenty passes.
    EXPECT_LE(counter.comparisons, values.size());
}

TEST(SortUtils, ElementSubrangeAndSignConvention)
{
    // element - pivot sorts ascending; only first..last moves.
    std::vector<u32> values { 9, 3, 1, 2, 0 };
    // Both bounds are inclusive: indices 1 to 3 are sorted, while the 9 before them and the 0
    // after them stay put.
    QuickSortLongs(values.data(), 1, 3, [](u32 e, u32 p, void*) { return i32(e) - i32(p); }, nullptr);
    EXPECT_EQ(values, (std::vector<u32> { 9, 1, 2, 3, 0 }));
}

TEST(SortUtils, SortElementsAgreesWithStdSortForEveryRecordSize)
{
    std::mt19937 random(5);
    for (size_t size : { 4, 5, 7, 12, 30 }) {
        for (const char* shape : { "random", "few", "equal", "reversed" }) {
            const size_t n = 5000;
            std::vector<u32> keys = Shape(shape, n, random);
            Records records { size, std::vector<u8>(n * size) };
            for (size_t i = 0; i < n; ++i) {
                u8* r = records.base() + i * size;
                memcpy(r, &keys[i], 4);
                // The filler depends on key and position: for key 42, byte 4 is 42 * 31 + 4 =
                // 1306, stored as 26. Records with equal keys are therefore identical, and their
                // relative order does not matter.
                for (size_t b = 4; b < size; ++b)
                    r[b] = u8(keys[i] * 31 + b);
            }
            ElementContext context { records.base(), size, n };
            SortElements(records.base(), i32(n), i32(size), CompareRecords, &context);
            std::sort(keys.begin(), keys.end());
            EXPECT_FALSE(context.strayPointer) << "the comparison got a pointer outside the array";
            for (size_t i = 0; i < n; ++i) {
                ASSERT_EQ(records.Key(i), keys[i]) << size << " " << shape << " at " << i;
                const u8* r = records.base() + i * size;
                for (size_t b = 4; b < size; ++b)
                    ASSERT_EQ(r[b], u8(keys[i] * 31 + b)) << "record torn at " << i;
            }
        }
    }
}
