// The reader's own thread: one per handle at most, started when an entry first has work for a
// second processor core and joined when the handle closes, so it never outlives the handle. It
// runs units of work that the caller's thread hands over through tasks, one unit at a time; a
// unit is taken and published under the worker's lock, so the caller's side sees it whole. The
// thread never calls the I/O table: every read of the archive stays on the caller's thread.
#ifndef ORVANE_ARCHIVE_READER_WORKER_H
#define ORVANE_ARCHIVE_READER_WORKER_H

#include <array>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

// Work that the worker takes from one of the reader's objects.
class WorkerTask {
public:
    virtual ~WorkerTask() = default;
    // Under the lock: whether a unit is waiting.
    virtual bool has_work() const = 0;
    // Called with the lock held; releases it while it works and holds it again on return.
    virtual void run_unit(std::unique_lock<std::mutex>& lock) = 0;
};

class ReaderWorker {
public:
    // Null when no thread can be started; the caller's thread then does all the work itself.
    static std::unique_ptr<ReaderWorker> start();
    ~ReaderWorker(); // stops and joins the thread; every task has left by then
    ReaderWorker(const ReaderWorker&) = delete;
    ReaderWorker& operator=(const ReaderWorker&) = delete;

    std::mutex& mutex() { return m_mutex; }
    // Wakes the worker: a task has a unit, or something a running unit waits for happened.
    void wake_worker() { m_worker_wake.notify_one(); }
    // A unit that must wait inside (for input) waits here, the lock held by `lock`.
    template <typename Predicate>
    void worker_wait(std::unique_lock<std::mutex>& lock, Predicate ready) {
        m_worker_wake.wait(lock, ready);
    }
    // The caller's thread waits here for the next unit to end.
    void caller_wait(std::unique_lock<std::mutex>& lock) { m_caller_wake.wait(lock); }
    void wake_caller() { m_caller_wake.notify_all(); }

    // A task joins at most once (taking the lock itself); leaving, under the lock, waits until a
    // unit of it that is running has ended, so the task can be destroyed right after. A unit that
    // waits inside must see, by its own means, that its task is leaving.
    void join(WorkerTask& task);
    void leave(WorkerTask& task, std::unique_lock<std::mutex>& lock);

private:
    ReaderWorker() = default;
    void run();
    WorkerTask* task_with_work() const;

    std::mutex m_mutex;
    std::condition_variable m_worker_wake;
    std::condition_variable m_caller_wake;
    // An entry's pipeline and the key derivations ahead, in that order of preference.
    std::array<WorkerTask*, 2> m_tasks{};
    WorkerTask* m_running = nullptr;
    bool m_stopping = false;
    std::thread m_thread;
};

// How an archive handle uses its worker.
enum class Concurrency {
    single,    // every entry on the caller's thread
    automatic, // the worker where a second processor is there and the work is worth it
    forced,    // the worker for every entry it can serve, whatever its size and the processors
};

// SEQUESTOR_READER_THREADS=1 gives single and =2 forced, for tests and benchmarks; otherwise
// automatic, or single when this process may run on one processor only.
Concurrency reader_concurrency();

#endif
