#include "Document/Render/ShadeTermsRow.h"

#include <algorithm>

#if defined(__x86_64__) && defined(__SSE2__)
#define VELMORA_SHADE_X86 1
#include <immintrin.h>
#include "Document/Render/Avx2Section.h"
#include "Document/Render/Avx512Section.h"
#endif

namespace {

// The double sum under the normal's square root: 112680².
constexpr f64 kDepthSquared = 12696782400.0;
constexpr f64 kDepth = 112680.0;
// The float products the rounding lanes take as they are: below 2^23 a
// product's unit in the last place is at most a half, so its error is at
// most a quarter and, with its fraction, settles floor(v × w + 0.5). From
// 2^23 on no fraction is left, and the error may reach a half or more
// either way, enough to cross the half that decides.
constexpr f32 kFloatProductLimit = 8388608.0f;

// Half away from zero, in double.
i32 RoundHalfAway(f64 value)
{
    return i32(value < 0.0 ? value - 0.5 : value + 0.5);
}

void ScalarTerms(const CRenderLight* lights, i32 lightCount, const f64* dx, const f64* dy, const i32* glossLevel,
    i32 from, i32 count, i32* weight, i32* specular)
{
    for (i32 x = from; x < count; ++x) {
        CFloatVector3 n = NormalFromGradient(dx[x], dy[x]);
        u32 gloss = u32(glossLevel[x]) >> 16;
        i32 sumS = 0, sumD = 0;
        for (i32 i = 0; i < lightCount; ++i) {
            const CRenderLight& light = lights[i];
            if (gloss != 0 && light.specularLevel != 0) {
                i32 s = RoundHalfAway(f64(light.SpecularTerm(n)) * f64(gloss + 1));
                if (s > 0)
                    sumS += s;
            }
            sumD += RoundHalfAway(f64(light.DiffuseTerm(n)) * 256.0);
        }
        specular[x] = sumS;
        weight[x] = sumS + sumD;
    }
}

#ifdef VELMORA_SHADE_X86

// The per-light part on four float lanes (the SSE2 path fills two of them).
// Each line is one operation of DiffuseTerm or SpecularTerm, in their order.
struct CLightLanes {
    __m128 dirX, dirY, dirZ, halfX, halfY, halfZ, intensity, shininess, scale;
    bool specular;

    explicit CLightLanes(const CRenderLight& light)
        : dirX(_mm_set1_ps(light.direction.x))
        , dirY(_mm_set1_ps(light.direction.y))
        , dirZ(_mm_set1_ps(light.direction.z))
        , halfX(_mm_set1_ps(light.halfVector.x))
        , halfY(_mm_set1_ps(light.halfVector.y))
        , halfZ(_mm_set1_ps(light.halfVector.z))
        , intensity(_mm_set1_ps(f32(light.colour >> 24)))
        , shininess(_mm_set1_ps(light.shininessF))
        , scale(_mm_set1_ps(light.specularScale))
        , specular(light.specularLevel != 0)
    {
    }

    __m128 Diffuse(__m128 nx, __m128 ny, __m128 nz) const
    {
        __m128 d = _mm_sub_ps(_mm_sub_ps(_mm_mul_ps(dirX, nx), _mm_mul_ps(dirY, ny)), _mm_mul_ps(dirZ, nz));
        __m128 facing = _mm_and_ps(_mm_cmpgt_ps(d, _mm_setzero_ps()), d);
        return _mm_mul_ps(intensity, facing);
    }

