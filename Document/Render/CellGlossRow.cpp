/*
 * Composites a run of one layer's cells into the packed gloss/level row and, if asked, writes
 * their colours beside it. Each cell's alpha byte picks two weights: one mixes the cell's pair
 * with the paper's into an aim, the other says how far the row's entry moves to that aim. The
 * range checks and table helpers serve the layer's set-up, which settles once whether 32-bit lanes
 * can be exact. CellGlossRow then takes sixteen-cell lanes, eight-cell lanes or the scalar form,
 * and all of them must give the same bits, so a change to the arithmetic in one has to be made in
 * the others.
 */
#include "Document/Render/CellGlossRow.h"

#include <cstddef>

#include "Document/Render/ShadeTermsRow.h"
#include "Vorlik/Imaging/Pixels/PixelMath.h"

#if defined(__x86_64__) && defined(__SSE2__)
// Guards both the lane code and the calls to it in CellGlossRow; on other targets only the scalar
// form is built.
#define VELMORA_GLOSS_X86 1
#include <immintrin.h>
#include "Document/Render/Avx512Section.h"
#endif

namespace {

// Gloss sits in bits 16 to 23 and level in bits 0 to 7. The bits between and above are spare: they
// take fractions and borrows during the sums and are masked off at the end.
constexpr i32 kPairMask = 0x00FF00FF;

bool PairInRange(i32 pair)
{
    // A negative half fails too, since its sign bits fall outside the mask, and so does a gloss of
    // 256, which sets bit 24.
    return (pair & ~kPairMask) == 0;
}

}

// The ranges under which no lane product passes 2^31: with every pair's
// halves bytes, |cell - paper| is below 2^24, a' * (d >> 8) below 2^25 and
// n * (t >> 8) below 2^27.
bool CellGlossLanesFit(const CCellGlossLayer& layer)
{
    // The opacity is unsigned here, so a negative one cast by the caller arrives as a huge value
    // and is refused by the same test.
    if (layer.op > 256 || !PairInRange(layer.paperGL))
        return false;
    for (u32 alpha = 0; alpha < 256; ++alpha) {
        i32 a2 = layer.glossWeight[alpha], n = layer.glossParts[alpha];
        if (a2 < 0 || a2 > 256 || n < 0 || n > 511)
            return false;
    }
    return true;
}

bool CellGlossPairFits(i32 paperGL)
{
    return PairInRange(paperGL);
}

void CellGlossWords(const CCellGlossLayer& layer, u16* weightWords, u16* partWords)
{
    for (i32 alpha = 0; alpha < 256; ++alpha) {
        // Narrowing loses nothing for tables that passed CellGlossLanesFit, whose entries are at
        // most 256 and 511. Both outputs need room for 256 words.
        weightWords[alpha] = u16(layer.glossWeight[alpha]);
        partWords[alpha] = u16(layer.glossParts[alpha]);
    }
}

bool CellGlossForm(const CCellGlossLayer& layer, i32* pa)
{
    if (layer.op > 256)
        return false;
    // At alpha 0 both a and a' are 0, so a standard table's first part is pa alone. That gives the
    // only candidate, and the loop then checks every entry against it.
    i32 p = layer.glossParts[0];
    if (p < 0 || p > 255)
        return false;
    for (u32 alpha = 0; alpha < 256; ++alpha) {
        i32 a = i32((alpha * layer.op) >> 8);
        // Stretches 0..255 to 0..256 so that a full alpha weighs a whole 256: 255 gives (65535 +
        // 127) >> 8 = 256, while 128 stays 128.
        i32 a2 = (a * 257 + (a >> 1)) >> 8;
        // With a' and op both 256 the parts come to (256 - p) + p = 256, whatever the paper's
        // part, so an opaque cell moves the entry all the way to its aim.
        i32 parts = i32(((i64(256 - p) * a2 * layer.op) >> 16) + p);
        if (layer.glossWeight[alpha] != a2 || layer.glossParts[alpha] != parts)
            return false;
    }
    *pa = p;
    // The caller's pa is written only on success; a failed match leaves it as it was.
    return true;
}

