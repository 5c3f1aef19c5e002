#pragma once

#include "Vorlik/Core/Types.h"

// Deletes a newly created object when the scope ends before the object was
// handed to its owner. The guard looks at the variable only when it ends, so
// the object may be created after the guard; once handed on, the creator
// disarms the guard (armed = 0).
template<typename T>
class CPtrGuard {
public:
    T** target;
    u32 armed { 1 };

    explicit CPtrGuard(T** guarded)
        : target(guarded)
    {
    }
    ~CPtrGuard()
    {
        if (armed && target && *target) {
            delete *target;
            *target = nullptr;
        }
    }
    CPtrGuard(const CPtrGuard&) = delete;
    CPtrGuard& operator=(const CPtrGuard&) = delete;

    void Disarm() { armed = 0; }
};
