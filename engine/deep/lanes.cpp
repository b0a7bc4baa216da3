#include "lanes.h"

#include "cpu_features.h"

#include <immintrin.h>

#include <cstddef>

namespace zevok::deep {
namespace {

#define ZEVOK_AVX2 __attribute__((target("avx2")))

    // Vectors of four cells each: enough independent chains to hide a step's latency.
    constexpr int Vectors = 4;
    constexpr int Lanes = 4 * Vectors;
    constexpr int Shift = BlaTable<double>::BaseShift;

    static_assert(sizeof(Complex) == 2 * sizeof(double));
    static_assert(sizeof(Bla<double>) == 5 * sizeof(double) && offsetof(Bla<double>, r2) == 32);

    // The lanes' state in memory, where a lane's unusual move is made one cell at a time.
    struct Spill {
        alignas(32) double dzr[Lanes], dzi[Lanes], cr[Lanes], ci[Lanes], wr[Lanes], wi[Lanes];
        alignas(32) long long n[Lanes], j[Lanes], act[Lanes];
        int column[Lanes];
        Cycle<double> wraps[Lanes]; // the states after the reference's end, for Brent's finding
    };

    struct Regs {
        __m256d dzr[Vectors], dzi[Vectors], cr[Vectors], ci[Vectors], zr[Vectors], zi[Vectors];
        __m256i n[Vectors], j[Vectors], act[Vectors];
    };

    // Z_n of four lanes: plain loads beat a gather here.
    ZEVOK_AVX2 inline void fetch(const double *Z, __m256i n, __m256d &zr, __m256d &zi)
    {
        alignas(32) long long at[4];
        _mm256_store_si256(reinterpret_cast<__m256i *>(at), n);
        const __m128d a = _mm_load_pd(Z + 2 * at[0]), b = _mm_load_pd(Z + 2 * at[1]);
        const __m128d c = _mm_load_pd(Z + 2 * at[2]), d = _mm_load_pd(Z + 2 * at[3]);
        const __m256d ac = _mm256_insertf128_pd(_mm256_castpd128_pd256(a), c, 1);
        const __m256d bd = _mm256_insertf128_pd(_mm256_castpd128_pd256(b), d, 1);
        zr = _mm256_unpacklo_pd(ac, bd);
        zi = _mm256_unpackhi_pd(ac, bd);
    }

    ZEVOK_AVX2 inline void load(Regs &r, const Spill &s, const double *Z)
    {
#pragma GCC unroll 4
        for (int v = 0; v < Vectors; ++v) {
            r.dzr[v] = _mm256_load_pd(s.dzr + 4 * v);
            r.dzi[v] = _mm256_load_pd(s.dzi + 4 * v);
            r.cr[v] = _mm256_load_pd(s.cr + 4 * v);
            r.ci[v] = _mm256_load_pd(s.ci + 4 * v);
            r.n[v] = _mm256_load_si256(reinterpret_cast<const __m256i *>(s.n + 4 * v));
            r.j[v] = _mm256_load_si256(reinterpret_cast<const __m256i *>(s.j + 4 * v));
            r.act[v] = _mm256_load_si256(reinterpret_cast<const __m256i *>(s.act + 4 * v));
            fetch(Z, r.n[v], r.zr[v], r.zi[v]);
        }
    }

    ZEVOK_AVX2 inline void store(const Regs &r, Spill &s)
    {
#pragma GCC unroll 4
        for (int v = 0; v < Vectors; ++v) {
            _mm256_store_pd(s.dzr + 4 * v, r.dzr[v]);
            _mm256_store_pd(s.dzi + 4 * v, r.dzi[v]);
            _mm256_store_si256(reinterpret_cast<__m256i *>(s.n + 4 * v), r.n[v]);
            _mm256_store_si256(reinterpret_cast<__m256i *>(s.j + 4 * v), r.j[v]);
        }
    }

