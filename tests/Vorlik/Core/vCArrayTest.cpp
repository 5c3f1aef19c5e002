/*
 * Checks the growth, shrinking, insertion, copying and failure behaviour of the array template.
 * Plain integers serve where capacities matter. Tracked elements, which own a heap text and count
 * themselves, show whether elements are moved, copied and destroyed correctly. CountingHooks
 * counts the array's requests for memory and makes them fail on demand, so most expected values
 * are exact numbers that depend on the growth rule. The counter and log in Tracked are static, so
 * a test that sets the log must clear it before its vector goes away.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "Vorlik/Core/vCArray.h"
#include "support/CountingHooks.h"

namespace {

// An element that owns a heap buffer and logs its lifetime, so that the
// sanitizers see any element that is used after its block moved, destroyed
// twice or never destroyed.
struct Tracked {
    // While set, receives the id of each element as it is destroyed, temporaries included. Null
    // switches the log off.
    static std::vector<int>* destroyed;
    // Constructions less destructions. A test compares it before and after an operation to find
    // elements lost or destroyed twice.
    static int live;

    // Allocated with malloc or strdup and owned by this element; null in a default-constructed
    // one.
    char* text { nullptr };
    // -1 marks a default-constructed element, which is how the tests recognise slots filled in by
    // the array.
    int id { -1 };

    Tracked() { ++live; }
    explicit Tracked(int value)
        : id(value)
    {
        ++live;
        text = static_cast<char*>(malloc(16));
        snprintf(text, 16, "#%d", value);
    }
    // Runs the default constructor first, so the element is counted once and its text is null when
    // the assignment frees it.
    Tracked(const Tracked& other)
        : Tracked()
    {
        *this = other;
    }
    Tracked& operator=(const Tracked& other)
    {
        // Without this, self-assignment would free the text and then duplicate the freed memory.
        if (this == &other)
            return *this;
        free(text);
        text = other.text ? strdup(other.text) : nullptr;
        id = other.id;
        return *this;
    }
    ~Tracked()
    {
        if (destroyed)
            destroyed->push_back(id);
        free(text);
        --live;
    }
};

std::vector<int>* Tracked::destroyed = nullptr;
int Tracked::live = 0;

// Returns the ids in order and also checks that each text still belongs to its id. Elements with
// id -1 have no text to check.
std::vector<int> Ids(const vCArray<Tracked>& array)
{
    std::vector<int> ids;
    for (const Tracked& element : array) {
        ids.push_back(element.id);
        if (element.id >= 0) {
            char expected[16];
            snprintf(expected, sizeof expected, "#%d", element.id);
            EXPECT_STREQ(element.text, expected);
        }
    }
    return ids;
}

// Stops at the first Add that fails and passes its result on; the elements added before it stay.
// Each Tracked(id) here is a temporary that is destroyed after its Add, so it shows up in the
// destruction log too.
eResult Fill(vCArray<Tracked>& array, std::initializer_list<int> ids)
{
    for (int id : ids) {
        eResult result = array.Add(Tracked(id));
        if (result != eSuccess)
            return result;
    }
    return eSuccess;
}

// The tool base class lives in a higher library; the array only needs the id.
struct FakeTool {
    explicit FakeTool(i32 id)
        : toolID(id)
    {
    }
    i32 toolID;
    virtual ~FakeTool() = default;
    virtual i32 GetToolID() { return toolID; }
};

}

TEST(vCArray, CapacityGrowsByAQuarterOfTheCountBetween8And2048)
{
    CountingHooks hooks;
    vCArray<u32> array;
    std::vector<std::pair<i32, i32>> changes; // (count after Add, new capacity)
    i32 capacity = 0;
    for (u32 i = 0; i < 151; ++i) {
        ASSERT_EQ(array.Add(i), eSuccess);
        if (array.capacity != capacity) {
            capacity = array.capacity;
            changes.emplace_back(array.count, capacity);
        }
    }
    // The first block is exact. After that a full array of n grows by n / 4, but at least 8: 1 + 8
    // = 9, 33 + 8 = 41, 41 + 10 = 51, 121 + 30 = 151.
    const std::vector<std::pair<i32, i32>> expected = {
        { 1, 1 }, { 2, 9 }, { 10, 17 }, { 18, 25 }, { 26, 33 }, { 34, 41 },
        { 42, 51 }, { 52, 63 }, { 64, 78 }, { 79, 97 }, { 98, 121 }, { 122, 151 },
    };
    EXPECT_EQ(changes, expected);
    // The first block is an allocation and the eleven later changes of capacity are reallocations.
    EXPECT_EQ(hooks.allocations, 1);
    EXPECT_EQ(hooks.reallocations, i32(expected.size()) - 1);
    for (u32 i = 0; i < 151; ++i)
        ASSERT_EQ(array[i32(i)], i);
}

TEST(vCArray, JumpsInSizeUseTheStepOfTheCurrentCount)
{
    struct Case {
        i32 from;
        i32 to;
        i32 capacity;
    };
    // Each case starts from an array made exactly `from` long and then grown
    // by one element, so that its capacity is known before the jump.
    const Case cases[] = {
        { 9, 100, 108 },      // count 10, capacity 17, step 8
        { 9, 20, 28 },        // count 10, newCount within count + step
        { 9, 17, 17 },        // fits: no reallocation
        { 8999, 9001, 11047 }, // the Add at count 8999 clamps its step at 2048
        { 199, 260, 260 + 50 },
    };
    for (const Case& c : cases) {
        vCArray<u32> array;
        ASSERT_EQ(array.SetSize(c.from), eSuccess);
        EXPECT_EQ(array.capacity, c.from) << "the first block is exact";
        ASSERT_EQ(array.Add(7), eSuccess);
        ASSERT_EQ(array.SetSize(c.to), eSuccess);
        EXPECT_EQ(array.count, c.to);
        EXPECT_EQ(array.capacity, c.capacity) << c.from << " -> " << c.to;
        // The element added before the jump must still be in its place in the new block.
        EXPECT_EQ(array[c.from], 7u);
    }
}

TEST(vCArray, FixedGrowthStepIsStoredEvenWhenTheCountDoesNotChange)
{
    vCArray<u32> array;
    ASSERT_EQ(array.SetSize(4), eSuccess);
    // The count stays 4, yet the step of 100 must be kept: the next Add finds the array full and
    // grows it to 4 + 100 = 104.
    ASSERT_EQ(array.SetSize(4, 100), eSuccess);
    EXPECT_EQ(array.growBy, 100);
    ASSERT_EQ(array.Add(1), eSuccess);
    EXPECT_EQ(array.capacity, 104);
    ASSERT_EQ(array.SetSize(5, -1), eSuccess);
    EXPECT_EQ(array.growBy, 100) << "a negative argument keeps the stored step";
    array.RemoveAll();
    EXPECT_EQ(array.growBy, 100);
    EXPECT_EQ(array.SetSize(-1), eBadParameter);
}

TEST(vCArray, EveryFailedGrowthAnswers5AndLeavesTheArrayAsItWas)
{
    using Op = eResult (*)(vCArray<Tracked>&, vCArray<Tracked>&);
    // Each operation needs more than the 9 slots of the array it is given, for example 12 for
    // Copy, 21 for Append and 18 for appending itself. One that fitted would not allocate, and so
    // would not fail. The lambdas capture nothing, so they convert to the plain function pointer
    // type.
    const std::pair<const char*, Op> ops[] = {
        { "Add", [](vCArray<Tracked>& a, vCArray<Tracked>&) { return a.Add(Tracked(99)); } },
        { "InsertAt front", [](vCArray<Tracked>& a, vCArray<Tracked>&) { return a.InsertAt(0, Tracked(99)); } },
        { "InsertAt past end", [](vCArray<Tracked>& a, vCArray<Tracked>&) { return a.InsertAt(40, Tracked(99)); } },
        { "SetSize", [](vCArray<Tracked>& a, vCArray<Tracked>&) { return a.SetSize(10); } },
        { "Copy", [](vCArray<Tracked>& a, vCArray<Tracked>& big) { return a.Copy(big); } },
        { "Append", [](vCArray<Tracked>& a, vCArray<Tracked>& big) { return a.Append(big); } },
        { "Append self", [](vCArray<Tracked>& a, vCArray<Tracked>&) { return a.Append(a); } },
    };
    vCArray<Tracked> big;
    ASSERT_EQ(Fill(big, { 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21 }), eSuccess);
    for (const auto& [name, op] : ops) {
        vCArray<Tracked> array;
        ASSERT_EQ(array.SetSize(9), eSuccess); // full: capacity 9
        for (int i = 0; i < 9; ++i)
            array[i] = Tracked(i);
        Tracked* block = array.data;
        // Taken after the array is filled, so that elements left over from the failed operation,
        // or destroyed by it, change the number.
        int live = Tracked::live;
        {
            // The inner scope ends the hooks before the checks.
            CountingHooks hooks;
            hooks.failAfter = 0;
            EXPECT_EQ(op(array, big), eOutOfMemory) << name;
        }
        EXPECT_EQ(array.data, block) << name;
        EXPECT_EQ(array.count, 9) << name;
        EXPECT_EQ(array.capacity, 9) << name;
        EXPECT_EQ(Ids(array), (std::vector<int> { 0, 1, 2, 3, 4, 5, 6, 7, 8 })) << name;
        EXPECT_EQ(Tracked::live, live) << name;
    }
}

TEST(vCArray, FirstAllocationFailureLeavesTheArrayEmpty)
{
    vCArray<Tracked> array;
    {
        CountingHooks hooks;
        hooks.failAfter = 0;
        EXPECT_EQ(array.Add(Tracked(1)), eOutOfMemory);
        EXPECT_EQ(array.SetSize(3), eOutOfMemory);
    }
    // Neither failed call may leave a count or capacity behind without a block.
    EXPECT_EQ(array.data, nullptr);
    EXPECT_EQ(array.count, 0);
    EXPECT_EQ(array.capacity, 0);
}

TEST(vCArray, ShrinkingDestroysInAscendingOrderAndKeepsTheBlock)
{
    std::vector<int> destroyed;
    Tracked::destroyed = &destroyed;
    {
        vCArray<Tracked> array;
        ASSERT_EQ(Fill(array, { 0, 1, 2, 3, 4, 5 }), eSuccess);
        Tracked* block = array.data;
        // Fill has logged its own temporaries, so the log is emptied before the step under test.
        destroyed.clear();
        ASSERT_EQ(array.SetSize(2), eSuccess);
        EXPECT_EQ(destroyed, (std::vector<int> { 2, 3, 4, 5 }));
        EXPECT_EQ(array.data, block);
        // Six elements were added one at a time: the first block holds 1 and the next 1 + 8 = 9.
        EXPECT_EQ(array.capacity, 9);

        ASSERT_EQ(array.SetSize(4), eSuccess);
        EXPECT_EQ(Ids(array), (std::vector<int> { 0, 1, -1, -1 })) << "new elements are default-constructed";

        destroyed.clear();
        // Removes two elements from index 1 of { 0, 1, -1, -1 }, so ids 1 and -1 are logged and {
        // 0, -1 } remains.
        array.RemoveAt(1, 2);
        EXPECT_EQ(destroyed, (std::vector<int> { 1, -1 }));
        EXPECT_EQ(Ids(array), (std::vector<int> { 0, -1 }));
        array.RemoveAt(1, 1); // the last element: nothing moves
        array.RemoveAt(0, 1);
        EXPECT_EQ(array.count, 0);
        EXPECT_EQ(array.data, block) << "removing element by element keeps the block";
        EXPECT_EQ(array.capacity, 9);

        // Counts from here on. The array is empty but still holds its block, so SetSize(0) and
        // RemoveAll can be told apart by their frees.
        CountingHooks hooks;
        ASSERT_EQ(array.SetSize(0), eSuccess);
        EXPECT_EQ(hooks.frees, 0) << "count already 0: nothing to do";
        array.RemoveAll();
        EXPECT_EQ(hooks.frees, 1);
        EXPECT_EQ(array.data, nullptr);
        EXPECT_EQ(array.capacity, 0);

        ASSERT_EQ(Fill(array, { 7, 8 }), eSuccess);
        ASSERT_EQ(array.SetSize(0), eSuccess);
        EXPECT_EQ(hooks.frees, 2) << "SetSize(0) with elements frees the block";
        EXPECT_EQ(array.data, nullptr);
    }
    // The log is a local vector, so the pointer is cleared before it goes out of scope. The
    // array's own scope has ended by now, which is why no element may be left alive.
    Tracked::destroyed = nullptr;
    EXPECT_EQ(Tracked::live, 0);
}

TEST(vCArray, InsertAtShiftsOrExtends)
{
    struct Case {
        i32 index;
        std::vector<int> expected;
    };
    // Index 3 is the end, so nothing shifts. Index 5 leaves a gap at 3 and 4, which is filled with
    // default elements (id -1) before the new one.
    const Case cases[] = {
        { 0, { 9, 1, 2, 3 } },
        { 1, { 1, 9, 2, 3 } },
        { 2, { 1, 2, 9, 3 } },
        { 3, { 1, 2, 3, 9 } },
        { 5, { 1, 2, 3, -1, -1, 9 } },
    };
    for (const Case& c : cases) {
        vCArray<Tracked> array;
        ASSERT_EQ(Fill(array, { 1, 2, 3 }), eSuccess);
        ASSERT_EQ(array.InsertAt(c.index, Tracked(9)), eSuccess);
        EXPECT_EQ(Ids(array), c.expected) << "index " << c.index;
    }
    vCArray<Tracked> empty;
    ASSERT_EQ(empty.InsertAt(0, Tracked(4)), eSuccess);
    // Inserting into an array without a block follows the same rule as Add: the first block is
    // exact.
    EXPECT_EQ(empty.capacity, 1);
    EXPECT_EQ(Ids(empty), (std::vector<int> { 4 }));
}

TEST(vCArray, AnElementOfTheSameArrayCanBeAddedOrInsertedWhileTheBlockMoves)
{
    vCArray<Tracked> array;
    ASSERT_EQ(Fill(array, { 0 }), eSuccess); // capacity 1: the next Add moves the block
    // The argument is a reference into the block that is about to move, so its value must be
    // secured before the old block is given up.
    ASSERT_EQ(array.Add(array[0]), eSuccess);
    EXPECT_EQ(Ids(array), (std::vector<int> { 0, 0 }));
    ASSERT_EQ(Fill(array, { 1, 2, 3, 4, 5, 6, 7 }), eSuccess); // full at 9
    // The array is { 0, 0, 1, ..., 7 } and full. Element 8 has id 7, and both the move of the
    // block and the shift take it from its old place.
    ASSERT_EQ(array.InsertAt(0, array[8]), eSuccess);
    EXPECT_EQ(array[0].id, 7);
    // Ten elements in 17 slots, so the block stays where it is and only the elements from index 2
    // on shift.
    ASSERT_EQ(array.InsertAt(2, array[1]), eSuccess);
    EXPECT_EQ(Ids(array), (std::vector<int> { 7, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7 }));
    // Index 20 needs 21 slots where 17 exist, so the block moves again, and elements 11 to 19 are
    // default ones. Element 4 had id 1.
    ASSERT_EQ(array.InsertAt(20, array[4]), eSuccess);
    EXPECT_EQ(array[20].id, 1);
}

TEST(vCArray, CopyAndAppend)
{
    vCArray<Tracked> source;
    ASSERT_EQ(Fill(source, { 1, 2, 3 }), eSuccess);
    vCArray<Tracked> target;
    ASSERT_EQ(Fill(target, { 8, 9, 10, 11, 12 }), eSuccess);
    ASSERT_EQ(target.Copy(source), eSuccess);
    EXPECT_EQ(Ids(target), (std::vector<int> { 1, 2, 3 }));
    EXPECT_NE(target[0].text, source[0].text) << "elements are copied, not shared";

    ASSERT_EQ(target.Append(source), eSuccess);
    EXPECT_EQ(Ids(target), (std::vector<int> { 1, 2, 3, 1, 2, 3 }));
    // Source and target are one array: six elements must become twelve, so the number to append
    // has to be the count before the growth.
    ASSERT_EQ(target.Append(target), eSuccess);
    EXPECT_EQ(Ids(target), (std::vector<int> { 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3 }));

    vCArray<Tracked> empty;
    CountingHooks hooks;
    // Copying an empty array gives the block back rather than just setting the count to 0.
    ASSERT_EQ(target.Copy(empty), eSuccess);
    EXPECT_EQ(target.count, 0);
    EXPECT_EQ(target.data, nullptr);
    EXPECT_EQ(hooks.frees, 1);
    ASSERT_EQ(target.Copy(target), eSuccess);
    EXPECT_EQ(target.count, 0);
}

// The pencil is added first and two tools share the id 4901, so the answer depends on array order
// and not on the first slot.
TEST(vCArray, FindByIDAnswersTheFirstToolWithThatID)
{
    FakeTool brush(4901);
    FakeTool pencil(4905);
    FakeTool secondBrush(4901);
    vCArray<FakeTool*> tools;
    EXPECT_EQ(tools.FindByID(4901), nullptr);
    ASSERT_EQ(tools.Add(&pencil), eSuccess);
    ASSERT_EQ(tools.Add(&brush), eSuccess);
    ASSERT_EQ(tools.Add(&secondBrush), eSuccess);
    EXPECT_EQ(tools.FindByID(4901), &brush);
    EXPECT_EQ(tools.FindByID(4905), &pencil);
    EXPECT_EQ(tools.FindByID(4915), nullptr);
}
