#include "Document/Cells/CellAssembly.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define CELL_ASSEMBLY_X86 1
#endif

namespace {

constexpr i32 kCellBytes = 10;

void AssemblePlain(u8* out, const u8* colour, const u8* thickness, const u8* wetness, const u8* gloss,
    const u8* level, i32 n)
{
    for (i32 i = 0; i < n; ++i, out += kCellBytes) {
        u32 c;
        u16 t, w;
        memcpy(&c, colour + i64(i) * 4, 4);
        memcpy(&t, thickness + i64(i) * 2, 2);
        memcpy(&w, wetness + i64(i) * 2, 2);
        u64 low = u64(c) | u64(t) << 32 | u64(w) << 48;
        u16 high = u16(gloss[i] | level[i] << 8);
        memcpy(out, &low, 8);
        memcpy(out + 8, &high, 2);
    }
}

#if defined(CELL_ASSEMBLY_X86)
// Eight cells are 80 bytes, five registers. Each is shuffled together
// from the cells' first eight bytes (two cells a register: L0 … L3) and
// their last two (GV); a shuffle index of 0x80 gives a zero byte.
// kShuffles[j][s] picks output register j's bytes from source s (L0 … L3,
// GV).
struct ShuffleTable {
    u8 index[5][5][16];
};

constexpr ShuffleTable MakeShuffles()
{
    ShuffleTable t {};
    for (i32 j = 0; j < 5; ++j) {
        for (i32 s = 0; s < 5; ++s)
            for (i32 b = 0; b < 16; ++b)
                t.index[j][s][b] = 0x80;
        for (i32 b = 0; b < 16; ++b) {
            i32 p = 16 * j + b;
            i32 cell = p / kCellBytes;
            i32 offset = p % kCellBytes;
            if (offset < 8)
                t.index[j][cell / 2][b] = u8((cell % 2) * 8 + offset);
            else
                t.index[j][4][b] = u8(cell * 2 + offset - 8);
        }
    }
    return t;
}

constexpr ShuffleTable kShuffles = MakeShuffles();

__attribute__((target("ssse3"))) inline __m128i Pick(__m128i source, i32 j, i32 s)
{
    return _mm_shuffle_epi8(source, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kShuffles.index[j][s])));
}

__attribute__((target("ssse3"))) void AssembleSSSE3(u8* out, const u8* colour, const u8* thickness,
    const u8* wetness, const u8* gloss, const u8* level, i32 n)
{
    i32 i = 0;
    for (; i + 8 <= n; i += 8, out += 8 * kCellBytes) {
        __m128i c0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colour + i64(i) * 4));
        __m128i c1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colour + i64(i) * 4 + 16));
        __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(thickness + i64(i) * 2));
        __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(wetness + i64(i) * 2));
        __m128i g = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(gloss + i));
        __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(level + i));
        __m128i tw0 = _mm_unpacklo_epi16(t, w);
        __m128i tw1 = _mm_unpackhi_epi16(t, w);
        __m128i l0 = _mm_unpacklo_epi32(c0, tw0);
        __m128i l1 = _mm_unpackhi_epi32(c0, tw0);
        __m128i l2 = _mm_unpacklo_epi32(c1, tw1);
        __m128i l3 = _mm_unpackhi_epi32(c1, tw1);
        __m128i gv = _mm_unpacklo_epi8(g, v);
        __m128i o0 = _mm_or_si128(Pick(l0, 0, 0), Pick(gv, 0, 4));
        __m128i o1 = _mm_or_si128(_mm_or_si128(Pick(l0, 1, 0), Pick(l1, 1, 1)), Pick(gv, 1, 4));
        __m128i o2 = _mm_or_si128(_mm_or_si128(Pick(l1, 2, 1), Pick(l2, 2, 2)), Pick(gv, 2, 4));
        __m128i o3 = _mm_or_si128(_mm_or_si128(Pick(l2, 3, 2), Pick(l3, 3, 3)), Pick(gv, 3, 4));
        __m128i o4 = _mm_or_si128(Pick(l3, 4, 3), Pick(gv, 4, 4));
        __m128i* o = reinterpret_cast<__m128i*>(out);
        _mm_storeu_si128(o, o0);
        _mm_storeu_si128(o + 1, o1);
        _mm_storeu_si128(o + 2, o2);
        _mm_storeu_si128(o + 3, o3);
        _mm_storeu_si128(o + 4, o4);
    }
    AssemblePlain(out, colour + i64(i) * 4, thickness + i64(i) * 2, wetness + i64(i) * 2, gloss + i, level + i,
        n - i);
}
#endif

}

eCellAssemblyPath BestCellAssemblyPath()
{
#if defined(CELL_ASSEMBLY_X86)
    static const eCellAssemblyPath best = __builtin_cpu_supports("ssse3") ? kCellAssemblySSSE3 : kCellAssemblyPlain;
    return best;
#else
    return kCellAssemblyPlain;
#endif
}

void AssembleCells(u8* out, const u8* colour, const u8* thickness, const u8* wetness, const u8* gloss,
    const u8* level, i32 n, eCellAssemblyPath path)
{
#if defined(CELL_ASSEMBLY_X86)
    if (path == kCellAssemblySSSE3) {
        AssembleSSSE3(out, colour, thickness, wetness, gloss, level, n);
        return;
    }
#else
    (void)path;
#endif
    AssemblePlain(out, colour, thickness, wetness, gloss, level, n);
}
