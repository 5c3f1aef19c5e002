/*
 * Checks how vCString owns its 16-bit text: when it requests memory, how much, and what copies,
 * appends and conversions leave behind. A string is either null, with no buffer and zero counts,
 * or holds a terminated buffer, and ExpectInvariants checks that state after various operations.
 * Comparing the chars pointer before and after a call tells a reused buffer from a new one. The
 * last two tests use CountingHooks to make requests fail or to count them, so it matters which
 * strings exist before the hooks do.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Vorlik/Core/vCString.h"
#include "support/CountingHooks.h"
#include "support/FakeAppServices.h"
#include "support/TestText.h"

namespace {

std::u16string Repeat(char16_t c, size_t n)
{
    return std::u16string(n, c);
}

// Capacity counts slots including the one for the terminator, hence length + 1. A 0 unit inside
// the text is not ruled out; only the unit at length must be 0.
void ExpectInvariants(const vCString& s)
{
    if (!s.chars) {
        EXPECT_EQ(s.capacity, 0);
        EXPECT_EQ(s.length, 0);
        return;
    }
    EXPECT_EQ(s.capacity % 16, 0);
    EXPECT_GE(s.capacity, s.length + 1);
    EXPECT_EQ(s.chars[s.length], 0);
}

}

TEST(vCStringStorage, CapacityGrowsInSixteenSlotSteps)
{
    struct Case {
        size_t length;
        i32 capacity;
    };
    // Copies size their buffer as (L + 17) & ~15: always a free slot left.
    const Case cases[] = { { 0, 16 }, { 3, 16 }, { 14, 16 }, { 15, 32 }, { 30, 32 }, { 31, 48 },
        { 46, 48 }, { 47, 64 }, { 1000, 1008 } };
    // For 14 units the formula gives 31 & ~15 = 16. For 15 it gives 32, although the text and its
    // terminator would just fit 16.
    for (const Case& c : cases) {
        vCString original = MakeString(Repeat(u'x', c.length));
        vCString copy(original);
        EXPECT_EQ(copy.capacity, c.capacity) << c.length;
        EXPECT_EQ(copy.length, i32(c.length));
        ExpectInvariants(copy);
    }
    // 8-bit text reserves three slots per byte.
    struct TextCase {
        const char* text;
        i32 capacity;
    };
    // Three slots per byte are rounded up to a multiple of 16: 5 bytes ask for 15 and get 16, 6
    // bytes ask for 18 and get 32.
    const TextCase textCases[] = { { "a", 16 }, { "abcde", 16 }, { "abcdef", 32 }, { "0123456789", 32 },
        { "0123456789a", 48 } };
    for (const TextCase& c : textCases) {
        vCString s(c.text);
        EXPECT_EQ(s.capacity, c.capacity) << c.text;
        EXPECT_EQ(s.length, i32(strlen(c.text)));
        ExpectInvariants(s);
    }
    vCString filled(u'z', 15);
    EXPECT_EQ(filled.capacity, 32);
    EXPECT_EQ(TextOf(filled), Repeat(u'z', 15));
}

TEST(vCStringStorage, EmptyStatesAndBufferReuse)
{
    vCString none;
    EXPECT_EQ(none.chars, nullptr);
    EXPECT_STREQ(none.GetCString(), "");
    // On a null string both comparisons with 8-bit text answer false, so neither operator is the
    // negation of the other.
    EXPECT_FALSE(none == "");
    EXPECT_FALSE(none != "");

    vCString copyOfNone(none);
    EXPECT_NE(copyOfNone.chars, nullptr);
    EXPECT_EQ(copyOfNone.capacity, 16);
    EXPECT_EQ(copyOfNone.length, 0);

    vCString big(u'q', 60);
    ASSERT_EQ(big.capacity, 64);
    u16* buffer = big.chars;
    ASSERT_EQ(big.Set("abcde"), eSuccess);
    EXPECT_EQ(big.capacity, 64);
    EXPECT_EQ(big.chars, buffer);
    EXPECT_EQ(TextOf(big), u"abcde");

    vCString mid(u'q', 20);
    ASSERT_EQ(mid.capacity, 32);
    ASSERT_EQ(mid.Set(""), eSuccess);
    EXPECT_EQ(mid.capacity, 32);
    EXPECT_EQ(mid.length, 0);
    ASSERT_EQ(mid.Set(static_cast<const char*>(nullptr)), eSuccess);
    EXPECT_EQ(mid.capacity, 32);

    mid.Free();
    EXPECT_EQ(mid.chars, nullptr);
    ExpectInvariants(mid);
    mid.Free();
    ExpectInvariants(mid);
}

TEST(vCStringStorage, CopiesStopAtAnInnerZeroUnit)
{
    vCString s = MakeString(u"abcdef");
    // Writing through chars leaves length at 6, but a copy ends at the first 0 and so holds two
    // units.
    s.chars[2] = 0;
    EXPECT_EQ(s.length, 6);
    vCString copy(s);
    EXPECT_EQ(TextOf(copy), u"ab");
    vCString assigned;
    assigned = s;
    EXPECT_EQ(TextOf(assigned), u"ab");
    // Self-assignment reads its own buffer.
    assigned = assigned;
    EXPECT_EQ(TextOf(assigned), u"ab");
}

TEST(vCStringStorage, EqualityWithEightBitText)
{
    vCString abc("abc");
    EXPECT_TRUE(abc == "abc");
    EXPECT_FALSE(abc != "abc");
    EXPECT_FALSE(abc == "ABC");
    EXPECT_TRUE(abc != "ABC");
    EXPECT_FALSE(abc == "abcd");
    EXPECT_FALSE(abc == "ab");
    EXPECT_FALSE(abc == nullptr);
    EXPECT_FALSE(abc != nullptr);
    EXPECT_TRUE(vCString("") == "");
    // The 8-bit side is Mac OS Roman: 0x8E is e acute.
    EXPECT_TRUE(MakeString(u"caf\u00E9") == "caf\x8E");
    EXPECT_TRUE(MakeString(u"abc") == vCString("abc"));
    EXPECT_TRUE(vCString() == MakeString(u""));
    EXPECT_TRUE(MakeString(u"abc") != MakeString(u"abd"));
}

TEST(vCStringStorage, MacRomanConversionInBothDirections)
{
    // Byte 0 is left out because it would end the C string, so byte b lands at index b - 1.
    // Getting the same bytes back shows that no two of them share a unit.
    std::string all;
    for (int b = 1; b < 256; ++b)
        all += char(b);
    vCString s(all.c_str());
    ASSERT_EQ(s.length, 255);
    EXPECT_STREQ(s.GetCString(), all.c_str());
    EXPECT_EQ(s.chars[0xA5 - 1], 0x2022); // bullet
    EXPECT_EQ(s.chars[0xDB - 1], 0x20AC); // euro sign

    // A 0 byte inside a counted text is converted like any other byte.
    vCString counted;
    ASSERT_EQ(counted.SetFromText("a\0b", 3), eSuccess);
    EXPECT_EQ(TextOf(counted), (std::u16string { u'a', 0, u'b' }));
    ASSERT_EQ(counted.SetFromText("abc", 0), eSuccess);
    EXPECT_EQ(counted.length, 0);
}

TEST(vCStringStorage, GetCStringLimitsAndSharedBuffer)
{
    vCString longText(u'a', 5000);
    const char* converted = longText.GetCString();
    EXPECT_EQ(strlen(converted), 4095u);

    // U+4E2D has no Mac OS Roman form: conversion ends there, no substitute.
    EXPECT_STREQ(MakeString(u"ab\u4E2Dcd").GetCString(), "ab");
    EXPECT_STREQ(MakeString(u"\u00E9t\u00E9").GetCString(), "\x8Et\x8E");

    vCString first("first");
    vCString second("second");
    const char* a = first.GetCString();
    const char* b = second.GetCString();
    // Both calls answer the same buffer, so a reads "second" by now. A result must be used or
    // copied before the next GetCString call.
    EXPECT_EQ(a, b);
    EXPECT_STREQ(a, "second");
}

TEST(vCStringStorage, GetCStringTakesTheLockOnlyWithAnApplication)
{
    // The optional lets the application end before the string does, so that the last call runs
    // without one.
    std::optional<FakeAppServices> app;
    app.emplace();
    vCString s("locked");
    // A lock that were not released would hang the second call.
    EXPECT_STREQ(s.GetCString(), "locked");
    EXPECT_STREQ(s.GetCString(), "locked");

    // The threads only show that competing calls all come to an end; the converted texts are not
    // compared.
    std::atomic<int> done { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            vCString text("abc");
            for (int i = 0; i < 200; ++i)
                text.GetCString();
            ++done;
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(done, 4);
    app.reset();
    EXPECT_STREQ(s.GetCString(), "locked");
}

TEST(vCStringStorage, CopyStringFromBuffer)
{
    struct Case {
        const char16_t* buffer;
        i32 maxChars;
        const char16_t* expected;
    };
    // maxChars is only an upper bound: a 0 unit ends the copy earlier. A zero or negative count
    // gives an empty string and still succeeds.
    const Case cases[] = {
        { u"abcdef", 3, u"abc" },
        { u"ab", 10, u"ab" },
        { u"abc", 0, u"" },
        { u"abc", -2, u"" },
        { u"", 5, u"" },
    };
    for (const Case& c : cases) {
        vCString source = MakeString(c.buffer);
        vCString s;
        ASSERT_EQ(s.CopyStringFromBuffer(source.chars, c.maxChars), eSuccess);
        EXPECT_EQ(TextOf(s), c.expected);
        ExpectInvariants(s);
    }
    vCString s;
    ASSERT_EQ(s.CopyStringFromBuffer(nullptr, 4), eSuccess);
    EXPECT_EQ(s.capacity, 16);
    EXPECT_EQ(s.length, 0);

    // A tail of the string's own buffer moves down.
    vCString own = MakeString(u"0123456789");
    ASSERT_EQ(own.CopyStringFromBuffer(own.chars + 4, 100), eSuccess);
    EXPECT_EQ(TextOf(own), u"456789");
    // The buffer now holds "456789", so three units from index 1 are "567".
    ASSERT_EQ(own.CopyStringFromBuffer(own.chars + 1, 3), eSuccess);
    EXPECT_EQ(TextOf(own), u"567");
}

TEST(vCStringStorage, Appending)
{
    vCString none;
    // Appending nothing to a null string still gives it a buffer, whereas a string that has one
    // keeps it untouched.
    ASSERT_EQ(none += vCString(""), eSuccess);
    EXPECT_EQ(none.capacity, 16);
    EXPECT_EQ(none.length, 0);

    vCString abc("abc");
    u16* buffer = abc.chars;
    ASSERT_EQ(abc += vCString(""), eSuccess);
    ASSERT_EQ(abc += vCString(), eSuccess);
    EXPECT_EQ(abc.chars, buffer);
    EXPECT_EQ(TextOf(abc), u"abc");

    ASSERT_EQ(abc += MakeString(u"def"), eSuccess);
    EXPECT_EQ(TextOf(abc), u"abcdef");
    // Source and target are the same string, so the number of units to add has to be settled
    // before writing: 6 become 12, then 24.
    ASSERT_EQ(abc += abc, eSuccess);
    EXPECT_EQ(TextOf(abc), u"abcdefabcdef");
    ASSERT_EQ(abc += abc, eSuccess);
    EXPECT_EQ(TextOf(abc), u"abcdefabcdefabcdefabcdef");
    ExpectInvariants(abc);

    // A pointer into the string's own buffer survives the growth.
    vCString tail(u'x', 15);
    tail.chars[14] = u'y';
    // The source is the last two units, "xy", and ends on the string's own terminator. The first
    // unit written replaces that 0, so a copy that looked for it while writing would miss its end.
    // The result is 15 + 2 = 17 units, which fit 32 slots.
    ASSERT_EQ(tail += tail.chars + 13, eSuccess);
    EXPECT_EQ(TextOf(tail), Repeat(u'x', 14) + u"yxy");
    EXPECT_EQ(tail.capacity, 32);

    vCString chars;
    for (int i = 0; i < 20; ++i)
        chars += u16(u'a' + i);
    EXPECT_EQ(TextOf(chars), u"abcdefghijklmnopqrst");
    EXPECT_EQ(chars.capacity, 32);

    const u16* nullText = nullptr;
    ASSERT_EQ(chars += nullText, eSuccess);
    EXPECT_EQ(chars.length, 20);

    EXPECT_EQ(TextOf("x=" + MakeString(u"1")), u"x=1");
    EXPECT_EQ(TextOf(MakeString(u"a") + MakeString(u"b")), u"ab");
    const u16 prefix[] = { u'<', 0 };
    EXPECT_EQ(TextOf(prefix + MakeString(u">")), u"<>");
    EXPECT_EQ(TextOf(vCString() + vCString()), u"");
}

TEST(vCStringStorage, Left)
{
    struct Case {
        i32 n;
        const char16_t* expected;
    };
    // A negative count or one past the end gives the whole text. Zero gives an empty string that
    // still has a buffer, unlike a null one.
    const Case cases[] = { { 2, u"ab" }, { -1, u"abc" }, { 3, u"abc" }, { 99, u"abc" }, { 0, u"" } };
    vCString abc("abc");
    for (const Case& c : cases) {
        vCString left = abc.Left(c.n);
        EXPECT_EQ(TextOf(left), c.expected) << c.n;
        EXPECT_NE(left.chars, nullptr);
    }
    vCString none;
    vCString left = none.Left(3);
    EXPECT_EQ(left.capacity, 16);
    EXPECT_EQ(left.length, 0);
}

TEST(vCStringStorage, PlatformStrings)
{
    vCString s("abc");
    const u16 units[] = { u'x', u'y', 0, u'z' };
    // A count of 0 changes nothing: the old text stays here, and the null string below stays null.
    // A count of 4 still ends at the inner 0, giving "xy".
    s.SetFromPlatformString(units, 0);
    EXPECT_EQ(TextOf(s), u"abc");
    s.SetFromPlatformString(units, 1);
    EXPECT_EQ(TextOf(s), u"x");
    s.SetFromPlatformString(units, 4);
    EXPECT_EQ(TextOf(s), u"xy");

    vCString fresh;
    fresh.SetFromPlatformString(units, 0);
    EXPECT_EQ(fresh.chars, nullptr);
}

TEST(vCStringStorage, PascalStrings)
{
    char text[8] = "hello";
    ASSERT_EQ(CStringToPascal(text), text);
    // The conversion works in place: the length byte 5 goes first and the letters move up by one
    // over the old terminator. Both forms take 6 bytes, so no extra room is needed.
    EXPECT_EQ(0, memcmp(text, "\x05hello", 6));
    auto* pascal = reinterpret_cast<unsigned char*>(text);
    ASSERT_EQ(PascalToCString(pascal), pascal);
    EXPECT_STREQ(text, "hello");

    char empty[2] = "";
    EXPECT_EQ(CStringToPascal(empty), empty);
    EXPECT_EQ(empty[0], 0);
    EXPECT_EQ(CStringToPascal(nullptr), nullptr);
    EXPECT_EQ(PascalToCString(nullptr), nullptr);
}

TEST(vCStringStorage, FailedAllocationAnswersOutOfMemoryAndChangesNothing)
{
    vCString s = MakeString(u"0123456789abcd"); // 14 units, 16 slots
    u16* buffer = s.chars;
    vCString xyz = MakeString(u"xyz");
    // The strings above must get their buffers first, because with failAfter at 0 the requests
    // below fail.
    CountingHooks hooks;
    hooks.failAfter = 0;

    EXPECT_EQ(s += xyz, eOutOfMemory);
    EXPECT_EQ(s.Set("a text of more than sixteen units"), eOutOfMemory);
    EXPECT_EQ(s.SetBufferSize(40), eOutOfMemory);
    s.Fill(u'z', 20);
    // The first '!' makes 15 units, which with the terminator fill the 16 slots exactly. The
    // second would need a 17th slot, so it is dropped and the text keeps a single '!'.
    s += u16(u'!');
    s += u16(u'!');
    EXPECT_EQ(s.chars, buffer);
    EXPECT_EQ(s.capacity, 16);
    EXPECT_EQ(TextOf(s), u"0123456789abcd!");

    // What fits the buffer needs no memory.
    EXPECT_EQ(s.Set("short"), eSuccess);
    EXPECT_EQ(TextOf(s), u"short");

    vCString none;
    EXPECT_EQ(none.Set("x"), eOutOfMemory);
    EXPECT_EQ(none.chars, nullptr);
    // A constructor has no status to return, so a failed copy shows only as a null string.
    vCString failedCopy(s);
    EXPECT_EQ(failedCopy.chars, nullptr);
    EXPECT_EQ(failedCopy.length, 0);
    vCString failedLeft = s.Left(2);
    EXPECT_EQ(failedLeft.length, 0);
}

TEST(vCStringStorage, AllMemoryGoesThroughTheHooks)
{
    CountingHooks hooks;
    {
        // The inner block destroys the strings while the hooks still count, so that their frees
        // can be checked after it.
        vCString s;
        for (int i = 0; i < 100; ++i)
            s += u16(u'a');
        // 16, 32, ..., 112 slots: one request per 16 units.
        EXPECT_EQ(hooks.reallocations, 7);
        EXPECT_EQ(hooks.lastSize, 112 * sizeof(u16));
        vCString copy(s);
        EXPECT_EQ(hooks.reallocations, 8);
        copy = MakeString(u"fits");
        EXPECT_EQ(hooks.reallocations, 9); // the temporary only
        s.GetCString();
        EXPECT_EQ(hooks.reallocations, 9);
    }
    // Even a first buffer is requested as a reallocation. The three frees belong to s, copy and
    // the temporary.
    EXPECT_EQ(hooks.allocations, 0);
    EXPECT_EQ(hooks.frees, 3);
}
