#include "Document/Render/CellGlossRow.h"

#include <cstddef>

#include "Document/Render/ShadeTermsRow.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"

#if defined(__x86_64__) && defined(__SSE2__)
#define VELMORA_GLOSS_X86 1
#include <immintrin.h>
#endif

namespace {

constexpr i32 kPairMask = 0x00FF00FF;

bool PairInRange(i32 pair)
{
    return (pair & ~kPairMask) == 0;
}

}

// The ranges under which no lane product passes 2^31: with every pair's
// halves bytes, |cell - paper| is below 2^24, a' * (d >> 8) below 2^25 and
// n * (t >> 8) below 2^27.
bool CellGlossLanesFit(const CCellGlossLayer& layer)
{
    if (layer.op > 256 || !PairInRange(layer.paperGL))
        return false;
    for (u32 alpha = 0; alpha < 256; ++alpha) {
        i32 a2 = layer.glossWeight[alpha], n = layer.glossParts[alpha];
        if (a2 < 0 || a2 > 256 || n < 0 || n > 511)
            return false;
    }
    return true;
}

namespace {

void CellScalar(const CCellGlossLayer& layer, const CPaintCell& c, i32* gloss, CPixel* colour, i32 colourKind)
{
    u32 cellAlpha = PixelAlpha(c.colour);
    i32 a2 = layer.glossWeight[cellAlpha];
    i32 cellGL = (i32(c.gloss) << 16) + c.valueLevel;
    i64 aim = ((i64(a2) * (cellGL - layer.paperGL)) >> 8) + layer.paperGL;
    *gloss = MoveGlossPair(*gloss, aim, layer.glossParts[cellAlpha]);
    if (colourKind == kCellColoursRaw) {
        *colour = c.colour;
    } else if (colourKind == kCellColoursScaled) {
        u32 alpha = (cellAlpha * layer.op) >> 8;
        if (alpha != 0)
            *colour = PixelWithAlpha(c.colour, alpha);
    }
}

#ifdef VELMORA_GLOSS_X86

// floor(a * b / 256) for a in 0..511 and b whose products with a's low-byte
// split stay in 32 bits: a * (b >> 8) + (a * (b & 255)) >> 8, which is the
// 64-bit a * b >> 8 exactly since the first term is a whole multiple of 256.
__attribute__((target("avx2"))) inline __m256i MulShift8(__m256i a, __m256i b)
{
    const __m256i low = _mm256_set1_epi32(0xFF);
    __m256i high = _mm256_mullo_epi32(a, _mm256_srai_epi32(b, 8));
    return _mm256_add_epi32(high, _mm256_srai_epi32(_mm256_mullo_epi32(a, _mm256_and_si256(b, low)), 8));
}

// Eight cells a time: the colour and the four bytes ending with the gloss
// and level are gathered from the packed ten-byte cells.
__attribute__((target("avx2"))) i32 CellLanes(const CCellGlossLayer& layer, const CPaintCell* cells, i32 count,
    i32* gloss, CPixel* colours, i32 colourKind)
{
    static_assert(sizeof(CPaintCell) == 10 && offsetof(CPaintCell, gloss) == 8
        && offsetof(CPaintCell, valueLevel) == 9);
    const __m256i index = _mm256_setr_epi32(0, 10, 20, 30, 40, 50, 60, 70);
    const __m256i pairMask = _mm256_set1_epi32(kPairMask);
    const __m256i rgbMask = _mm256_set1_epi32(0x00FFFFFF), glossByte = _mm256_set1_epi32(0x00FF0000);
    const __m256i paper = _mm256_set1_epi32(layer.paperGL), op = _mm256_set1_epi32(i32(layer.op));
    const char* base = reinterpret_cast<const char*>(cells);
    i32 x = 0;
    for (; x + 8 <= count; x += 8) {
        const char* at = base + ptrdiff_t(x) * 10;
        __m256i colour = _mm256_i32gather_epi32(reinterpret_cast<const int*>(at), index, 1);
        __m256i tail = _mm256_i32gather_epi32(reinterpret_cast<const int*>(at + 6), index, 1);
        __m256i alpha = _mm256_srli_epi32(colour, 24);
        __m256i cellGL = _mm256_or_si256(_mm256_and_si256(tail, glossByte), _mm256_srli_epi32(tail, 24));
        __m256i a2 = _mm256_i32gather_epi32(layer.glossWeight, alpha, 4);
        __m256i parts = _mm256_i32gather_epi32(layer.glossParts, alpha, 4);
        __m256i aim = _mm256_add_epi32(MulShift8(a2, _mm256_sub_epi32(cellGL, paper)), paper);
        __m256i entry = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(gloss + x));
        __m256i moved = _mm256_add_epi32(entry, MulShift8(parts, _mm256_sub_epi32(aim, entry)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(gloss + x), _mm256_and_si256(moved, pairMask));
        if (colourKind == kCellColoursRaw) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(colours + x), colour);
        } else if (colourKind == kCellColoursScaled) {
            __m256i scaled = _mm256_srli_epi32(_mm256_mullo_epi32(alpha, op), 8);
            __m256i put = _mm256_or_si256(_mm256_and_si256(colour, rgbMask), _mm256_slli_epi32(scaled, 24));
            __m256i clear = _mm256_cmpeq_epi32(scaled, _mm256_setzero_si256());
            __m256i old = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(colours + x));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(colours + x), _mm256_blendv_epi8(put, old, clear));
        }
    }
    return x;
}

#endif

}

void CellGlossRow(const CCellGlossLayer& layer, const CPaintCell* cells, i32 count, i32* gloss, CPixel* colours,
    i32 colourKind, i32 path)
{
    i32 x = 0;
#ifdef VELMORA_GLOSS_X86
    if (path >= kShadePathAVX2 && count >= 8 && BestShadePath() >= kShadePathAVX2 && layer.lanesFit)
        x = CellLanes(layer, cells, count, gloss, colours, colourKind);
#else
    (void)path;
#endif
    for (; x < count; ++x)
        CellScalar(layer, cells[x], gloss + x, colourKind == kCellColoursNone ? nullptr : colours + x, colourKind);
}
