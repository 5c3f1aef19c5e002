#pragma once

#include "Vorlik/Core/Types.h"

// Sets a variable for the length of a scope and puts a value back when the
// scope ends: the variable's earlier value, or a given one (a busy flag set
// to 1 that must end as 0 whatever it held).
template<typename T>
class CValueGuard {
public:
    T oldValue;
    T* target;
    u32 armed { 1 };

    CValueGuard(T* guarded, T newValue)
        : oldValue(*guarded)
        , target(guarded)
    {
        *target = newValue;
    }
    CValueGuard(T* guarded, T newValue, T restoreValue)
        : oldValue(restoreValue)
        , target(guarded)
    {
        *target = newValue;
    }
    ~CValueGuard()
    {
        if (armed && target) {
            *target = oldValue;
            target = nullptr;
        }
    }
    CValueGuard(const CValueGuard&) = delete;
    CValueGuard& operator=(const CValueGuard&) = delete;
};
