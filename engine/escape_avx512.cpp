#include "cpu_features.h"
#include "escape.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <immintrin.h>

// Everything the x87 kernel needs is included above, outside the target region below: an inline
// function first compiled here with AVX-512 enabled could be the copy the linker keeps for the
// whole program, and run on a CPU without it.

namespace zevok {

namespace {
    bool x87Asked()
    {
        const char *v = std::getenv("ZEVOK_KERNEL");
        return v && std::strcmp(v, "x87") == 0;
    }

    const bool useVector = cpuHasAvx512() && !x87Asked();
} // namespace

bool vectorKernel() { return useVector; }

} // namespace zevok

#pragma GCC push_options
#pragma GCC target("avx512f,avx512dq,avx512vl")
// GCC 12's AVX-512 headers start vectors from an undefined value on purpose, and warn of it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace zevok {

namespace {
    // The x87 step forms each new value in extended precision (a 64-bit significand) and
    // rounds it to double when it is stored:
    //   x' = fl53(fl64(fl64(fl64(x x) - fl64(y y)) + re)),  y' = fl53(fl64(fl64((2x) y) + im)).
    // Here each extended value is an exact pair h + l of doubles, h the value to 53 bits.
    // Products split exactly by a fused multiply-subtract, sums by TwoSum; the rounding to 64 bits
    // of an exact h + l adds and takes away C = 1.5 2^(E - 11), 2^E the binade of h + l: C's
    // last bit is the 64-bit grid's step there, so l + C rounds l to that grid, ties to even
    // (h's own bits below the grid are zero). The lanes where an exponent spread in the sums
    // could pass 40 bits (|x| or |y| below 2^-19, |fl(x x - y y)| below 2^-38, zeros included)
    // are flagged and redone in x87 by the caller.
    using V = __m512d;
    using I = __m512i;
    using M = __mmask8;

    constexpr std::uint64_t ExponentBits = 0x7FF0000000000000ull;
    constexpr std::uint64_t GridOffset = 0x0008000000000000ull - (11ull << 52); // 2^E -> C

    inline I bits(V v) { return _mm512_castpd_si512(v); }
    inline V fromBits(I i) { return _mm512_castsi512_pd(i); }
    inline I splat(std::uint64_t v) { return _mm512_set1_epi64((long long)v); }

    // r with h + r = fl64(h + l), where h = fl53(h + l). When h is a power of two and l points
    // towards zero, h + l lies in the binade below: taking one from h's bits finds it.
    inline V round64(V h, V l)
    {
        const I hb = bits(h);
        const I below = _mm512_srai_epi64(_mm512_xor_si512(hb, bits(l)), 63); // -1: signs differ
        const I e = _mm512_and_si512(_mm512_add_epi64(hb, below), splat(ExponentBits));
        const V c = fromBits(_mm512_add_epi64(e, splat(GridOffset)));
        return _mm512_sub_pd(_mm512_add_pd(l, c), c);
    }

    // round64 for a square's split: no 53-bit square lies close enough below a power of two for
    // fl53 to round it up to one, so h's binade is the grid's.
    inline V round64Square(V h, V l)
    {
        const I e = _mm512_and_si512(bits(h), splat(ExponentBits));
        const V c = fromBits(_mm512_add_epi64(e, splat(GridOffset)));
        return _mm512_sub_pd(_mm512_add_pd(l, c), c);
    }

    inline void twoSum(V a, V b, V &s, V &e)
    {
        s = _mm512_add_pd(a, b);
        const V bb = _mm512_sub_pd(s, a);
        e = _mm512_add_pd(_mm512_sub_pd(a, _mm512_sub_pd(s, bb)), _mm512_sub_pd(b, bb));
    }

    // Exact where |a| >= |b|, or where a came out of a cancellation and a + b needs few bits
    // (the second sums below are one or the other).
    inline void fastTwoSum(V a, V b, V &s, V &e)
    {
        s = _mm512_add_pd(a, b);
        e = _mm512_sub_pd(b, _mm512_sub_pd(s, a));
    }

