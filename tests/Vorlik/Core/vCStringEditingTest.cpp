/*
 * Checks the string class's editing, trimming, searching, splitting and replacing, mostly by
 * running tables of cases through a method and comparing the text with a literal. Two tests
 * instead feed random short texts to the class and to std::u16string and require the same answers.
 * Buffers are watched as well as text: a string may have no buffer at all, which differs from an
 * empty one, and several tests pin down which calls keep, create or grow it. Tests with
 * CountingHooks refuse memory to show that a failed edit leaves the string as it was.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "Vorlik/Core/vCArray.h"
#include "Vorlik/Core/vCString.h"
#include "support/CountingHooks.h"
#include "support/TestText.h"

namespace {

// Copies the parts into standard strings, so that a whole list can be compared, and printed on
// failure, in one expectation.
std::vector<std::u16string> Pieces(const vCArray<vCString>& parts)
{
    std::vector<std::u16string> texts;
    for (const vCString& part : parts)
        texts.push_back(TextOf(part));
    return texts;
}

// Gives a length from 0 to maxLength inclusive, so empty texts do occur. Plain remainders are used
// because the generator's output is fixed by the standard, while the library's distributions are
// not; a seed thus gives the same texts everywhere.
std::u16string RandomText(std::mt19937& random, const char16_t* alphabet, size_t maxLength)
{
    std::u16string alpha(alphabet);
    std::u16string text(random() % (maxLength + 1), u' ');
    for (char16_t& c : text)
        c = alpha[random() % alpha.size()];
    return text;
}

}

TEST(vCStringEditing, DeleteAndInsert)
{
    struct DeleteCase {
        i32 index, count;
        const char16_t* expected;
    };
    // A count running past the end is cut to what is there, so { 1, 10 } removes "bc". An index at
    // or beyond the length removes nothing.
    const DeleteCase deletes[] = { { 1, 10, u"a" }, { 3, 1, u"abc" }, { 4, 1, u"abc" }, { 0, 1, u"bc" },
        { 1, 1, u"ac" }, { 0, 3, u"" }, { 1, 0, u"abc" } };
    for (const DeleteCase& c : deletes) {
        vCString s("abc");
        s.Delete(c.index, c.count);
        EXPECT_EQ(TextOf(s), c.expected) << c.index << "," << c.count;
        // Deleting never shrinks the buffer, not even when the text becomes empty.
        EXPECT_EQ(s.capacity, 16);
        EXPECT_EQ(TextOf(vCString("abc").Deleted(c.index, c.count)), c.expected);
    }
    vCString none;
    // Deleting from a string without a buffer must not create one.
    none.Delete(0, 1);
    EXPECT_EQ(none.chars, nullptr);

    struct InsertCase {
        i32 index;
        const char16_t* expected;
    };
    // An index past the end means the end, so 10 gives the same result as 3.
    const InsertCase inserts[] = { { 10, u"abcXY" }, { 3, u"abcXY" }, { 0, u"XYabc" }, { 1, u"aXYbc" } };
    for (const InsertCase& c : inserts) {
        vCString s("abc");
        ASSERT_EQ(s.Insert(vCString("XY"), c.index), eSuccess);
        EXPECT_EQ(TextOf(s), c.expected) << c.index;
    }
    ASSERT_EQ(none.Insert(vCString("XY"), 5), eSuccess);
    EXPECT_EQ(TextOf(none), u"XY");
    vCString self("ab");
    // Source and target share one buffer here. Opening the gap moves units that are still to be
    // copied, so the method has to allow for this to get a + ab + b.
    ASSERT_EQ(self.Insert(self, 1), eSuccess);
    EXPECT_EQ(TextOf(self), u"aabb");
    ASSERT_EQ(self.Insert(vCString(), 1), eSuccess);
    EXPECT_EQ(TextOf(self), u"aabb");

    vCString abc("abc");
    ASSERT_EQ(abc.InsertChar(u'Z', 0), eSuccess);
    EXPECT_EQ(TextOf(abc), u"Zabc");
    ASSERT_EQ(abc.InsertChar(u'!', 99), eSuccess);
    EXPECT_EQ(TextOf(abc), u"Zabc!");
    // 14 units take 16 slots; one more still fits, leaving no free slot.
    vCString full(u'x', 14);
    full += u16(u'x');
    ASSERT_EQ(full.capacity, 16);
    // Sixteen units and the terminator need 17 slots, which forces the growth from 16 to 32.
    ASSERT_EQ(full.InsertChar(u'y', 3), eSuccess);
    EXPECT_EQ(full.capacity, 32);
    EXPECT_EQ(full.length, 16);
    EXPECT_EQ(full.chars[3], u'y');
    vCString fresh;
    // With no text every index comes down to 0, and the first buffer is made with 16 slots.
    ASSERT_EQ(fresh.InsertChar(u'c', 7), eSuccess);
    EXPECT_EQ(TextOf(fresh), u"c");
    EXPECT_EQ(fresh.capacity, 16);
}

TEST(vCStringEditing, InsertingWithoutMemoryChangesNothing)
{
    // Fifteen units and the terminator fill all 16 slots, so each insertion below has to ask for
    // memory. Both strings are built before the hooks start refusing it.
    vCString s(u'x', 14);
    s += u16(u'x');
    vCString more("more");
    u16* buffer = s.chars;
    CountingHooks hooks;
    hooks.failAfter = 0;
    EXPECT_EQ(s.Insert(more, 2), eOutOfMemory);
    EXPECT_EQ(s.InsertChar(u'y', 2), eOutOfMemory);
    EXPECT_EQ(s.Insert(s, 2), eOutOfMemory);
    // The same pointer, capacity and text show that memory is obtained before any unit is moved.
    EXPECT_EQ(s.chars, buffer);
    EXPECT_EQ(s.capacity, 16);
    EXPECT_EQ(TextOf(s), std::u16string(15, u'x'));
    vCString none;
    EXPECT_EQ(none.InsertChar(u'y', 0), eOutOfMemory);
    EXPECT_EQ(none.chars, nullptr);
}

TEST(vCStringEditing, KeepingAndRemovingParts)
{
    struct Case {
        const char* text;
        void (*edit)(vCString&);
        const char16_t* expected;
    };
    // The letter filters also turn what they keep into upper case, so "a1B-c" becomes "ABC".
    // Counts that reach past the end are cut, and KeepMid starting at the length gives an empty
    // text.
    const Case cases[] = {
        { "abc", [](vCString& s) { s.RemoveLeft(5); }, u"" },
        { "abc", [](vCString& s) { s.RemoveLeft(1); }, u"bc" },
        { "abc", [](vCString& s) { s.RemoveLeft(0); }, u"abc" },
        { "abc", [](vCString& s) { s.KeepRight(2); }, u"bc" },
        { "abc", [](vCString& s) { s.KeepRight(0); }, u"" },
        { "abc", [](vCString& s) { s.KeepRight(3); }, u"abc" },
        { "abcd", [](vCString& s) { s.KeepMid(1, 10); }, u"bcd" },
        { "abcd", [](vCString& s) { s.KeepMid(1, 2); }, u"bc" },
        { "abcd", [](vCString& s) { s.KeepMid(4, 1); }, u"" },
        { "abcd", [](vCString& s) { s = s.Mid(2); }, u"cd" },
        { "abcd", [](vCString& s) { s = s.Mid(1, 2); }, u"bc" },
        { "abcd", [](vCString& s) { s = s.Right(3); }, u"bcd" },
        { "a1B-c", [](vCString& s) { s = s.LettersOnly(); }, u"ABC" },
        { "a1B-c", [](vCString& s) { s = s.AlphanumericOnly(); }, u"A1BC" },
        { "a1B-c", [](vCString& s) { s.KeepLetters(); }, u"ABC" },
        { "a1B-c", [](vCString& s) { s.KeepAlphanumeric(); }, u"A1BC" },
        { "abc", [](vCString& s) { s = s.Reversed(); }, u"cba" },
        { "abcd", [](vCString& s) { s = s.Reversed(); }, u"dcba" },
    };
    for (const Case& c : cases) {
        vCString s(c.text);
        u16* buffer = s.chars;
        c.edit(s);
        EXPECT_EQ(TextOf(s), c.expected) << c.text;
        // This holds for the cases that assign a returned string too: assignment copies into the
        // existing buffer and does not take over that of the temporary.
        EXPECT_EQ(s.chars, buffer) << "the buffer is kept";
    }

    vCString none;
    none.RemoveLeft(1);
    none.KeepRight(1);
    none.KeepMid(0, 1);
    EXPECT_EQ(none.chars, nullptr);
    // Unlike the three calls above, the filters give a string without a buffer an empty one of 16
    // slots.
    none.KeepLetters();
    EXPECT_EQ(none.capacity, 16);
    // Returned strings have a buffer even when their source has none.
    EXPECT_EQ(vCString().Reversed().capacity, 16);
    EXPECT_EQ(vCString().Right(2).capacity, 16);

    vCString replaced("a.b.c");
    EXPECT_EQ(replaced.ReplaceChar(u'.', u'/'), 2);
    EXPECT_EQ(TextOf(replaced), u"a/b/c");
    EXPECT_EQ(vCString().ReplaceChar(u'a', u'b'), 0);
}

TEST(vCStringEditing, SubString)
{
    struct Case {
        i32 first, last;
        const char16_t* expected;
    };
    // Both ends are inclusive, so { 1, 1 } is one unit. A negative first counts as 0 and a large
    // last as the final index, but a negative last is not raised to 0: { -5, -2 } gives nothing,
    // where raising both would give "a".
    const Case cases[] = { { -3, 1, u"ab" }, { 2, 99, u"cd" }, { 2, 1, u"" }, { 9, 12, u"" }, { 0, 3, u"abcd" },
        { 1, 1, u"b" }, { -5, -2, u"" } };
    vCString abcd("abcd");
    for (const Case& c : cases) {
        vCString sub = abcd.SubString(c.first, c.last);
        EXPECT_EQ(TextOf(sub), c.expected) << c.first << "," << c.last;
        EXPECT_NE(sub.chars, nullptr);
    }
    EXPECT_EQ(vCString().SubString(0, 3).capacity, 16);
}

TEST(vCStringEditing, Trimming)
{
    vCString spaces("  ab  ");
    spaces.Trim(u' ');
    EXPECT_EQ(TextOf(spaces), u"ab");
    vCString onlySpaces("    ");
    onlySpaces.Trim(u' ');
    EXPECT_EQ(onlySpaces.length, 0);
    // The terminator must move to the front as well, not just the length.
    EXPECT_EQ(onlySpaces.chars[0], 0);

    vCString xx("xxabxx");
    EXPECT_EQ(TextOf(xx.TrimmedLeft(u'x')), u"abxx");
    EXPECT_EQ(TextOf(xx.TrimmedRight(u'x')), u"xxab");
    EXPECT_EQ(TextOf(xx.Trimmed(u'x')), u"ab");
    EXPECT_EQ(vCString("xxab").TrimmedLeft(u'x').length, 2);
    // The Trimmed forms work on a copy and leave their source alone.
    EXPECT_EQ(TextOf(xx), u"xxabxx");

    vCString xy("xyxy");
    // The argument is a set of characters and not a prefix, so both pairs go and nothing remains.
    xy.TrimLeftCharacters(vCString("xy"));
    EXPECT_EQ(xy.length, 0);

    vCString set(" \t\r\n");
    vCString line(" \t value \r\n");
    EXPECT_EQ(TextOf(line.TrimmedCharacters(set)), u"value");
    EXPECT_EQ(TextOf(line.TrimmedLeftCharacters(set)), u"value \r\n");
    EXPECT_EQ(TextOf(line.TrimmedRightCharacters(set)), u" \t value");
    // An empty set, with or without a buffer, matches nothing and so trims nothing.
    line.TrimCharacters(vCString(""));
    line.TrimCharacters(vCString());
    EXPECT_EQ(TextOf(line), u" \t value \r\n");
    line.TrimRightCharacters(set);
    EXPECT_EQ(TextOf(line), u" \t value");
}

TEST(vCStringEditing, Searching)
{
    vCString abcbc("abcbc");
    vCString bc("bc");
    EXPECT_EQ(abcbc.Find(bc), 1);
    // The search starts at index 2, past the hit at 1, but the result still counts from the start
    // of the text.
    EXPECT_EQ(abcbc.Find(2, bc), 3);
    // A start at the length or below 0 finds nothing; a negative start is not treated as 0.
    EXPECT_EQ(abcbc.Find(5, bc), -1);
    EXPECT_EQ(abcbc.Find(-1, bc), -1);
    EXPECT_EQ(abcbc.ReverseFind(bc), 3);
    EXPECT_EQ(vCString("abc").Find(vCString("cd")), -1);
    // Overlapping hits count: "aa" occurs at 0 and 1, and the later one is returned.
    EXPECT_EQ(vCString("aaa").ReverseFind(vCString("aa")), 1);
    EXPECT_EQ(vCString("abc").Find(vCString("abcd")), -1);
    EXPECT_EQ(vCString().Find(bc), -1);
    // An empty search text is never found, whereas std::u16string finds one at the start.
    EXPECT_EQ(abcbc.Find(vCString()), -1);
    EXPECT_EQ(abcbc.Find(vCString("")), -1);

    vCString abcx("abcx");
    // Position in the text decides, not order in the set: c at 2 comes before x at 3.
    EXPECT_EQ(abcx.FindOneOf(vCString("xc")), 2);
    EXPECT_EQ(abcx.ReverseFindOneOf(vCString("xc")), 3);
    EXPECT_EQ(abcx.FindOneOf(vCString("")), -1);
    EXPECT_EQ(abcx.ReverseFindOneOf(vCString()), -1);
    EXPECT_EQ(vCString().FindOneOf(abcx), -1);
}

TEST(vCStringEditing, SearchingAgreesWithTheStandardLibrary)
{
    std::mt19937 random(7);
    for (int n = 0; n < 3000; ++n) {
        // Two letters and short lengths make hits, near misses and overlaps frequent.
        std::u16string text = RandomText(random, u"ab", 9);
        std::u16string sub = RandomText(random, u"ab", 3);
        vCString s = MakeString(text);
        vCString t = MakeString(sub);
        auto expect = [&](size_t position) { return position == std::u16string::npos ? -1 : i32(position); };
        // Empty texts are set apart because the two libraries disagree on them: this class answers
        // -1, the standard one may report a position.
        bool empty = text.empty() || sub.empty();
        EXPECT_EQ(s.Find(t), empty ? -1 : expect(text.find(sub)));
        EXPECT_EQ(s.ReverseFind(t), empty ? -1 : expect(text.rfind(sub)));
        i32 from = i32(random() % 11);
        // The start can be drawn up to 10 while the text has at most 9 units; only starts inside
        // the text are compared.
        if (!empty && from < i32(text.size())) {
            EXPECT_EQ(s.Find(from, t), expect(text.find(sub, from)));
        }
        EXPECT_EQ(s.FindOneOf(t), empty ? -1 : expect(text.find_first_of(sub)));
        EXPECT_EQ(s.ReverseFindOneOf(t), empty ? -1 : expect(text.find_last_of(sub)));
    }
}

TEST(vCStringEditing, Split)
{
    struct Case {
        const char* text;
        std::vector<std::u16string> pieces;
    };
    // Every separator ends a piece, also at either edge, so the four commas of ",a,,b," give five
    // pieces, three of them empty.
    const Case cases[] = {
        { ",a,,b,", { u"", u"a", u"", u"b", u"" } },
        { "abc", { u"abc" } },
        { ",", { u"", u"" } },
        { "1,2,3", { u"1", u"2", u"3" } },
    };
    for (const Case& c : cases) {
        vCArray<vCString> parts;
        EXPECT_EQ(vCString(c.text).Split(parts, u','), i32(c.pieces.size())) << c.text;
        EXPECT_EQ(Pieces(parts), c.pieces) << c.text;
        for (const vCString& part : parts)
            EXPECT_NE(part.chars, nullptr);
    }

    vCArray<vCString> parts;
    ASSERT_EQ(parts.Add(vCString("kept")), eSuccess);
    // Split appends to the array and returns its new total, here one piece kept plus two added.
    EXPECT_EQ(vCString("x,y").Split(parts, u','), 3);
    EXPECT_EQ(Pieces(parts), (std::vector<std::u16string> { u"kept", u"x", u"y" }));
    // An empty text adds no piece at all, not even an empty one, and the result is 0 rather than
    // the array's count.
    EXPECT_EQ(vCString("").Split(parts, u','), 0);
    EXPECT_EQ(vCString().Split(parts, u','), 0);
    EXPECT_EQ(parts.count, 3);

    vCArray<vCString> any;
    EXPECT_EQ(vCString("a b;c").SplitAtAnyOf(any, vCString(" ;")), 3);
    EXPECT_EQ(Pieces(any), (std::vector<std::u16string> { u"a", u"b", u"c" }));
    vCArray<vCString> whole;
    // Without separators the whole text comes back as a single piece.
    EXPECT_EQ(vCString("a b;c").SplitAtAnyOf(whole, vCString()), 1);
    EXPECT_EQ(Pieces(whole), (std::vector<std::u16string> { u"a b;c" }));
}

TEST(vCStringEditing, SplitAt)
{
    struct Case {
        const char* text;
        const char* separator;
        bool dropLast;
        u32 result;
        const char16_t* before;
        const char16_t* after;
    };
    // The result is 0 when the separator is found and 2 when it is not, in which case the whole
    // text goes to the first output and the second is emptied. Only the first separator splits,
    // and it is matched as a whole, so "::" is one cut. With dropLast the second part loses its
    // final unit, "value" becoming "valu"; an empty second part stays empty.
    const Case cases[] = {
        { "key:value", ":", false, 0, u"key", u"value" },
        { "keyvalue", ":", false, 2, u"keyvalue", u"" },
        { "ab:", ":", false, 0, u"ab", u"" },
        { ":ab", ":", false, 0, u"", u"ab" },
        { "key:value", ":", true, 0, u"key", u"valu" },
        { "ab:", ":", true, 0, u"ab", u"" },
        { "a:b:c", ":", false, 0, u"a", u"b:c" },
        { "a::b", "::", false, 0, u"a", u"b" },
        { "keyvalue", "", false, 2, u"keyvalue", u"" },
    };
    for (const Case& c : cases) {
        vCString before("untouched");
        vCString after("untouched");
        EXPECT_EQ(vCString(c.text).SplitAt(before, after, vCString(c.separator), c.dropLast), c.result) << c.text;
        EXPECT_EQ(TextOf(before), c.before) << c.text;
        EXPECT_EQ(TextOf(after), c.after) << c.text;
    }

    vCString before("untouched");
    vCString after("untouched");
    // An empty text gives 1 and, unlike the not-found result, leaves both outputs as they were.
    EXPECT_EQ(vCString("").SplitAt(before, after, vCString(":")), 1u);
    EXPECT_EQ(vCString().SplitAt(before, after, vCString(":")), 1u);
    EXPECT_EQ(TextOf(before), u"untouched");
    EXPECT_EQ(TextOf(after), u"untouched");

    vCString inPlace("a=b");
    // Either output may be the string being split, so neither half may be lost when the other is
    // written.
    EXPECT_EQ(inPlace.SplitAt(inPlace, after, vCString("=")), 0u);
    EXPECT_EQ(TextOf(inPlace), u"a");
    EXPECT_EQ(TextOf(after), u"b");
    vCString tailInPlace("a=b");
    EXPECT_EQ(tailInPlace.SplitAt(before, tailInPlace, vCString("=")), 0u);
    EXPECT_EQ(TextOf(before), u"a");
    EXPECT_EQ(TextOf(tailInPlace), u"b");
}

TEST(vCStringEditing, Replace)
{
    struct Case {
        const char* text;
        const char* find;
        const char* with;
        i32 count;
        const char16_t* expected;
    };
    // Matches are taken from left to right without overlap, so "aaa" has one "aa" and becomes
    // "ba". Text put in is not searched again; otherwise replacing "x" by "xx" would never end.
    const Case cases[] = {
        { "a:b:c", ":", "/", 2, u"a/b/c" },
        { "a%20b", "%20", " ", 1, u"a b" },
        { "x", "x", "xx", 1, u"xx" },
        { "aaa", "aa", "b", 1, u"ba" },
        { "aaaa", "aa", "b", 2, u"bb" },
        { "abc", "d", "e", 0, u"abc" },
        { "abc", "", "e", 0, u"abc" },
        { "", "a", "b", 0, u"" },
        { "a.b.", ".", "", 2, u"ab" },
        { "::a::", ":", "::", 4, u"::::a::::" },
    };
    for (const Case& c : cases) {
        vCString s(c.text);
        EXPECT_EQ(s.Replace(vCString(c.find), vCString(c.with)), c.count) << c.text;
        EXPECT_EQ(TextOf(s), c.expected) << c.text;
    }
    vCString deleting("a-b-c");
    // A replacement without a buffer acts as an empty one and deletes the matches.
    EXPECT_EQ(deleting.Replace(vCString("-"), vCString()), 2);
    EXPECT_EQ(TextOf(deleting), u"abc");
    vCString none;
    EXPECT_EQ(none.Replace(vCString("a"), vCString("b")), 0);
    EXPECT_EQ(none.chars, nullptr);
    vCString self("ab");
    // The search text is the very string being rewritten, so it has to stay readable until the
    // matching is done.
    EXPECT_EQ(self.Replace(self, vCString("c")), 1);
    EXPECT_EQ(TextOf(self), u"c");
}

TEST(vCStringEditing, ReplaceAgreesWithAStandardLibraryModel)
{
    std::mt19937 random(11);
    for (int n = 0; n < 3000; ++n) {
        std::u16string text = RandomText(random, u"abc", 10);
        std::u16string find = RandomText(random, u"ab", 2);
        std::u16string with = RandomText(random, u"ab", 3);
        // An empty search text would hit at the same place for ever in the model below, since the
        // position would not advance.
        if (text.empty() || find.empty())
            continue;
        std::u16string expected;
        i32 count = 0;
        size_t at = 0;
        // Each round copies the gap before the hit, then the replacement, and resumes just behind
        // the hit, which gives the same left-to-right, non-overlapping rule.
        for (size_t hit; (hit = text.find(find, at)) != std::u16string::npos; at = hit + find.size()) {
            expected += text.substr(at, hit - at) + with;
            ++count;
        }
        expected += text.substr(at);
        vCString s = MakeString(text);
        EXPECT_EQ(s.Replace(MakeString(find), MakeString(with)), count);
        EXPECT_EQ(TextOf(s), expected);
    }
}

TEST(vCStringEditing, ReplaceWithoutMemoryLeavesTheText)
{
    vCString s("a:b:c");
    vCString find(":");
    vCString with("--");
    // The hooks come after the three strings, so building those is neither refused nor counted.
    CountingHooks hooks;
    hooks.failAfter = 0;
    // Running out of memory gives 0, the same result as finding no match; the text is left whole,
    // not half replaced.
    EXPECT_EQ(s.Replace(find, with), 0);
    EXPECT_EQ(TextOf(s), u"a:b:c");
    hooks.failAfter = -1;
    EXPECT_EQ(s.Replace(find, with), 2);
    EXPECT_EQ(TextOf(s), u"a--b--c");
    EXPECT_EQ(hooks.allocations, 0);
    EXPECT_EQ(hooks.frees, hooks.reallocations); // every temporary given back
}
