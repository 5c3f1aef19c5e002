#pragma once

// The renderer's AVX2 rows are built for that level whatever the build
// machine's own, and used only where the processor has it (BestShadePath).
#define VELMORA_AVX2 __attribute__((target("avx2")))
