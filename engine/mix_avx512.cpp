#include "colouring.h"

#include <immintrin.h>

// Nothing but the intrinsics below is compiled with AVX-512 enabled (see escape_avx512.cpp).

#pragma GCC push_options
#pragma GCC target("avx512f,avx512dq,avx512vl")
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace zevok::colour_detail {

void mixLanes(const std::int32_t *counts, const float *fractions, int n, const float *entries,
    std::int32_t first, std::int32_t lowest, std::int32_t last, std::int32_t limit,
    const std::uint8_t *bytes, std::uint32_t *out)
{
    using F = __m512;
    using I = __m512i;
    const I one = _mm512_set1_epi32(1);
    const F onef = _mm512_set1_ps(1), zero = _mm512_setzero_ps();
    const F steps = _mm512_set1_ps(float(LinearSteps)), half = _mm512_set1_ps(0.5f);
    int c = 0;
    for (; c + 16 <= n; c += 16) {
        const I k = _mm512_loadu_si512(counts + c);
        const F f = _mm512_loadu_ps(fractions + c);
        // The entry below nu and the weight of the one above, as entryAndWeight splits them
        // for a fraction in -1 .. 2; any other lane is left to the caller.
        const __mmask16 low = _mm512_cmp_ps_mask(f, zero, _CMP_LT_OQ);
        const __mmask16 high = _mm512_cmp_ps_mask(f, onef, _CMP_GE_OQ);
        const __mmask16 within = _mm512_cmp_ps_mask(f, _mm512_set1_ps(-1), _CMP_GE_OQ)
            & _mm512_cmp_ps_mask(f, _mm512_set1_ps(2), _CMP_LT_OQ);
        I i = _mm512_mask_add_epi32(k, high, k, one);
        i = _mm512_mask_sub_epi32(i, low, i, one);
        F w = _mm512_mask_sub_ps(f, high, f, onef);
        w = _mm512_mask_add_ps(w, low, f, onef);
        const __mmask16 take = within & _mm512_cmple_epi32_mask(k, _mm512_set1_epi32(limit))
            & _mm512_cmpge_epi32_mask(i, _mm512_set1_epi32(lowest))
            & _mm512_cmplt_epi32_mask(i, _mm512_set1_epi32(last))
            & _mm512_cmp_ps_mask(w, zero, _CMP_GT_OQ);
        if (!take) {
            _mm512_storeu_si512(out + c, _mm512_setzero_si512());
            continue;
        }
        // Four floats an entry: its three channels' linear light, then its word.
        const I at = _mm512_slli_epi32(_mm512_sub_epi32(i, _mm512_set1_epi32(first)), 2);
        I word = _mm512_set1_epi32(int(0xFF000000u));
        for (int ch = 0; ch < 3; ++ch) {
            const I atCh = _mm512_add_epi32(at, _mm512_set1_epi32(ch));
            const F a = _mm512_mask_i32gather_ps(zero, take, atCh, entries, 4);
            const F b = _mm512_mask_i32gather_ps(
                zero, take, _mm512_add_epi32(atCh, _mm512_set1_epi32(4)), entries, 4);
            const F v = _mm512_add_ps(a, _mm512_mul_ps(_mm512_sub_ps(b, a), w));
            const I index = _mm512_cvttps_epi32(_mm512_add_ps(_mm512_mul_ps(v, steps), half));
            // Four bytes read from each index (the table has three to spare), the first kept.
            const I byte = _mm512_and_si512(
                _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), take, index, bytes, 1),
                _mm512_set1_epi32(0xFF));
            word = _mm512_or_si512(word, _mm512_slli_epi32(byte, 16 - 8 * ch));
        }
        _mm512_storeu_si512(out + c, _mm512_maskz_mov_epi32(take, word));
    }
    for (; c < n; ++c)
        out[c] = 0;
}

} // namespace zevok::colour_detail

#pragma GCC diagnostic pop
#pragma GCC pop_options
