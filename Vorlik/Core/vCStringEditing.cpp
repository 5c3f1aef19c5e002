// The operations of vCString that look inside the text: editing, trimming,
// searching, splitting and replacing.

#include <cstring>

#include "Vorlik/Core/vCArray.h"
#include "Vorlik/Core/vCString.h"

namespace {

// A linear scan, so a set can be an ordinary string in any order, with repeats. For an empty set
// or one without a buffer, length is 0 and the loop ends before chars is read.
bool InSet(u16 unit, const vCString& set)
{
    for (i32 i = 0; i < set.length; ++i) {
        if (set.chars[i] == unit)
            return true;
    }
    return false;
}

bool IsUpper(u16 unit) { return unit >= u'A' && unit <= u'Z'; }
bool IsLower(u16 unit) { return unit >= u'a' && unit <= u'z'; }
bool IsDigit(u16 unit) { return unit >= u'0' && unit <= u'9'; }

i32 Clamp(i32 value, i32 low, i32 high)
{
    return value < low ? low : value > high ? high : value;
}

// The copying forms of the in-place edits: a copy with `edit` applied.
template<typename Edit>
vCString EditedCopy(const vCString& text, Edit edit)
{
    // When memory runs out the copy has no buffer, so an edit passed here must cope with null
    // chars.
    vCString copy(text);
    edit(copy);
    return copy;
}

// Compares raw bytes with no range check: the caller must see to it that at is not negative and
// that at + sub.length does not pass text.length. Find, ReverseFind and Replace do so through
// their loop bounds.
bool MatchesAt(const vCString& text, i32 at, const vCString& sub)
{
    return memcmp(text.chars + at, sub.chars, size_t(sub.length) * sizeof(u16)) == 0;
}

}

// Writes through chars, so the string needs a buffer with more than newLength slots. Shortening
// edits call it last, because the terminator may land on a unit that still had to be moved.
void vCString::SetLength(i32 newLength)
{
    length = newLength;
    chars[length] = 0;
}

// The last step of the edits that keep one run of the text. Callers have clamped already, so from
// + count is at most length. The two ranges may overlap, hence memmove; with from 0 the text is
// just cut short.
void vCString::MoveDown(i32 from, i32 count)
{
    if (count > 0 && from > 0)
        memmove(chars, chars + from, size_t(count) * sizeof(u16));
    SetLength(count);
}

void vCString::Delete(i32 index, i32 count)
{
    if (!chars || length == 0 || index < 0 || index > length || count <= 0)
        return;
    // Compares with what remains after index, since index + count could overflow. For length 5,
    // index 3 and count 10, n is 2. An index equal to length gives 0 and changes nothing.
    i32 n = count < length - index ? count : length - index;
    if (n == 0)
        return;
    memmove(chars + index, chars + index + n, size_t(length - index - n) * sizeof(u16));
    SetLength(length - n);
}

eResult vCString::Insert(const vCString& s, i32 index)
{
    if (s.length == 0)
        return eSuccess;
    if (!chars)
        return Set(s.chars);
    // Inserting a string into itself needs a separate copy: Reserve may move the buffer, and the
    // memmove shifts the very units being read. The nested call gets a different object, so this
    // happens once.
    if (&s == this) {
        vCString copy(s);
        if (!copy.chars)
            return eOutOfMemory;
        return Insert(copy, index);
    }
    i32 at = Clamp(index, 0, length);
    if (!Reserve(i64(length) + s.length + 1))
        return eOutOfMemory;
    // The tail moves up first to open a gap; writing s first would overwrite it. Inserting "XY" at
    // 1 in "abc" moves "bc" to index 3 and gives "aXYbc".
    memmove(chars + at + s.length, chars + at, size_t(length - at) * sizeof(u16));
    memcpy(chars + at, s.chars, size_t(s.length) * sizeof(u16));
    SetLength(length + s.length);
    return eSuccess;
}

eResult vCString::InsertChar(u16 c, i32 index)
{
    i32 at = chars ? Clamp(index, 0, length) : 0;
    // Two slots beyond length: the new unit and the terminator. Without a buffer length is 0, and
    // the memmove below then moves nothing.
    if (!Reserve(i64(length) + 2))
        return eOutOfMemory;
    memmove(chars + at + 1, chars + at, size_t(length - at) * sizeof(u16));
    chars[at] = c;
    SetLength(length + 1);
    return eSuccess;
}

i32 vCString::ReplaceChar(u16 find, u16 with)
{
    i32 replaced = 0;
    for (i32 i = 0; i < length; ++i) {
        if (chars[i] == find) {
            chars[i] = with;
            ++replaced;
        }
    }
    return replaced;
}

void vCString::RemoveLeft(i32 n)
{
    if (!chars || n <= 0)
        return;
    if (n >= length)
        SetLength(0);
    else
        MoveDown(n, length - n);
}

// Zero or a negative n empties the text but keeps the buffer. For "hello" and n 2 the run starts
// at 5 - 2 = 3, leaving "lo".
void vCString::KeepRight(i32 n)
{
    if (!chars || n >= length)
        return;
    if (n <= 0)
        SetLength(0);
    else
        MoveDown(length - n, n);
}

