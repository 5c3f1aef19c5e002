#pragma once

#include <cstring>
#include <new>

#include "Vorlik/Core/MemHooks.h"
#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"
#include "Vorlik/Core/vCBaseObject.h"

// The toolkit's growable sequence. Elements live by value in one block taken
// through the allocation hooks; they are relocated with raw byte moves, so an
// element type must stay valid when its bytes move to another address (every
// type stored here does: plain values, records, and strings that own a
// separately allocated buffer).
//
// The block grows by a step of its own (a quarter of the count, 8 to 2048
// elements, unless a fixed step is set) and is never shrunk except when the
// array is emptied, so a list that is drained and refilled keeps its storage.
// Indices are not checked: callers keep them within 0..count.
template<typename T>
class vCArray : public vCBaseObject {
public:
    T* data { nullptr };
    i32 count { 0 };
    i32 capacity { 0 };
    // Growth step in elements; -1 picks it from the count.
    i32 growBy { -1 };

    vCArray() = default;
    ~vCArray() { RemoveAll(); }

    // Copying an array is an operation that can fail; use Copy.
    vCArray(const vCArray&) = delete;
    vCArray& operator=(const vCArray&) = delete;

    T& operator[](i32 index) { return data[index]; }
    const T& operator[](i32 index) const { return data[index]; }
    T* begin() { return data; }
    T* end() { return data + count; }
    const T* begin() const { return data; }
    const T* end() const { return data + count; }

    // Sets the number of elements, constructing new ones or destroying the
    // surplus in place. A growBy of 0 or more replaces the stored step. On
    // failure (5) the array, its block and its elements are untouched.
    eResult SetSize(i32 newCount, i32 newGrowBy = -1)
    {
        if (newGrowBy >= 0)
            growBy = newGrowBy;
        if (newCount < 0)
            return eBadParameter;
        if (newCount == count)
            return eSuccess;
        if (newCount == 0) {
            RemoveAll();
            return eSuccess;
        }
        if (!data)
            return AllocateExactly(newCount);
        if (newCount > capacity) {
            eResult result = Grow(newCount);
            if (result != eSuccess)
                return result;
        }
        if (newCount > count)
            ConstructRange(count, newCount);
        else
            DestroyRange(newCount, count);
        count = newCount;
        return eSuccess;
    }

    // Appends a copy of value; 5 leaves the array unchanged. The value may be
    // an element of this array: it is found again after the block moves.
    eResult Add(const T& value)
    {
        if (count >= kMaxCount)
            return eOutOfMemory;
        i32 self = IndexOfOwnElement(&value);
        eResult result = SetSize(count + 1);
        if (result != eSuccess)
            return result;
        data[count - 1] = self >= 0 ? data[self] : value;
        return eSuccess;
    }

    // Inserts before index; an index at or past the end makes the array
    // index + 1 long, the slots in between only default-constructed.
    eResult InsertAt(i32 index, const T& value)
    {
        if (index >= kMaxCount || count >= kMaxCount)
            return eOutOfMemory;
        i32 self = IndexOfOwnElement(&value);
        if (index >= count) {
            eResult result = SetSize(index + 1);
            if (result != eSuccess)
                return result;
            data[index] = self >= 0 ? data[self] : value;
            return eSuccess;
        }
        i32 oldCount = count;
        eResult result = SetSize(count + 1);
        if (result != eSuccess)
            return result;
        data[count - 1].~T();
        memmove(static_cast<void*>(data + index + 1), static_cast<const void*>(data + index),
            size_t(oldCount - index) * sizeof(T));
        ::new (static_cast<void*>(data + index)) T();
        if (self >= 0)
            data[index] = data[self >= index ? self + 1 : self];
        else
            data[index] = value;
        return eSuccess;
    }

    // Removes n elements from index on; the capacity stays.
    void RemoveAt(i32 index, i32 n)
    {
        if (n <= 0)
            return;
        DestroyRange(index, index + n);
        if (index + n != count) {
            memmove(static_cast<void*>(data + index), static_cast<const void*>(data + index + n),
                size_t(count - index - n) * sizeof(T));
        }
        count -= n;
    }

