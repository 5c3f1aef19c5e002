#pragma once

#include <cstring>

#include "Vorlik/Core/MemHooks.h"
#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/vCBaseObject.h"

// An owned block of exactly `count` raw elements of a plain type, taken from
// and returned to the allocation hooks. Nothing is constructed in the
// elements. Users read `count` and `data` directly; a block whose allocation
// failed has null data and a count of 0, so a user that only looks at the
// count never writes through a null pointer.
template<typename T>
class CMemBlockT : public vCBaseObject {
public:
    explicit CMemBlockT(i32 count_ = 0, bool clear = false)
    {
        u64 bytes = 0;
        if (!ByteSize(count_, &bytes))
            return;
        data = static_cast<T*>(MemHookAlloc(size_t(bytes)));
        if (!data)
            return;
        count = count_;
        if (clear)
            memset(data, 0, size_t(bytes));
    }

    virtual ~CMemBlockT()
    {
        if (data)
            MemHookFree(data);
    }

    CMemBlockT(const CMemBlockT&) = delete;
    CMemBlockT& operator=(const CMemBlockT&) = delete;

    // Answers false and leaves the block as it was when memory runs out or
    // the size cannot be represented; the old contents survive up to the
    // smaller size, and `clear` zeroes the whole block.
    bool SetSize(i32 newCount, bool clear)
    {
        if (newCount == 0) {
            if (data)
                MemHookFree(data);
            data = nullptr;
            count = 0;
            return true;
        }
        u64 bytes = 0;
        if (!ByteSize(newCount, &bytes))
            return false;
        T* grown = static_cast<T*>(MemHookRealloc(data, size_t(bytes)));
        if (!grown)
            return false;
        data = grown;
        count = newCount;
        if (clear)
            memset(data, 0, size_t(bytes));
        return true;
    }

    void Clear()
    {
        if (data && count > 0)
            memset(data, 0, size_t(count) * sizeof(T));
    }

    // Copies at most the block's size from source; a negative byte count
    // copies nothing.
    void CopyFrom(const void* source, i32 bytes)
    {
        if (!data || !source || bytes <= 0 || count <= 0)
            return;
        u64 capacity = u64(count) * sizeof(T);
        u64 wanted = u64(bytes);
        memcpy(data, source, size_t(wanted < capacity ? wanted : capacity));
    }

    i32 count { 0 };
    T* data { nullptr };

protected:
    static bool ByteSize(i32 elements, u64* bytes)
    {
        if (elements < 0)
            return false;
        u64 total = u64(elements) * sizeof(T);
        if (total > u64(SIZE_MAX))
            return false;
        *bytes = total;
        return true;
    }
};