    __m128 Specular(__m128 nx, __m128 ny, __m128 nz) const
    {
        if (!specular)
            return _mm_setzero_ps();
        __m128 d = _mm_sub_ps(_mm_sub_ps(_mm_mul_ps(halfX, nx), _mm_mul_ps(halfY, ny)), _mm_mul_ps(halfZ, nz));
        __m128 below = _mm_add_ps(_mm_sub_ps(shininess, _mm_mul_ps(d, shininess)), d);
        __m128 term = _mm_mul_ps(_mm_div_ps(d, below), scale);
        return _mm_and_ps(_mm_cmpgt_ps(d, _mm_setzero_ps()), term);
    }
};

// The lanes' light terms summed into the two weights. The specular term is
// never negative, so its rounding is a truncation of the value plus a half.
void SSE2Terms(const CRenderLight* lights, i32 lightCount, const f64* dx, const f64* dy, const i32* glossLevel,
    i32 count, i32* weight, i32* specular)
{
    CLightLanes lanes[4] = { CLightLanes(lights[0]), CLightLanes(lights[lightCount > 1 ? 1 : 0]),
        CLightLanes(lights[lightCount > 2 ? 2 : 0]), CLightLanes(lights[lightCount > 3 ? 3 : 0]) };
    const __m128d depthSquared = _mm_set1_pd(kDepthSquared), depth = _mm_set1_pd(-kDepth);
    const __m128d full = _mm_set1_pd(256.0), half = _mm_set1_pd(0.5);
    const __m128i one = _mm_set1_epi32(1);
    i32 x = 0;
    for (; x + 2 <= count; x += 2) {
        __m128d gx = _mm_loadu_pd(dx + x), gy = _mm_loadu_pd(dy + x);
        __m128d length
            = _mm_sqrt_pd(_mm_add_pd(_mm_add_pd(_mm_mul_pd(gx, gx), _mm_mul_pd(gy, gy)), depthSquared));
        __m128 nx = _mm_cvtpd_ps(_mm_div_pd(gx, length));
        __m128 ny = _mm_cvtpd_ps(_mm_div_pd(gy, length));
        __m128 nz = _mm_cvtpd_ps(_mm_div_pd(depth, length));
        __m128i gloss = _mm_srli_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(glossLevel + x)), 16);
        __m128i glossless = _mm_cmpeq_epi32(gloss, _mm_setzero_si128());
        __m128d glossWeight = _mm_cvtepi32_pd(_mm_add_epi32(gloss, one));
        __m128i sumS = _mm_setzero_si128(), sumD = _mm_setzero_si128();
        for (i32 i = 0; i < lightCount; ++i) {
            __m128d d = _mm_mul_pd(_mm_cvtps_pd(lanes[i].Diffuse(nx, ny, nz)), full);
            sumD = _mm_add_epi32(sumD, _mm_cvttpd_epi32(_mm_add_pd(d, half)));
            if (!lanes[i].specular)
                continue;
            __m128d s = _mm_mul_pd(_mm_cvtps_pd(lanes[i].Specular(nx, ny, nz)), glossWeight);
            sumS = _mm_add_epi32(sumS, _mm_andnot_si128(glossless, _mm_cvttpd_epi32(_mm_add_pd(s, half))));
        }
        _mm_storel_epi64(reinterpret_cast<__m128i*>(specular + x), sumS);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(weight + x), _mm_add_epi32(sumS, sumD));
    }
    ScalarTerms(lights, lightCount, dx, dy, glossLevel, x, count, weight, specular);
}

__attribute__((target("avx"))) void AVXTerms(const CRenderLight* lights, i32 lightCount, const f64* dx,
    const f64* dy, const i32* glossLevel, i32 count, i32* weight, i32* specular)
{
    CLightLanes lanes[4] = { CLightLanes(lights[0]), CLightLanes(lights[lightCount > 1 ? 1 : 0]),
        CLightLanes(lights[lightCount > 2 ? 2 : 0]), CLightLanes(lights[lightCount > 3 ? 3 : 0]) };
    const __m256d depthSquared = _mm256_set1_pd(kDepthSquared), depth = _mm256_set1_pd(-kDepth);
    const __m256d full = _mm256_set1_pd(256.0), half = _mm256_set1_pd(0.5);
    const __m128i one = _mm_set1_epi32(1);
    i32 x = 0;
    for (; x + 4 <= count; x += 4) {
        __m256d gx = _mm256_loadu_pd(dx + x), gy = _mm256_loadu_pd(dy + x);
        __m256d length = _mm256_sqrt_pd(
            _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(gx, gx), _mm256_mul_pd(gy, gy)), depthSquared));
        __m128 nx = _mm256_cvtpd_ps(_mm256_div_pd(gx, length));
        __m128 ny = _mm256_cvtpd_ps(_mm256_div_pd(gy, length));
        __m128 nz = _mm256_cvtpd_ps(_mm256_div_pd(depth, length));
        __m128i gloss = _mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(glossLevel + x)), 16);
        __m128i glossless = _mm_cmpeq_epi32(gloss, _mm_setzero_si128());
        __m256d glossWeight = _mm256_cvtepi32_pd(_mm_add_epi32(gloss, one));
        __m128i sumS = _mm_setzero_si128(), sumD = _mm_setzero_si128();
        for (i32 i = 0; i < lightCount; ++i) {
            __m256d d = _mm256_mul_pd(_mm256_cvtps_pd(lanes[i].Diffuse(nx, ny, nz)), full);
            sumD = _mm_add_epi32(sumD, _mm256_cvttpd_epi32(_mm256_add_pd(d, half)));
            if (!lanes[i].specular)
                continue;
            __m256d s = _mm256_mul_pd(_mm256_cvtps_pd(lanes[i].Specular(nx, ny, nz)), glossWeight);
            sumS = _mm_add_epi32(sumS, _mm_andnot_si128(glossless, _mm256_cvttpd_epi32(_mm256_add_pd(s, half))));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(specular + x), sumS);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(weight + x), _mm_add_epi32(sumS, sumD));
    }
    ScalarTerms(lights, lightCount, dx, dy, glossLevel, x, count, weight, specular);
}

