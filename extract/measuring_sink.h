// Passes an entry's bytes on to another sink and measures them on the way, as they are written:
// their count, CRC-32 and digest. No second read of a written file is needed for its record.
#ifndef ORVANE_EXTRACT_MEASURING_SINK_H
#define ORVANE_EXTRACT_MEASURING_SINK_H

#include "archive/crypto/digest.h"
#include "extract/entry_account.h"
#include "extract/entry_data_sink.h"

#include <zlib.h>

#include <utility>

class MeasuringSink : public EntryDataSink {
public:
    explicit MeasuringSink(DigestAlgorithm algorithm) : m_digest(algorithm) {}

    // Where the bytes go from now on.
    void PassTo(EntryDataSink& inner) { m_inner = &inner; }

    bool Write(const void* data, size_t length) override {
        if (!m_inner->Write(data, length))
            return false;
        m_measure.size += length;
        m_measure.crc32 = static_cast<uint32_t>(
            crc32_z(m_measure.crc32, static_cast<const Bytef*>(data), length));
        m_digest.Update(data, length);
        return true;
    }

    // What was measured since the last Finish, which starts the measuring anew.
    WrittenDigest Finish() {
        WrittenDigest measured = std::move(m_measure);
        measured.digest = m_digest.FinishHex();
        m_measure = WrittenDigest();
        return measured;
    }

private:
    EntryDataSink* m_inner = nullptr;
    Digest m_digest;
    WrittenDigest m_measure;
};

#endif
