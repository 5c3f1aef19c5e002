/*
 * Interleaves five separate channel arrays into packed ten-byte cells, with one scalar loop and
 * three x86 vector loops that must agree byte for byte. AssembleCells dispatches on a path the
 * caller has picked, normally once through BestCellAssemblyPath and then reused for many rows. The
 * vector loops share one compile-time shuffle table and hand their leftover cells down a chain:
 * AVX-512, AVX2, SSSE3, plain. A path therefore needs the processor features of every narrower one
 * too, which CellAssemblyPathRuns checks.
 */
#include "Document/Cells/CellAssembly.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Guards the intrinsics, the shuffle table and the processor checks together; other processors
// build only the plain loop.
#define CELL_ASSEMBLY_X86 1
#endif

namespace {

// The cell layout is colour in bytes 0 to 3, thickness in 4 and 5, wetness in 6 and 7, gloss in 8
// and level in 9. The shuffle table and the 80-byte strides below depend on this size and on the
// split into eight bytes plus two.
constexpr i32 kCellBytes = 10;

// Takes any count, and writes nothing for n of zero or less. Every vector path ends here with at
// most seven cells.
void AssemblePlain(u8* out, const u8* colour, const u8* thickness, const u8* wetness, const u8* gloss,
    const u8* level, i32 n)
{
    for (i32 i = 0; i < n; ++i, out += kCellBytes) {
        u32 c;
        u16 t, w;
        // memcpy keeps these loads valid at any address, as the channel pointers are plain bytes
        // with no alignment promised.
        memcpy(&c, colour + i64(i) * 4, 4);
        memcpy(&t, thickness + i64(i) * 2, 2);
        memcpy(&w, wetness + i64(i) * 2, 2);
        // On a little-endian machine the lowest bits land first, so colour, thickness and wetness
        // fall into bytes 0 to 7 in that order.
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

// Works backwards from each output byte to the one source byte that supplies it. For j = 1, b = 0
// the output byte is p = 16, which is cell 1, offset 6: source L0, index 8 + 6 = 14. Two bytes on,
// p = 18 is offset 8 of the same cell, its gloss, taken from GV at index 2.
constexpr ShuffleTable MakeShuffles()
{
    ShuffleTable t {};
    for (i32 j = 0; j < 5; ++j) {
        // Starting from all 0x80 means each source gives zero wherever it has nothing to supply,
        // so the picked pieces can be joined with a plain OR.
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

// The target attribute lets this compile without the instruction set being enabled for the whole
// build. The index load is unaligned because the table is an array of bytes.
__attribute__((target("ssse3"))) inline __m128i Pick(__m128i source, i32 j, i32 s)
{
    return _mm_shuffle_epi8(source, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kShuffles.index[j][s])));
}

__attribute__((target("ssse3"))) void AssembleSSSE3(u8* out, const u8* colour, const u8* thickness,
    const u8* wetness, const u8* gloss, const u8* level, i32 n)
{
    i32 i = 0;
    // Runs only for full groups of eight, so neither the loads nor the 80 bytes stored go past n
    // cells.
    for (; i + 8 <= n; i += 8, out += 8 * kCellBytes) {
        __m128i c0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colour + i64(i) * 4));
        __m128i c1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colour + i64(i) * 4 + 16));
        __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(thickness + i64(i) * 2));
        __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(wetness + i64(i) * 2));
        // Loads exactly eight bytes; a full 16-byte load could read past the end of gloss on the
        // last group.
        __m128i g = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(gloss + i));
        __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(level + i));
        // Pairs each cell's thickness and wetness into one 32-bit unit, which the next unpacks set
        // beside its colour: l0 then holds bytes 0 to 7 of cells 0 and 1, l1 those of cells 2 and
        // 3, and so on.
        __m128i tw0 = _mm_unpacklo_epi16(t, w);
        __m128i tw1 = _mm_unpackhi_epi16(t, w);
        __m128i l0 = _mm_unpacklo_epi32(c0, tw0);
        __m128i l1 = _mm_unpackhi_epi32(c0, tw0);
        __m128i l2 = _mm_unpacklo_epi32(c1, tw1);
        __m128i l3 = _mm_unpackhi_epi32(c1, tw1);
        __m128i gv = _mm_unpacklo_epi8(g, v);
        // Only sources that overlap an output register are picked. Output bytes 0 to 15 cover cell
        // 0 and the first six bytes of cell 1, so l0 and gv are enough; bytes 16 to 31 run from
        // cell 1 to cell 3 and need l1 as well.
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
    // out has already moved past the finished cells, while the channel pointers have not and need
    // the offset i.
    AssemblePlain(out, colour + i64(i) * 4, thickness + i64(i) * 2, wetness + i64(i) * 2, gloss + i, level + i,
        n - i);
}