// CLightLanes on eight float lanes, the same operations in the same order.
struct CLightLanes8 {
    __m256 dirX, dirY, dirZ, halfX, halfY, halfZ, intensity, shininess, scale;
    bool specular;

    VELMORA_AVX2 explicit CLightLanes8(const CRenderLight& light)
        : dirX(_mm256_set1_ps(light.direction.x))
        , dirY(_mm256_set1_ps(light.direction.y))
        , dirZ(_mm256_set1_ps(light.direction.z))
        , halfX(_mm256_set1_ps(light.halfVector.x))
        , halfY(_mm256_set1_ps(light.halfVector.y))
        , halfZ(_mm256_set1_ps(light.halfVector.z))
        , intensity(_mm256_set1_ps(f32(light.colour >> 24)))
        , shininess(_mm256_set1_ps(light.shininessF))
        , scale(_mm256_set1_ps(light.specularScale))
        , specular(light.specularLevel != 0)
    {
    }

    VELMORA_AVX2 __m256 Diffuse(__m256 nx, __m256 ny, __m256 nz) const
    {
        __m256 d = _mm256_sub_ps(_mm256_sub_ps(_mm256_mul_ps(dirX, nx), _mm256_mul_ps(dirY, ny)), _mm256_mul_ps(dirZ, nz));
        __m256 facing = _mm256_and_ps(_mm256_cmp_ps(d, _mm256_setzero_ps(), _CMP_GT_OQ), d);
        return _mm256_mul_ps(intensity, facing);
    }

    VELMORA_AVX2 __m256 Specular(__m256 nx, __m256 ny, __m256 nz) const
    {
        __m256 d
            = _mm256_sub_ps(_mm256_sub_ps(_mm256_mul_ps(halfX, nx), _mm256_mul_ps(halfY, ny)), _mm256_mul_ps(halfZ, nz));
        __m256 below = _mm256_add_ps(_mm256_sub_ps(shininess, _mm256_mul_ps(d, shininess)), d);
        __m256 term = _mm256_mul_ps(_mm256_div_ps(d, below), scale);
        return _mm256_and_ps(_mm256_cmp_ps(d, _mm256_setzero_ps(), _CMP_GT_OQ), term);
    }
};

// NearFloatMidpoint below for four doubles, in 32-bit lanes (the 64-bit
// compares would queue on one port): the low 29 bits of each double, which
// lie in its low half, offset so that the 512 units from 256 below the
// midpoint are the values below 512. All ones in the low half of a lane
// near one, zeros elsewhere.
VELMORA_AVX2 inline __m256i NearFloatMidpoint4(__m256d q)
{
    const __m256i low = _mm256_set1_epi64x((i64(1) << 29) - 1), below = _mm256_set1_epi32(256 - (1 << 28));
    __m256i offset = _mm256_add_epi32(_mm256_and_si256(_mm256_castpd_si256(q), low), below);
    return _mm256_cmpeq_epi32(_mm256_srli_epi32(offset, 9), _mm256_setzero_si256());
}

// The quotients of four gradients and the depth by their length, as
// products with its inverse where they lie far enough from a float midpoint,
// else by the reference's own divisions.
VELMORA_AVX2 inline void Quotients4(
    __m256d gx, __m256d gy, __m256d length, __m256d inverse, __m128* nx, __m128* ny, __m128* nz)
{
    const __m256d depth = _mm256_set1_pd(-kDepth);
    __m256d qx = _mm256_mul_pd(gx, inverse), qy = _mm256_mul_pd(gy, inverse), qz = _mm256_mul_pd(depth, inverse);
    __m256i near = _mm256_or_si256(
        _mm256_or_si256(NearFloatMidpoint4(qx), NearFloatMidpoint4(qy)), NearFloatMidpoint4(qz));
    if (!_mm256_testz_si256(near, near)) {
        qx = _mm256_div_pd(gx, length);
        qy = _mm256_div_pd(gy, length);
        qz = _mm256_div_pd(depth, length);
    }
    *nx = _mm256_cvtpd_ps(qx);
    *ny = _mm256_cvtpd_ps(qy);
    *nz = _mm256_cvtpd_ps(qz);
}

