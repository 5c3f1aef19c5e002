#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"
#include "Vorlik/Core/vCBaseObject.h"

#include <cstdarg>

template<typename T>
class vCArray;
class CIntPoint;
class CFloatPoint;
class CIntRect;
class CFloatRect;

// The toolkit's one text type: 16-bit code units (UTF-16 as the platform
// delivers it, counted in units, surrogates not interpreted) in one growable
// buffer that the string owns and takes through the allocation hooks.
//
// Invariants: `chars` null means `capacity` 0 and `length` 0. Otherwise
// `capacity` is a multiple of 16, at least `length` + 1, and
// `chars[length]` is 0. A buffer only grows: every operation that needs N
// slots and finds fewer sets `capacity` to the smallest multiple of 16 above
// N, and only Free (and the destructor) gives the buffer back.
//
// Operations that may need memory answer eSuccess or eOutOfMemory; a failed
// operation leaves the string exactly as it was. Constructors and operations
// that return a new string report nothing: when memory runs out the new
// string is empty.
//
// 8-bit text is Mac OS Roman in both directions. Paths and other texts that
// go to the kernel or GTK are UTF-8: use SetFromUtf8 / ToUtf8 / NewUtf8
// (see vUtf8.h), never GetCString.
class vCString : public vCBaseObject {
public:
    u16* chars { nullptr };
    i32 capacity { 0 };
    i32 length { 0 };

    vCString() = default;
    vCString(const char* text);
    vCString(const u16* text);
    vCString(const vCString& other);
    // Takes over the other string's buffer; the other is left without one.
    vCString(vCString&& other) noexcept;
    vCString(u16 c, i32 count);
    // The decimal text of n.
    explicit vCString(i32 n);
    ~vCString();

    vCString& operator=(const vCString& other);

    // Setting the text.
    eResult Set(const u16* text);
    eResult Set(const char* text);
    eResult SetFromText(const char* text, i32 byteCount);
    // Makes room for `slots` units (terminator included) and sets `length`
    // to slots - 1; the caller fills the units at once. The terminator is
    // written too, so the string is never left unterminated.
    eResult SetBufferSize(i32 slots);
    // Copies up to `maxChars` units of `buffer`, stopping at its first 0
    // unit. `buffer` may point into this string's own buffer.
    eResult CopyStringFromBuffer(const u16* buffer, i32 maxChars);
    void Fill(u16 c, i32 count);
    // Sets the text from `count` units handed over by the platform; a 0 unit
    // among them ends the text. A count of 0 or less leaves the string as it
    // was.
    void SetFromPlatformString(const u16* units, i32 count);
    void Free();

    // UTF-8, for paths and texts exchanged with the kernel and GTK.
    eResult SetFromUtf8(const char* text);
    eResult SetFromUtf8(const char* text, i64 byteCount);
    // Writes the UTF-8 form into `out` (outSize bytes, always 0-terminated
    // when outSize > 0, never a split character) and answers the length the
    // whole text needs, so an answer >= outSize means the text was cut.
    u64 ToUtf8(char* out, u64 outSize) const;
    // The UTF-8 form in a new block from MemHookAlloc (return it with
    // MemHookFree); null when memory runs out.
    char* NewUtf8() const;

    // The text as Mac OS Roman in one process-wide 4096-byte buffer, valid
    // until the next call on any string. At most 4095 units are converted and
    // conversion stops at the first unit that Mac OS Roman cannot represent.
    const char* GetCString() const;

    // Equality with 8-bit text: a null text, or a string without a buffer,
    // answers 0 from both operators.
    bool operator==(const char* text) const;
    bool operator!=(const char* text) const;
    // Equality of two texts, unit by unit; a string without a buffer reads as
    // the empty text here.
    bool operator==(const vCString& other) const;
    bool operator!=(const vCString& other) const { return !(*this == other); }

    eResult operator+=(const vCString& other);
    eResult operator+=(const u16* text);
    vCString& operator+=(const u16& c);

    vCString Left(i32 n) const;

    // Editing in place. Positions and counts are unit indexes from 0; ones
    // past the end are clamped, so nothing reads or writes outside the text.
    // A string without a buffer stays without one, except where noted.
    void Delete(i32 index, i32 count);
    // A string without a buffer becomes a copy of s.
    eResult Insert(const vCString& s, i32 index);
    // A string without a buffer becomes the one unit c.
    eResult InsertChar(u16 c, i32 index);
    // Answers the number of units replaced.
    i32 ReplaceChar(u16 find, u16 with);
    void RemoveLeft(i32 n);
    void KeepRight(i32 n);
    void KeepMid(i32 first, i32 count);
    void Trim(u16 c);
    // A set is a string whose units are its members; an empty one or one
    // without a buffer trims nothing.
    void TrimCharacters(const vCString& set);
    void TrimLeftCharacters(const vCString& set);
    void TrimRightCharacters(const vCString& set);
    // These two leave the allocated empty string in a string without one.
    void KeepLetters();
    void KeepAlphanumeric();

