#include "worker_pool.h"

#include <pthread.h>
#include <sched.h>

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

namespace {
    // The cores the calling thread may run on, and the same without the one it is on now:
    // empty where it may run on one core alone.
    struct Cores {
        cpu_set_t allowed, elsewhere;
        bool apart = false;
        explicit Cores(bool wanted)
        {
            CPU_ZERO(&allowed);
            if (!wanted || sched_getaffinity(0, sizeof allowed, &allowed) != 0 || CPU_COUNT(&allowed) < 2)
                return;
            elsewhere = allowed;
            const int here = sched_getcpu();
            if (here < 0 || !CPU_ISSET(here, &elsewhere))
                return;
            CPU_CLR(here, &elsewhere);
            apart = true;
        }
    };
} // namespace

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
    // first of a dozen is at work while the last is made. The kernel places a new thread on its
    // maker's core about one time in four here, where it waits a time slice (4 ms) while its
    // maker goes on with its rows: it starts on another core, then may run on any again.
    const Cores cores(fresh > 0);
    for (; fresh > 0; --fresh) {
        auto w = std::make_unique<Worker>();
        w->task = task;
        w->crew = crew.state;
        if (cores.apart) {
            w->cores = cores.allowed;
            w->apart = true;
        }
        w->pool = this;
        countIn(crew);
        pthread_t thread;
        bool made = false;
        pthread_attr_t attr;
        if (cores.apart && pthread_attr_init(&attr) == 0) {
            made = pthread_attr_setaffinity_np(&attr, sizeof cores.elsewhere, &cores.elsewhere) == 0
                && pthread_create(&thread, &attr, &WorkerPool::start, w.get()) == 0;
            pthread_attr_destroy(&attr);
        }
        // Advice only: refused, the thread starts wherever it is placed.
        if (!made) {
            w->apart = false;
            made = pthread_create(&thread, nullptr, &WorkerPool::start, w.get()) == 0;
        }
        if (!made) {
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

void *WorkerPool::start(void *worker)
{
    Worker &w = *static_cast<Worker *>(worker);
    w.pool->loop(w);
    return nullptr;
}

void WorkerPool::loop(Worker &w)
{
    if (w.apart)
        sched_setaffinity(0, sizeof w.cores, &w.cores);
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
