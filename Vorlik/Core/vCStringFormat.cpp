// printf-style formatting of vCString. Numbers are written by our own code
// and std::to_chars, never by the C library's printf, so the result does not
// depend on the locale GTK sets from the environment.

#include <charconv>
#include <cmath>
#include <cstring>

#include "Vorlik/Core/MacRoman.h"
#include "Vorlik/Core/MemHooks.h"
#include "Vorlik/Core/vCString.h"

namespace {

// The growing 16-bit output; once a request for memory fails it stops
// collecting and the caller leaves the string as it was.
class FormatOutput {
public:
    // The object owns m_units and is handed around by reference; a copy would release the same
    // block a second time.
    ~FormatOutput() { MemHookFree(m_units); }

    void Put(u16 unit) { PutRepeated(unit, 1); }

    // Room for the whole run is reserved first, so a run is written complete or not at all. A
    // count of 0 or less does nothing, which lets callers pass an empty fill without testing it.
    void PutRepeated(u16 unit, i64 count)
    {
        if (count <= 0 || !Reserve(count))
            return;
        for (i64 i = 0; i < count; ++i)
            m_units[m_length++] = unit;
    }

    // ASCII and Mac OS Roman bytes.
    void PutBytes(const char* bytes, i64 count)
    {
        if (count <= 0 || !Reserve(count))
            return;
        for (i64 i = 0; i < count; ++i)
            m_units[m_length++] = MacRomanToUnicode(u8(bytes[i]));
    }

    void PutUnits(const u16* units, i64 count)
    {
        if (count <= 0 || !Reserve(count))
            return;
        memcpy(m_units + m_length, units, size_t(count) * sizeof(u16));
        m_length += count;
    }

    void Fail() { m_failed = true; }
    bool Failed() const { return m_failed; }
    const u16* Units() const { return m_units; }
    i64 Length() const { return m_length; }

private:
    // A past failure is tested first: otherwise a shorter piece could still fit after a longer one
    // was refused, and the output would have a gap.
    bool Reserve(i64 more)
    {
        if (m_failed)
            return false;
        // The result must fit a string's 32-bit length.
        if (more > 0x7FFFFF00 - m_length) {
            m_failed = true;
            return false;
        }
        if (m_length + more <= m_capacity)
            return true;
        // Doubles the block, or takes the need plus 64 when doubling is not enough. The first unit
        // brings 65 slots; the 66th brings 130.
        i64 capacity = m_capacity * 2 > m_length + more ? m_capacity * 2 : m_length + more + 64;
        void* block = MemHookRealloc(m_units, size_t(capacity) * sizeof(u16));
        if (!block) {
            m_failed = true;
            return false;
        }
        // Replaced only after success, so on failure m_units still holds the old block for the
        // destructor.
        m_units = static_cast<u16*>(block);
        m_capacity = capacity;
        return true;
    }