// The normals of NormalFromGradient for eight gradients, in two groups of
// four doubles. The reference's square root, then one division for its
// three: the inverse of the length is within a unit in the last place of
// 1 / length, so the products are within three units of the reference's
// quotients and give their floats away from a midpoint. The divider, which
// works beside the lights' lanes, has half the work.
VELMORA_AVX2 inline void NormalLanes8(const f64* dx, const f64* dy, __m256* nx, __m256* ny, __m256* nz)
{
    const __m256d depthSquared = _mm256_set1_pd(kDepthSquared), one = _mm256_set1_pd(1.0);
    __m128 n[2][3];
    for (i32 h = 0; h < 2; ++h) {
        __m256d gx = _mm256_loadu_pd(dx + 4 * h), gy = _mm256_loadu_pd(dy + 4 * h);
        __m256d length = _mm256_sqrt_pd(
            _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(gx, gx), _mm256_mul_pd(gy, gy)), depthSquared));
        Quotients4(gx, gy, length, _mm256_div_pd(one, length), &n[h][0], &n[h][1], &n[h][2]);
    }
    *nx = _mm256_insertf128_ps(_mm256_castps128_ps256(n[0][0]), n[1][0], 1);
    *ny = _mm256_insertf128_ps(_mm256_castps128_ps256(n[0][1]), n[1][1], 1);
    *nz = _mm256_insertf128_ps(_mm256_castps128_ps256(n[0][2]), n[1][2], 1);
}

// Eight floats' round(v × w + 0.5) truncated, in two groups of four
// doubles as the other forms take them: v × w is exact in a double, and so
// is the half added to it. Below AVX-512 this costs no more than rounding
// in floats would.
VELMORA_AVX2 inline __m256i RoundedProducts8(__m256 v, __m256i w)
{
    const __m256d half = _mm256_set1_pd(0.5);
    __m128i low = _mm256_cvttpd_epi32(_mm256_add_pd(
        _mm256_mul_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(v)), _mm256_cvtepi32_pd(_mm256_castsi256_si128(w))),
        half));
    __m128i high = _mm256_cvttpd_epi32(_mm256_add_pd(
        _mm256_mul_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(v, 1)), _mm256_cvtepi32_pd(_mm256_extracti128_si256(w, 1))),
        half));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

// Eight pixels at a time: the normals in two groups of four doubles, the
// lights' float terms on eight lanes; the last pixels through AVXTerms.
VELMORA_AVX2 void AVX2Terms(const CRenderLight* lights, i32 lightCount, const f64* dx, const f64* dy,
    const i32* glossLevel, i32 count, i32* weight, i32* specular)
{
    CLightLanes8 lanes[4] = { CLightLanes8(lights[0]), CLightLanes8(lights[lightCount > 1 ? 1 : 0]),
        CLightLanes8(lights[lightCount > 2 ? 2 : 0]), CLightLanes8(lights[lightCount > 3 ? 3 : 0]) };
    const __m256i full = _mm256_set1_epi32(256);
    i32 x = 0;
    for (; x + 8 <= count; x += 8) {
        __m256 nx, ny, nz;
        NormalLanes8(dx + x, dy + x, &nx, &ny, &nz);
        __m256i gloss = _mm256_srli_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(glossLevel + x)), 16);
        __m256i glossless = _mm256_cmpeq_epi32(gloss, _mm256_setzero_si256());
        __m256i weightPlusOne = _mm256_add_epi32(gloss, _mm256_set1_epi32(1));
        __m256i sumS = _mm256_setzero_si256(), sumD = _mm256_setzero_si256();
        for (i32 i = 0; i < lightCount; ++i) {
            sumD = _mm256_add_epi32(sumD, RoundedProducts8(lanes[i].Diffuse(nx, ny, nz), full));
            if (!lanes[i].specular)
                continue;
            __m256i s = RoundedProducts8(lanes[i].Specular(nx, ny, nz), weightPlusOne);
            sumS = _mm256_add_epi32(sumS, _mm256_andnot_si256(glossless, s));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(specular + x), sumS);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(weight + x), _mm256_add_epi32(sumS, sumD));
    }
    if (x < count)
        AVXTerms(lights, lightCount, dx + x, dy + x, glossLevel + x, count - x, weight + x, specular + x);
}

VELMORA_AVX2 i32 RoundedTimesLanes8(const f32* values, const i32* weights, i32 count, i32* out)
{
    i32 x = 0;
    for (; x + 8 <= count; x += 8) {
        __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights + x));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), RoundedProducts8(_mm256_loadu_ps(values + x), w));
    }
    return x;
}

