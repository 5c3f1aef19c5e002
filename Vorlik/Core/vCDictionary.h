#pragma once

#include "Vorlik/Core/ReportError.h"
#include "Vorlik/Core/vCArray.h"

// A vCArray kept in ascending order under its owner's comparison, searched
// by halving. It holds element values only (in practice pointers) and never
// creates or deletes what they point to.
//
// The comparison answers 0 when the probe's key equals the element's,
// positive when the probe sorts before the element and negative when it
// sorts after it (the reverse of the usual three-way compare).
template<typename T>
class vCDictionary : public vCArray<T> {
public:
    using KeyFunction = i32 (*)(T probe, T element, void* context);

    KeyFunction keyFunction { nullptr };
    void* context { nullptr };
    // 0: an element whose key equals one present is refused with 29.
    u32 allowDuplicates { 0 };

    vCDictionary() = default;
    vCDictionary(KeyFunction function, void* functionContext, u32 duplicates = 0)
        : keyFunction(function)
        , context(functionContext)
        , allowDuplicates(duplicates)
    {
    }
    virtual ~vCDictionary() = default;

    virtual vCDictionary& SetKeyFunction(KeyFunction function, void* functionContext)
    {
        keyFunction = function;
        context = functionContext;
        return *this;
    }

    // The index of an element whose key equals key's (with duplicates, the
    // first the search meets), or -1.
    i32 GetIndexOfElement(const T& key) const
    {
        i32 n = this->count;
        if (n == 0)
            return -1;
        if (n == 1)
            return Compare(key, 0) == 0 ? 0 : -1;
        i32 first = Compare(key, 0);
        if (first == 0)
            return 0;
        i32 last = Compare(key, n - 1);
        if (last == 0)
            return n - 1;
        if (first > 0 || last < 0)
            return -1;
        // lo and hi always hold elements known to differ from the key; each
        // turn narrows them, so the loop ends even under a comparison that
        // contradicts itself.
        i32 lo = 0;
        i32 hi = n - 1;
        i32 mid = Half(n);
        for (;;) {
            i32 r = Compare(key, mid);
            if (r == 0)
                return mid;
            if (r < 0) {
                if (mid + 1 >= hi)
                    return -1;
                lo = mid;
                mid = mid + Half(hi - mid);
            } else {
                if (mid - 1 <= lo)
                    return -1;
                hi = mid;
                mid = lo + Half(mid - lo);
            }
        }
    }

    // 0 when inserted, 29 for a refused duplicate, 5 when memory runs out,
    // 6 when no comparison is set (after telling the user).
    eResult AddKey(const T& key)
    {
        if (!keyFunction) {
            ShowStandardAlert("Message", "vCDictionary::AddKey() called without a valid key return function set");
            return eBadParameter;
        }
        i32 n = this->count;
        if (n == 0)
            return this->Add(key);
        i32 first = Compare(key, 0);
        if (n == 1) {
            if (first > 0)
                return this->InsertAt(0, key);
            if (first == 0 && !allowDuplicates)
                return eDuplicateKey;
            return this->Add(key);
        }
        if (first > 0)
            return this->InsertAt(0, key);
        if (first == 0)
            return allowDuplicates ? this->InsertAt(0, key) : eDuplicateKey;
        i32 last = Compare(key, n - 1);
        if (last < 0)
            return this->Add(key);
        if (last == 0)
            return allowDuplicates ? this->Add(key) : eDuplicateKey;
        i32 index = InsertionIndex(key, n);
        if (index < 0)
            return eDuplicateKey;
        return this->InsertAt(index, key);
    }

    // 0 when an element with an equal key was removed, 31 when none exists.
    virtual eResult RemoveKey(const T& key)
    {
        i32 index = GetIndexOfElement(key);
        if (index < 0)
            return eKeyNotFound;
        this->RemoveAt(index, 1);
        return eSuccess;
    }

private:
    static i32 Half(i32 value) { return i32(u32(value) >> 1); }

    i32 Compare(const T& key, i32 index) const { return keyFunction(key, this->data[index], context); }

    // For n >= 2 with the key strictly between the first and last elements,
    // or equal to an inner one; a refused duplicate is caught by the caller.
    i32 InsertionIndex(const T& key, i32 n) const
    {
        i32 lo = 0;
        i32 hi = n - 1;
        i32 mid = Half(n);
        for (;;) {
            i32 r = Compare(key, mid);
            if (r == 0)
                return allowDuplicates ? mid : -1;
            if (r < 0) {
                if (mid + 1 >= hi)
                    return hi;
                lo = mid;
                mid = mid + Half(hi - mid);
            } else {
                if (mid - 1 <= lo)
                    return mid;
                hi = mid;
                mid = lo + Half(mid - lo);
            }
        }
    }
};
