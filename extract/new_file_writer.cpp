#include "extract/new_file_writer.h"

#include "extract/target_directory.h"

#include <cerrno>
#include <cstddef>
#include <utility>

namespace {

// The queue holds at most this much; a full queue lets the pass go on again once it is half
// empty, so that the two threads do not wake each other for every entry.
constexpr size_t kMaxQueued = 32;
constexpr size_t kMaxQueuedBytes = 1024 * 1024;

} // namespace

NewFileWriter::NewFileWriter(TargetDirectory& directory)
    : m_directory(directory), m_thread([this] { Run(); }) {}

NewFileWriter::~NewFileWriter() {
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_ending = true;
    }
    m_queued.notify_one();
    m_thread.join();
}

bool NewFileWriter::Queue(ReadAheadEntry entry) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_queue.size() + m_taken >= kMaxQueued || m_queuedBytes >= kMaxQueuedBytes) {
        m_waitingFor = Awaited::room;
        m_progress.wait(lock, [this] { return CallerMayGoOn(Awaited::room); });
        m_waitingFor = Awaited::nothing;
    }
    m_queuedBytes += entry.bytes.size();
    m_queue.push_back(std::move(entry));
    if (m_stop != Stop::none)
        return false;
    if (m_writerIdle)
        m_queued.notify_one();
    return true;
}

NewFileWriter::Finished NewFileWriter::Finish() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_waitingFor = Awaited::empty;
    m_progress.wait(lock, [this] { return CallerMayGoOn(Awaited::empty); });
    m_waitingFor = Awaited::nothing;
    Finished finished;
    finished.written = std::exchange(m_written, 0);
    finished.stop = m_stop;
    if (m_stop != Stop::none) {
        finished.failure = m_failure;
        finished.delivered = m_delivered;
        finished.left = std::move(m_queue);
        m_queue.clear();
        m_queuedBytes = 0;
        m_stop = Stop::none;
    }
    return finished;
}

uint64_t NewFileWriter::TakeWritten() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return std::exchange(m_written, 0);
}

bool NewFileWriter::CallerMayGoOn(Awaited awaited) const {
    if (m_stop != Stop::none)
        return true;
    if (awaited == Awaited::empty)
        return m_queue.empty() && m_taken == 0;
    return m_queue.size() + m_taken <= kMaxQueued / 2 && m_queuedBytes <= kMaxQueuedBytes / 2;
}

void NewFileWriter::Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_writerIdle = true;
        m_queued.wait(lock,
                      [this] { return m_ending || (m_stop == Stop::none && !m_queue.empty()); });
        m_writerIdle = false;
        if (m_ending)
            return;
        // Everything queued so far is taken at once: the two threads then meet once for many
        // entries, not for every one.
        std::deque<ReadAheadEntry> taken = std::move(m_queue);
        m_queue.clear();
        m_taken = taken.size();
        lock.unlock();
        size_t written = 0;
        size_t writtenBytes = 0;
        PassFailure failure{FailureKind::writeFile};
        uint64_t delivered = 0;
        Stop stop = Stop::none;
        for (const ReadAheadEntry& entry : taken) {
            delivered = 0;
            stop = Write(entry, failure, delivered);
            if (stop != Stop::none)
                break;
            ++written;
            writtenBytes += entry.bytes.size();
        }
        // The written entries' memory goes before the lock is taken again, where the pass may be
        // waiting for it.
        taken.erase(taken.begin(), taken.begin() + static_cast<std::ptrdiff_t>(written));
        lock.lock();
        m_taken = 0;
        m_written += written;
        m_queuedBytes -= writtenBytes;
        if (stop != Stop::none) {
            m_stop = stop;
            m_failure = std::move(failure);
            m_delivered = delivered;
            // The one stopped at and those behind it wait before anything queued meanwhile.
            m_queue.insert(m_queue.begin(), std::make_move_iterator(taken.begin()),
                           std::make_move_iterator(taken.end()));
        }
        if (m_waitingFor != Awaited::nothing && CallerMayGoOn(m_waitingFor))
            m_progress.notify_one();
    }
}

NewFileWriter::Stop NewFileWriter::Write(const ReadAheadEntry& ahead, PassFailure& failure,
                                         uint64_t& delivered) {
    // What the pass would find here, it finds again when it writes the entry itself.
    if (!m_directory.MakeParents(ahead.entry.path))
        return Stop::handedBack;
    OutputFile output;
    if (!m_directory.OpenOutputWithoutLooking(ahead.entry.path, output))
        return Stop::handedBack;
    if (ahead.entry.modificationTime)
        output.SetModificationTime(*ahead.entry.modificationTime);
    EntryDataResult result = ahead.Replay(output, delivered);
    if (result.outcome == EntryOutcome::written && !output.Commit())
        result = {EntryOutcome::failed, SystemFailure(FailureKind::finishFile, errno)};
    if (result.outcome != EntryOutcome::failed)
        return Stop::none;
    output.Fail();
    // A staged file leaves nothing behind when it fails, so the pass writes the entry again: it
    // looks at the place first, as this file did not, and meets what stood in the way.
    if (m_directory.StagesNewFiles()) {
        delivered = 0;
        return Stop::handedBack;
    }
    failure = std::move(result.failure);
    return Stop::failed;
}