    // One step of eight lanes; xx = x x and yy = y y as doubles (the escape filter made them).
    // Returns the lanes to redo in x87.
    [[gnu::always_inline]] inline M exactStep(V &x, V &y, V xx, V yy, V re, V im)
    {
        const V xxLow = round64Square(xx, _mm512_fmsub_pd(x, x, xx)); // fl64(x x) = xx + xxLow
        const V yyLow = round64Square(yy, _mm512_fmsub_pd(y, y, yy));
        // fl64(x x) - fl64(y y): xx - yy by TwoSum, the low parts added exactly.
        const V s = _mm512_sub_pd(xx, yy);
        const V bb = _mm512_sub_pd(s, xx);
        const V t = _mm512_sub_pd(_mm512_sub_pd(xx, _mm512_sub_pd(s, bb)), _mm512_add_pd(yy, bb));
        V d, dLow;
        fastTwoSum(s, _mm512_sub_pd(_mm512_add_pd(t, xxLow), yyLow), d, dLow);
        const V dr = round64(d, dLow); // fl64(...) = d + dr
        V s2, t2, h2, l2;
        twoSum(d, re, s2, t2);
        fastTwoSum(s2, _mm512_add_pd(t2, dr), h2, l2);
        const V nx = _mm512_add_pd(h2, round64(h2, l2));
        // (2x) y: the doubling is exact.
        const V tx = _mm512_add_pd(x, x);
        const V q = _mm512_mul_pd(tx, y);
        const V qLow = round64(q, _mm512_fmsub_pd(tx, y, q));
        V s3, t3, h3, l3;
        twoSum(q, im, s3, t3);
        fastTwoSum(s3, _mm512_add_pd(t3, qLow), h3, l3);
        const V ny = _mm512_add_pd(h3, round64(h3, l3));
        // Twice the magnitude (the sign shifted out) against the bounds' doubled bits.
        const I ax = _mm512_slli_epi64(bits(x), 1), ay = _mm512_slli_epi64(bits(y), 1);
        const I ad = _mm512_slli_epi64(bits(d), 1);
        const M bad
            = _mm512_cmplt_epu64_mask(_mm512_min_epu64(ax, ay), splat(0x3EC0000000000000ull << 1))
            | _mm512_cmplt_epu64_mask(ad, splat(0x3D90000000000000ull << 1));
        x = nx;
        y = ny;
        return bad;
    }

    // The lanes of `bad` stepped again from (x0, y0) in x87, into x and y.
    [[gnu::noinline, gnu::cold]] void redo(V x0, V y0, V re, V im, M bad, V &x, V &y)
    {
        alignas(64) double ox[8], oy[8], nx[8], ny[8], r[8], i[8];
        _mm512_store_pd(ox, x0);
        _mm512_store_pd(oy, y0);
        _mm512_store_pd(nx, x);
        _mm512_store_pd(ny, y);
        _mm512_store_pd(r, re);
        _mm512_store_pd(i, im);
        for (unsigned b = bad; b; b &= b - 1) {
            const int l = __builtin_ctz(b);
            double a = ox[l], c = oy[l];
            referenceStep<2>(a, c, r[l], i[l]);
            nx[l] = a;
            ny[l] = c;
        }
        x = _mm512_load_pd(nx);
        y = _mm512_load_pd(ny);
    }

    // The escape filter's double sum is within a few ulps of the x87 one: lanes within 2^-48
    // of 4 are decided by the x87 test.
    constexpr double MaybeOut = 4 - 0x1p-48, SurelyOut = 4 + 0x1p-48;

    [[gnu::noinline, gnu::cold]] M exactOut(V x, V y, M unsure)
    {
        alignas(64) double ax[8], ay[8];
        _mm512_store_pd(ax, x);
        _mm512_store_pd(ay, y);
        M out = 0;
        for (unsigned b = unsure; b; b &= b - 1) {
            const int l = __builtin_ctz(b);
            if (escaped(ax[l], ay[l]))
                out = M(out | (1u << l));
        }
        return out;
    }

    inline M outside(V x, V y, V xx, V yy)
    {
        const V q = _mm512_add_pd(xx, yy);
        const M maybe = _mm512_cmp_pd_mask(q, _mm512_set1_pd(MaybeOut), _CMP_GE_OQ);
        const M sure = _mm512_cmp_pd_mask(q, _mm512_set1_pd(SurelyOut), _CMP_GE_OQ);
        const M unsure = M(maybe & ~sure);
        return unsure ? M(sure | exactOut(x, y, unsure)) : sure;
    }

