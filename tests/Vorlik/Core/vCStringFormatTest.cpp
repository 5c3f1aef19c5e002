/*
 * Compares the string class's own formatter with the C library's printf, on fixed cases and on
 * thousands of random directives. Formatted widens a format and runs it through the class, while
 * Oracle runs the same format through snprintf and widens the result, so both arrive as UTF-16
 * text. Literals are expected where the two differ on purpose: 32-bit %ld, Mac OS Roman text,
 * unknown conversions. The comparison relies on the process being in the "C" locale, so the one
 * test that changes the locale puts it back.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Vorlik/Core/vCString.h"
#include "support/CountingHooks.h"
#include "support/Oracles.h"
#include "support/TestText.h"

namespace {

// Format is given a pointer without a length, hence the closing 0. Formats should be ASCII: where
// char is signed, a higher byte would be widened to a wrong unit.
std::vector<u16> Units(const std::string& text)
{
    std::vector<u16> units(text.begin(), text.end());
    units.push_back(0);
    return units;
}

// Arguments go on unchecked, so each must have the type its directive reads.
template<typename... Args>
std::u16string Formatted(const char* format, Args... args)
{
    vCString s;
    s.Format(Units(format).data(), args...);
    return TextOf(s);
}

std::u16string Widen(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// The C library's printf, in the "C" locale, is the oracle. "%ld" of ours
// reads 32 bits, so the oracle is given "%d" there.
template<typename... Args>
std::u16string Oracle(const std::string& format, Args... args)
{
    std::string cFormat;
    for (size_t i = 0; i < format.size(); ++i) {
        // Drops a lone l and keeps a pair, so "%ld" becomes "%d" and "%lld" stays. At the last
        // character format[i + 1] is the string's terminating 0, which may be read.
        if (format[i] == 'l' && format[i + 1] != 'l' && (i == 0 || format[i - 1] != 'l'))
            continue;
        cFormat += format[i];
    }
    // The longest output is the largest double under %f, 309 digits before the point and at most
    // 19 after it, so nothing is cut off.
    char text[1024];
    snprintf(text, sizeof text, cFormat.c_str(), args...);
    return Widen(text);
}

// Each flag is taken one time in three, in the order given. A width drawn as 0 reads as the zero
// flag, and a "." without digits means a precision of 0.
std::string RandomDirective(std::mt19937& random, const char* flags, bool precision)
{
    std::string directive = "%";
    for (const char* f = flags; *f; ++f) {
        if (random() % 3 == 0)
            directive += *f;
    }
    if (random() % 2)
        directive += std::to_string(random() % 25);
    if (precision && random() % 2) {
        directive += '.';
        if (random() % 4)
            directive += std::to_string(random() % 20);
    }
    return directive;
}

}

TEST(vCStringFormat, LongIsThirtyTwoBits)
{
    EXPECT_EQ(Formatted("%d, %ld", 3, 4), u"3, 4");
    EXPECT_EQ(Formatted("%ld|%ld", i32(-5), INT32_MIN), u"-5|-2147483648");
    EXPECT_EQ(Formatted("%lu %lx", u32(4000000000u), u32(0xDEADBEEF)), u"4000000000 deadbeef");
    EXPECT_EQ(Formatted("%lld %qd %zu", i64(-1) << 40, i64(7), size_t(1) << 33), u"-1099511627776 7 8589934592");
}

TEST(vCStringFormat, IntegersAgreeWithPrintf)
{
    std::mt19937 random(5);
    const i32 values[] = { 0, 1, -1, 7, -42, 255, 65535, 123456789, INT32_MAX, INT32_MIN };
    const char* conversions[] = { "d", "i", "ld", "u", "o", "x", "X", "hd", "hu", "hhd", "hhx", "lu", "lx" };
    for (int n = 0; n < 4000; ++n) {
        const char* conversion = conversions[random() % std::size(conversions)];
        bool isSigned = conversion[std::strlen(conversion) - 1] == 'd' || conversion[0] == 'i';
        // Plus and space only matter to signed conversions, and "#" to forms such as octal and
        // hex, so each kind draws from its own flags.
        std::string directive = RandomDirective(random, isSigned ? "-+ 0" : "-0#", true) + conversion;
        // The same 32-bit value also goes to the narrow conversions, which must cut it down first:
        // 65535 under %hd prints -1.
        i32 value = values[random() % std::size(values)];
        std::string format = "<" + directive + ">";
        EXPECT_EQ(Formatted(format.c_str(), value), Oracle(format, value)) << format << " " << value;
    }
    const i64 wide[] = { 0, INT64_MIN, INT64_MAX, -1234567890123 };
    for (i64 value : wide) {
        EXPECT_EQ(Formatted("%lld|%+25lld|%-22lld|%llx", value, value, value, value),
            Oracle("%lld|%+25lld|%-22lld|%llx", value, value, value, value));
    }
    // A star takes its number from the arguments, ahead of the value. Precision counts digits
    // without the sign, so -3 at precision 5 is -00003.
    EXPECT_EQ(Formatted("[%*d|%-*d|%.*d]", 6, 42, 4, 7, 5, -3), u"[    42|7   |-00003]");
    // A negative width from an argument means left alignment in a field of 5.
    EXPECT_EQ(Formatted("[%*d]", -5, 1), u"[1    ]");
}

TEST(vCStringFormat, FloatsAgreeWithPrintf)
{
    std::mt19937 random(9);
    // Exact halves test rounding to even, the extremes test long digit strings and tiny exponents,
    // and signed zero, infinities and NaN have spellings of their own.
    const f64 values[] = { 0.0, -0.0, 0.5, 1.5, 2.5, -2.5, 0.125, 1.0 / 3.0, 123456.789, 1e-5, 9.9999995, 1e21,
        -1e-300, 1.7976931348623157e308, 5e-324, 0.00001234, 100.0, 999999.5, HUGE_VAL, -HUGE_VAL, NAN };
    const char* conversions[] = { "f", "F", "e", "E", "g", "G" };
    for (int n = 0; n < 4000; ++n) {
        const char* conversion = conversions[random() % std::size(conversions)];
        std::string format = "<" + RandomDirective(random, "-+ 0#", true) + conversion + ">";
        f64 value = values[random() % std::size(values)];
        // glibc drops the zeros "#" keeps when %g rounds up to the next
        // power of ten (below); elsewhere it is the oracle.
        bool roundsToPowerOfTen = value == 999999.5 && (conversion[0] == 'g' || conversion[0] == 'G');
        if (roundsToPowerOfTen && format.find('#') != std::string::npos)
            continue;
        EXPECT_EQ(Formatted(format.c_str(), value), Oracle(format, value)) << format << " " << value;
    }
    // As the C standard words it, and as Python's own formatter writes it.
    EXPECT_EQ(Formatted("%#g|%#.3g|%#g", 999999.5, 99.96, 9.9999995), u"1.00000e+06|100.|10.0000");
    for (f64 value : { 1.0, -0.75, 1024.0, 0.1, 0.0 })
        EXPECT_EQ(Formatted("%a %A %.3a", value, value, value), Oracle("%a %A %.3a", value, value, value));
}

TEST(vCStringFormat, FormattingIgnoresTheProcessLocale)
{
    if (!setlocale(LC_ALL, "de_DE.UTF-8") && !setlocale(LC_ALL, "de_DE.utf8"))
        SKIP_IF_MISSING("the locale de_DE.UTF-8 (scripts/setup.sh makes it)");
    char check[16];
    // A control: the C library must print a comma here, or the test would prove nothing about our
    // formatter.
    snprintf(check, sizeof check, "%.1f", 2.5);
    std::string localised = check;
    std::u16string ours = Formatted("%.1f %g %e %'d", 2.5, 0.25, 1.5, 1234567);
    // Restored before the expectations, since the other tests use snprintf as their oracle.
    setlocale(LC_ALL, "C");
    EXPECT_EQ(localised, "2,5") << "the locale did not take effect";
    // "'" is no flag of ours: the conversion is copied as it stands.
    EXPECT_EQ(ours, u"2.5 0.25 1.500000e+00 %'d");
}

TEST(vCStringFormat, TextAndCharacters)
{
    const u16 wide[] = { u'\u00E9', u'\u4E2D', 0 };
    EXPECT_EQ(Formatted("[%s|%5s|%-4s|%.2s]", "ab", "cd", "e", "xyz"), u"[ab|   cd|e   |xy]");
    // 8-bit text and characters are Mac OS Roman.
    EXPECT_EQ(Formatted("%s %c", "caf\x8E", 0xA5), u"caf\u00E9 \u2022");
    EXPECT_EQ(Formatted("%S|%3C|%.1S", wide, 0x20AC, wide), u"\u00E9\u4E2D|  \u20AC|\u00E9");
    // The casts matter, because a bare nullptr has no pointer type of the kind each directive
    // reads.
    EXPECT_EQ(Formatted("%s %S", static_cast<const char*>(nullptr), static_cast<const u16*>(nullptr)),
        u"(null) (null)");
    // An unknown conversion, or a lone percent sign at the end, is copied as written; only the
    // doubled sign shrinks to one.
    EXPECT_EQ(Formatted("100%% %@ %y end%"), u"100% %@ %y end%");
    EXPECT_EQ(Formatted("%p", static_cast<void*>(nullptr)), u"(nil)");
    void* pointer = reinterpret_cast<void*>(uintptr_t(0x1234abcd));
    EXPECT_EQ(Formatted("%p", pointer), Oracle("%p", pointer));
    // The text stops at a 0 unit.
    EXPECT_EQ(Formatted("a%Cb", 0), u"a");
}

TEST(vCStringFormat, NullFormatAndFailedMemory)
{
    vCString s("keep");
    // A null format empties the text but leaves the string with a buffer.
    s.Format(nullptr);
    EXPECT_EQ(TextOf(s), u"");
    EXPECT_NE(s.chars, nullptr);

    vCString kept("kept");
    // The result is 33 units long, too much for the buffer of a four-letter text, so Format must
    // ask for memory.
    std::vector<u16> format = Units("%d and a long tail to need memory");
    CountingHooks hooks;
    hooks.failAfter = 0;
    kept.Format(format.data(), 12);
    // When that is refused the old text stays whole, and the same call succeeds once memory is
    // granted again.
    EXPECT_EQ(TextOf(kept), u"kept");
    hooks.failAfter = -1;
    kept.Format(format.data(), 12);
    EXPECT_EQ(TextOf(kept), u"12 and a long tail to need memory");
    EXPECT_EQ(hooks.allocations, 0);
}