    // Destroys every element and frees the block; growBy stays.
    void RemoveAll()
    {
        DestroyRange(0, count);
        if (data)
            MemHookFree(data);
        data = nullptr;
        count = 0;
        capacity = 0;
    }

    // Makes this array an element-by-element copy of other.
    eResult Copy(const vCArray& other)
    {
        if (&other == this)
            return eSuccess;
        eResult result = SetSize(other.count);
        if (result != eSuccess)
            return result;
        for (i32 i = 0; i < other.count; ++i)
            data[i] = other.data[i];
        return eSuccess;
    }

    // Appends copies of other's elements; other may be this array.
    eResult Append(const vCArray& other)
    {
        i32 oldCount = count;
        i32 added = other.count;
        if (i64(oldCount) + added > kMaxCount)
            return eOutOfMemory;
        eResult result = SetSize(oldCount + added);
        if (result != eSuccess)
            return result;
        for (i32 i = 0; i < added; ++i)
            data[oldCount + i] = other.data[i];
        return eSuccess;
    }

    // Exchanges the contents (block, count, capacity and step) of two arrays.
    void Swap(vCArray& other)
    {
        T* d = data;
        data = other.data;
        other.data = d;
        i32 n = count;
        count = other.count;
        other.count = n;
        n = capacity;
        capacity = other.capacity;
        other.capacity = n;
        n = growBy;
        growBy = other.growBy;
        other.growBy = n;
    }

    // Makes room for `more` elements beyond the count without changing it,
    // so that the next additions up to that many cannot fail.
    eResult Reserve(i32 more)
    {
        if (more <= 0 || i64(count) + more <= capacity)
            return eSuccess;
        if (i64(count) + more > kMaxCount)
            return eOutOfMemory;
        i32 oldCount = count;
        eResult result = SetSize(count + more);
        if (result == eSuccess)
            SetSize(oldCount);
        return result;
    }

    // Tool lists: the first tool whose id is id, or null.
    T FindByID(i32 id) const
        requires requires(T tool) { { tool->GetToolID() }; }
    {
        for (i32 i = 0; i < count; ++i) {
            if (data[i]->GetToolID() == id)
                return data[i];
        }
        return nullptr;
    }

private:
    static constexpr i64 kMaxCount = 0x7FFFFFFF;

    i32 IndexOfOwnElement(const T* value) const
    {
        if (!data || value < data || value >= data + count)
            return -1;
        return i32(value - data);
    }

    eResult AllocateExactly(i32 newCount)
    {
        void* block = MemHookAllocArray(u64(newCount), sizeof(T));
        if (!block)
            return eOutOfMemory;
        data = static_cast<T*>(block);
        capacity = newCount;
        ConstructRange(0, newCount);
        count = newCount;
        return eSuccess;
    }

    i32 StepFor(i32 currentCount) const
    {
        if (growBy >= 0)
            return growBy;
        i32 step = currentCount >> 2;
        if (step < 8)
            return 8;
        if (step > 2048)
            return 2048;
        return step;
    }

    // Reallocates so that newCount (> capacity) fits, plus the growth step.
    eResult Grow(i32 newCount)
    {
        i64 step = StepFor(count);
        i64 newCapacity = newCount > count + step ? newCount + step : count + step;
        if (newCapacity > kMaxCount)
            newCapacity = newCount;
        u64 bytes = 0;
        if (__builtin_mul_overflow(u64(newCapacity), u64(sizeof(T)), &bytes) || bytes > SIZE_MAX)
            return eOutOfMemory;
        void* block = MemHookRealloc(data, size_t(bytes));
        if (!block)
            return eOutOfMemory;
        data = static_cast<T*>(block);
        capacity = i32(newCapacity);
        return eSuccess;
    }

    void ConstructRange(i32 from, i32 to)
    {
        for (i32 i = from; i < to; ++i)
            ::new (static_cast<void*>(data + i)) T();
    }

    void DestroyRange(i32 from, i32 to)
    {
        for (i32 i = from; i < to; ++i)
            data[i].~T();
    }
};
