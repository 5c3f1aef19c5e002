// The operations of vCString that read numbers out of text and write them in.

#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdlib>

#include "Vorlik/Core/Geometry.h"
#include "Vorlik/Core/vCArray.h"
#include "Vorlik/Core/vCString.h"

namespace {

bool IsDigit(u16 unit) { return unit >= u'0' && unit <= u'9'; }

bool IsWhitespace(u16 unit)
{
    return unit == u'\t' || unit == u' ' || unit == u'\n' || unit == u'\r';
}

// The rule of IsInteger over the units [start, end).
bool IsIntegerText(const u16* units, i32 start, i32 end)
{
    if (start >= end || !(IsDigit(units[start]) || units[start] == u'-'))
        return false;
    for (i32 i = start + 1; i < end; ++i) {
        if (!IsDigit(units[i]))
            return false;
    }
    return true;
}

// Where the text really ends: copies of a string stop at an inner 0 unit, and
// the readers work as if on such a copy.
i32 TextEnd(const vCString& s)
{
    i32 end = 0;
    while (end < s.length && s.chars[end])
        ++end;
    return end;
}

// The integer grammar, in unsigned arithmetic so that overflow wraps around
// as two's complement without undefined behaviour.
u64 ReadInteger(const vCString& s)
{
    if (!s.chars)
        return 0;
    i32 start = 0;
    i32 end = TextEnd(s);
    while (start < end && IsWhitespace(s.chars[start]))
        ++start;
    while (end > start && IsWhitespace(s.chars[end - 1]))
        --end;
    const u16* t = s.chars + start;
    i32 n = end - start;

    bool negative = false;
    i32 from = 0;
    for (i32 i = 0; i < n; ++i) {
        if (t[i] == u'-') {
            negative = true;
            from = i + 1;
            break;
        }
    }
    u64 base = 10;
    bool upper = false;
    for (i32 i = 0; i < n; ++i) {
        if (t[i] == u'x' || t[i] == u'X') {
            base = 16;
            upper = true;
            from = i + 1;
            break;
        }
    }
    u64 value = 0;
    for (i32 i = from; i < n; ++i) {
        u16 unit = t[i];
        if (upper && unit >= u'a' && unit <= u'z')
            unit = u16(unit - u'a' + u'A');
        u64 digit;
        if (IsDigit(unit))
            digit = unit - u'0';
        else if (unit >= u'A' && unit <= u'F')
            digit = unit - u'A' + 10;
        else
            break;
        value = value * base + digit;
    }
    return negative ? u64(0) - value : value;
}

// The "C" locale, made once; reading floats through it keeps "." the decimal
// point whatever locale GTK has set from the environment.
locale_t CLocale()
{
    static locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return locale;
}

// Double to single precision as IEEE conversion does it; out-of-range values
// become infinities (or the largest float, when they round down to it)
// instead of being undefined.
f32 NarrowToFloat(f64 value)
{
    if (std::isfinite(value) && std::fabs(value) > f64(FLT_MAX)) {
        // Halfway between FLT_MAX and 2^128; at or above it rounds up.
        const f64 halfway = std::ldexp(1.0, 128) - std::ldexp(1.0, 103);
        f32 magnitude = std::fabs(value) >= halfway ? HUGE_VALF : FLT_MAX;
        return value < 0 ? -magnitude : magnitude;
    }
    return f32(value);
}

// The number at the start of the text by the C library's grammar, on at most
// the first 4095 units and up to the first unit outside ASCII, which is where
// the 8-bit text the grammar was defined on would end the number too.
f64 ReadDouble(const vCString& s)
{
    char text[4096];
    i32 limit = s.chars && s.length > 0 ? s.length : 0;
    if (limit > 4095)
        limit = 4095;
    i32 n = 0;
    while (n < limit && s.chars[n] != 0 && s.chars[n] < 0x80) {
        text[n] = char(s.chars[n]);
        ++n;
    }
    text[n] = 0;
    locale_t locale = CLocale();
    return locale ? strtod_l(text, nullptr, locale) : strtod(text, nullptr);
}

// Splits at "," and hands the first `needed` pieces, trimmed, to `read`; false
// (and nothing read) when there are fewer.
template<typename Read>
bool ReadPieces(const vCString& s, i32 needed, Read read)
{
    vCArray<vCString> parts;
    if (s.Split(parts, u',') < needed)
        return false;
    const vCString whitespace("\t \n\r");
    for (i32 i = 0; i < needed; ++i)
        read(i, parts[i].TrimmedCharacters(whitespace));
    return true;
}

// The decimal text of n, as "%d" writes it, into text (room for 12).
i32 DecimalText(i32 n, char* text)
{
    u32 magnitude = n < 0 ? u32(0) - u32(n) : u32(n);
    char reversed[10];
    i32 digits = 0;
    do {
        reversed[digits++] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    i32 length = 0;
    if (n < 0)
        text[length++] = '-';
    while (digits)
        text[length++] = reversed[--digits];
    text[length] = 0;
    return length;
}

}

bool vCString::IsInteger() const
{
    return chars && IsIntegerText(chars, 0, TextEnd(*this));
}

bool vCString::IsNumber() const
{
    if (!chars)
        return false;
    i32 end = TextEnd(*this);
    for (i32 i = 0; i < end; ++i) {
        if (chars[i] == u'.')
            return IsIntegerText(chars, 0, i) && IsIntegerText(chars, i + 1, end);
    }
    return IsIntegerText(chars, 0, end);
}

i32 vCString::ToLong() const
{
    return i32(u32(ReadInteger(*this)));
}

i64 vCString::ToInt64() const
{
    return i64(ReadInteger(*this));
}

f32 vCString::ToFloat() const
{
    return NarrowToFloat(ReadDouble(*this));
}

CIntPoint vCString::ToIntPoint() const
{
    CIntPoint p;
    i32 values[2] = {};
    if (ReadPieces(*this, 2, [&](i32 i, const vCString& piece) { values[i] = piece.ToLong(); }))
        p.Set(values[0], values[1]);
    return p;
}

CFloatPoint vCString::ToFloatPoint() const
{
    f32 values[2] = {};
    ReadPieces(*this, 2, [&](i32 i, const vCString& piece) { values[i] = piece.ToFloat(); });
    return CFloatPoint(values[0], values[1]);
}

CIntRect vCString::ToIntRect() const
{
    i32 values[4] = {};
    ReadPieces(*this, 4, [&](i32 i, const vCString& piece) { values[i] = piece.ToLong(); });
    return CIntRect(values[0], values[1], values[2], values[3]);
}

CFloatRect vCString::ToFloatRect() const
{
    f32 values[4] = {};
    ReadPieces(*this, 4, [&](i32 i, const vCString& piece) { values[i] = piece.ToFloat(); });
    return CFloatRect(values[0], values[1], values[2], values[3]);
}

vCString::vCString(i32 n)
{
    SetFromLong(n);
}

vCString& vCString::SetFromLong(const i32& n)
{
    // Set as 8-bit text, which sizes the buffer as any 8-bit text does.
    char text[12];
    DecimalText(n, text);
    Set(text);
    return *this;
}

vCString& vCString::AppendLong(const i32& n)
{
    char text[12];
    i32 length = DecimalText(n, text);
    u16 units[12];
    for (i32 i = 0; i <= length; ++i)
        units[i] = u16(text[i]);
    *this += units;
    return *this;
}

vCString operator+(const vCString& a, const i32& n)
{
    vCString result(a);
    result.AppendLong(n);
    return result;
}