VELMORA_AVX2 i32 NormalsLanes8(const f64* dx, const f64* dy, i32 count, CFloatVector3* normals)
{
    i32 x = 0;
    for (; x + 8 <= count; x += 8) {
        __m256 nx, ny, nz;
        NormalLanes8(dx + x, dy + x, &nx, &ny, &nz);
        alignas(32) f32 parts[3][8];
        _mm256_store_ps(parts[0], nx);
        _mm256_store_ps(parts[1], ny);
        _mm256_store_ps(parts[2], nz);
        for (i32 i = 0; i < 8; ++i)
            normals[x + i].Set(parts[0][i], parts[1][i], parts[2][i]);
    }
    return x;
}

VELMORA_AVX512_ROWS_BEGIN

// Whether a double lies within 256 of its units in the last place of the
// halfway point between two floats (or on it): only there can a value that
// close to it round to another float.
VELMORA_AVX512 inline __mmask8 NearFloatMidpoint(__m512d q)
{
    const __m512i low = _mm512_set1_epi64((i64(1) << 29) - 1), mid = _mm512_set1_epi64(i64(1) << 28);
    __m512i below = _mm512_and_si512(_mm512_castpd_si512(q), low);
    __m512i distance = _mm512_abs_epi64(_mm512_sub_epi64(below, mid));
    return _mm512_cmplt_epu64_mask(distance, _mm512_set1_epi64(256));
}

// The normals of NormalFromGradient for eight gradients whose double sum
// under the square root is given, as floats. The quotients by the length are
// taken as products with 1/sqrt(sum) from an estimate and two Newton steps,
// within 2^-50 of the quotient, so within a dozen units in the last place of
// the rounded quotient the reference takes; their floats are then those of
// the reference unless one lies near a float midpoint, where the group takes
// the square root and the divisions themselves. A zero gradient gives 0
// either way, and the flat normal's -1 is far from any midpoint.
VELMORA_AVX512 inline void NormalLanes(__m512d gx, __m512d gy, __m512d sum, __m256* nx, __m256* ny, __m256* nz)
{
    const __m512d depth = _mm512_set1_pd(-kDepth), half = _mm512_set1_pd(0.5), threeHalves = _mm512_set1_pd(1.5);
    __m512d inverse = _mm512_rsqrt14_pd(sum);
    for (i32 step = 0; step < 2; ++step) {
        __m512d square = _mm512_mul_pd(_mm512_mul_pd(sum, inverse), inverse);
        inverse = _mm512_mul_pd(inverse, _mm512_fnmadd_pd(half, square, threeHalves));
    }
    __m512d qx = _mm512_mul_pd(gx, inverse), qy = _mm512_mul_pd(gy, inverse), qz = _mm512_mul_pd(depth, inverse);
    if ((NearFloatMidpoint(qx) | NearFloatMidpoint(qy) | NearFloatMidpoint(qz)) != 0) {
        __m512d length = _mm512_sqrt_pd(sum);
        qx = _mm512_div_pd(gx, length);
        qy = _mm512_div_pd(gy, length);
        qz = _mm512_div_pd(depth, length);
    }
    *nx = _mm512_cvtpd_ps(qx);
    *ny = _mm512_cvtpd_ps(qy);
    *nz = _mm512_cvtpd_ps(qz);
}

// CLightLanes on sixteen float lanes, the same operations in the same order.
struct CLightLanes16 {
    __m512 dirX, dirY, dirZ, halfX, halfY, halfZ, intensity, shininess, scale;
    bool specular;

    VELMORA_AVX512 explicit CLightLanes16(const CRenderLight& light)
        : dirX(_mm512_set1_ps(light.direction.x))
        , dirY(_mm512_set1_ps(light.direction.y))
        , dirZ(_mm512_set1_ps(light.direction.z))
        , halfX(_mm512_set1_ps(light.halfVector.x))
        , halfY(_mm512_set1_ps(light.halfVector.y))
        , halfZ(_mm512_set1_ps(light.halfVector.z))
        , intensity(_mm512_set1_ps(f32(light.colour >> 24)))
        , shininess(_mm512_set1_ps(light.shininessF))
        , scale(_mm512_set1_ps(light.specularScale))
        , specular(light.specularLevel != 0)
    {
    }

    VELMORA_AVX512 __m512 Diffuse(__m512 nx, __m512 ny, __m512 nz) const
    {
        __m512 d = _mm512_sub_ps(_mm512_sub_ps(_mm512_mul_ps(dirX, nx), _mm512_mul_ps(dirY, ny)), _mm512_mul_ps(dirZ, nz));
        return _mm512_mul_ps(intensity, _mm512_maskz_mov_ps(_mm512_cmp_ps_mask(d, _mm512_setzero_ps(), _CMP_GT_OQ), d));
    }

