#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zevok {

// Threads kept alive between renders: starting and joining a dozen threads for every render
// costs milliseconds. Idle threads sleep; a crew of them runs one task and goes back to sleep.
// When a crew is asked for while others are still out (a render nested inside another), new
// threads join the pool.
class WorkerPool {
public:
    // The threads that run one task; the destructor waits until every one of them has returned.
    class Crew {
    public:
        Crew() = default;
        Crew(Crew &&) = default;
        Crew &operator=(Crew &&other);
        ~Crew() { wait(); }
        // Blocks until the task has returned on every thread of the crew.
        void wait();
        // Forgets the crew without waiting: for a task that no longer needs what it was given.
        void detach() { state.reset(); }
        int size() const { return state ? state->size : 0; }

    private:
        friend class WorkerPool;
        struct State {
            std::mutex m;
            std::condition_variable cv;
            int size = 0;
            int running = 0;
        };
        std::shared_ptr<State> state;
    };

    static WorkerPool &shared();

    // Runs task on `count` threads; fewer when the system refuses to start more (the caller
    // does the work of those missing).
    Crew run(int count, const std::function<void()> &task);

private:
    struct Worker {
        std::thread thread;
        std::mutex m;
        std::condition_variable cv;
        std::function<void()> task;
        std::shared_ptr<Crew::State> crew;
    };
    WorkerPool() = default;
    void loop(Worker &w);
    static void countIn(Crew &crew); // one more thread at work on it

    std::mutex m;
    std::vector<std::unique_ptr<Worker>> all;
    std::vector<Worker *> idle;
};

} // namespace zevok
