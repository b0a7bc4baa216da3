#include "worker_pool.h"

#include <system_error>

namespace zevok {

WorkerPool::Crew &WorkerPool::Crew::operator=(Crew &&other)
{
    wait();
    state = std::move(other.state);
    return *this;
}

void WorkerPool::Crew::wait()
{
    if (!state)
        return;
    std::unique_lock lock(state->m);
    state->cv.wait(lock, [this] { return state->running == 0; });
}

WorkerPool &WorkerPool::shared()
{
    // Never destroyed: at exit the sleeping threads end with the process. Ending them one by
    // one would release each thread's stack, and on a virtual machine every release flushes the
    // TLB of every CPU: milliseconds for a process that renders once.
    static WorkerPool *pool = new WorkerPool;
    return *pool;
}

void WorkerPool::countIn(Crew &crew)
{
    std::lock_guard crewLock(crew.state->m);
    ++crew.state->size;
    ++crew.state->running;
}

WorkerPool::Crew WorkerPool::run(int count, const std::function<void()> &task)
{
    Crew crew;
    crew.state = std::make_shared<Crew::State>();
    int fresh = count;
    {
        std::lock_guard lock(m);
        for (; fresh > 0 && !idle.empty(); --fresh) {
            Worker *w = idle.back();
            idle.pop_back();
            countIn(crew);
            {
                std::lock_guard workerLock(w->m);
                w->task = task;
                w->crew = crew.state;
            }
            w->cv.notify_one();
        }
    }
    // New threads are made outside the pool's lock: making one takes tens of microseconds, on a
    // busy machine up to milliseconds, and helpers that each start others at once would queue
    // on it. Each has its task before it starts, so it never waits to be woken for it, and the
    // first of a dozen is at work while the last is made.
    for (; fresh > 0; --fresh) {
        auto w = std::make_unique<Worker>();
        w->task = task;
        w->crew = crew.state;
        countIn(crew);
        try {
            w->thread = std::thread([this, p = w.get()] { loop(*p); });
        } catch (const std::system_error &) {
            std::lock_guard crewLock(crew.state->m);
            --crew.state->size;
            --crew.state->running;
            break; // no more threads to be had: render with those there are
        }
        std::lock_guard lock(m);
        all.push_back(std::move(w));
    }
    return crew;
}

void WorkerPool::loop(Worker &w)
{
    for (;;) {
        std::function<void()> task;
        std::shared_ptr<Crew::State> crew;
        {
            std::unique_lock lock(w.m);
            w.cv.wait(lock, [&] { return bool(w.task); });
            task = std::move(w.task);
            w.task = nullptr;
            crew = std::move(w.crew);
        }
        task();
        // Back among the idle before the crew is told, so that the next render finds it.
        {
            std::lock_guard lock(m);
            idle.push_back(&w);
        }
        {
            std::lock_guard lock(crew->m);
            --crew->running;
        }
        crew->cv.notify_all();
    }
}

} // namespace zevok