// The SSSE3 step on eight cells in each 128-bit lane: lane k of every
// register holds its own group of eight cells, so the same shuffles serve
// every lane, and each lane's five outputs are stored to its group's 80
// bytes.
__attribute__((target("avx2"))) inline __m256i Pick256(__m256i source, i32 j, i32 s)
{
    __m128i index = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kShuffles.index[j][s]));
    // The byte shuffle works within each 128-bit lane, so the same 16 indices are copied to both.
    return _mm256_shuffle_epi8(source, _mm256_broadcastsi128_si256(index));
}

__attribute__((target("avx2"))) void AssembleAVX2(u8* out, const u8* colour, const u8* thickness,
    const u8* wetness, const u8* gloss, const u8* level, i32 n)
{
    i32 i = 0;
    for (; i + 16 <= n; i += 16, out += 16 * kCellBytes) {
        // Lane 0: cells 0 … 7, lane 1: cells 8 … 15.
        __m256i ca = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(colour + i64(i) * 4));
        __m256i cb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(colour + i64(i) * 4 + 32));
        // The loads hold colours 0 to 7 and 8 to 15, but each lane needs its own group's first
        // four here and last four in c1. Selector 0x20 joins the low halves (cells 0 to 3 and 8 to
        // 11), 0x31 the high halves.
        __m256i c0 = _mm256_permute2x128_si256(ca, cb, 0x20);
        __m256i c1 = _mm256_permute2x128_si256(ca, cb, 0x31);
        __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(thickness + i64(i) * 2));
        __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(wetness + i64(i) * 2));
        // Widening to 16 bits puts cells 0 to 7 in lane 0 and 8 to 15 in lane 1. Shifting level up
        // a byte and combining then gives the same gloss and level pairs as the SSSE3 unpack.
        __m256i g = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(gloss + i)));
        __m256i v = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(level + i)));
        __m256i tw0 = _mm256_unpacklo_epi16(t, w);
        __m256i tw1 = _mm256_unpackhi_epi16(t, w);
        __m256i l0 = _mm256_unpacklo_epi32(c0, tw0);
        __m256i l1 = _mm256_unpackhi_epi32(c0, tw0);
        __m256i l2 = _mm256_unpacklo_epi32(c1, tw1);
        __m256i l3 = _mm256_unpackhi_epi32(c1, tw1);
        __m256i gv = _mm256_or_si256(g, _mm256_slli_epi16(v, 8));
        __m256i o[5];
        o[0] = _mm256_or_si256(Pick256(l0, 0, 0), Pick256(gv, 0, 4));
        o[1] = _mm256_or_si256(_mm256_or_si256(Pick256(l0, 1, 0), Pick256(l1, 1, 1)), Pick256(gv, 1, 4));
        o[2] = _mm256_or_si256(_mm256_or_si256(Pick256(l1, 2, 1), Pick256(l2, 2, 2)), Pick256(gv, 2, 4));
        o[3] = _mm256_or_si256(_mm256_or_si256(Pick256(l2, 3, 2), Pick256(l3, 3, 3)), Pick256(gv, 3, 4));
        o[4] = _mm256_or_si256(Pick256(l3, 4, 3), Pick256(gv, 4, 4));
        // The registers hold lane 0's and lane 1's output side by side, so the halves go 80 bytes
        // apart rather than being stored whole.
        for (i32 j = 0; j < 5; ++j) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * j), _mm256_castsi256_si128(o[j]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 80 + 16 * j), _mm256_extracti128_si256(o[j], 1));
        }
    }
    // Up to 15 cells remain: 14, for example, become one SSSE3 group of eight and six plain cells.
    AssembleSSSE3(out, colour + i64(i) * 4, thickness + i64(i) * 2, wetness + i64(i) * 2, gloss + i, level + i,
        n - i);
}

// The same with four lanes: lane k holds cells 8k … 8k + 7. GCC 12's
// AVX-512 lane shuffles start from an undefined register it then warns
// about; every lane of their results is written.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
__attribute__((target("avx512f,avx512bw"))) inline __m512i Pick512(__m512i source, i32 j, i32 s)
{
    __m128i index = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kShuffles.index[j][s]));
    return _mm512_shuffle_epi8(source, _mm512_broadcast_i32x4(index));
}