void vCString::KeepMid(i32 first, i32 count)
{
    if (!chars)
        return;
    if (first < 0)
        first = 0;
    // Past this test length - first is at least 1, so the smaller of it and count can be taken
    // without forming first + count.
    if (first >= length || count <= 0) {
        SetLength(0);
        return;
    }
    MoveDown(first, count < length - first ? count : length - first);
}

// Both ends are found before anything moves, so match may read this same string, as when it is
// passed as its own set. The right scan stops at start, so a text made up of matching units gives
// an empty run. Trimming "-" from "--a-" finds start 2 and end 3, and one unit is moved down.
template<typename Match>
void vCString::TrimWhere(Match match, bool left, bool right)
{
    if (!chars || length == 0)
        return;
    i32 start = 0;
    if (left) {
        while (start < length && match(chars[start]))
            ++start;
    }
    i32 end = length;
    if (right) {
        while (end > start && match(chars[end - 1]))
            --end;
    }
    MoveDown(start, end - start);
}

void vCString::Trim(u16 c)
{
    TrimWhere([c](u16 unit) { return unit == c; }, true, true);
}

void vCString::TrimCharacters(const vCString& set)
{
    TrimWhere([&set](u16 unit) { return InSet(unit, set); }, true, true);
}

void vCString::TrimLeftCharacters(const vCString& set)
{
    TrimWhere([&set](u16 unit) { return InSet(unit, set); }, true, false);
}

void vCString::TrimRightCharacters(const vCString& set)
{
    TrimWhere([&set](u16 unit) { return InSet(unit, set); }, false, true);
}

// Filters in place: kept is at most i, so a write does not reach a unit still to be read. Lower
// case is raised before keep is asked, which is why the predicates test IsUpper alone. "a1-b"
// becomes "AB" in KeepLetters and "A1B" in KeepAlphanumeric.
template<typename Keep>
void vCString::KeepWhere(Keep keep)
{
    if (!chars) {
        SetEmpty();
        return;
    }
    i32 kept = 0;
    for (i32 i = 0; i < length; ++i) {
        u16 unit = chars[i];
        if (IsLower(unit))
            unit = u16(unit - u'a' + u'A');
        if (keep(unit))
            chars[kept++] = unit;
    }
    SetLength(kept);
}

void vCString::KeepLetters()
{
    KeepWhere([](u16 unit) { return IsUpper(unit); });
}

void vCString::KeepAlphanumeric()
{
    KeepWhere([](u16 unit) { return IsUpper(unit) || IsDigit(unit); });
}

vCString vCString::Deleted(i32 index, i32 count) const
{
    return EditedCopy(*this, [&](vCString& copy) { copy.Delete(index, count); });
}

vCString vCString::Right(i32 n) const
{
    return EditedCopy(*this, [&](vCString& copy) { copy.KeepRight(n); });
}

vCString vCString::Mid(i32 first) const
{
    return EditedCopy(*this, [&](vCString& copy) { copy.RemoveLeft(first); });
}

vCString vCString::Mid(i32 first, i32 count) const
{
    return EditedCopy(*this, [&](vCString& copy) { copy.KeepMid(first, count); });
}

vCString vCString::Trimmed(u16 c) const
{
    return EditedCopy(*this, [&](vCString& copy) { copy.Trim(c); });
}

vCString vCString::TrimmedLeft(u16 c) const
{
    return EditedCopy(*this, [&](vCString& copy) { copy.TrimWhere([c](u16 unit) { return unit == c; }, true, false); });
}

vCString vCString::TrimmedRight(u16 c) const
{
    return EditedCopy(*this, [&](vCString& copy) { copy.TrimWhere([c](u16 unit) { return unit == c; }, false, true); });
}

vCString vCString::TrimmedCharacters(const vCString& set) const
{
    return EditedCopy(*this, [&](vCString& copy) { copy.TrimCharacters(set); });
}

vCString vCString::TrimmedLeftCharacters(const vCString& set) const
{
    return EditedCopy(*this, [&](vCString& copy) { copy.TrimLeftCharacters(set); });
}

vCString vCString::TrimmedRightCharacters(const vCString& set) const
{
    return EditedCopy(*this, [&](vCString& copy) { copy.TrimRightCharacters(set); });
}

vCString vCString::Reversed() const
{
    vCString copy(*this);
    // If the copy got no memory its length is 0, j starts at -1 and the loop does not run.
    for (i32 i = 0, j = copy.length - 1; i < j; ++i, --j) {
        u16 unit = copy.chars[i];
        copy.chars[i] = copy.chars[j];
        copy.chars[j] = unit;
    }
    return copy;
}

vCString vCString::LettersOnly() const
{
    return EditedCopy(*this, [&](vCString& copy) { copy.KeepLetters(); });
}

vCString vCString::AlphanumericOnly() const
{
    return EditedCopy(*this, [&](vCString& copy) { copy.KeepAlphanumeric(); });
}