    // Lane l takes the next column, or idles (no cell: zero deltas at the reference's start).
    inline bool refill(Spill &s, int l, int &next, int columns, const double *dcr, double dci)
    {
        s.dzr[l] = s.dzi[l] = 0;
        s.n[l] = s.j[l] = 0;
        s.wraps[l] = {};
        if (next < columns) {
            s.cr[l] = dcr[next];
            s.ci[l] = dci;
            s.column[l] = next++;
            s.act[l] = -1;
            return true;
        }
        s.cr[l] = s.ci[l] = 0;
        s.act[l] = 0;
        return false;
    }

    template <int Power>
    ZEVOK_AVX2 void run(const CellContext &k, const double *dcr, double dci, int columns,
        std::int32_t *out, double *escapeZ)
    {
        const CellShared<double> shared(k);
        const double *Z = &k.Z[0].re;
        const double *blaBase = nullptr;
        long long blocks = 0;
        if (shared.table && !shared.table->level(0).empty()) {
            blaBase = &shared.table->level(0).front().ar;
            blocks = (long long)shared.table->level(0).size();
        }
        Spill s;
        Regs r;
        int next = 0, alive = 0;
        for (int l = 0; l < Lanes; ++l)
            alive += refill(s, l, next, columns, dcr, dci);
        load(r, s, Z);

        const __m256i one = _mm256_set1_epi64x(1);
        const __m256i lowBits = _mm256_set1_epi64x((1 << Shift) - 1);
        const __m256i r2At = _mm256_set1_epi64x(4), zero = _mm256_setzero_si256();
        const __m256i endV = _mm256_set1_epi64x(shared.end);
        const __m256i maxV = _mm256_set1_epi64x(k.maxIteration);
        const __m256i blocksV = _mm256_set1_epi64x(blocks);
        const __m256d two = _mm256_set1_pd(2), four = _mm256_set1_pd(4), six = _mm256_set1_pd(6);
        const __m256d zeroD = _mm256_setzero_pd();
        const __m256d largest = _mm256_set1_pd(shared.table ? shared.table->largestRadius2() : 0);
        std::uint32_t polled = 0;

        // Whether a cell's next move is one the lanes leave to the scalar kernel: at the
        // reference's end, past the limit, or where the first level's approximation holds
        // (none longer can where it does not: their radii are at most its).
        const auto unusualNext = [&](const CellState<double> &c) {
            if (c.n == shared.end || c.j > k.maxIteration)
                return true;
            const std::int64_t m = c.n - 1;
            if (!blaBase || m < 0 || (m & ((1 << Shift) - 1)) != 0 || (m >> Shift) >= blocks)
                return false;
            return c.dzr * c.dzr + c.dzi * c.dzi < blaBase[5 * (m >> Shift) + 4];
        };
        // A lane's moves through the scalar kernel, as long as they are unusual (a run of
        // approximations, mostly), up to a thousand: true when its next move is still unusual
        // (a reference of one or two steps makes every move so). Stop is looked for as the
        // lanes' steps look for it.
        bool stopped = false;
        const auto scalarMoves = [&](int l) {
            CellState<double> c { s.dzr[l], s.dzi[l], s.cr[l], s.ci[l], s.n[l],
                std::int32_t(s.j[l]), s.column[l] };
            bool done, more = false;
            int moves = 0;
            do {
                if (stopAsked(k, polled)) {
                    stopped = true;
                    return false;
                }
                if (++moves > 1024) {
                    more = true;
                    break;
                }
                const bool wrap = c.n == shared.end;
                done = advanceCell<Power, double>(
                    shared, c, escapeZ ? escapeZ + 2 * c.column : nullptr);
                // The state after each pass of the reference's end follows from the last
                // alone: one that comes back is a minibrot's inside (as the scalar kernel
                // finds on every move; here only the lanes' unusual moves look).
                if (!done && wrap)
                    done = s.wraps[l].repeats(c, k.maxIteration);
            } while (!done && unusualNext(c));
            s.dzr[l] = c.dzr;
            s.dzi[l] = c.dzi;
            s.n[l] = c.n;
            s.j[l] = c.j;
            if (!done)
                return more;
            out[c.column] = c.j;
            alive -= !refill(s, l, next, columns, dcr, dci);
            return false;
        };

        while (alive > 0) {
            // Lanes whose next move is unusual (as unusualNext tells).
            int unusual = 0;
    #pragma GCC unroll 4
        for (int v = 0; v < Vectors; ++v) {
                __m256i e = _mm256_or_si256(
                    _mm256_cmpeq_epi64(r.n[v], endV), _mm256_cmpgt_epi64(r.j[v], maxV));
                if (blaBase) {
                    const __m256i m = _mm256_sub_epi64(r.n[v], one);
                    const __m256i block = _mm256_srli_epi64(m, Shift);
                    const __m256i start = _mm256_and_si256(
                        _mm256_cmpeq_epi64(_mm256_and_si256(m, lowBits), zero),
                        _mm256_cmpgt_epi64(blocksV, block));
                    const __m256d d2 = _mm256_add_pd(
                        _mm256_mul_pd(r.dzr[v], r.dzr[v]), _mm256_mul_pd(r.dzi[v], r.dzi[v]));
                    // Past the largest radius (most steps of most views) no block's is read.
                    const __m256i maybe = _mm256_and_si256(
                        start, _mm256_castpd_si256(_mm256_cmp_pd(d2, largest, _CMP_LT_OQ)));
                    if (!_mm256_testz_si256(maybe, maybe)) {
                        const __m256i at = _mm256_add_epi64(
                            _mm256_add_epi64(_mm256_slli_epi64(block, 2), block), r2At);
                        const __m256d r2 = _mm256_mask_i64gather_pd(
                            zeroD, blaBase, at, _mm256_castsi256_pd(maybe), 8);
                        e = _mm256_or_si256(e,
                            _mm256_and_si256(
                                maybe, _mm256_castpd_si256(_mm256_cmp_pd(d2, r2, _CMP_LT_OQ))));
                    }
                }
                e = _mm256_and_si256(e, r.act[v]);
                unusual |= _mm256_movemask_pd(_mm256_castsi256_pd(e)) << (4 * v);
            }
            if (unusual) {
                store(r, s);
                bool more = false;
                for (int m = unusual; m; m &= m - 1)
                    more |= scalarMoves(__builtin_ctz(unsigned(m)));
                if (stopped)
                    return;
                load(r, s, Z);
                if (more)
                    continue;
                // Every lane's next move is now a plain step.
            }

            int escaped = 0;
    #pragma GCC unroll 4
        for (int v = 0; v < Vectors; ++v) {
                const __m256d zr = r.zr[v], zi = r.zi[v], dzr = r.dzr[v], dzi = r.dzi[v];
                __m256d nr, ni;
                if constexpr (Power == 2) {
                    // dz (2Z + dz) + dc
                    const __m256d ar = _mm256_add_pd(_mm256_mul_pd(two, zr), dzr);
                    const __m256d ai = _mm256_add_pd(_mm256_mul_pd(two, zi), dzi);
                    nr = _mm256_add_pd(
                        _mm256_sub_pd(_mm256_mul_pd(dzr, ar), _mm256_mul_pd(dzi, ai)), r.cr[v]);
                    ni = _mm256_add_pd(
                        _mm256_add_pd(_mm256_mul_pd(dzr, ai), _mm256_mul_pd(dzi, ar)), r.ci[v]);
                } else {
                    // dz (4Z^3 + dz (6Z^2 + dz (4Z + dz))) + dc
                    const __m256d z2r = _mm256_sub_pd(_mm256_mul_pd(zr, zr), _mm256_mul_pd(zi, zi));
                    const __m256d z2i = _mm256_mul_pd(_mm256_mul_pd(two, zr), zi);
                    const __m256d z3r = _mm256_sub_pd(_mm256_mul_pd(z2r, zr), _mm256_mul_pd(z2i, zi));
                    const __m256d z3i = _mm256_add_pd(_mm256_mul_pd(z2r, zi), _mm256_mul_pd(z2i, zr));
                    __m256d ar = _mm256_add_pd(_mm256_mul_pd(four, zr), dzr);
                    __m256d ai = _mm256_add_pd(_mm256_mul_pd(four, zi), dzi);
                    const __m256d br = _mm256_add_pd(
                        _mm256_sub_pd(_mm256_mul_pd(dzr, ar), _mm256_mul_pd(dzi, ai)),
                        _mm256_mul_pd(six, z2r));
                    const __m256d bi = _mm256_add_pd(
                        _mm256_add_pd(_mm256_mul_pd(dzr, ai), _mm256_mul_pd(dzi, ar)),
                        _mm256_mul_pd(six, z2i));
                    ar = _mm256_add_pd(_mm256_sub_pd(_mm256_mul_pd(dzr, br), _mm256_mul_pd(dzi, bi)),
                        _mm256_mul_pd(four, z3r));
                    ai = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(dzr, bi), _mm256_mul_pd(dzi, br)),
                        _mm256_mul_pd(four, z3i));
                    nr = _mm256_add_pd(
                        _mm256_sub_pd(_mm256_mul_pd(dzr, ar), _mm256_mul_pd(dzi, ai)), r.cr[v]);
                    ni = _mm256_add_pd(
                        _mm256_add_pd(_mm256_mul_pd(dzr, ai), _mm256_mul_pd(dzi, ar)), r.ci[v]);
                }
                // Idle lanes stay at the reference's start.
                r.n[v] = _mm256_and_si256(_mm256_add_epi64(r.n[v], one), r.act[v]);
                r.j[v] = _mm256_add_epi64(r.j[v], one);
                __m256d nzr, nzi;
                fetch(Z, r.n[v], nzr, nzi);
                const __m256d wr = _mm256_add_pd(nzr, nr), wi = _mm256_add_pd(nzi, ni);
                const __m256d w = _mm256_add_pd(_mm256_mul_pd(wr, wr), _mm256_mul_pd(wi, wi));
                const __m256d out4 = _mm256_and_pd(
                    _mm256_cmp_pd(w, four, _CMP_GE_OQ), _mm256_castsi256_pd(r.act[v]));
                if (const int m = _mm256_movemask_pd(out4)) {
                    escaped |= m << (4 * v);
                    _mm256_store_pd(s.wr + 4 * v, wr);
                    _mm256_store_pd(s.wi + 4 * v, wi);
                }
                if (k.rebase) {
                    // |Z + dz| < |dz|: on from the reference's start with dz = Z + dz.
                    const __m256d back = _mm256_cmp_pd(w,
                        _mm256_add_pd(_mm256_mul_pd(nr, nr), _mm256_mul_pd(ni, ni)), _CMP_LT_OQ);
                    nr = _mm256_blendv_pd(nr, wr, back);
                    ni = _mm256_blendv_pd(ni, wi, back);
                    r.n[v] = _mm256_andnot_si256(_mm256_castpd_si256(back), r.n[v]);
                    nzr = _mm256_andnot_pd(back, nzr);
                    nzi = _mm256_andnot_pd(back, nzi);
                }
                r.dzr[v] = nr;
                r.dzi[v] = ni;
                r.zr[v] = nzr;
                r.zi[v] = nzi;
            }
            if (escaped) {
                store(r, s);
                for (int m = escaped; m; m &= m - 1) {
                    const int l = __builtin_ctz(unsigned(m));
                    out[s.column[l]] = std::int32_t(s.j[l]);
                    if (escapeZ) {
                        escapeZ[2 * s.column[l]] = s.wr[l];
                        escapeZ[2 * s.column[l] + 1] = s.wi[l];
                    }
                    alive -= !refill(s, l, next, columns, dcr, dci);
                }
                load(r, s, Z);
            }
            if (stopAsked(k, polled))
                return;
        }
    }

} // namespace

bool vectorRow(int power, const CellContext &k, const double *dcr, double dci, int columns,
    std::int32_t *out, double *escapeZ)
{
    static const bool avx2 = cpuHasAvx2();
    if (!avx2)
        return false;
    if (power == 2)
        run<2>(k, dcr, dci, columns, out, escapeZ);
    else
        run<4>(k, dcr, dci, columns, out, escapeZ);
    return true;
}

} // namespace zevok::deep