namespace {

// The reference form for one cell, which also finishes the cells left over by the eight-cell
// lanes. The colour pointer may be null when no colours are asked for, as it is then not touched.
void CellScalar(const CCellGlossLayer& layer, const CPaintCell& c, i32* gloss, CPixel* colour, i32 colourKind)
{
    u32 cellAlpha = PixelAlpha(c.colour);
    i32 a2 = layer.glossWeight[cellAlpha];
    i32 cellGL = (i32(c.gloss) << 16) + c.valueLevel;
    // Both halves are mixed as one number, in 64 bits because 256 times a 24-bit difference passes
    // 2^31. A weight of 0 aims at the paper and 256 at the cell. The aim is left unmasked: gloss
    // 1, level 0 over a zero paper at weight 128 aims at 0x8000, a fraction of gloss in the spare
    // bits that must still count in the move.
    i64 aim = ((i64(a2) * (cellGL - layer.paperGL)) >> 8) + layer.paperGL;
    *gloss = MoveGlossPair(*gloss, aim, layer.glossParts[cellAlpha]);
    if (colourKind == kCellColoursRaw) {
        *colour = c.colour;
    } else if (colourKind == kCellColoursScaled) {
        // A faint cell can scale to nothing: alpha 100 at op 2 gives 200 >> 8 = 0, and the pixel
        // keeps what it held.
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
    // The arithmetic shift floors negative differences, as the scalar 64-bit shift does. For a = 3
    // and b = -1 it gives 3 × -1 = -3, the low byte adds (3 × 255) >> 8 = 2, and the sum is -1,
    // the floor of -3/256.
    __m256i high = _mm256_mullo_epi32(a, _mm256_srai_epi32(b, 8));
    return _mm256_add_epi32(high, _mm256_srai_epi32(_mm256_mullo_epi32(a, _mm256_and_si256(b, low)), 8));
}

// Eight cells a time: the colour and the four bytes ending with the gloss
// and level are gathered from the packed ten-byte cells.
__attribute__((target("avx2"))) i32 CellLanes(const CCellGlossLayer& layer, const CPaintCell* cells, i32 count,
    i32* gloss, CPixel* colours, i32 colourKind)
{
    // The gathers below have the cell's size and field offsets written in as numbers, so a changed
    // cell layout must stop the build here.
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
        // Reading from byte 6 makes the four bytes end exactly at the cell's end. Starting at the
        // gloss, byte 8, would read two bytes past the last cell.
        __m256i tail = _mm256_i32gather_epi32(reinterpret_cast<const int*>(at + 6), index, 1);
        __m256i alpha = _mm256_srli_epi32(colour, 24);
        // Little-endian order leaves the gloss in bits 16 to 23, already in its place, and the
        // level in the top byte, which the shift brings down to the bottom.
        __m256i cellGL = _mm256_or_si256(_mm256_and_si256(tail, glossByte), _mm256_srli_epi32(tail, 24));
        __m256i a2 = _mm256_i32gather_epi32(layer.glossWeight, alpha, 4);
        __m256i parts = _mm256_i32gather_epi32(layer.glossParts, alpha, 4);
        __m256i aim = _mm256_add_epi32(MulShift8(a2, _mm256_sub_epi32(cellGL, paper)), paper);
        __m256i entry = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(gloss + x));
        __m256i moved = _mm256_add_epi32(entry, MulShift8(parts, _mm256_sub_epi32(aim, entry)));
        // Masking only after the move matches MoveGlossPair; masking the aim earlier would drop
        // its fraction and change the result.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(gloss + x), _mm256_and_si256(moved, pairMask));
        if (colourKind == kCellColoursRaw) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(colours + x), colour);
        } else if (colourKind == kCellColoursScaled) {
            __m256i scaled = _mm256_srli_epi32(_mm256_mullo_epi32(alpha, op), 8);
            __m256i put = _mm256_or_si256(_mm256_and_si256(colour, rgbMask), _mm256_slli_epi32(scaled, 24));
            __m256i clear = _mm256_cmpeq_epi32(scaled, _mm256_setzero_si256());
            __m256i old = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(colours + x));
            // The store covers all eight pixels, so those whose scaled alpha is 0 are given back
            // their old value.
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(colours + x), _mm256_blendv_epi8(put, old, clear));
        }
    }
    // Answers the cells done, a multiple of eight; the caller finishes the rest.
    return x;
}

