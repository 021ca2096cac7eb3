#include "archive/reader_worker.h"

#include "archive/archive_handle.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>

#ifdef __linux__
#include <sched.h>
#endif
#ifndef _WIN32
#include <pthread.h>
#include <signal.h>
#endif

namespace {

// The processors this process may run on: a process confined to one (taskset, a container's
// share) gains nothing from a second thread, whatever the machine has.
unsigned usable_processors() {
#ifdef __linux__
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        return static_cast<unsigned>(CPU_COUNT(&set));
    }
#endif
    return std::thread::hardware_concurrency();
}

} // namespace

std::unique_ptr<ReaderWorker> ReaderWorker::start() {
#ifndef _WIN32
    // Signals stay with the caller's threads, as they were before the reader had one: the new
    // thread starts with all of them blocked.
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
#endif
    std::unique_ptr<ReaderWorker> worker;
    // The reader throws nothing: a thread that cannot be had means working on one.
    try {
        worker.reset(new ReaderWorker);
        worker->m_thread = std::thread([raw = worker.get()] { raw->run(); });
    } catch (const std::exception&) {
        worker.reset();
    }
#ifndef _WIN32
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
#endif
    return worker;
}

ReaderWorker::~ReaderWorker() {
    // A worker whose thread never started is destroyed by start itself.
    if (!m_thread.joinable()) {
        return;
    }
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_worker_wake.notify_one();
    m_thread.join();
}

void ReaderWorker::join(WorkerTask& task) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    for (WorkerTask*& slot : m_tasks) {
        if (slot == nullptr) {
            slot = &task;
            break;
        }
    }
    // It may have work already, with nothing else to come that would wake the worker.
    m_worker_wake.notify_one();
}

void ReaderWorker::leave(WorkerTask& task, std::unique_lock<std::mutex>& lock) {
    m_worker_wake.notify_one();
    m_caller_wake.wait(lock, [&] { return m_running != &task; });
    for (WorkerTask*& slot : m_tasks) {
        if (slot == &task) {
            slot = nullptr;
        }
    }
}

WorkerTask* ReaderWorker::task_with_work() const {
    for (WorkerTask* task : m_tasks) {
        if (task != nullptr && task->has_work()) {
            return task;
        }
    }
    return nullptr;
}

void ReaderWorker::run() {
#ifdef __linux__
    // Named, so that a profile or a debugger tells it from the caller's thread.
    pthread_setname_np(pthread_self(), "archive-worker");
#endif
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        WorkerTask* task = nullptr;
        m_worker_wake.wait(lock,
                           [&] { return m_stopping || (task = task_with_work()) != nullptr; });
        if (m_stopping) {
            return;
        }
        m_running = task;
        task->run_unit(lock);
        m_running = nullptr;
        m_caller_wake.notify_all();
    }
}

Concurrency reader_concurrency() {
    const char* setting = std::getenv("SEQUESTOR_READER_THREADS");
    if (setting != nullptr && std::strcmp(setting, "1") == 0) {
        return Concurrency::single;
    }
    if (setting != nullptr && std::strcmp(setting, "2") == 0) {
        return Concurrency::forced;
    }
    return usable_processors() >= 2 ? Concurrency::automatic : Concurrency::single;
}

ReaderWorker* worker_of(archive_handle& archive) {
    if (archive.worker == nullptr && !archive.worker_unavailable &&
        archive.concurrency != Concurrency::single) {
        archive.worker = ReaderWorker::start();
        archive.worker_unavailable = archive.worker == nullptr;
    }
    return archive.worker.get();
}
