// Passes an entry's bytes on to another sink and measures them on the way, as they are written:
// their count, digest and, where the reader does not check it, CRC-32. No second read of a
// written file is needed for its record. Large pieces are measured on a thread of its own while
// the pass writes them, so the record costs little time beside the writing.
#ifndef ORVANE_EXTRACT_MEASURING_SINK_H
#define ORVANE_EXTRACT_MEASURING_SINK_H

#include "archive/crypto/digest.h"
#include "extract/entry_account.h"
#include "extract/entry_data_sink.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

class MeasuringSink : public EntryDataSink {
public:
    explicit MeasuringSink(DigestAlgorithm algorithm);
    ~MeasuringSink() override;
    MeasuringSink(const MeasuringSink&) = delete;
    MeasuringSink& operator=(const MeasuringSink&) = delete;

    // For the next entry: where its bytes go, and the CRC-32 that the reader checked them
    // against, if it checks one (then it is that, and not computed again).
    void Start(EntryDataSink& inner, std::optional<uint32_t> checkedCrc32);

    bool Write(const void* data, size_t length) override;

    // What was measured of the entry; valid once the entry passed its check.
    WrittenDigest Finish();

private:
    void Measure(const unsigned char* bytes, size_t length);
    // Waits until the worker has measured what it was given.
    void WaitForWorker(std::unique_lock<std::mutex>& lock);
    void Work();

    EntryDataSink* m_inner = nullptr;
    Digest m_digest;
    WrittenDigest m_measure;
    std::optional<uint32_t> m_checkedCrc32;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    const unsigned char* m_job = nullptr; // given to the worker, until it has measured it
    size_t m_jobLength = 0;
    bool m_stopping = false;
    std::thread m_worker;
};

#endif