VELMORA_AVX512_ROWS_BEGIN

VELMORA_AVX512 inline __m512i MulShift8x16(__m512i a, __m512i b)
{
    const __m512i low = _mm512_set1_epi32(0xFF);
    __m512i high = _mm512_mullo_epi32(a, _mm512_srai_epi32(b, 8));
    return _mm512_add_epi32(high, _mm512_srai_epi32(_mm512_mullo_epi32(a, _mm512_and_si512(b, low)), 8));
}

// A 256-entry table whose values fit 16 bits, held in eight registers of
// 32 words.
struct CWordTable {
    // Register k holds entries 32k to 32k + 31.
    __m512i part[8];

    VELMORA_AVX512 explicit CWordTable(const u16* words)
    {
        for (i32 i = 0; i < 8; ++i)
            part[i] = _mm512_loadu_si512(words + 32 * i);
    }

    VELMORA_AVX512 explicit CWordTable(const i32* values)
    {
        for (i32 i = 0; i < 8; ++i) {
            __m256i lower = _mm512_cvtepi32_epi16(_mm512_loadu_si512(values + 32 * i));
            __m256i upper = _mm512_cvtepi32_epi16(_mm512_loadu_si512(values + 32 * i + 16));
            part[i] = _mm512_inserti64x4(_mm512_castsi256_si512(lower), upper, 1);
        }
    }

    // The entries of the lanes' bytes 0..255: word permutes over each
    // quarter, chosen by the index's upper two bits.
    VELMORA_AVX512 __m512i Look(__m512i index, __mmask16 bit6, __mmask16 bit7) const
    {
        // The permute reads only the low six bits of each index: five choose the word and bit 5
        // the register of the two. Alpha 200 has low bits 8 and both upper bits set, so it takes
        // word 8 of part 6, entry 192 + 8.
        __m512i q0 = _mm512_permutex2var_epi16(part[0], index, part[1]);
        __m512i q1 = _mm512_permutex2var_epi16(part[2], index, part[3]);
        __m512i q2 = _mm512_permutex2var_epi16(part[4], index, part[5]);
        __m512i q3 = _mm512_permutex2var_epi16(part[6], index, part[7]);
        __m512i lower = _mm512_mask_blend_epi32(bit6, q0, q1), upper = _mm512_mask_blend_epi32(bit6, q2, q3);
        // Each lane's upper word has index 0 and so fetched some quarter's first entry; the mask
        // clears it.
        return _mm512_and_si512(_mm512_mask_blend_epi32(bit7, lower, upper), _mm512_set1_epi32(0xFFFF));
    }
};