    u16* m_units { nullptr };
    i64 m_length { 0 };
    i64 m_capacity { 0 };
    bool m_failed { false };
};

// Argument widths, not C type names: Default also stands for a single l, LongLong for ll, q and j,
// and SizeT for z and t.
enum class Size { Default, Char, Short, LongLong, SizeT, LongDouble };

struct Directive {
    bool left { false };
    bool plus { false };
    bool space { false };
    bool zero { false };
    bool alternate { false };
    i64 width { 0 };
    // -1 means that no precision was given, which differs from 0: "%f" shows six decimals, "%.0f"
    // none.
    i64 precision { -1 };
    Size size { Size::Default };
    // Stays 0 when the format ends before a conversion unit.
    u16 conversion { 0 };
};

bool IsDigit(u16 unit) { return unit >= u'0' && unit <= u'9'; }

// A decimal number in the format, saturating rather than overflowing.
i64 ReadCount(const u16*& p)
{
    i64 value = 0;
    while (IsDigit(*p)) {
        value = value * 10 + (*p - u'0');
        // Capped after each digit, so the next step is at most 0x7FFFFFFF * 10 + 9, well inside 64
        // bits. Without digits the answer is 0, so "%.f" means precision 0.
        if (value > 0x7FFFFFFF)
            value = 0x7FFFFFFF;
        ++p;
    }
    return value;
}

// Reads flags, width, precision and length after a "%"; p is left on the
// conversion unit.
Directive ReadDirective(const u16*& p, va_list& args)
{
    Directive directive;
    // Flags may come in any order and may repeat. A leading 0 is taken here, so "%08d" is the zero
    // flag and width 8, while the 0 in "%10d" is left to ReadCount.
    for (;; ++p) {
        if (*p == u'-')
            directive.left = true;
        else if (*p == u'+')
            directive.plus = true;
        else if (*p == u' ')
            directive.space = true;
        else if (*p == u'0')
            directive.zero = true;
        else if (*p == u'#')
            directive.alternate = true;
        else
            break;
    }
    if (*p == u'*') {
        ++p;
        // A "*" takes its int ahead of the value to convert. args is a reference, so the caller's
        // list moves on as well.
        int width = va_arg(args, int);
        if (width < 0) {
            directive.left = true;
            // Widened before the sign changes, as the smallest int has no positive counterpart in
            // 32 bits. An argument of -8 means width 8, aligned left.
            directive.width = -i64(width);
        } else {
            directive.width = width;
        }
    } else {
        directive.width = ReadCount(p);
    }
    if (*p == u'.') {
        ++p;
        if (*p == u'*') {
            ++p;
            int precision = va_arg(args, int);
            // A negative precision argument counts as none given.
            directive.precision = precision < 0 ? -1 : precision;
        } else {
            directive.precision = ReadCount(p);
        }
    }
    if (*p == u'h') {
        ++p;
        directive.size = Size::Short;
        if (*p == u'h') {
            ++p;
            directive.size = Size::Char;
        }
    } else if (*p == u'l') {
        // The toolkit's long is 32 bits: "%ld" reads an int, "%lld" 64 bits.
        ++p;
        if (*p == u'l') {
            ++p;
            directive.size = Size::LongLong;
        }
    } else if (*p == u'q' || *p == u'j') {
        ++p;
        directive.size = Size::LongLong;
    } else if (*p == u'z' || *p == u't') {
        ++p;
        directive.size = Size::SizeT;
    } else if (*p == u'L') {
        ++p;
        directive.size = Size::LongDouble;
    }
    directive.conversion = *p;
    return directive;
}

// Pads `body` (with its sign or prefix of `prefixLength` units first) to the
// width: spaces on the left or right, or zeros after the prefix.
void PutPadded(FormatOutput& out, const Directive& directive, const char* body, i64 length, i64 prefixLength, bool zeroPad)
{
    i64 fill = directive.width > length ? directive.width - length : 0;
    // The left flag wins over zeroPad. "-1.5" at width 7 with zeros and a prefix of 1 becomes "-",
    // three zeros and "1.5": "-0001.5".
    if (directive.left) {
        out.PutBytes(body, length);
        out.PutRepeated(u' ', fill);
    } else if (zeroPad) {
        out.PutBytes(body, prefixLength);
        out.PutRepeated(u'0', fill);
        out.PutBytes(body + prefixLength, length - prefixLength);
    } else {
        out.PutRepeated(u' ', fill);
        out.PutBytes(body, length);
    }
}

// The 16-bit counterpart of PutPadded. It has no branch for zeros, so the zero flag does not
// affect %C and %S.
void PutUnitsPadded(FormatOutput& out, const Directive& directive, const u16* units, i64 length)
{
    i64 fill = directive.width > length ? directive.width - length : 0;
    if (!directive.left)
        out.PutRepeated(u' ', fill);
    out.PutUnits(units, length);
    if (directive.left)
        out.PutRepeated(u' ', fill);
}

// Sign and magnitude come apart so that signed, unsigned and pointer values share one routine. The
// output order is spaces, prefix, zeros, digits, and spaces again when aligned left.
void PutInteger(FormatOutput& out, const Directive& directive, u64 magnitude, bool negative, bool isSigned)
{
    u16 c = directive.conversion;
    u32 base = c == u'o' ? 8 : (c == u'x' || c == u'X' || c == u'p') ? 16 : 10;
    const char* digitSet = c == u'X' ? "0123456789ABCDEF" : "0123456789abcdef";

    // Filled lowest digit first and written out backwards. 64 bits take at most 22 octal digits. A
    // magnitude of 0 gives no digits here: its "0" comes from minDigits being 1, so "%.0d" of 0
    // writes nothing.
    char digits[24];
    i32 digitCount = 0;
    for (u64 v = magnitude; v; v /= base)
        digits[digitCount++] = digitSet[v % base];
    i64 minDigits = directive.precision >= 0 ? directive.precision : 1;

    // Holds a sign or "0x" but not both, because the signed conversions are decimal.
    char prefix[3];
    i32 prefixLength = 0;
    if (isSigned && negative)
        prefix[prefixLength++] = '-';
    else if (isSigned && directive.plus)
        prefix[prefixLength++] = '+';
    else if (isSigned && directive.space)
        prefix[prefixLength++] = ' ';
    if (directive.alternate && base == 16 && magnitude != 0) {
        prefix[prefixLength++] = '0';
        prefix[prefixLength++] = c == u'X' ? 'X' : 'x';
    }
    // In octal, "#" means a leading 0, got by asking for one digit more: 8 has the digits "10" and
    // becomes "010". For 0 the default minimum of 1 already exceeds digitCount, so a single "0" is
    // written.
    if (directive.alternate && base == 8 && minDigits <= digitCount)
        minDigits = digitCount + 1;

    i64 zeros = minDigits > digitCount ? minDigits - digitCount : 0;
    i64 length = prefixLength + zeros + digitCount;
    i64 fill = directive.width > length ? directive.width - length : 0;
    // A precision or the left flag switches zero padding off. "%+06d" of 42 has prefix 1, two
    // digits and fill 3, giving "+00042"; "%8.3d" of 5 gives five spaces and "005".
    bool zeroPad = directive.zero && !directive.left && directive.precision < 0;
    if (zeroPad) {
        zeros += fill;
        fill = 0;
    }
    if (!directive.left)
        out.PutRepeated(u' ', fill);
    out.PutBytes(prefix, prefixLength);
    out.PutRepeated(u'0', zeros);
    for (i32 i = digitCount - 1; i >= 0; --i)
        out.Put(u16(digits[i]));
    if (directive.left)
        out.PutRepeated(u' ', fill);
}

void PutSignedArgument(FormatOutput& out, const Directive& directive, va_list& args)
{
    i64 value;
    switch (directive.size) {
    case Size::Char:
        // Types narrower than int are promoted when passed, so an int is read and cut back to the
        // stated width: "%hhd" of 300 gives 44.
        value = static_cast<signed char>(va_arg(args, int));
        break;
    case Size::Short:
        value = static_cast<short>(va_arg(args, int));
        break;
    case Size::LongLong:
    case Size::LongDouble:
        value = va_arg(args, long long);
        break;
    case Size::SizeT:
        value = i64(va_arg(args, ptrdiff_t));
        break;
    default:
        value = va_arg(args, int);
        break;
    }
    // Negated in unsigned arithmetic, because the smallest i64 cannot be negated as a signed
    // value; here it gives 2 to the power 63.
    u64 magnitude = value < 0 ? u64(0) - u64(value) : u64(value);
    PutInteger(out, directive, magnitude, value < 0, true);
}

void PutUnsignedArgument(FormatOutput& out, const Directive& directive, va_list& args)
{
    u64 value;
    switch (directive.size) {
    case Size::Char:
        value = static_cast<unsigned char>(va_arg(args, unsigned));
        break;
    case Size::Short:
        value = static_cast<unsigned short>(va_arg(args, unsigned));
        break;
    case Size::LongLong:
    case Size::LongDouble:
        value = va_arg(args, unsigned long long);
        break;
    case Size::SizeT:
        value = va_arg(args, size_t);
        break;
    default:
        // Read as unsigned before it is widened to 64 bits, so "%x" of -1 gives eight f digits and
        // not sixteen.
        value = va_arg(args, unsigned);
        break;
    }
    PutInteger(out, directive, value, false, false);
}

void PutPointer(FormatOutput& out, const Directive& directive, va_list& args)
{
    void* pointer = va_arg(args, void*);
    if (!pointer) {
        Directive text = directive;
        text.zero = false;
        PutPadded(out, text, "(nil)", 5, 0, false);
        return;
    }
    Directive hex = directive;
    // Brings the "0x" prefix. Clearing the precision below lets the zero flag pad up to the width.
    hex.alternate = true;
    hex.precision = -1;
    PutInteger(out, hex, u64(reinterpret_cast<uintptr_t>(pointer)), false, false);
}

// %#g: the %g choice between fixed and scientific, keeping trailing zeros.
std::to_chars_result GeneralAlternate(char* first, char* last, f64 value, i64 precision)
{
    // Written in scientific form first, because the choice depends on the exponent after rounding.
    // 999999.9 at precision 6 rounds to "1.00000e+06", so the exponent is 6 and this form is kept.
    std::to_chars_result scientific = std::to_chars(first, last, value, std::chars_format::scientific, int(precision - 1));
    if (scientific.ec != std::errc())
        return scientific;
    // The exponent as "e+dd" or "e-ddd" at the end of the digits.
    i64 exponent = 0;
    const char* e = static_cast<const char*>(memchr(first, 'e', size_t(scientific.ptr - first)));
    if (e) {
        for (const char* d = e + 2; d < scientific.ptr; ++d)
            exponent = exponent * 10 + (*d - '0');
        if (e[1] == '-')
            exponent = -exponent;
    }
    // The precision counts significant digits. 1234.5 at precision 6 has exponent 3, so 6 - 1 - 3
    // = 2 decimals remain: "1234.50". The fixed text overwrites the scientific one in the same
    // buffer.
    if (precision > exponent && exponent >= -4)
        return std::to_chars(first, last, value, std::chars_format::fixed, int(precision - 1 - exponent));
    return scientific;
}

// The digits of a non-negative finite value for conversion c, into body.
// Answers the length, or -1 when the buffer is too small.
i64 FloatDigits(char* body, i64 room, f64 value, const Directive& directive)
{
    u16 c = directive.conversion;
    i64 precision = directive.precision;
    char* last = body + room;
    std::to_chars_result result;
    if (c == u'f' || c == u'F') {
        result = std::to_chars(body, last, value, std::chars_format::fixed, int(precision < 0 ? 6 : precision));
    } else if (c == u'e' || c == u'E') {
        result = std::to_chars(body, last, value, std::chars_format::scientific, int(precision < 0 ? 6 : precision));
    } else if (c == u'g' || c == u'G') {
        // For %g the precision counts significant digits, so 0 is raised to 1.
        i64 p = precision < 0 ? 6 : precision == 0 ? 1 : precision;
        result = directive.alternate ? GeneralAlternate(body, last, value, p)
                                : std::to_chars(body, last, value, std::chars_format::general, int(p));
    } else {
        // Without a precision this gives the shortest hexadecimal digits that represent the value
        // exactly. std::to_chars leaves out "0x", which PutFloat has written beforehand.
        result = precision < 0 ? std::to_chars(body, last, value, std::chars_format::hex)
                               : std::to_chars(body, last, value, std::chars_format::hex, int(precision));
    }
    if (result.ec != std::errc())
        return -1;
    i64 length = result.ptr - body;
    // "#" always shows the point.
    if (directive.alternate && !memchr(body, '.', size_t(length))) {
        // The point goes before the exponent, or at the end when there is none: "3e+00" becomes
        // "3.e+00" and "3" becomes "3.".
        char* exponent = body;
        while (exponent < body + length && *exponent != 'e' && *exponent != 'p')
            ++exponent;
        if (length + 1 > room)
            return -1;
        memmove(exponent + 1, exponent, size_t(body + length - exponent));
        *exponent = '.';
        ++length;
    }
    return length;
}

void PutFloat(FormatOutput& out, const Directive& directive, f64 value)
{
    u16 c = directive.conversion;
    bool upper = c == u'F' || c == u'E' || c == u'G' || c == u'A';
    bool hex = c == u'a' || c == u'A';

    char small[512];
    i64 precision = directive.precision < 0 ? 0 : directive.precision;
    // More digits than any double has to give is a mistake in the format.
    if (precision > 100000) {
        out.Fail();
        return;
    }
    // The largest double has 309 digits before the point, so 400 plus the precision also covers
    // sign, prefix, point and exponent. Precisions up to 112 fit the stack buffer; beyond that the
    // block comes from the hooks and has to be released on each way out below.
    i64 room = 400 + precision;
    char* text = room <= i64(sizeof small) ? small : static_cast<char*>(MemHookAlloc(size_t(room)));
    if (!text) {
        out.Fail();
        return;
    }

    i64 length = 0;
    // Tests the sign bit, since a comparison with 0 would miss negative zero: -0.0 gives
    // "-0.000000".
    if (std::signbit(value))
        text[length++] = '-';
    else if (directive.plus)
        text[length++] = '+';
    else if (directive.space)
        text[length++] = ' ';
    i64 prefixLength = length;
    bool finite = std::isfinite(value);
    if (!finite) {
        const char* word = std::isnan(value) ? "nan" : "inf";
        memcpy(text + length, word, 3);
        length += 3;
    } else {
        if (hex) {
            text[length++] = '0';
            text[length++] = 'x';
            // With "0x" counted in the prefix, padding zeros go after it: "%010a" of 1.0 gives
            // "0x00001p+0".
            prefixLength = length;
        }
        // The sign is already in text, so the digits are made from the absolute value.
        i64 digits = FloatDigits(text + length, room - length, std::fabs(value), directive);
        if (digits < 0) {
            if (text != small)
                MemHookFree(text);
            out.Fail();
            return;
        }
        length += digits;
    }
    if (upper) {
        // Runs over the whole text, so the "x" of the prefix, the exponent letter, hexadecimal
        // digits and the words "inf" and "nan" are raised alike.
        for (i64 i = 0; i < length; ++i) {
            if (text[i] >= 'a' && text[i] <= 'z')
                text[i] = char(text[i] - 'a' + 'A');
        }
    }
    // Infinity and NaN are padded with spaces even under the zero flag: "%06f" of infinity gives
    // three spaces and "inf".
    PutPadded(out, directive, text, length, prefixLength, directive.zero && finite);
    if (text != small)
        MemHookFree(text);
}

void PutFloatArgument(FormatOutput& out, const Directive& directive, va_list& args)
{
    // A float argument arrives as a double. A long double must be fetched by its own type, and is
    // then narrowed to f64, so its additional digits are not shown.
    f64 value = directive.size == Size::LongDouble ? f64(va_arg(args, long double)) : va_arg(args, double);
    PutFloat(out, directive, value);
}

void PutEightBitText(FormatOutput& out, const Directive& directive, const char* text)
{
    if (!text)
        text = "(null)";
    i64 length = 0;
    while (text[length] && (directive.precision < 0 || length < directive.precision))
        ++length;
    Directive padding = directive;
    padding.zero = false;
    PutPadded(out, padding, text, length, 0, false);
}

void PutSixteenBitText(FormatOutput& out, const Directive& directive, const u16* text)
{
    static const u16 kNull[] = { u'(', u'n', u'u', u'l', u'l', u')', 0 };
    if (!text)
        text = kNull;
    i64 length = 0;
    // The precision counts 16-bit units here, so it can cut a surrogate pair in two.
    while (text[length] && (directive.precision < 0 || length < directive.precision))
        ++length;
    PutUnitsPadded(out, directive, text, length);
}

// One conversion; answers false for a conversion we do not know, which the
// caller copies as it stands.
bool PutConversion(FormatOutput& out, const Directive& directive, va_list& args)
{
    switch (directive.conversion) {
    case u'd':
    case u'i':
        PutSignedArgument(out, directive, args);
        return true;
    case u'u':
    case u'o':
    case u'x':
    case u'X':
        PutUnsignedArgument(out, directive, args);
        return true;
    case u'f':
    case u'F':
    case u'e':
    case u'E':
    case u'g':
    case u'G':
    case u'a':
    case u'A':
        PutFloatArgument(out, directive, args);
        return true;
    case u'c': {
        char byte = char(va_arg(args, int));
        Directive padding = directive;
        padding.zero = false;
        PutPadded(out, padding, &byte, 1, 0, false);
        return true;
    }
    case u'C': {
        u16 unit = u16(va_arg(args, int));
        PutUnitsPadded(out, directive, &unit, 1);
        return true;
    }
    case u's':
        PutEightBitText(out, directive, va_arg(args, const char*));
        return true;
    case u'S':
        PutSixteenBitText(out, directive, va_arg(args, const u16*));
        return true;
    case u'p':
        PutPointer(out, directive, args);
        return true;
    // The argument is still taken from the list, so that later conversions read their own.
    case u'n':
        // Writing through an argument is never wanted; skip it.
        va_arg(args, void*);
        return true;
    default:
        // The unknown conversion takes no argument itself, but a "*" before it has already used
        // one.
        return false;
    }
}

}

