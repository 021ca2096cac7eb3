// Writes the files of entries read ahead on a second thread, in the order they were read, while
// the pass reads the next entries: with many small entries the pass is bound by the file system,
// and the reading (decryption, decompression) then costs no time of its own.
//
// Only the plain way through is taken here: the entry's directories made, a new file created at
// a free place, its pieces written and the file closed. The first entry that needs more (its
// place is taken, so the user is asked; a directory or the file cannot be made) is handed back
// with every entry queued after it, and the pass writes it as it writes any entry, finding what
// the writer found; a write that fails ends as the pass ends such an entry, with the file as
// written so far. A staged new file (TargetDirectory::StageNewFiles) is made without a look at
// its place first, and any failure of it, a place found taken at the end among them, hands the
// entry back: it left nothing behind. The writer then waits, so that nothing after that entry is
// made before the pass has dealt with it.
#ifndef ORVANE_EXTRACT_NEW_FILE_WRITER_H
#define ORVANE_EXTRACT_NEW_FILE_WRITER_H

#include "extract/read_ahead_entry.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

class TargetDirectory;

class NewFileWriter {
public:
    // Entries at most this large are read ahead; a larger one is written as it is read.
    static constexpr uint64_t kLargestEntry = 64 * 1024;

    // The directory is the writer's alone from now until each Finish returns, and again after.
    explicit NewFileWriter(TargetDirectory& directory);
    // Entries queued and not begun are dropped.
    ~NewFileWriter();
    NewFileWriter(const NewFileWriter&) = delete;
    NewFileWriter& operator=(const NewFileWriter&) = delete;

    // Queues an entry that was read whole and passed its check; waits while the queue is full.
    // False once the writer has stopped at an entry: this one then waits behind it.
    bool Queue(ReadAheadEntry entry);

    enum class Stop {
        none,       // every queued entry is written
        handedBack, // `left.front()` has no file yet: the pass writes it itself
        failed,     // `left.front()` failed while it was written, with `failure` (not staged)
    };
    struct Finished {
        uint64_t written = 0; // entries written since the last Finish or TakeWritten
        Stop stop = Stop::none;
        PassFailure failure{FailureKind::writeFile};
        uint64_t delivered = 0;          // of the failed entry, the bytes its file took
        std::deque<ReadAheadEntry> left; // the one stopped at, then those behind it
    };
    // Waits until every queued entry is written or the writer stopped at one; the writer then
    // goes on with what is queued next.
    Finished Finish();
    // The entries written since the last Finish or TakeWritten, without waiting for any.
    uint64_t TakeWritten();

private:
    void Run();
    enum class Awaited { nothing, room, empty };
    bool CallerMayGoOn(Awaited awaited) const;
    // The plain way through for one entry, or why not.
    Stop Write(const ReadAheadEntry& entry, PassFailure& failure, uint64_t& delivered);

    TargetDirectory& m_directory;
    std::mutex m_mutex;
    std::condition_variable m_queued;   // an entry was queued, or the writer is to end
    std::condition_variable m_progress; // an entry was written, or the writer stopped
    std::deque<ReadAheadEntry> m_queue; // not yet taken by the writer
    size_t m_taken = 0;                 // entries the writer took and has not finished
    size_t m_queuedBytes = 0;           // of those queued or taken
    bool m_writerIdle = false;
    bool m_ending = false;
    Awaited m_waitingFor = Awaited::nothing;
    uint64_t m_written = 0;
    Stop m_stop = Stop::none;
    PassFailure m_failure{FailureKind::writeFile};
    uint64_t m_delivered = 0;
    std::thread m_thread;
};

#endif