    constexpr int Vectors = 3; // chains in flight: a step is one long dependency chain
    constexpr int LaneCount = 8 * Vectors;
    constexpr std::uint64_t NoPair = 0x7FF8DEADBEEF0000ull; // a NaN: no stored pair has it
    constexpr long long Never = 1ll << 50; // a lane's start that never reaches a limit

    // The points of a row that go through the vector loop, and behind them as many that never
    // end (inside the cardioid, stepping on with no count due) as lanes can take after the last.
    struct Stream {
        alignas(64) double re[MapWidth + LaneCount];
        alignas(64) double x1[MapWidth + LaneCount]; // where the first step leaves it
        alignas(64) double im[MapWidth + LaneCount];
        alignas(64) long long col[MapWidth + LaneCount];
        alignas(64) long long start[MapWidth + LaneCount]; // 0, or Never for the padding
        int n = 0;

        void add(double r, double i, int c)
        {
            re[n] = r;
            x1[n] = r + 0.0; // the first step from 0 gives re, but +0 for -0, as x87 does
            im[n] = i;
            col[n] = c;
            start[n] = 0;
            ++n;
        }
        void pad()
        {
            for (int k = n; k < n + LaneCount; ++k) {
                re[k] = x1[k] = -0.1;
                im[k] = 0.1;
                col[k] = -1;
                start[k] = Never;
            }
        }
    };

    // One vector's lanes. A lane's steps so far are the loop's step count minus its start;
    // due is the loop step of its next rare turn (a save of the pair, or the limit).
    struct Lanes {
        V x, y, re, im;
        I savedX, savedY, col, start, saveAt, due;
        long long next; // the least due
    };