void vCString::Format(const u16* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void vCString::FormatV(const u16* format, va_list arguments)
{
    va_list args;
    // Working on a copy leaves the caller's list where it was. The helpers also take va_list by
    // reference, and where va_list is an array type a parameter, having decayed to a pointer,
    // could not be passed that way.
    va_copy(args, arguments);
    // Output is collected apart from the string, so an argument may point into this string's own
    // buffer, as with "%S" and its chars.
    FormatOutput out;
    const u16* p = format;
    while (p && *p) {
        if (*p != u'%') {
            out.Put(*p++);
            continue;
        }
        // Remembers the "%", so that an unknown directive such as "%5k" can be copied whole, and a
        // lone "%" at the end as itself.
        const u16* start = p++;
        if (*p == u'%') {
            out.Put(u'%');
            ++p;
            continue;
        }
        Directive directive = ReadDirective(p, args);
        if (directive.conversion && PutConversion(out, directive, args)) {
            ++p;
            continue;
        }
        // Unknown: copy the "%" and what followed it, up to the unit we
        // stopped on (included, unless the format ended there).
        if (*p)
            ++p;
        out.PutUnits(start, p - start);
    }
    va_end(args);
    if (out.Failed())
        return;
    // The cast is in range because Reserve keeps the length to 0x7FFFFF00 at most. Copying stops
    // at the first 0 unit, so a %C given 0 ends the text there: "a%Cb" then leaves "a".
    CopyStringFromBuffer(out.Units(), i32(out.Length()));
}
