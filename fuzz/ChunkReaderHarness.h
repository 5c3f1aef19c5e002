#pragma once

// The shared frame of the chunk reader fuzz targets: the input as a memory
// stream, and a check that stops the run where an invariant fails.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Vorlik/Core/CMemBlock.h"
#include "Vorlik/Core/vCMemFile.h"

namespace fuzzing {

inline void Check(bool condition)
{
    if (!condition)
        abort();
}

// Runs `body` on a memory stream over a copy of the input. Inputs past
// 64 KB are passed over: a chunk's paths are all reached well below that.
template<typename Body>
int WithInputStream(const uint8_t* data, size_t size, Body body)
{
    if (size > 1 << 16)
        return 0;
    CMemBlock block { i32(size) };
    if (size)
        memcpy(block.data, data, size);
    vCMemFile stream(&block);
    body(stream);
    return 0;
}

} // namespace fuzzing
