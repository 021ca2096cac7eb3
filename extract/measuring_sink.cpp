/*
 * Passes an entry's bytes on to an inner sink while counting them, feeding a digest and, unless
 * the reader checked one, computing a CRC-32. Start sets the inner sink and clears the measure.
 * Write measures small pieces itself and hands large ones to a worker thread, started on first
 * need, then forwards the bytes. Only one job is handed over at a time: each Write, Finish and the
 * destructor first wait for it under the mutex.
 */
#include "extract/measuring_sink.h"

#include "archive/crc32.h"

#include <csignal>
#include <utility>

namespace {

// Smaller pieces cost less to measure than to hand over.
constexpr size_t kHandedOverFrom = 64 * 1024;

} // namespace

MeasuringSink::MeasuringSink(DigestAlgorithm algorithm) : m_digest(algorithm) {}

MeasuringSink::~MeasuringSink() {
    // No worker is ever started when every piece was under 64 KiB.
    if (!m_worker.joinable())
        return;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The last job is measured first: a worker woken with no job returns.
        WaitForWorker(lock);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_worker.join();
}

void MeasuringSink::Start(EntryDataSink& inner, std::optional<uint32_t> checkedCrc32) {
    m_inner = &inner;
    m_checkedCrc32 = checkedCrc32;
    m_measure = WrittenDigest();
}

void MeasuringSink::Measure(const unsigned char* bytes, size_t length) {
    // With a checked CRC none is computed: Finish puts the checked value in.
    if (!m_checkedCrc32)
        m_measure.crc32 = crc32_update(m_measure.crc32, bytes, length);
    m_digest.Update(bytes, length);
}

void MeasuringSink::WaitForWorker(std::unique_lock<std::mutex>& lock) {
    m_changed.wait(lock, [this] { return m_job == nullptr; });
}

void MeasuringSink::Work() {
#ifndef _WIN32
    // Signals are for the pass's thread, which waits for them.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
#endif
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_job != nullptr || m_stopping; });
        if (m_job == nullptr)
            return;
        const unsigned char* job = m_job;
        const size_t length = m_jobLength;
        // Measured without the lock, so Write can forward the same bytes meanwhile.
        lock.unlock();
        Measure(job, length);
        lock.lock();
        m_job = nullptr;
        m_changed.notify_all();
    }
}

bool MeasuringSink::Write(const void* data, size_t length) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    m_measure.size += length;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        WaitForWorker(lock);
        // A 16 KiB piece is measured here; a 1 MiB one goes to the worker.
        if (length < kHandedOverFrom) {
            lock.unlock();
            Measure(bytes, length);
        } else {
            if (!m_worker.joinable())
                m_worker = std::thread([this] { Work(); });
            // The bytes stay as they are until the next Write (entry_data_sink.h), which
            // waits for the worker first.
            m_job = bytes;
            m_jobLength = length;
            lock.unlock();
            m_changed.notify_all();
        }
    }
    return m_inner->Write(data, length);
}

WrittenDigest MeasuringSink::Finish() {
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The worker's last job must be in the digest before it is finished.
        WaitForWorker(lock);
    }
    WrittenDigest measured = std::move(m_measure);
    if (m_checkedCrc32)
        measured.crc32 = *m_checkedCrc32;
    measured.digest = m_digest.FinishHex();
    m_measure = WrittenDigest();
    return measured;
}