    void vectorLoop(
        Stream &s, int maxIteration, int look, std::int32_t *counts, EscapePoint *escapes)
    {
        const I limit = _mm512_set1_epi64(maxIteration);
        const I lookFrom = _mm512_set1_epi64(look > 0 ? look : Never);
        const I last = _mm512_set1_epi64(maxIteration + 1);
        long long step = 1; // the loop's steps; every lane starts with one made (z1 = c)
        int taken = 0, finished = 0;
        Lanes L[Vectors];
        // The due turn of every lane of v, and the least of them.
        const auto plan = [&](Lanes &v) {
            v.due = _mm512_add_epi64(v.start, _mm512_min_epi64(v.saveAt, last));
            v.next = _mm512_reduce_min_epi64(v.due);
        };
        // The lanes of `fresh` take the stream's next points (expanded in lane order).
        const auto take = [&](Lanes &v, M fresh) {
            const double *r = s.re + taken;
            v.re = _mm512_mask_expandloadu_pd(v.re, fresh, r);
            v.x = _mm512_mask_expandloadu_pd(v.x, fresh, s.x1 + taken);
            v.y = _mm512_mask_expandloadu_pd(v.y, fresh, s.im + taken);
            v.im = _mm512_mask_expandloadu_pd(v.im, fresh, s.im + taken);
            v.col = _mm512_mask_expandloadu_epi64(v.col, fresh, s.col + taken);
            const I from = _mm512_mask_expandloadu_epi64(v.start, fresh, s.start + taken);
            v.start = _mm512_mask_add_epi64(v.start, fresh, from, _mm512_set1_epi64(step - 1));
            v.savedX = _mm512_mask_mov_epi64(v.savedX, fresh, splat(NoPair));
            v.savedY = _mm512_mask_mov_epi64(v.savedY, fresh, splat(NoPair));
            v.saveAt = _mm512_mask_mov_epi64(v.saveAt, fresh, lookFrom);
            taken += __builtin_popcount(fresh);
        };
        for (Lanes &v : L) {
            v.x = v.y = v.re = v.im = _mm512_setzero_pd();
            v.col = v.start = v.saveAt = _mm512_setzero_si512();
            v.savedX = v.savedY = splat(NoPair);
            take(v, 0xFF);
            plan(v);
        }
        // A rare turn of v: some lane may have escaped, reached its limit or a save, or met its
        // saved x again. The order of the x87 kernel's turn: out or over the limit, then a
        // repeat of the pair, then a save.
        const auto rare = [&](Lanes & v, V xx, V yy) __attribute__((always_inline))
        {
            const M real = _mm512_cmpge_epi64_mask(v.col, _mm512_setzero_si512());
            const I j = _mm512_sub_epi64(_mm512_set1_epi64(step), v.start);
            const M out = M(outside(v.x, v.y, xx, yy) & real);
            const M over = M(_mm512_cmpgt_epi64_mask(j, limit) & real);
            const M repeat = M(_mm512_cmpeq_epi64_mask(bits(v.x), v.savedX)
                & _mm512_cmpeq_epi64_mask(bits(v.y), v.savedY) & real & ~(out | over));
            const M done = M(out | over | repeat);
            const M save = M(_mm512_cmpge_epi64_mask(j, v.saveAt) & real & ~done);
            v.savedX = _mm512_mask_mov_epi64(v.savedX, save, bits(v.x));
            v.savedY = _mm512_mask_mov_epi64(v.savedY, save, bits(v.y));
            v.saveAt = _mm512_mask_slli_epi64(v.saveAt, save, v.saveAt, 1);
            if (done) {
                const I count = _mm512_mask_mov_epi64(j, repeat, last);
                _mm512_mask_i64scatter_epi32(counts, done, v.col, _mm512_cvtepi64_epi32(count), 4);
                if (escapes && out) {
                    const I at = _mm512_slli_epi64(v.col, 1); // two doubles a point
                    double *base = &escapes[0].x;
                    _mm512_mask_i64scatter_pd(base, out, at, v.x, 8);
                    _mm512_mask_i64scatter_pd(base + 1, out, at, v.y, 8);
                }
                finished += __builtin_popcount(done);
                take(v, done);
            }
            plan(v);
        };
        const auto turn = [&](Lanes & v) __attribute__((always_inline))
        {
            V xx = _mm512_mul_pd(v.x, v.x), yy = _mm512_mul_pd(v.y, v.y);
            const M maybe
                = M(_mm512_cmp_pd_mask(_mm512_add_pd(xx, yy), _mm512_set1_pd(MaybeOut), _CMP_GE_OQ)
                    | _mm512_cmpeq_epi64_mask(bits(v.x), v.savedX));
            if (maybe || step >= v.next) [[unlikely]] {
                rare(v, xx, yy);
                xx = _mm512_mul_pd(v.x, v.x);
                yy = _mm512_mul_pd(v.y, v.y);
            }
            const V x0 = v.x, y0 = v.y;
            if (const M bad = exactStep(v.x, v.y, xx, yy, v.re, v.im)) [[unlikely]]
                redo(x0, y0, v.re, v.im, bad, v.x, v.y);
        };
        while (finished < s.n) {
            turn(L[0]);
            turn(L[1]);
            turn(L[2]);
            ++step;
        }
        static_assert(Vectors == 3);
    }
    // knownInside<2> of eight points of one row, operation for operation (each a double
    // rounded as the scalar one is), so that both take the same points.
    M insideEight(const double *re, double im)
    {
        constexpr double Grow = 1 + 0x1p-20;
        const double b = im * Grow;
        const V bb = _mm512_set1_pd(b * b), edge = _mm512_set1_pd(0.25 * b * b);
        const V r = _mm512_loadu_pd(re);
        const V a = _mm512_mul_pd(_mm512_sub_pd(r, _mm512_set1_pd(0.25)), _mm512_set1_pd(Grow));
        const V q = _mm512_add_pd(_mm512_mul_pd(a, a), bb);
        const M cardioid
            = _mm512_cmp_pd_mask(_mm512_mul_pd(q, _mm512_add_pd(q, a)), edge, _CMP_LT_OQ);
        const V u = _mm512_mul_pd(_mm512_add_pd(r, _mm512_set1_pd(1)), _mm512_set1_pd(Grow));
        const M disc = _mm512_cmp_pd_mask(
            _mm512_add_pd(_mm512_mul_pd(u, u), bb), _mm512_set1_pd(0.0625), _CMP_LT_OQ);
        return M(cardioid | disc);
    }
} // namespace