__attribute__((target("avx512f,avx512bw"))) void AssembleAVX512(u8* out, const u8* colour, const u8* thickness,
    const u8* wetness, const u8* gloss, const u8* level, i32 n)
{
    i32 i = 0;
    for (; i + 32 <= n; i += 32, out += 32 * kCellBytes) {
        __m512i ca = _mm512_loadu_si512(colour + i64(i) * 4);
        __m512i cb = _mm512_loadu_si512(colour + i64(i) * 4 + 64);
        // Cells 0 … 3, 8 … 11, 16 … 19, 24 … 27 and the four after each.
        __m512i c0 = _mm512_shuffle_i64x2(ca, cb, 0x88);
        // Selector 0x88 takes lanes 0 and 2 of each load, 0xDD lanes 1 and 3, so c1 holds cells 4
        // to 7, 12 to 15, 20 to 23 and 28 to 31.
        __m512i c1 = _mm512_shuffle_i64x2(ca, cb, 0xDD);
        __m512i t = _mm512_loadu_si512(thickness + i64(i) * 2);
        __m512i w = _mm512_loadu_si512(wetness + i64(i) * 2);
        __m512i g = _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(gloss + i)));
        __m512i v = _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(level + i)));
        __m512i tw0 = _mm512_unpacklo_epi16(t, w);
        __m512i tw1 = _mm512_unpackhi_epi16(t, w);
        __m512i l0 = _mm512_unpacklo_epi32(c0, tw0);
        __m512i l1 = _mm512_unpackhi_epi32(c0, tw0);
        __m512i l2 = _mm512_unpacklo_epi32(c1, tw1);
        __m512i l3 = _mm512_unpackhi_epi32(c1, tw1);
        __m512i gv = _mm512_or_si512(g, _mm512_slli_epi16(v, 8));
        __m512i o[5];
        o[0] = _mm512_or_si512(Pick512(l0, 0, 0), Pick512(gv, 0, 4));
        // Truth table 0xFE is a three-way OR in one instruction.
        o[1] = _mm512_ternarylogic_epi32(Pick512(l0, 1, 0), Pick512(l1, 1, 1), Pick512(gv, 1, 4), 0xFE);
        o[2] = _mm512_ternarylogic_epi32(Pick512(l1, 2, 1), Pick512(l2, 2, 2), Pick512(gv, 2, 4), 0xFE);
        o[3] = _mm512_ternarylogic_epi32(Pick512(l2, 3, 2), Pick512(l3, 3, 3), Pick512(gv, 3, 4), 0xFE);
        o[4] = _mm512_or_si512(Pick512(l3, 4, 3), Pick512(gv, 4, 4));
        for (i32 j = 0; j < 5; ++j) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * j), _mm512_castsi512_si128(o[j]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 80 + 16 * j), _mm512_extracti32x4_epi32(o[j], 1));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 160 + 16 * j), _mm512_extracti32x4_epi32(o[j], 2));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 240 + 16 * j), _mm512_extracti32x4_epi32(o[j], 3));
        }
    }
    // Up to 31 cells remain; n = 63 splits into 32, 16, 8 and 7 across the four loops.
    AssembleAVX2(out, colour + i64(i) * 4, thickness + i64(i) * 2, wetness + i64(i) * 2, gloss + i, level + i,
        n - i);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

}

// The wider cases also test the narrower features because their tails run that code. Without x86
// support built in, only the plain path is accepted.
bool CellAssemblyPathRuns(eCellAssemblyPath path)
{
#if defined(CELL_ASSEMBLY_X86)
    switch (path) {
    case kCellAssemblyPlain:
        return true;
    case kCellAssemblySSSE3:
        return __builtin_cpu_supports("ssse3");
    case kCellAssemblyAVX2:
        return __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("avx2");
    case kCellAssemblyAVX512:
        return __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("avx2") &&
            __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    }
    // Reached only by a value outside the enumerators.
    return false;
#else
    return path == kCellAssemblyPlain;
#endif
}

eCellAssemblyPath BestCellAssemblyPath()
{
#if defined(CELL_ASSEMBLY_X86)
    // Tested from widest to narrowest, once per process: the static keeps the answer for later
    // calls.
    static const eCellAssemblyPath best = CellAssemblyPathRuns(kCellAssemblyAVX512) ? kCellAssemblyAVX512
        : CellAssemblyPathRuns(kCellAssemblyAVX2)                                  ? kCellAssemblyAVX2
        : CellAssemblyPathRuns(kCellAssemblySSSE3)                                 ? kCellAssemblySSSE3
                                                                                   : kCellAssemblyPlain;
    return best;
#else
    return kCellAssemblyPlain;
#endif
}

// Does not check that the processor has the path. The caller must pass one that
// CellAssemblyPathRuns accepts, or an unsupported instruction may be executed.
void AssembleCells(u8* out, const u8* colour, const u8* thickness, const u8* wetness, const u8* gloss,
    const u8* level, i32 n, eCellAssemblyPath path)
{
#if defined(CELL_ASSEMBLY_X86)
    switch (path) {
    case kCellAssemblyAVX512:
        AssembleAVX512(out, colour, thickness, wetness, gloss, level, n);
        return;
    case kCellAssemblyAVX2:
        AssembleAVX2(out, colour, thickness, wetness, gloss, level, n);
        return;
    case kCellAssemblySSSE3:
        AssembleSSSE3(out, colour, thickness, wetness, gloss, level, n);
        return;
    default:
        break;
    }
#else
    (void)path;
#endif
    // Serves the plain path, unknown values and builds without the vector code.
    AssemblePlain(out, colour, thickness, wetness, gloss, level, n);
}