    VELMORA_AVX512 __m512 Specular(__m512 nx, __m512 ny, __m512 nz) const
    {
        __m512 d
            = _mm512_sub_ps(_mm512_sub_ps(_mm512_mul_ps(halfX, nx), _mm512_mul_ps(halfY, ny)), _mm512_mul_ps(halfZ, nz));
        __m512 below = _mm512_add_ps(_mm512_sub_ps(shininess, _mm512_mul_ps(d, shininess)), d);
        __m512 term = _mm512_mul_ps(_mm512_div_ps(d, below), scale);
        return _mm512_maskz_mov_ps(_mm512_cmp_ps_mask(d, _mm512_setzero_ps(), _CMP_GT_OQ), term);
    }
};

// Sixteen floats' round(v × w + 0.5) truncated, in two groups of eight
// doubles as the other forms take them.
VELMORA_AVX512 inline __m512i RoundedProducts(__m512 v, __m512d wLow, __m512d wHigh)
{
    const __m512d half = _mm512_set1_pd(0.5);
    __m256i low = _mm512_cvttpd_epi32(_mm512_add_pd(_mm512_mul_pd(_mm512_cvtps_pd(_mm512_castps512_ps256(v)), wLow), half));
    __m256i high = _mm512_cvttpd_epi32(
        _mm512_add_pd(_mm512_mul_pd(_mm512_cvtps_pd(_mm512_extractf32x8_ps(v, 1)), wHigh), half));
    return _mm512_inserti64x4(_mm512_castsi256_si512(low), high, 1);
}