vCString vCString::SubString(i32 first, i32 last) const
{
    vCString result;
    // SplitWhere relies on first > last giving an empty text: that is how it asks for an empty
    // piece.
    if (!chars || first > last) {
        result.SetEmpty();
        return result;
    }
    if (first < 0)
        first = 0;
    if (last > length - 1)
        last = length - 1;
    if (first >= length) {
        result.SetEmpty();
        return result;
    }
    // Both ends are included, hence the + 1. "hello" with first 1 and last 9 has last clamped to
    // 4, so 4 units are copied: "ello".
    result.CopyStringFromBuffer(chars + first, last - first + 1);
    return result;
}

i32 vCString::Find(const vCString& sub) const
{
    return Find(0, sub);
}

i32 vCString::Find(i32 from, const vCString& sub) const
{
    if (length == 0 || sub.length == 0 || from < 0 || from >= length)
        return -1;
    // When sub is longer than the text the bound is negative, and the loop does not run.
    for (i32 i = from; i <= length - sub.length; ++i) {
        if (MatchesAt(*this, i, sub))
            return i;
    }
    return -1;
}

i32 vCString::ReverseFind(const vCString& sub) const
{
    if (length == 0 || sub.length == 0)
        return -1;
    // Starts at the last place where sub still fits. "aa" in "aaa" is found at 1, where Find
    // answers 0.
    for (i32 i = length - sub.length; i >= 0; --i) {
        if (MatchesAt(*this, i, sub))
            return i;
    }
    return -1;
}

i32 vCString::FindOneOf(const vCString& set) const
{
    for (i32 i = 0; i < length; ++i) {
        if (InSet(chars[i], set))
            return i;
    }
    return -1;
}

i32 vCString::ReverseFindOneOf(const vCString& set) const
{
    for (i32 i = length - 1; i >= 0; --i) {
        if (InSet(chars[i], set))
            return i;
    }
    return -1;
}

// The end of the text counts as a closing separator, so the last piece goes through the same
// branch. i == length is tested first, which keeps the terminator away from isSeparator. "a,,b"
// split at "," asks for SubString(0, 0), (2, 1) and (3, 3): "a", an empty piece and "b".
template<typename IsSeparator>
i32 vCString::SplitWhere(vCArray<vCString>& parts, IsSeparator isSeparator) const
{
    if (!chars || length == 0)
        return 0;
    i32 start = 0;
    for (i32 i = 0; i <= length; ++i) {
        if (i == length || isSeparator(chars[i])) {
            // A piece that cannot be stored for lack of memory is dropped;
            // splitting reports no failure.
            parts.Add(SubString(start, i - 1));
            start = i + 1;
        }
    }
    return parts.count;
}

i32 vCString::Split(vCArray<vCString>& parts, u16 separator) const
{
    return SplitWhere(parts, [separator](u16 unit) { return unit == separator; });
}

i32 vCString::SplitAtAnyOf(vCArray<vCString>& parts, const vCString& separators) const
{
    return SplitWhere(parts, [&separators](u16 unit) { return InSet(unit, separators); });
}

u32 vCString::SplitAt(vCString& before, vCString& after, const vCString& separator, bool dropLast) const
{
    if (!chars || length == 0)
        return 1;
    // Both parts are made from the text as it is now, then stored: either
    // may be this string.
    i32 at = Find(separator);
    if (at < 0) {
        vCString whole(*this);
        before = whole;
        after.SetEmpty();
        return 2;
    }
    // A separator at index 0 makes last -1, so head is empty. For "key=value" cut at "=", at is 3,
    // head is units 0 to 2 and the tail starts at 4.
    vCString head = SubString(0, at - 1);
    i32 tailStart = at + separator.length;
    vCString tail;
    tail.CopyStringFromBuffer(chars + tailStart, length - tailStart - (dropLast ? 1 : 0));
    before = head;
    after = tail;
    return 0;
}

// The new text grows in result while this string is only read, so find or with may be this string
// too, and a failure on the way needs no undoing.
i32 vCString::Replace(const vCString& find, const vCString& with)
{
    if (length == 0 || find.length == 0)
        return 0;
    // One pass over the old text gives what repeated search-and-rebuild
    // would: occurrences left to right, none overlapping, inserted text never
    // searched.
    vCString result;
    if (result.SetEmpty() != eSuccess)
        return 0;
    i32 replaced = 0;
    i32 runStart = 0;
    i32 i = 0;
    while (i <= length - find.length) {
        if (!MatchesAt(*this, i, find)) {
            ++i;
            continue;
        }
        // Adds the unmatched run before the occurrence, then the replacement. Replacing "ab" by
        // "x" in "abcab" adds nothing and "x" at 0, then "c" and "x" at 3: "xcx".
        if (result.AppendUnits(chars + runStart, i - runStart) != eSuccess
            || result.AppendUnits(with.chars, with.length) != eSuccess)
            return 0;
        ++replaced;
        i += find.length;
        runStart = i;
    }
    if (replaced == 0)
        return 0;
    if (result.AppendUnits(chars + runStart, length - runStart) != eSuccess || Set(result.chars) != eSuccess)
        return 0;
    return replaced;
}
