/*
 * Keeps a small entry's bytes in one buffer, with the end offset of each piece the reader
 * delivered, so that the entry can later be written out piece by piece. The recorder fills both
 * while the entry is read, and Replay walks the same ends in order.
 */
#include "extract/read_ahead_entry.h"

#include <cerrno>
#include <utility>

// `entry.path` is pointed at the entry's own copy, so it stays valid after the caller's path is
// gone.
ReadAheadEntry::ReadAheadEntry(const EntryToWrite& of) : entry(of), ownPath(of.path) {
    entry.path = ownPath;
}

ReadAheadEntry::ReadAheadEntry(ReadAheadEntry&& other) noexcept
    : entry(std::move(other.entry)), ownPath(std::move(other.ownPath)),
      bytes(std::move(other.bytes)), pieceEnds(std::move(other.pieceEnds)),
      read(std::move(other.read)) {
    // A short path may live inside the string object itself, which has moved.
    entry.path = ownPath;
}

ReadAheadEntry& ReadAheadEntry::operator=(ReadAheadEntry&& other) noexcept {
    entry = std::move(other.entry);
    ownPath = std::move(other.ownPath);
    bytes = std::move(other.bytes);
    pieceEnds = std::move(other.pieceEnds);
    read = std::move(other.read);
    entry.path = ownPath;
    return *this;
}

EntryDataResult ReadAheadEntry::Replay(EntryDataSink& sink, uint64_t& delivered) const {
    size_t start = 0;
    // Pieces of 3 and 5 bytes give pieceEnds {3, 8}. The sink then takes bytes [0,3) and then
    // [3,8).
    for (const size_t end : pieceEnds) {
        if (!sink.Write(bytes.data() + start, end - start))
            return {EntryOutcome::failed, SystemFailure(FailureKind::writeFile, errno)};
        delivered += end - start;
        start = end;
    }
    // Every piece was taken, so the entry ends as its reading ended, which may itself have been a
    // failure.
    return read;
}

bool ReadAheadRecorder::Write(const void* data, size_t length) {
    const auto* first = static_cast<const unsigned char*>(data);
    m_into.bytes.insert(m_into.bytes.end(), first, first + length);
    m_into.pieceEnds.push_back(m_into.bytes.size());
    return true;
}
