#pragma once

#include "reference.h"
#include "view.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace zevok::deep {

// How a deep render reaches its caller while it runs.
struct DeepHooks {
    // Called on the constructing thread, and on the thread that asks for rows while it waits,
    // at least every ~10 ms: where a window handles its events. Returning false stops the
    // render: the constructor throws DeepStopped, row() returns nullptr. It may also throw.
    std::function<bool()> pump;
    // The share (0 .. 1) of the reference orbit's steps done, told with each pump while the
    // orbit is computed.
    std::function<void(double)> referenceProgress;
};

// The rows of counts of one deep request, in order, as RowSource gives the exact mode's: row k
// (k = 0 first) is grid row k from the top when topDown, else grid row H - k. The constructor
// computes the reference orbit (MPFR, at the precision of the view's coordinates); rows are
// computed ahead by worker threads, the calling thread only takes them and pumps.
//
// With escapeZ on, escapeValues() gives for each cell of the row last returned (Re z, Im z)
// at its escape, as doubles (0, 0 for a cell inside); off, nothing of it is computed.
class DeepRowSource {
public:
    DeepRowSource(const DeepRequest &request, bool topDown, DeepHooks hooks = {},
        bool escapeZ = false);
    ~DeepRowSource();
    DeepRowSource(const DeepRowSource &) = delete;
    DeepRowSource &operator=(const DeepRowSource &) = delete;

    int columns() const { return width + 1; }
    int rows() const { return height + 1; }
    // The counts of the k-th row given, valid until the next call; rows are asked for in
    // order. nullptr when the pump stopped the render.
    const std::int32_t *row(int k);
    const double *escapeValues() const { return lastZ; }
    // Nothing more is computed; the workers end here.
    void cancel();

    const ReferenceOrbit &reference() const { return *orbit; }
    std::size_t blaBytes() const; // the BLA table's size, 0 without one

    // Test hook: the cells do not rebase where |Z + dz| < |dz| (only at the reference's end),
    // which lets a test show the glitch rebasing prevents.
    static void disableRebasingForTests(bool off);
    // Test hook: no BLA table, every step a plain perturbation step.
    static void disableBlaForTests(bool off);
    // Test hook: the scalar kernel only, never the AVX2 lanes.
    static void disableVectorsForTests(bool off);

private:
    struct Impl;
    int width, height;
    std::unique_ptr<ReferenceOrbit> orbit;
    std::unique_ptr<Impl> impl;
    DeepHooks hooksKept;
    std::chrono::steady_clock::time_point lastPump = std::chrono::steady_clock::now();
    const double *lastZ = nullptr;
};

} // namespace zevok::deep