// round(v × w) half away from zero for sixteen floats v ≥ 0 and integers
// w of 1..256, as the other forms take it in doubles, where v × w is exact:
// here p = v × w rounded to a float and its error e = v × w − p, exact by a
// fused multiply-subtract, so v × w = p + e with |e| at most half a unit of
// p. floor(v × w + 0.5) is then floor(p) plus one where p's fraction is
// above a half, or a half with e not negative. A group with a product below
// 0 or from kFloatProductLimit (or not a number) takes the doubles.
VELMORA_AVX512 inline __m512i RoundedTimes(__m512 v, __m512i w)
{
    __m512 wide = _mm512_cvtepi32_ps(w);
    __m512 p = _mm512_mul_ps(v, wide);
    __mmask16 inRange = _mm512_cmp_ps_mask(p, _mm512_setzero_ps(), _CMP_GE_OQ)
        & _mm512_cmp_ps_mask(p, _mm512_set1_ps(kFloatProductLimit), _CMP_LT_OQ);
    if (inRange != 0xFFFF) {
        __m512d low = _mm512_cvtepi32_pd(_mm512_castsi512_si256(w));
        __m512d high = _mm512_cvtepi32_pd(_mm512_extracti64x4_epi64(w, 1));
        return RoundedProducts(v, low, high);
    }
    const __m512 half = _mm512_set1_ps(0.5f);
    __m512 e = _mm512_fmsub_ps(v, wide, p);
    __m512 whole = _mm512_roundscale_ps(p, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    __m512 fraction = _mm512_sub_ps(p, whole);
    __mmask16 up = _mm512_cmp_ps_mask(fraction, half, _CMP_GT_OQ)
        | (_mm512_cmp_ps_mask(fraction, half, _CMP_EQ_OQ) & _mm512_cmp_ps_mask(e, _mm512_setzero_ps(), _CMP_GE_OQ));
    __m512i rounded = _mm512_cvttps_epi32(whole);
    return _mm512_mask_add_epi32(rounded, up, rounded, _mm512_set1_epi32(1));
}

// Sixteen pixels at a time: the normals in two groups of eight doubles, the
// lights' float terms on sixteen lanes. Answers how many pixels it did.
VELMORA_AVX512 i32 AVX512Terms16(const CRenderLight* lights, i32 lightCount, const f64* dx, const f64* dy,
    const i32* glossLevel, i32 count, i32* weight, i32* specular)
{
    CLightLanes16 lanes[4] = { CLightLanes16(lights[0]), CLightLanes16(lights[lightCount > 1 ? 1 : 0]),
        CLightLanes16(lights[lightCount > 2 ? 2 : 0]), CLightLanes16(lights[lightCount > 3 ? 3 : 0]) };
    const __m512d depthSquared = _mm512_set1_pd(kDepthSquared);
    const __m512i full = _mm512_set1_epi32(256);
    i32 x = 0;
    for (; x + 16 <= count; x += 16) {
        __m256 n[2][3];
        for (i32 h = 0; h < 2; ++h) {
            __m512d gx = _mm512_loadu_pd(dx + x + 8 * h), gy = _mm512_loadu_pd(dy + x + 8 * h);
            __m512d sum = _mm512_add_pd(_mm512_add_pd(_mm512_mul_pd(gx, gx), _mm512_mul_pd(gy, gy)), depthSquared);
            NormalLanes(gx, gy, sum, &n[h][0], &n[h][1], &n[h][2]);
        }
        __m512 nx = _mm512_insertf32x8(_mm512_castps256_ps512(n[0][0]), n[1][0], 1);
        __m512 ny = _mm512_insertf32x8(_mm512_castps256_ps512(n[0][1]), n[1][1], 1);
        __m512 nz = _mm512_insertf32x8(_mm512_castps256_ps512(n[0][2]), n[1][2], 1);
        __m512i gloss = _mm512_srli_epi32(_mm512_loadu_si512(glossLevel + x), 16);
        __mmask16 glossy = _mm512_test_epi32_mask(gloss, gloss);
        __m512i weightPlusOne = _mm512_add_epi32(gloss, _mm512_set1_epi32(1));
        __m512i sumS = _mm512_setzero_si512(), sumD = _mm512_setzero_si512();
        for (i32 i = 0; i < lightCount; ++i) {
            sumD = _mm512_add_epi32(sumD, RoundedTimes(lanes[i].Diffuse(nx, ny, nz), full));
            if (!lanes[i].specular)
                continue;
            __m512i s = RoundedTimes(lanes[i].Specular(nx, ny, nz), weightPlusOne);
            sumS = _mm512_add_epi32(sumS, _mm512_maskz_mov_epi32(glossy, s));
        }
        _mm512_storeu_si512(specular + x, sumS);
        _mm512_storeu_si512(weight + x, _mm512_add_epi32(sumS, sumD));
    }
    return x;
}

// AVXTerms eight pixels at a time.
VELMORA_AVX512 void AVX512Terms(const CRenderLight* lights, i32 lightCount, const f64* dx, const f64* dy,
    const i32* glossLevel, i32 count, i32* weight, i32* specular)
{
    CLightLanes8 lanes[4] = { CLightLanes8(lights[0]), CLightLanes8(lights[lightCount > 1 ? 1 : 0]),
        CLightLanes8(lights[lightCount > 2 ? 2 : 0]), CLightLanes8(lights[lightCount > 3 ? 3 : 0]) };
    const __m512d depthSquared = _mm512_set1_pd(kDepthSquared);
    const __m512d full = _mm512_set1_pd(256.0), half = _mm512_set1_pd(0.5);
    const __m256i one = _mm256_set1_epi32(1);
    i32 x = AVX512Terms16(lights, lightCount, dx, dy, glossLevel, count, weight, specular);
    // The last group is masked: its missing lanes are flat and glossless
    // and are not stored.
    for (; x < count; x += 8) {
        __mmask8 live = count - x >= 8 ? __mmask8(0xFF) : __mmask8((1u << (count - x)) - 1);
        __m512d gx = _mm512_maskz_loadu_pd(live, dx + x), gy = _mm512_maskz_loadu_pd(live, dy + x);
        __m512d sum = _mm512_add_pd(_mm512_add_pd(_mm512_mul_pd(gx, gx), _mm512_mul_pd(gy, gy)), depthSquared);
        __m256 nx, ny, nz;
        NormalLanes(gx, gy, sum, &nx, &ny, &nz);
        __m256i gloss = _mm256_srli_epi32(_mm256_maskz_loadu_epi32(live, glossLevel + x), 16);
        __m256i glossless = _mm256_cmpeq_epi32(gloss, _mm256_setzero_si256());
        __m512d glossWeight = _mm512_cvtepi32_pd(_mm256_add_epi32(gloss, one));
        __m256i sumS = _mm256_setzero_si256(), sumD = _mm256_setzero_si256();
        for (i32 i = 0; i < lightCount; ++i) {
            __m512d d = _mm512_mul_pd(_mm512_cvtps_pd(lanes[i].Diffuse(nx, ny, nz)), full);
            sumD = _mm256_add_epi32(sumD, _mm512_cvttpd_epi32(_mm512_add_pd(d, half)));
            if (!lanes[i].specular)
                continue;
            __m512d sp = _mm512_mul_pd(_mm512_cvtps_pd(lanes[i].Specular(nx, ny, nz)), glossWeight);
            sumS = _mm256_add_epi32(sumS, _mm256_andnot_si256(glossless, _mm512_cvttpd_epi32(_mm512_add_pd(sp, half))));
        }
        _mm256_mask_storeu_epi32(specular + x, live, sumS);
        _mm256_mask_storeu_epi32(weight + x, live, _mm256_add_epi32(sumS, sumD));
    }
}

VELMORA_AVX512 i32 RoundedTimesLanes(const f32* values, const i32* weights, i32 count, i32* out)
{
    i32 x = 0;
    for (; x + 16 <= count; x += 16)
        _mm512_storeu_si512(out + x, RoundedTimes(_mm512_loadu_ps(values + x), _mm512_loadu_si512(weights + x)));
    return x;
}

VELMORA_AVX512 i32 NormalsLanes(const f64* dx, const f64* dy, i32 count, CFloatVector3* normals)
{
    const __m512d depthSquared = _mm512_set1_pd(kDepthSquared);
    i32 x = 0;
    for (; x + 8 <= count; x += 8) {
        __m512d gx = _mm512_loadu_pd(dx + x), gy = _mm512_loadu_pd(dy + x);
        __m512d sum = _mm512_add_pd(_mm512_add_pd(_mm512_mul_pd(gx, gx), _mm512_mul_pd(gy, gy)), depthSquared);
        __m256 nx, ny, nz;
        NormalLanes(gx, gy, sum, &nx, &ny, &nz);
        alignas(32) f32 parts[3][8];
        _mm256_store_ps(parts[0], nx);
        _mm256_store_ps(parts[1], ny);
        _mm256_store_ps(parts[2], nz);
        for (i32 i = 0; i < 8; ++i) {
            // The lanes' flat normal is the reference's (0, 0, -1) too.
            normals[x + i].Set(parts[0][i], parts[1][i], parts[2][i]);
        }
    }
    return x;
}

VELMORA_AVX512_ROWS_END

#endif

}

