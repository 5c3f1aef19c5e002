#pragma once

// The renderer's AVX-512 rows are built for that level whatever the build
// machine's own, and used only where the processor has it (BestShadePath).
#define VELMORA_AVX512 __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl,avx512vbmi,avx2")))

// GCC 12's AVX-512 shifts and conversions start from an undefined register
// it then warns about; every lane of their results is written. The rows sit
// between these two, which turn those warnings off.
#if defined(__GNUC__) && !defined(__clang__)
#define VELMORA_AVX512_ROWS_BEGIN                                   \
    _Pragma("GCC diagnostic push")                                  \
    _Pragma("GCC diagnostic ignored \"-Wmaybe-uninitialized\"")     \
    _Pragma("GCC diagnostic ignored \"-Wuninitialized\"")
#else
#define VELMORA_AVX512_ROWS_BEGIN                                   \
    _Pragma("GCC diagnostic push")                                  \
    _Pragma("GCC diagnostic ignored \"-Wuninitialized\"")
#endif
#define VELMORA_AVX512_ROWS_END _Pragma("GCC diagnostic pop")