    // Copy forms: the same rules applied to a copy; this string is untouched.
    vCString Deleted(i32 index, i32 count) const;
    vCString Right(i32 n) const;
    vCString Mid(i32 first) const;
    vCString Mid(i32 first, i32 count) const;
    vCString Trimmed(u16 c) const;
    vCString TrimmedLeft(u16 c) const;
    vCString TrimmedRight(u16 c) const;
    vCString TrimmedCharacters(const vCString& set) const;
    vCString TrimmedLeftCharacters(const vCString& set) const;
    vCString TrimmedRightCharacters(const vCString& set) const;
    // Unit by unit: surrogate pairs are not kept together.
    vCString Reversed() const;
    // ASCII letters only, a to z turned into A to Z.
    vCString LettersOnly() const;
    // ASCII letters, upper-cased, and the digits 0 to 9.
    vCString AlphanumericOnly() const;
    // Units first to last, both included, clamped to the text.
    vCString SubString(i32 first, i32 last) const;

    // Searching: an index from 0, or -1 when nothing is found or either
    // string is empty or has no buffer.
    i32 Find(const vCString& sub) const;
    // -1 also when from is outside the text.
    i32 Find(i32 from, const vCString& sub) const;
    // Where the occurrence that ends furthest right starts.
    i32 ReverseFind(const vCString& sub) const;
    i32 FindOneOf(const vCString& set) const;
    i32 ReverseFindOneOf(const vCString& set) const;

    // Appends to parts (not cleared first) the pieces between separators:
    // one more piece than there are separators, empty pieces included; none
    // for an empty string. Answers the array's count afterwards.
    i32 Split(vCArray<vCString>& parts, u16 separator) const;
    // As Split, with every unit of the set ending a piece.
    i32 SplitAtAnyOf(vCArray<vCString>& parts, const vCString& separators) const;
    // Cuts the text at the first occurrence of separator: 0 when found
    // (before and after it, after without the text's last unit when dropLast
    // is set), 2 when not found (before the whole text, after empty), 1 for
    // an empty string (before and after untouched). Either result may be
    // this string itself.
    u32 SplitAt(vCString& before, vCString& after, const vCString& separator, bool dropLast = false) const;
    // Replaces occurrences of find by with, left to right, without overlap
    // and without searching the inserted text; answers the number replaced.
    // When memory runs out the string is left as it was and 0 is answered.
    i32 Replace(const vCString& find, const vCString& with);

    // Number tests. IsInteger: non-empty, the first unit a digit or "-", the
    // rest digits (a lone "-" passes). IsNumber: the same, or two such parts
    // around one ".".
    bool IsInteger() const;
    bool IsNumber() const;

    // Integer readers; they never fail. Whitespace (tab, space, LF, CR) is
    // trimmed at both ends. A "-" first, or else anywhere, makes the value
    // negative and reading starts after it; an "x" or "X" anywhere makes it
    // hexadecimal from just after it. Digits are 0-9 and A-F (A-F also in
    // decimal, so "1A" reads 20); the first other unit ends the number.
    // Overflow wraps around.
    i32 ToLong() const;
    i64 ToInt64() const;
    // The C library's grammar in the "C" locale, whatever the process locale
    // is: leading whitespace, sign, digits, fraction, exponent, hexadecimal
    // floats, inf and nan; 0 when no number starts the text.
    f32 ToFloat() const;
    // Comma-separated values, x then y, or left, top, right, bottom. Too few
    // values give all zeros; each value is trimmed and read as above.
    CIntPoint ToIntPoint() const;
    CFloatPoint ToFloatPoint() const;
    CIntRect ToIntRect() const;
    CFloatRect ToFloatRect() const;

    vCString& SetFromLong(const i32& n);
    vCString& AppendLong(const i32& n);

    // printf-style formatting over 16-bit text, independent of the C
    // library's locale. Conversions: d i u o x X with the lengths hh h l ll q
    // j z t ("%d" and "%ld" both read a 32-bit int, as the toolkit's long is
    // 32 bits; use "%lld" for 64 bits), c (8-bit Mac OS Roman), C (16-bit
    // unit), s (8-bit Mac OS Roman text), S (16-bit text), p, f F e E g G,
    // and %%; flags - + space 0 #, width and precision (also *). Any other
    // conversion is copied as it stands. When memory runs out the string is
    // left as it was.
    void Format(const u16* format, ...);
    void FormatV(const u16* format, va_list args);

    bool IsEmpty() const { return length == 0; }
    bool HasBuffer() const { return chars != nullptr; }

    // Units of a 0-terminated 16-bit text before its terminator; 0 for null.
    static i64 UnitCount(const u16* text);

private:
    // Makes sure of `slots` slots by the growth rule; false when the text
    // would not fit a 32-bit length or memory runs out (nothing changed).
    bool Reserve(i64 slots);
    eResult SetEmpty();
    eResult SetUnits(const u16* units, i64 count);
    eResult AppendUnits(const u16* units, i64 count);
    bool PointsIntoBuffer(const u16* p) const;
    void SetLength(i32 newLength);
    void MoveDown(i32 from, i32 count);
    template<typename Match>
    void TrimWhere(Match match, bool left, bool right);
    template<typename Keep>
    void KeepWhere(Keep keep);
    template<typename IsSeparator>
    i32 SplitWhere(vCArray<vCString>& parts, IsSeparator isSeparator) const;
};

vCString operator+(const vCString& a, const vCString& b);
vCString operator+(const u16* a, const vCString& b);
vCString operator+(const char* a, const vCString& b);
vCString operator+(const vCString& a, const i32& n);

// In-place conversions between 0-terminated and length-prefixed 8-bit text.
char* CStringToPascal(char* s);
unsigned char* PascalToCString(unsigned char* s);