// CellLanes sixteen cells at a time without gathers: the colours and the
// gloss/level bytes are picked out of the packed cells by byte permutes,
// the two weights from word tables in registers; a short last group is
// masked.
VELMORA_AVX512 void CellLanes512(const CCellGlossLayer& layer, const CPaintCell* cells, i32 count, i32* gloss,
    CPixel* colours, i32 colourKind)
{
    // The standard form works the weights out and reads no table.
    static const u16 kNoWords[256] {};
    const u16* weightWords = layer.standardForm ? kNoWords : layer.weightWords;
    const u16* partWords = layer.standardForm ? kNoWords : layer.partWords;
    const CWordTable weights = weightWords ? CWordTable(weightWords) : CWordTable(layer.glossWeight);
    const CWordTable parts = partWords ? CWordTable(partWords) : CWordTable(layer.glossParts);
    // Lanes 0..7 from the first 128 bytes, lanes 8..15 from the 128 from 64:
    // the colour bytes, and the level and gloss bytes at 0 and 2.
    alignas(64) static const u8 colourFirst[64] = { 0, 1, 2, 3, 10, 11, 12, 13, 20, 21, 22, 23, 30, 31, 32, 33, 40,
        41, 42, 43, 50, 51, 52, 53, 60, 61, 62, 63, 70, 71, 72, 73 };
    // A permute draws on two registers only, so lanes 8 to 15 use the second and third. Cell 8
    // starts at byte 80, which is 16 counted from 64, and its gloss and level follow at 24 and 25.
    // The leading zeros fill lanes that the blend discards.
    alignas(64) static const u8 colourSecond[64] = { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 17, 18, 19, 26, 27, 28, 29, 36, 37, 38, 39, 46, 47, 48, 49, 56, 57, 58, 59,
        66, 67, 68, 69, 76, 77, 78, 79, 86, 87, 88, 89 };
    alignas(64) static const u8 pairFirst[64] = { 9, 0, 8, 0, 19, 0, 18, 0, 29, 0, 28, 0, 39, 0, 38, 0, 49, 0, 48, 0,
        59, 0, 58, 0, 69, 0, 68, 0, 79, 0, 78, 0 };
    alignas(64) static const u8 pairSecond[64] = { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 0, 0, 0, 0, 0, 0, 0, 25, 0, 24, 0, 35, 0, 34, 0, 45, 0, 44, 0, 55, 0, 54, 0, 65, 0, 64, 0, 75, 0, 74, 0,
        85, 0, 84, 0, 95, 0, 94, 0 };
    const __m512i colourA = _mm512_load_si512(colourFirst), colourB = _mm512_load_si512(colourSecond);
    const __m512i pairA = _mm512_load_si512(pairFirst), pairB = _mm512_load_si512(pairSecond);
    const __m512i pairMask = _mm512_set1_epi32(kPairMask), rgbMask = _mm512_set1_epi32(0x00FFFFFF);
    const __m512i paper = _mm512_set1_epi32(layer.paperGL), op = _mm512_set1_epi32(i32(layer.op));
    // alpha × op (op at most 256) fits the low word of each lane, and the
    // high words multiply to 0: a 16-bit multiply gives the 32-bit product.
    const __m512i bit6 = _mm512_set1_epi32(64), bit7 = _mm512_set1_epi32(128);
    // Keep and op are multiplied once for the whole run. Their product is at most 65536, so a'
    // times it is at most 2^24. The standard form alone uses these two.
    const __m512i keepOp = _mm512_set1_epi32(i32(u32(256 - layer.pa) * layer.op)), paLanes = _mm512_set1_epi32(layer.pa);
    const u8* bytes = reinterpret_cast<const u8*>(cells);
    // The ends are handled apart because a shift by 64 or more, or by a negative count, is
    // undefined.
    auto mask = [](i32 n) { return n >= 64 ? ~__mmask64(0) : n <= 0 ? __mmask64(0) : (__mmask64(1) << n) - 1; };
    for (i32 x = 0; x < count; x += 16) {
        i32 n = count - x < 16 ? count - x : 16;
        __mmask16 live = __mmask16((1u << n) - 1);
        const u8* at = bytes + ptrdiff_t(x) * 10;
        i32 total = n * 10;
        // Masked-out bytes are not read and cannot fault, so a short group stays within its cells:
        // seven cells are 70 bytes, 64 from the first load, 6 from the second and none from the
        // third.
        __m512i r0 = _mm512_maskz_loadu_epi8(mask(total), at);
        __m512i r1 = _mm512_maskz_loadu_epi8(mask(total - 64), at + 64);
        __m512i r2 = _mm512_maskz_loadu_epi8(mask(total - 128), at + 128);
        __m512i colour = _mm512_mask_blend_epi32(0xFF00, _mm512_permutex2var_epi8(r0, colourA, r1),
            _mm512_permutex2var_epi8(r1, colourB, r2));
        // The zero entries in the pair tables pick up a real byte of the data, not a zero, so the
        // mask must clear the odd bytes.
        __m512i cellGL = _mm512_and_si512(_mm512_mask_blend_epi32(0xFF00, _mm512_permutex2var_epi8(r0, pairA, r1),
                                              _mm512_permutex2var_epi8(r1, pairB, r2)),
            pairMask);
        __m512i alpha = _mm512_srli_epi32(colour, 24);
        __mmask16 high6 = _mm512_test_epi32_mask(alpha, bit6), high7 = _mm512_test_epi32_mask(alpha, bit7);
        __m512i a2, moves;
        if (layer.standardForm) {
            // a, a' and the parts as the tables were made: every product
            // stays below 2^25.
            __m512i a = _mm512_srli_epi32(_mm512_mullo_epi16(alpha, op), 8);
            a2 = _mm512_srli_epi32(_mm512_add_epi32(_mm512_add_epi32(_mm512_slli_epi32(a, 8), a), _mm512_srli_epi32(a, 1)), 8);
            // Alpha 200 with op 128 and pa 51 gives a = 100 and a' = 100, then (100 × 205 × 128)
            // >> 16 = 40, and 40 + 51 = 91 parts.
            moves = _mm512_add_epi32(_mm512_srli_epi32(_mm512_mullo_epi32(a2, keepOp), 16), paLanes);
        } else {
            a2 = weights.Look(alpha, high6, high7);
            moves = parts.Look(alpha, high6, high7);
        }
        __m512i aim = _mm512_add_epi32(MulShift8x16(a2, _mm512_sub_epi32(cellGL, paper)), paper);
        __m512i entry = _mm512_maskz_loadu_epi32(live, gloss + x);
        __m512i moved = _mm512_add_epi32(entry, MulShift8x16(moves, _mm512_sub_epi32(aim, entry)));
        // Only live lanes are stored, so entries past the run's end are left alone.
        _mm512_mask_storeu_epi32(gloss + x, live, _mm512_and_si512(moved, pairMask));
        if (colourKind == kCellColoursRaw) {
            _mm512_mask_storeu_epi32(colours + x, live, colour);
        } else if (colourKind == kCellColoursScaled) {
            __m512i scaled = _mm512_srli_epi32(_mm512_mullo_epi16(alpha, op), 8);
            __m512i put = _mm512_or_si512(_mm512_and_si512(colour, rgbMask), _mm512_slli_epi32(scaled, 24));
            // Joins the live lanes with those of non-zero scaled alpha, so the masked store skips
            // clear pixels without reading the old colours.
            __mmask16 shown = _mm512_mask_test_epi32_mask(live, scaled, scaled);
            _mm512_mask_storeu_epi32(colours + x, shown, put);
        }
    }
}

VELMORA_AVX512_ROWS_END

#endif

}

void CellGlossRow(const CCellGlossLayer& layer, const CPaintCell* cells, i32 count, i32* gloss, CPixel* colours,
    i32 colourKind, i32 path)
{
    i32 x = 0;
#ifdef VELMORA_GLOSS_X86
    // BestShadePath is asked as well as the path, so a path beyond its answer falls through to the
    // checks below. These lanes mask their own tail and so finish the run.
    if (path >= kShadePathAVX512 && BestShadePath() >= kShadePathAVX512 && layer.lanesFit) {
        CellLanes512(layer, cells, count, gloss, colours, colourKind);
        return;
    }
    if (path >= kShadePathAVX2 && count >= 8 && BestShadePath() >= kShadePathAVX2 && layer.lanesFit)
        x = CellLanes(layer, cells, count, gloss, colours, colourKind);
#else
    (void)path;
#endif
    // Takes the whole run when no lanes ran, or the tail after them: of 21 cells the eight-cell
    // lanes do 16 and this does 5.
    for (; x < count; ++x)
        CellScalar(layer, cells[x], gloss + x, colourKind == kCellColoursNone ? nullptr : colours + x, colourKind);
}
