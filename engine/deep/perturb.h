#pragma once

#include "bla.h"
#include "reference.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

namespace zevok::deep {

// What a cell's loop is given: the reference, the limit and the test hooks.
struct CellContext {
    const Complex *Z;
    std::int64_t length; // Z_0 .. Z_(length - 1)
    std::int32_t maxIteration;
    bool rebase = true; // off only in tests, to show the glitch it prevents
    const std::atomic<bool> *stop = nullptr; // checked every few thousand moves of a row
    const void *bla = nullptr; // a BlaTable<T> of the cell's T, or none
};

// What one cell carries from step to step.
template <class T> struct CellState {
    T dzr, dzi, dcr, dci;
    std::int64_t n; // the reference's step
    std::int32_t j; // the steps done
    int column;
};

// The table and the limits every cell of a render shares.
template <class T> struct CellShared {
    const CellContext &k;
    const Complex *Z;
    std::int64_t end;
    const BlaTable<T> *table;
    int top;
    const Bla<T> *whole;
    std::int64_t wholeLen;
    // The table's levels, flat: one load less for each level a lookup tries.
    const Bla<T> *levelData[64] {};
    std::size_t levelSize[64] {};
    explicit CellShared(const CellContext &c)
        : k(c)
        , Z(c.Z)
        , end(c.length - 1)
        , table(static_cast<const BlaTable<T> *>(c.bla))
        , top(table ? table->levelCount() - 1 : -1)
        , whole(table ? table->fromStart() : nullptr)
        , wholeLen(whole ? table->wholeStop() - 1 : 0)
    {
        for (int q = 0; q <= top && q < 64; ++q) {
            levelData[q] = table->level(q).data();
            levelSize[q] = table->level(q).size();
        }
    }
};

// One move of a cell: an approximation that skips steps where one is valid, else one step.
// True when the cell's count is known: c.j.
template <int Power, class T>
inline bool advanceCell(const CellShared<T> &s, CellState<T> &c, double *escapeZ)
{
    constexpr int shift = BlaTable<T>::BaseShift;
    const Complex *Z = s.Z;
    if (c.j > s.k.maxIteration)
        return true;
    if (c.n == s.end) {
        c.dzr += T(Z[c.n].re);
        c.dzi += T(Z[c.n].im);
        c.n = 0;
    }
    bool skipped = false;
    if (s.top >= 0 && c.n >= 1 && ((c.n - 1) & ((1 << shift) - 1)) == 0) {
        // The longest valid approximation that starts here.
        const std::int64_t block = (c.n - 1) >> shift;
        int q = block == 0 ? s.top : std::min(s.top, __builtin_ctzll(std::uint64_t(block)));
        const T d2 = c.dzr * c.dzr + c.dzi * c.dzi;
        const Bla<T> *b = nullptr;
        std::int64_t len = 0;
        if (c.n == 1 && s.wholeLen > 0 && d2 < s.whole->r2) {
            b = s.whole;
            len = s.wholeLen;
        }
        for (; !b && q >= 0; --q) {
            const std::size_t at = std::size_t(block >> q);
            if (at >= s.levelSize[q])
                continue;
            if (d2 < s.levelData[q][at].r2) {
                b = &s.levelData[q][at];
                len = std::int64_t(1) << (q + shift);
            }
        }
        if (b) {
            // No step of a valid approximation escapes: one that passes the limit leaves the
            // cell inside. So a move depends on (n, dz) alone, never on the steps done.
            if (len > std::int64_t(s.k.maxIteration) + 1 - c.j) {
                c.j = s.k.maxIteration + 1;
                return true;
            }
            const T nr = b->ar * c.dzr - b->ai * c.dzi + b->br * c.dcr - b->bi * c.dci;
            const T ni = b->ar * c.dzi + b->ai * c.dzr + b->br * c.dci + b->bi * c.dcr;
            c.dzr = nr;
            c.dzi = ni;
            c.n += len;
            c.j += std::int32_t(len);
            skipped = true;
        }
    }
    if (!skipped) {
        const T zr = T(Z[c.n].re), zi = T(Z[c.n].im);
        const T dzr = c.dzr, dzi = c.dzi;
        T nr, ni;
        if constexpr (Power == 2) {
            // dz (2Z + dz) + dc
            const T ar = 2 * zr + dzr, ai = 2 * zi + dzi;
            nr = dzr * ar - dzi * ai + c.dcr;
            ni = dzr * ai + dzi * ar + c.dci;
        } else {
            // dz (4Z^3 + dz (6Z^2 + dz (4Z + dz))) + dc
            const T z2r = zr * zr - zi * zi, z2i = 2 * zr * zi;
            const T z3r = z2r * zr - z2i * zi, z3i = z2r * zi + z2i * zr;
            T ar = 4 * zr + dzr, ai = 4 * zi + dzi;
            T br = dzr * ar - dzi * ai + 6 * z2r, bi = dzr * ai + dzi * ar + 6 * z2i;
            ar = dzr * br - dzi * bi + 4 * z3r;
            ai = dzr * bi + dzi * br + 4 * z3i;
            nr = dzr * ar - dzi * ai + c.dcr;
            ni = dzr * ai + dzi * ar + c.dci;
        }
        c.dzr = nr;
        c.dzi = ni;
        ++c.n;
        ++c.j;
    }
    const T wr = T(Z[c.n].re) + c.dzr, wi = T(Z[c.n].im) + c.dzi;
    const T w = wr * wr + wi * wi;
    if (w >= 4) {
        if (escapeZ) {
            escapeZ[0] = double(wr);
            escapeZ[1] = double(wi);
        }
        return true;
    }
    if (s.k.rebase && w < c.dzr * c.dzr + c.dzi * c.dzi) {
        c.dzr = wr;
        c.dzi = wi;
        c.n = 0;
    }
    return false;
}

template <class T> inline void startCell(CellState<T> &c, T dcr, T dci, int column)
{
    c = { 0, 0, dcr, dci, 0, 0, column };
}

// Whether Stop was pressed, looked at once in 2^14 calls: a few milliseconds of moves at most,
// however long a single cell takes.
inline bool stopAsked(const CellContext &k, std::uint32_t &polled)
{
    return (++polled & 0x3FFF) == 0 && k.stop && k.stop->load(std::memory_order_relaxed);
}

// The count of the cell C + dc, where C is the reference's point: z = Z_n + dz, iterated as
//   dz' = (Z + dz)^p - Z^p + dc
// in T (double, or long double where the deltas would underflow a double). Whenever
// |Z + dz| < |dz| the cell goes on from the start of the reference with dz = Z + dz, and so it
// does at the reference's end; so no cell's delta grows large beside the reference and no
// glitch arises. escapeZ, when given, receives z at escape (untouched for a cell inside).
// With a BLA table, runs of steps are skipped wherever an approximation of them is valid; the
// escape and rebase tests of the skipped steps could not have fired. -1 when stopped.
template <int Power, class T>
inline std::int32_t perturbedCount(
    const CellContext &k, T dcr, T dci, double *escapeZ = nullptr)
{
    const CellShared<T> s(k);
    CellState<T> c;
    startCell(c, dcr, dci, 0);
    std::uint32_t polled = 0;
    while (!advanceCell<Power, T>(s, c, escapeZ))
        if (stopAsked(k, polled))
            return -1;
    return c.j;
}

// Brent's cycle finding on a cell's moves: a move depends on the reference's step and the
// delta alone, so a cell back at a state it was in goes round for ever and never escapes (a
// minibrot's inside against its nucleus, mostly). Exact: its count is the limit's, as the moves
// would reach it. The saved state is renewed at moves 1, 2, 4, 8, ...
template <class T> struct Cycle {
    std::int64_t n = -1;
    T r = 0, i = 0;
    std::int64_t lam = 0, power = 1;
    // After a move that did not end the cell: true (and the count set) when it repeats.
    bool repeats(CellState<T> &c, std::int32_t maxIteration)
    {
        if (c.n == n && c.dzr == r && c.dzi == i) {
            c.j = maxIteration + 1;
            return true;
        }
        if (++lam == power) {
            n = c.n;
            r = c.dzr;
            i = c.dzi;
            power *= 2;
            lam = 0;
        }
        return false;
    }
};

// The counts of a row of cells (dc = (dcr[i], dci)), each as perturbedCount gives it. Four
// cells advance in turn: one cell's steps are a chain each waiting for the last, and the
// others' fill the gaps. Ends early, the row unfinished, when stopped.
template <int Power, class T>
inline void perturbedRow(const CellContext &k, const T *dcr, T dci, int columns,
    std::int32_t *out, double *escapeZ)
{
    constexpr int Lanes = 4;
    const CellShared<T> s(k);
    CellState<T> lane[Lanes];
    Cycle<T> cycle[Lanes];
    bool live[Lanes];
    int next = 0, alive = 0;
    for (int l = 0; l < Lanes; ++l) {
        live[l] = next < columns;
        if (live[l]) {
            startCell(lane[l], dcr[next], dci, next);
            cycle[l] = {};
            ++next;
            ++alive;
        }
    }
    std::uint32_t polled = 0;
    while (alive > 0) {
        if (stopAsked(k, polled))
            return;
        for (int l = 0; l < Lanes; ++l) {
            if (!live[l])
                continue;
            CellState<T> &c = lane[l];
            if (!advanceCell<Power, T>(s, c, escapeZ ? escapeZ + 2 * c.column : nullptr)
                && !cycle[l].repeats(c, k.maxIteration))
                continue;
            out[c.column] = c.j;
            if (next < columns) {
                startCell(c, dcr[next], dci, next);
                cycle[l] = {};
                ++next;
            } else {
                live[l] = false;
                --alive;
            }
        }
    }
}

} // namespace zevok::deep
