#pragma once

#include <cstring>

#include "Vorlik/Core/CMemBlockT.h"
#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"
#include "Vorlik/Imaging/Images/RLERuns.h"

// What the 32-bit and 8-bit run-length images have in common, in elements
// of T: a row table of one u32 index per row, then each row's runs, each a
// header element n and one value for a repeat, or n with the top bit set
// and n values for a literal, and one spare 0 element at the end. The data
// is either that run form (`encoded`) or the plain pixels.
//
// The coder reads the image through a row source, so that pairing and
// copying pixels stay in code written for each depth. A source has
// `width`, `height`, `kLongestRun`, `Row(y)` (a pointer to row y),
// `Pairs(row, a, b)` (whether pixels a and b may share a repeat run),
// `At(row, i)` (pixel i as stored) and `Copy(out, row, from, length)`.
template<typename T>
class CRLEBaseT : public CMemBlockT<T> {
public:
    void SetCursor(u32 x, i32 y);
    T ReadNext()
    {
        T value = *pos;
        if (!encoded) {
            ++pos;
            return value;
        }
        if (literal)
            ++pos;
        if (--remaining == 0) {
            if (!literal)
                ++pos;
            T header = *pos++;
            remaining = i32(header & kLengthMask);
            literal = u32(header >> kTopBit);
        }
        return value;
    }

    i32 width { 0 };
    i32 height { 0 };
    u32 encoded { 0 };
    T* pos { nullptr };
    u32 literal { 0 };
    i32 remaining { 0 };

protected:
    static constexpr u32 kTopBit = 8 * sizeof(T) - 1;
    static constexpr T kLiteralFlag = T(T(1) << kTopBit);
    static constexpr T kLengthMask = T(kLiteralFlag - 1);
    // A row table entry is a u32, whatever the element size.
    static constexpr i64 kIndexElements = i64(sizeof(u32) / sizeof(T));

    CRLEBaseT()
        : CMemBlockT<T>(0, false)
    {
    }

    template<typename Rows>
    static i64 EstimateRows(Rows rows);
    template<typename Rows>
    eResult WriteRuns(Rows rows);
    // A known estimate (EstimateRows's answer for the same pixels) saves
    // working it out again; -1 works it out.
    template<typename Rows>
    eResult EncodeRows(Rows rows, bool locked, i64 knownEstimate = -1);

    // Splits one row into runs; a source with `RepeatEnd(row, first, from,
    // limit)` finds the end of its repeat runs itself.
    template<typename Rows, typename Row, typename Emit>
    static void SplitRow(const Rows& rows, Row row, Emit emit)
    {
        auto pairs = [&rows, row](i32 a, i32 b) { return rows.Pairs(row, a, b); };
        if constexpr (requires { rows.RepeatEnd(row, 0, 0, 0); })
            SplitRowIntoRunsWith(
                rows.width, Rows::kLongestRun, pairs,
                [&rows, row](i32 first, i32 from, i32 limit) { return rows.RepeatEnd(row, first, from, limit); }, emit);
        else
            SplitRowIntoRuns(rows.width, Rows::kLongestRun, pairs, emit);
    }

private:
    // Entries are copied byte-wise because an 8-bit table is not aligned
    // for u32.
    u32 RowStart(i32 y) const
    {
        u32 at = 0;
        memcpy(&at, this->data + kIndexElements * y, sizeof(at));
        return at;
    }
    void SetRowStart(i32 y, u32 at) { memcpy(this->data + kIndexElements * y, &at, sizeof(at)); }
};

// The run size of the whole image in elements, or the plain size when
// images are too small to gain or runs come within ten elements of it.
template<typename T>
template<typename Rows>
i64 CRLEBaseT<T>::EstimateRows(Rows rows)
{
    i64 plain = i64(rows.width) * rows.height;
    if (rows.width < 9 || rows.height < 9)
        return plain;
    i64 limit = plain - 10;
    i64 size = kIndexElements * rows.height;
    for (i32 y = 0; y < rows.height && size < limit; ++y) {
        const T* row = rows.Row(y);
        SplitRow(rows, row, [&size, limit](bool repeat, i32, i32 length) {
                size += repeat ? 2 : 1 + length;
                return size < limit;
            });
    }
    return size >= limit ? plain : size + 1;
}

// Writes the run form into the block as it is sized; data that does not fit
// answers 6 and leaves the block marked plain.
template<typename T>
template<typename Rows>
eResult CRLEBaseT<T>::WriteRuns(Rows rows)
{
    T* out = this->data;
    i64 size = this->count;
    i64 at = kIndexElements * rows.height;
    if (at > size)
        return eBadParameter;
    bool fits = true;
    for (i32 y = 0; y < rows.height && fits; ++y) {
        SetRowStart(y, u32(at));
        const T* row = rows.Row(y);
        SplitRow(rows, row, [&](bool repeat, i32 first, i32 length) {
                i64 need = repeat ? 2 : 1 + length;
                if (at + need > size) {
                    fits = false;
                    return false;
                }
                if (repeat) {
                    out[at] = T(length);
                    out[at + 1] = rows.At(row, first);
                } else {
                    out[at] = T(T(length) | kLiteralFlag);
                    rows.Copy(out + at + 1, row, first, length);
                }
                at += need;
                return true;
            });
    }
    if (!fits)
        return eBadParameter;
    encoded = 1;
    return eSuccess;
}

// Keeps the plain pixels unless runs save a fifth of the size. When memory
// runs out the previous contents stay as they were.
template<typename T>
template<typename Rows>
eResult CRLEBaseT<T>::EncodeRows(Rows rows, bool locked, i64 knownEstimate)
{
    if (!locked)
        return eOutOfMemory;
    i64 plain = i64(rows.width) * rows.height;
    i64 estimate = knownEstimate >= 0 ? knownEstimate : EstimateRows(rows);
    if (FourFifthsOf(plain) <= estimate) {
        if (!this->SetSize(i32(plain), true))
            return eOutOfMemory;
        encoded = 0;
        for (i32 y = 0; y < rows.height; ++y)
            rows.Copy(this->data + i64(y) * rows.width, rows.Row(y), 0, rows.width);
    } else {
        if (!this->SetSize(i32(estimate), true))
            return eOutOfMemory;
        encoded = 0;
        eResult result = WriteRuns(rows);
        if (result != eSuccess)
            return result;
    }
    width = rows.width;
    height = rows.height;
    return eSuccess;
}
