#pragma once

#include "escape.h"
#include "page_buffer.h"
#include "types.h"
#include "worker_pool.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <sched.h>
#include <thread>
#include <type_traits>
#include <vector>

namespace zevok {

// The number of threads a render uses: 0 asks for one per core this process may run on.
inline int renderThreadCount(int requested)
{
    if (requested > 0)
        return requested;
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    const unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? int(n) : 1;
}

// Supplies the counts of one render's rows, in order, to the thread that commits them. The
// coordinates advance by repeated addition, each sum formed in extended precision and rounded
// to double, so the last column's real part may differ from TopX in its last bits.
//
// With more than one thread, workers claim rows in order and compute each into a slot of its
// own (one slot per row: the rows inside the set cost many times the others, and any fewer
// slots would leave threads idle behind a slow row). The committing thread takes each row when
// it is ready, or computes rows itself while it waits. Claims and hand-overs are atomic, so no
// thread queues on a lock. A row computed under a limit that is no longer current is computed
// again, so the counts are those of the one-thread path in every case.
template <int Power> class RowSource {
public:
    // maxIteration: the limit when the render starts, which the workers begin with.
    RowSource(double BottomX, double BottomY, double dx, double dy, int columns, int rows,
        int threads, int maxIteration)
        : columns(columns)
        , rows(rows)
        , limit(maxIteration)
    {
        double Re = BottomX;
        for (int c = 0; c < columns; ++c) {
            re[c] = Re;
            Re = double((long double)Re + dx);
        }
        double Im = BottomY;
        for (int r = 0; r < rows; ++r) {
            im[r] = Im;
            Im = double((long double)Im + dy);
        }
        const int n = renderThreadCount(threads);
        if (n > 1) {
            slotMemory.emplace(sizeof(Slot) * std::size_t(rows)); // 2 MB for a whole render
            slots = static_cast<Slot *>(slotMemory->data());
            for (int i = 0; i < rows; ++i)
                new (&slots[i]) Slot;
            workers = WorkerPool::shared().run(n - 1, [this] { work(); });
        }
    }

    ~RowSource() { cancel(); }
    RowSource(const RowSource &) = delete;
    RowSource &operator=(const RowSource &) = delete;

    // The counts of row r under the limit maxIteration; valid until the next call.
    const std::int32_t *row(int r, int maxIteration)
    {
        if (!slots || stopped.load(std::memory_order_relaxed)) {
            escapeRow<Power>(re.data(), columns, im[r], maxIteration, own.data());
            return own.data();
        }
        limit.store(maxIteration, std::memory_order_relaxed);
        Slot &s = slots[r];
        // Until row r is ready this thread computes rows too: row r itself when nobody has
        // claimed it, else the next free row ahead.
        for (;;) {
            const int ready = s.readyRow.load(std::memory_order_acquire);
            if (ready == r)
                break;
            int k = nextRow.load(std::memory_order_relaxed);
            if (k < rows) {
                if (nextRow.compare_exchange_weak(k, k + 1, std::memory_order_relaxed))
                    compute(k);
                continue;
            }
            waitForChange(s.readyRow, ready);
        }
        if (s.limit != maxIteration)
            escapeRow<Power>(re.data(), columns, im[r], maxIteration, s.counts.data());
        return s.counts.data();
    }

    // Nothing of a stopped render is computed any more; its workers end here.
    void cancel()
    {
        if (workers.size() == 0)
            return;
        stopped.store(true);
        workers.wait();
        workers = {};
    }

private:
    struct Slot {
        std::array<std::int32_t, MapWidth> counts;
        int limit = 0;
        std::atomic<int> readyRow { -1 }; // the row whose counts the slot holds
    };

    // Rows take a fraction of a millisecond, less than a sleeping thread can take to wake up
    // again on a busy machine: spin a little before sleeping.
    static void waitForChange(const std::atomic<int> &value, int old)
    {
        for (int i = 0; i < 20000; ++i) {
            if (value.load(std::memory_order_acquire) != old)
                return;
            __builtin_ia32_pause();
        }
        value.wait(old, std::memory_order_acquire);
    }

    void compute(int k)
    {
        Slot &s = slots[k];
        const int lim = limit.load(std::memory_order_relaxed);
        escapeRow<Power>(re.data(), columns, im[k], lim, s.counts.data());
        s.limit = lim;
        s.readyRow.store(k, std::memory_order_release);
        s.readyRow.notify_one();
    }

    void work()
    {
        for (;;) {
            if (stopped.load(std::memory_order_relaxed))
                return;
            int k = nextRow.load(std::memory_order_relaxed);
            if (k >= rows)
                return;
            if (nextRow.compare_exchange_weak(k, k + 1, std::memory_order_relaxed))
                compute(k);
        }
    }

    int columns;
    int rows;
    std::atomic<int> limit; // the limit in force, taken by each row when it is claimed
    std::array<double, MapWidth> re;
    std::array<double, MapHeight> im;
    std::array<std::int32_t, MapWidth> own;

    static_assert(std::is_trivially_destructible_v<Slot>); // the slots' memory just goes
    std::optional<PageBuffer> slotMemory;
    Slot *slots = nullptr; // slots[r] receives row r; none on one thread
    WorkerPool::Crew workers; // back to the pool when the render ends
    std::atomic<int> nextRow { 0 }; // the next row nobody has claimed
    std::atomic<bool> stopped { false };
};

} // namespace zevok
