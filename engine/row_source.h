#pragma once

#include "escape.h"
#include "types.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zevok {

// The number of threads a render uses: 0 asks for one per core.
inline int renderThreadCount(int requested)
{
    if (requested > 0)
        return requested;
    const unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? int(n) : 1;
}

// Supplies the counts of one render's rows, in order, to the thread that commits them. The
// coordinates advance by repeated addition, each sum formed in extended precision and rounded
// to double, so the last column's real part may differ from TopX in its last bits.
//
// With more than one thread, workers compute the rows after the one being committed into a
// bounded ring; the committing thread takes each row when it is ready, or computes it itself
// when no worker has claimed it. A row computed under a limit that is no longer current is
// computed again, so the counts are those of the one-thread path in every case.
template <int Power>
class RowSource {
public:
    RowSource(double BottomX, double BottomY, double dx, double dy, int columns, int rows,
        int threads)
        : columns(columns)
        , rows(rows)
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
            // Deep enough that a slow row does not leave the other threads idle.
            ring = std::make_unique<Slot[]>(std::size_t(ringSize = 8 * n));
            workers.reserve(std::size_t(n - 1));
            for (int i = 0; i < n - 1; ++i)
                workers.emplace_back([this] { work(); });
        }
    }

    ~RowSource() { cancel(); }
    RowSource(const RowSource &) = delete;
    RowSource &operator=(const RowSource &) = delete;

    // The counts of row r under the limit maxIteration; valid until the next call.
    const std::int32_t *row(int r, int maxIteration)
    {
        if (!ring || stopped) {
            escapeRow<Power>(re.data(), columns, im[r], maxIteration, own.data());
            return own.data();
        }
        Slot &s = ring[std::size_t(r % ringSize)];
        {
            std::unique_lock lock(m);
            limit = maxIteration;
            released = r; // the rows before r are committed: their slots are free again
            wake.notify_all();
            // While row r is not ready, this thread computes rows like a worker: row r itself
            // when nobody has claimed it, else the next free row ahead.
            while (!(s.row == r && s.ready)) {
                if (nextRow <= r) {
                    nextRow = r;
                    computeNext(lock);
                } else if (nextRow < rows && nextRow < released + ringSize) {
                    computeNext(lock);
                } else {
                    done.wait(lock);
                }
            }
        }
        if (s.limit != maxIteration)
            escapeRow<Power>(re.data(), columns, im[r], maxIteration, s.counts.data());
        return s.counts.data();
    }

    // Nothing of a stopped render is computed any more; its workers end here.
    void cancel()
    {
        if (workers.empty())
            return;
        {
            std::lock_guard lock(m);
            stopped = true;
        }
        wake.notify_all();
        for (std::thread &t : workers)
            t.join();
        workers.clear();
    }

private:
    struct Slot {
        std::array<std::int32_t, MapWidth> counts;
        int row = -1;
        int limit = 0;
        bool ready = false;
    };

    // Claims the next row and computes it into its slot, unlocked meanwhile.
    void computeNext(std::unique_lock<std::mutex> &lock)
    {
        const int r = nextRow++;
        const int lim = limit;
        Slot &s = ring[std::size_t(r % ringSize)];
        s.row = r;
        s.ready = false;
        lock.unlock();
        escapeRow<Power>(re.data(), columns, im[r], lim, s.counts.data());
        lock.lock();
        s.limit = lim;
        s.ready = true;
        done.notify_all();
    }

    void work()
    {
        std::unique_lock lock(m);
        for (;;) {
            wake.wait(lock, [&] {
                return stopped || (nextRow < rows && nextRow < released + ringSize);
            });
            if (stopped)
                return;
            computeNext(lock);
        }
    }

    int columns;
    int rows;
    std::array<double, MapWidth> re;
    std::array<double, MapHeight> im;
    std::array<std::int32_t, MapWidth> own;

    std::unique_ptr<Slot[]> ring;
    int ringSize = 0;
    std::vector<std::thread> workers;
    std::mutex m;
    std::condition_variable wake; // workers: a slot is free, or the render stopped
    std::condition_variable done; // the committing thread: a row is ready
    int nextRow = 0; // the next row nobody has claimed
    int released = 0; // the first row not yet committed
    int limit = 0; // the limit in force, taken by each row when it is claimed
    bool stopped = false;
};

} // namespace zevok
