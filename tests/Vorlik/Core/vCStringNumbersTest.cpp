/*
 * Checks how vCString reads and writes numbers: integers of 32 and 64 bits, floats, and
 * comma-separated points and rectangles. Tables of texts, with malformed, overflowing and empty
 * ones among them, are run through the readers, which answer a value rather than an error. The
 * last test repeats a sample of the checks while CommaLocale has changed the locale of the whole
 * process; its destructor puts "C" back for the tests that follow.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <string>

#include "Vorlik/Core/Geometry.h"
#include "Vorlik/Core/vCString.h"
#include "support/Oracles.h"
#include "support/TestText.h"

namespace {

// Switches the C library to a locale whose decimal separator is a comma, as
// GTK does from the environment, and back to "C" afterwards.
class CommaLocale {
public:
    CommaLocale()
    {
        const char* names[] = { "de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8" };
        for (const char* name : names) {
            if (setlocale(LC_ALL, name)) {
                char text[16];
                snprintf(text, sizeof text, "%.1f", 2.5);
                // A successful setlocale does not prove that the separator changed, so a number is
                // formatted and compared before the locale counts as active.
                if (std::string(text) == "2,5") {
                    active = true;
                    return;
                }
            }
        }
        // A candidate may have been installed without passing the check, so "C" is set again when
        // none fits.
        setlocale(LC_ALL, "C");
    }
    ~CommaLocale() { setlocale(LC_ALL, "C"); }

    bool active { false };
};

}

TEST(vCStringNumbers, IntegerAndNumberTests)
{
    struct Case {
        const char* text;
        bool integer;
        bool number;
    };
    // A plus sign is refused, while a lone "-" passes both checks. A point needs something on
    // either side, so "3." and ".5" fail, yet "1.-5" passes as a number.
    const Case cases[] = {
        { "-", true, true }, { "-12", true, true }, { "12", true, true }, { "1-2", false, false },
        { "+1", false, false }, { " 1", false, false }, { "", false, false }, { "--1", false, false },
        { "3.25", false, true }, { "-3.25", false, true }, { "3.", false, false }, { ".5", false, false },
        { "1.2.3", false, false }, { "1.-5", false, true }, { "1.5a", false, false }, { "0", true, true },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vCString(c.text).IsInteger(), c.integer) << c.text;
        EXPECT_EQ(vCString(c.text).IsNumber(), c.number) << c.text;
    }
    EXPECT_FALSE(vCString().IsInteger());
    EXPECT_FALSE(vCString().IsNumber());
}

TEST(vCStringNumbers, IntegerGrammar)
{
    struct Case {
        const char* text;
        i32 value;
    };
    // An upper-case A counts as 10 even in a decimal text: "1A" is 1 * 10 + 10 = 20, while the
    // lower-case letter in "1a" ends the number. An x drops the digits before it, so "12x" is 0,
    // and a later minus starts over, so "5-3" is -3.
    const Case cases[] = {
        { " 42\r\n", 42 }, { "-17", -17 }, { "0x1F", 31 }, { "0Xff", 255 }, { "x1F", 31 }, { "#x1F", 31 },
        { "-0x10", -16 }, { "12abc", 12 }, { "abc", 0 }, { "A", 10 }, { "1A", 20 }, { "1a", 1 },
        { "5-3", -3 }, { "+5", 0 }, { "12x", 0 }, { "", 0 }, { "\t \n\r", 0 }, { "1 2", 1 },
        { "0x7fffffff", 2147483647 }, { "-2147483648", INT32_MIN },
        // Overflow wraps around as two's complement.
        { "4294967297", 1 }, { "2147483648", INT32_MIN }, { "99999999999999999999", 1661992959 },
        { "0xFFFFFFFFF", -1 }, { "xABCDEF1234", -839970252 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(vCString(c.text).ToLong(), c.value) << c.text;
    EXPECT_EQ(vCString().ToLong(), 0);

    struct Case64 {
        const char* text;
        i64 value;
    };
    // 4294967297 stays whole here where ToLong gives 1; wrapping begins only past INT64_MAX.
    // 18446744073709551617 is 2^64 + 1 and so gives 1.
    const Case64 cases64[] = {
        { "x7FFFFFFFFF", 549755813887 }, { "-x10", -16 }, { "4294967297", 4294967297 },
        { "9223372036854775807", INT64_MAX }, { "9223372036854775808", INT64_MIN },
        { "-9223372036854775808", INT64_MIN }, { "18446744073709551617", 1 },
        { "99999999999999999999", 7766279631452241919 },
    };
    for (const Case64& c : cases64)
        EXPECT_EQ(vCString(c.text).ToInt64(), c.value) << c.text;

    // The reader sees the text only up to an inner 0 unit.
    vCString inner("12345");
    inner.chars[2] = 0;
    EXPECT_EQ(inner.ToLong(), 12);
}

TEST(vCStringNumbers, FloatGrammar)
{
    struct Case {
        const char16_t* text;
        f32 value;
    };
    // Reading stops at the first unit that cannot continue the number, so "1,5" is 1. The
    // hexadecimal 0x1p3 is 1 * 2^3 = 8. Values too large for a float become infinity, and 1e-50
    // becomes 0.
    const Case cases[] = {
        { u"2.5", 2.5f }, { u"1e3", 1000.0f }, { u"abc", 0.0f }, { u"  -0.75xyz", -0.75f }, { u"+.5", 0.5f },
        { u"0x1p3", 8.0f }, { u"1,5", 1.0f }, { u"2.5\u00E9", 2.5f }, { u"\u00E92.5", 0.0f }, { u"", 0.0f },
        { u"0.1", 0.1f }, { u"3.4028235e38", FLT_MAX }, { u"1e-50", 0.0f }, { u"1e5000", HUGE_VALF },
        { u"-1e39", -HUGE_VALF }, { u"INF", HUGE_VALF },
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(MakeString(cases[i].text).ToFloat(), cases[i].value) << "case " << i;
    // NaN is unequal even to itself, so it cannot be a row of the table above.
    EXPECT_TRUE(std::isnan(vCString("nan").ToFloat()));
    EXPECT_EQ(vCString().ToFloat(), 0.0f);
    // Only the first 4095 units are seen.
    vCString longNumber(u'1', 5000);
    EXPECT_EQ(longNumber.ToFloat(), HUGE_VALF);
    vCString padded(u' ', 4095);
    padded += vCString("7");
    // The 7 is unit 4096, one past the limit, so only spaces are read.
    EXPECT_EQ(padded.ToFloat(), 0.0f);
}

TEST(vCStringNumbers, PointsAndRectangles)
{
    struct RectCase {
        const char* text;
        CIntRect rect;
    };
    // Fewer than four fields give an all-zero rectangle, not a partly filled one. An empty field
    // counts as 0, and a fifth is ignored.
    const RectCase rects[] = {
        { "1, 2, 3, 4", { 1, 2, 3, 4 } }, { "1,2,3", { 0, 0, 0, 0 } }, { "1,,3,4", { 1, 0, 3, 4 } },
        { "1,2,3,4,5", { 1, 2, 3, 4 } }, { "\t-1 ,0x10,\r\n7,8 ", { -1, 16, 7, 8 } }, { "", { 0, 0, 0, 0 } },
    };
    for (const RectCase& c : rects) {
        CIntRect r = vCString(c.text).ToIntRect();
        EXPECT_EQ(r.left, c.rect.left) << c.text;
        EXPECT_EQ(r.top, c.rect.top) << c.text;
        EXPECT_EQ(r.right, c.rect.right) << c.text;
        EXPECT_EQ(r.bottom, c.rect.bottom) << c.text;
    }
    EXPECT_EQ(vCString("10, 20").ToIntPoint(), CIntPoint(10, 20));
    EXPECT_EQ(vCString("10").ToIntPoint(), CIntPoint(0, 0));
    EXPECT_EQ(vCString("1,2,3").ToIntPoint(), CIntPoint(1, 2));
    EXPECT_EQ(vCString("0.5,-1.25").ToFloatPoint(), CFloatPoint(0.5f, -1.25f));
    EXPECT_EQ(vCString("7").ToFloatPoint(), CFloatPoint(0.0f, 0.0f));
    EXPECT_EQ(vCString(" 1e1 , x ").ToFloatPoint(), CFloatPoint(10.0f, 0.0f));
    CFloatRect f = vCString("0.25, 0.5, 1.5, 2.75").ToFloatRect();
    EXPECT_EQ(f.left, 0.25f);
    EXPECT_EQ(f.top, 0.5f);
    EXPECT_EQ(f.right, 1.5f);
    EXPECT_EQ(f.bottom, 2.75f);
    CFloatRect none = vCString("1,2,3").ToFloatRect();
    EXPECT_EQ(none.right, 0.0f);
}

TEST(vCStringNumbers, WritingIntegers)
{
    struct Case {
        i32 value;
        const char16_t* text;
    };
    const Case cases[] = { { INT32_MIN, u"-2147483648" }, { 0, u"0" }, { INT32_MAX, u"2147483647" }, { -7, u"-7" },
        { 1000, u"1000" } };
    for (const Case& c : cases) {
        vCString s;
        s.SetFromLong(c.value);
        EXPECT_EQ(TextOf(s), c.text);
        EXPECT_EQ(TextOf(vCString(c.value)), c.text);
    }
    // Set as 8-bit text: 11 bytes reserve 33 slots.
    EXPECT_EQ(vCString(INT32_MIN).capacity, 48);

    EXPECT_EQ(TextOf(vCString("n=") + 5), u"n=5");
    EXPECT_EQ(TextOf(vCString() + -12), u"-12");
    vCString s("x");
    s.AppendLong(-3).AppendLong(45);
    EXPECT_EQ(TextOf(s), u"x-345");
}

TEST(vCStringNumbers, ReadersIgnoreTheProcessLocale)
{
    CommaLocale locale;
    // With a decimal point in force the checks below would pass without showing anything about the
    // locale.
    SKIP_IF_MISSING(locale.active ? "" : "a locale with a decimal comma (scripts/setup.sh makes de_DE.UTF-8)");
    EXPECT_EQ(vCString("2.5").ToFloat(), 2.5f);
    EXPECT_EQ(vCString("2,5").ToFloat(), 2.0f);
    EXPECT_EQ(vCString("1.5e2").ToFloat(), 150.0f);
    EXPECT_EQ(vCString("0.5,-1.25").ToFloatPoint(), CFloatPoint(0.5f, -1.25f));
    CFloatRect r = vCString("0.25,0.5,1.5,2.75").ToFloatRect();
    EXPECT_EQ(r.left, 0.25f);
    EXPECT_EQ(r.bottom, 2.75f);
    EXPECT_TRUE(vCString("3.25").IsNumber());
    EXPECT_EQ(vCString("1234567").ToLong(), 1234567);
    EXPECT_EQ(TextOf(vCString(1234567)), u"1234567");
}