void RoundedTimesRow(const f32* values, const i32* weights, i32 count, i32* out, i32 path)
{
    i32 x = 0;
#ifdef VELMORA_SHADE_X86
    if (path >= kShadePathAVX512 && BestShadePath() >= kShadePathAVX512)
        x = RoundedTimesLanes(values, weights, count, out);
    else if (path >= kShadePathAVX2 && BestShadePath() >= kShadePathAVX2)
        x = RoundedTimesLanes8(values, weights, count, out);
#else
    (void)path;
#endif
    for (; x < count; ++x)
        out[x] = RoundHalfAway(f64(values[x]) * f64(weights[x]));
}

void NormalsRow(const f64* dx, const f64* dy, i32 count, CFloatVector3* normals, i32 path)
{
    i32 x = 0;
#ifdef VELMORA_SHADE_X86
    if (path >= kShadePathAVX512 && BestShadePath() >= kShadePathAVX512)
        x = NormalsLanes(dx, dy, count, normals);
    else if (path >= kShadePathAVX2 && BestShadePath() >= kShadePathAVX2)
        x = NormalsLanes8(dx, dy, count, normals);
#else
    (void)path;
#endif
    for (; x < count; ++x)
        normals[x] = NormalFromGradient(dx[x], dy[x]);
}

i32 DetectShadePath()
{
#ifdef VELMORA_SHADE_X86
    // The first asking may come before the program's constructors have run.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")
            && __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl")
            && __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx2")
        ? kShadePathAVX512
        : __builtin_cpu_supports("avx2")                   ? kShadePathAVX2
        : __builtin_cpu_supports("avx")                    ? kShadePathAVX
                                                           : kShadePathSSE2;
#else
    return kShadePathScalar;
#endif
}

void HoldShadePath(i32 most)
{
    BestShadePathSlot().store(std::min(DetectShadePath(), most), std::memory_order_relaxed);
}

void ShadeTermsRow(const CRenderLight* lights, i32 lightCount, const f64* dx, const f64* dy, const i32* glossLevel,
    i32 count, i32* weight, i32* specular, i32 path)
{
    if (count < 1)
        return;
#ifdef VELMORA_SHADE_X86
    // The lanes hold at most four lights; more take the scalar path.
    if (lightCount >= 1 && lightCount <= 4 && path >= kShadePathAVX512 && BestShadePath() >= kShadePathAVX512) {
        AVX512Terms(lights, lightCount, dx, dy, glossLevel, count, weight, specular);
        return;
    }
    if (lightCount >= 1 && lightCount <= 4 && path >= kShadePathAVX2 && BestShadePath() >= kShadePathAVX2) {
        AVX2Terms(lights, lightCount, dx, dy, glossLevel, count, weight, specular);
        return;
    }
    if (lightCount >= 1 && lightCount <= 4 && path >= kShadePathAVX && BestShadePath() >= kShadePathAVX) {
        AVXTerms(lights, lightCount, dx, dy, glossLevel, count, weight, specular);
        return;
    }
    if (lightCount >= 1 && lightCount <= 4 && path >= kShadePathSSE2) {
        SSE2Terms(lights, lightCount, dx, dy, glossLevel, count, weight, specular);
        return;
    }
#else
    (void)path;
#endif
    ScalarTerms(lights, lightCount, dx, dy, glossLevel, 0, count, weight, specular);
}
