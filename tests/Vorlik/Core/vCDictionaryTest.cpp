/*
 * Checks a sorted array of record pointers that is searched through a comparison callback. The
 * dictionary holds pointers to records owned by the tests, so these must stay at their addresses
 * while it is in use. A std::set serves as reference for order and lookup, and record tags show
 * where duplicates land. Further tests cover a dictionary without a comparison, failed
 * allocations, and a comparison that contradicts itself. The sign of the comparison is the reverse
 * of strcmp, and the expected order rests on it.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <utility>
#include <vector>

#include "Vorlik/Core/vCDictionary.h"
#include "support/CountingHooks.h"
#include "support/FakeSystemHost.h"

namespace {

// A kerning-like record ordered by left glyph, then right glyph.
struct Pair {
    u16 left;
    u16 right;
    // Not part of the comparison, so it tells records with equal keys apart.
    int tag;
};

// Positive when the probe sorts before the element.
i32 ComparePairs(Pair* probe, Pair* element, void* context)
{
    // A context, when given, points to an int that counts the calls.
    if (context)
        ++*static_cast<int*>(context);
    // A probe with left 5 against an element with left 3 gives -1: it belongs after the element.
    if (probe->left != element->left)
        return probe->left > element->left ? -1 : 1;
    if (probe->right != element->right)
        return probe->right > element->right ? -1 : 1;
    return 0;
}

using Key = std::pair<u16, u16>;

std::vector<Key> KeysOf(const vCDictionary<Pair*>& dictionary)
{
    std::vector<Key> keys;
    for (Pair* pair : dictionary)
        keys.emplace_back(pair->left, pair->right);
    return keys;
}

std::vector<int> TagsOf(const vCDictionary<Pair*>& dictionary)
{
    std::vector<int> tags;
    for (Pair* pair : dictionary)
        tags.push_back(pair->tag);
    return tags;
}

}

TEST(vCDictionary, KeepsKeysOrderedAndFindsThemLikeAStdSet)
{
    std::mt19937 random(1234);
    for (int size : { 1, 2, 3, 4, 5, 7, 16, 33, 200 }) {
        // Sized once and never resized, because the dictionary keeps pointers into it.
        std::vector<Pair> storage(size);
        std::set<Key> oracle;
        vCDictionary<Pair*> dictionary(ComparePairs, nullptr);
        for (int i = 0; i < size; ++i) {
            // There are 12 x 12 = 144 possible keys, so 200 records must contain duplicates. The
            // set's answer says whether AddKey should accept the record.
            storage[i] = { u16(random() % 12), u16(random() % 12), i };
            bool fresh = oracle.emplace(storage[i].left, storage[i].right).second;
            EXPECT_EQ(dictionary.AddKey(&storage[i]), fresh ? eSuccess : eDuplicateKey);
        }
        ASSERT_EQ(KeysOf(dictionary), std::vector<Key>(oracle.begin(), oracle.end())) << "size " << size;
        // Runs to 12, one above the largest possible key part, so some probes sort behind every
        // record.
        for (u16 left = 0; left < 13; ++left) {
            for (u16 right = 0; right < 13; ++right) {
                Pair probe { left, right, -1 };
                auto found = oracle.find({ left, right });
                // The position in the ordered set is the index expected from the dictionary, and
                // -1 stands for a missing key.
                i32 expected = found == oracle.end() ? -1 : i32(std::distance(oracle.begin(), found));
                EXPECT_EQ(dictionary.GetIndexOfElement(&probe), expected) << left << "," << right;
            }
        }
    }
}

TEST(vCDictionary, SmallDictionaries)
{
    Pair five { 5, 0, 5 }, one { 1, 0, 1 }, three { 3, 0, 3 }, four { 4, 0, 4 };
    vCDictionary<Pair*> dictionary(ComparePairs, nullptr);
    Pair* empty = &three;
    // A search in an empty dictionary must find nothing without looking at an element.
    EXPECT_EQ(dictionary.GetIndexOfElement(empty), -1);
    EXPECT_EQ(dictionary.RemoveKey(empty), eKeyNotFound);
    ASSERT_EQ(dictionary.AddKey(&five), eSuccess);
    ASSERT_EQ(dictionary.AddKey(&one), eSuccess);
    EXPECT_EQ(dictionary.GetIndexOfElement(&three), -1) << "between the two ends";
    ASSERT_EQ(dictionary.AddKey(&three), eSuccess);
    EXPECT_EQ(TagsOf(dictionary), (std::vector<int> { 1, 3, 5 }));
    EXPECT_EQ(dictionary.GetIndexOfElement(&three), 1);
    EXPECT_EQ(dictionary.GetIndexOfElement(&four), -1);

    // Same key as three but another tag and address, so both AddKey and RemoveKey have to go by
    // the comparison.
    Pair otherThree { 3, 0, 33 };
    EXPECT_EQ(dictionary.AddKey(&otherThree), eDuplicateKey);
    EXPECT_EQ(dictionary.count, 3);

    EXPECT_EQ(dictionary.RemoveKey(&otherThree), eSuccess) << "found by key, not by pointer";
    EXPECT_EQ(TagsOf(dictionary), (std::vector<int> { 1, 5 }));
    EXPECT_EQ(three.tag, 3) << "the record itself is left alone";
    EXPECT_EQ(dictionary.RemoveKey(&four), eKeyNotFound);
}

TEST(vCDictionary, DuplicatesWhenAllowedLandNextToTheirEqual)
{
    struct Case {
        std::vector<u16> present;
        u16 added;
        std::vector<int> tags; // the new record has tag 99
    };
    // Tags of the present records are their indexes. In the last case 5 equals nothing and goes
    // between 4 (tag 1) and 6 (tag 2). The others pin down which side of its equal a new record
    // takes, which differs between the last element and the rest.
    const Case cases[] = {
        { { 4 }, 4, { 0, 99 } },             // single element: after it
        { { 4, 6, 8 }, 4, { 99, 0, 1, 2 } },  // equal to the first: before it
        { { 4, 6, 8 }, 8, { 0, 1, 2, 99 } },  // equal to the last: after it
        { { 4, 6, 8 }, 6, { 0, 99, 1, 2 } },  // equal to an inner one: before it
        { { 2, 4, 6, 8, 10 }, 5, { 0, 1, 99, 2, 3, 4 } },
    };
    for (const Case& c : cases) {
        std::vector<Pair> storage;
        for (size_t i = 0; i < c.present.size(); ++i)
            storage.push_back({ c.present[i], 0, int(i) });
        Pair added { c.added, 0, 99 };
        // The last argument, 1, lets AddKey accept equal keys; without it the earlier tests get
        // eDuplicateKey.
        vCDictionary<Pair*> dictionary(ComparePairs, nullptr, 1);
        // Addresses are taken after storage is complete, since a push_back may move the records.
        for (Pair& pair : storage)
            ASSERT_EQ(dictionary.AddKey(&pair), eSuccess);
        ASSERT_EQ(dictionary.AddKey(&added), eSuccess);
        EXPECT_EQ(TagsOf(dictionary), c.tags) << "adding " << c.added;
    }
}

TEST(vCDictionary, AddKeyWithoutAComparisonTellsTheUserAndFails)
{
    // Records the alert in place of a real message, so that its text can be checked below.
    FakeSystemHost host;
    Pair pair { 1, 2, 0 };
    vCDictionary<Pair*> dictionary;
    EXPECT_EQ(dictionary.AddKey(&pair), eBadParameter);
    EXPECT_EQ(dictionary.count, 0);
    ASSERT_EQ(host.alerts.size(), 1u);
    EXPECT_EQ(host.alerts[0].mainText, "Message");
    EXPECT_EQ(host.alerts[0].informativeText, "vCDictionary::AddKey() called without a valid key return function set");

    int calls = 0;
    // Answers the dictionary itself, so calls can be chained. From here on the same AddKey
    // succeeds.
    EXPECT_EQ(&dictionary.SetKeyFunction(ComparePairs, &calls), &dictionary);
    EXPECT_EQ(dictionary.AddKey(&pair), eSuccess);
    EXPECT_EQ(dictionary.GetIndexOfElement(&pair), 0);
    EXPECT_GT(calls, 0) << "the context reaches the comparison";
}

TEST(vCDictionary, OutOfMemoryLeavesTheDictionaryUnchanged)
{
    std::vector<Pair> storage;
    // Keys 0, 2, ..., 16. Nine records fill the array exactly, as its capacity goes from 1 to 9.
    for (u16 i = 0; i < 9; ++i)
        storage.push_back({ u16(i * 2), 0, i });
    // Key 7 belongs between 6 and 8, so a failed insertion that had already shifted elements would
    // show in the tags.
    Pair extra { 7, 0, 99 };
    vCDictionary<Pair*> dictionary(ComparePairs, nullptr);
    {
        CountingHooks hooks;
        hooks.failAfter = 0;
        EXPECT_EQ(dictionary.AddKey(&storage[0]), eOutOfMemory);
    }
    EXPECT_EQ(dictionary.count, 0);
    for (Pair& pair : storage)
        ASSERT_EQ(dictionary.AddKey(&pair), eSuccess);
    // Makes sure that the next AddKey has to grow the array; with a free slot it would not
    // allocate and the test would prove nothing.
    ASSERT_EQ(dictionary.count, dictionary.capacity);
    {
        CountingHooks hooks;
        hooks.failAfter = 0;
        EXPECT_EQ(dictionary.AddKey(&extra), eOutOfMemory);
    }
    EXPECT_EQ(TagsOf(dictionary), (std::vector<int> { 0, 1, 2, 3, 4, 5, 6, 7, 8 }));
}

TEST(vCDictionary, ASelfContradictingComparisonCannotHangTheSearch)
{
    // Static, so that the lambda can use it without a capture and still convert to a plain
    // function pointer.
    static std::mt19937 random(99);
    // Answers -1, 0 or 1 at random, so two calls on the same pair may disagree.
    auto coin = [](Pair*, Pair*, void*) -> i32 { return i32(random() % 3) - 1; };
    std::vector<Pair> storage(300, Pair { 0, 0, 0 });
    vCDictionary<Pair*> dictionary(coin, nullptr, 1);
    for (Pair& pair : storage)
        ASSERT_EQ(dictionary.AddKey(&pair), eSuccess);
    // The indexes found mean nothing here; what counts is that each search ends and stays within
    // the array.
    for (Pair& pair : storage)
        dictionary.GetIndexOfElement(&pair);
    EXPECT_EQ(dictionary.count, 300);
}
