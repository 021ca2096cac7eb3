// A small entry read whole into memory before its file is made, so that the file can be written
// on another thread while the next entries are read. The bytes keep the pieces the reader
// delivered them in: written again piece by piece, a failure leaves the same part on disk as
// writing them as they came would have.
#ifndef ORVANE_EXTRACT_READ_AHEAD_ENTRY_H
#define ORVANE_EXTRACT_READ_AHEAD_ENTRY_H

#include "extract/entry_data.h"
#include "extract/entry_extraction.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct ReadAheadEntry {
    EntryToWrite entry; // its `path` views `ownPath`
    std::string ownPath;
    std::vector<unsigned char> bytes;
    std::vector<size_t> pieceEnds;
    EntryDataResult read{EntryOutcome::written, {}}; // how the reading ended

    ReadAheadEntry(const EntryToWrite& of);
    ReadAheadEntry(ReadAheadEntry&& other) noexcept;
    ReadAheadEntry& operator=(ReadAheadEntry&& other) noexcept;
    ReadAheadEntry(const ReadAheadEntry&) = delete;

    // Gives the pieces to `sink` as the reader gave them, and ends as the reading did (a sink
    // that refuses a piece ends it as a write failure). `delivered` counts the bytes of the
    // pieces the sink took.
    EntryDataResult Replay(EntryDataSink& sink, uint64_t& delivered) const;
};

// Collects the pieces of an entry while it is read.
class ReadAheadRecorder : public EntryDataSink {
public:
    explicit ReadAheadRecorder(ReadAheadEntry& into) : m_into(into) {}
    bool Write(const void* data, size_t length) override;

private:
    ReadAheadEntry& m_into;
};

#endif