void escapeRowVector(const double *re, int n, double im, int maxIteration, std::int32_t *counts,
    EscapePoint *escapes)
{
    // Rows within 2^-19 of the real axis (or not numbers) would redo nearly every step in x87.
    if (!(std::fabs(im) >= 0x1p-19) || maxIteration < 1) {
        escapeRowX87<2>(re, n, im, maxIteration, counts, escapes);
        return;
    }
    while (n > MapWidth) {
        escapeRowVector(re, MapWidth, im, maxIteration, counts, escapes);
        re += MapWidth;
        counts += MapWidth;
        if (escapes)
            escapes += MapWidth;
        n -= MapWidth;
    }
    Stream s;
    // Every point but those inside the regions: out at once, for x87, or into the stream.
    const auto place = [&](int c) {
        const double r = re[c];
        if (escaped(r + 0.0, im)) { // out after the first step
            counts[c] = 1;
            if (escapes)
                escapes[c] = { r + 0.0, im };
        } else if (std::isnan(r) || (r != 0 && std::fabs(r) < 0x1p-38)) {
            // Too small a real part for the pairs' bounds: x87, point by point (a rare column).
            escapeRowX87<2>(
                re + c, 1, im, maxIteration, counts + c, escapes ? escapes + c : nullptr);
        } else {
            s.add(r, im, c);
        }
    };
    int c = 0;
    if (rowMeetsInterior<2>(im)) {
        // Eight points at a time through the regions' test, knownInside's operations on lanes.
        const __m256i inside = _mm256_set1_epi32(maxIteration + 1);
        for (; c + 8 <= n; c += 8) {
            M open = M(~insideEight(re + c, im));
            _mm256_mask_storeu_epi32(counts + c, M(~open), inside);
            for (; open; open = M(open & (open - 1)))
                place(c + __builtin_ctz(open));
        }
    }
    for (; c < n; ++c) {
        if (rowMeetsInterior<2>(im) && knownInside<2>(re[c], im))
            counts[c] = maxIteration + 1;
        else
            place(c);
    }
    if (s.n == 0)
        return;
    s.pad();
    vectorLoop(s, maxIteration, repeatStart<2>(maxIteration), counts, escapes);
}

// Eight lanes of the tests' hooks below.
static int stepEight(
    const double *x, const double *y, const double *re, const double *im, double *nx, double *ny)
{
    V X = _mm512_loadu_pd(x), Y = _mm512_loadu_pd(y);
    const V R = _mm512_loadu_pd(re), Im = _mm512_loadu_pd(im);
    const V X0 = X, Y0 = Y;
    const M bad = exactStep(X, Y, _mm512_mul_pd(X, X), _mm512_mul_pd(Y, Y), R, Im);
    if (bad)
        redo(X0, Y0, R, Im, bad, X, Y);
    _mm512_storeu_pd(nx, X);
    _mm512_storeu_pd(ny, Y);
    return __builtin_popcount(bad);
}

static void insideTestEight(const double *re, double im, bool *out)
{
    const M in = insideEight(re, im);
    for (int l = 0; l < 8; ++l)
        out[l] = in >> l & 1;
}

static void outsideEight(const double *x, const double *y, bool *out)
{
    const V X = _mm512_loadu_pd(x), Y = _mm512_loadu_pd(y);
    const M o = outside(X, Y, _mm512_mul_pd(X, X), _mm512_mul_pd(Y, Y));
    for (int l = 0; l < 8; ++l)
        out[l] = o >> l & 1;
}

} // namespace zevok

#pragma GCC diagnostic pop
#pragma GCC pop_options

namespace zevok {

// Outside the target region: the tests call these on any CPU.
int kernelSteps(const double *x, const double *y, const double *re, const double *im, double *nx,
    double *ny, int n)
{
    int redone = 0, k = 0;
    if (vectorKernel())
        for (; k + 8 <= n; k += 8)
            redone += stepEight(x + k, y + k, re + k, im + k, nx + k, ny + k);
    for (; k < n; ++k) {
        nx[k] = x[k];
        ny[k] = y[k];
        escapeStep<2>(nx[k], ny[k], re[k], im[k]);
    }
    return redone;
}

void kernelInsideTests(const double *re, int n, double im, bool *out)
{
    int k = 0;
    if (vectorKernel())
        for (; k + 8 <= n; k += 8)
            insideTestEight(re + k, im, out + k);
    for (; k < n; ++k)
        out[k] = knownInside<2>(re[k], im);
}

void kernelEscapeTests(const double *x, const double *y, int n, bool *out)
{
    int k = 0;
    if (vectorKernel())
        for (; k + 8 <= n; k += 8)
            outsideEight(x + k, y + k, out + k);
    for (; k < n; ++k)
        out[k] = escaped(x[k], y[k]);
}

} // namespace zevok
