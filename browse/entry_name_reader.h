// The current entry's info and decoded name, read with buffers that serve a whole walk over the
// archive's entries.
#ifndef ORVANE_BROWSE_ENTRY_NAME_READER_H
#define ORVANE_BROWSE_ENTRY_NAME_READER_H

#include "archive/archive.h"
#include "browse/entry_path.h"

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

class EntryNameReader {
public:
    EntryNameReader();
    // Holds the entry as it was read, for an account of it given later; it may read on.
    EntryNameReader(const EntryNameReader& other);
    EntryNameReader(EntryNameReader&& other) noexcept = default; // the views move with the buffers
    EntryNameReader& operator=(const EntryNameReader&) = delete;

    // archive_get_entry_info for the current entry; on ARCHIVE_OK `info` and `name` hold it.
    int Read(archive_handle* archive);

    archive_entry_info info{};
    EntryName name;
    // The name's bytes as stored, and the central extra field (empty when it has none or it
    // cannot be read): valid until the next Read.
    std::string_view storedName;
    std::string_view extra;

private:
    // The current entry's central extra field, empty when it has none or it cannot be read.
    std::string_view ExtraField(archive_handle* archive);

    std::vector<char> m_name;
    std::vector<char> m_extra;
    size_t m_usedBytes = 0;
};

// Visits the entries in archive order, by the archive's count, each with its info and decoded
// name; the visitor returns false to end the walk. Returns ARCHIVE_OK when the walk ended (at the
// last entry or by the visitor), or the reader's code when an entry could not be read or reached.
int WalkEntries(archive_handle* archive, uint64_t entryCount,
                const std::function<bool(const EntryNameReader& entry)>& visit);

struct EntryTotals {
    uint64_t entries = 0;
    uint64_t bytes = 0; // uncompressed, as the central directory declares them
};

// The entries that `counted` accepts and their bytes, for a pass's progress totals: a walk over
// the central directory, which costs far less than reading the entries. It stops at an entry
// that cannot be read (the pass that follows reports it) and leaves the first entry current.
EntryTotals CountEntries(archive_handle* archive, uint64_t entryCount,
                         const std::function<bool(const EntryName&)>& counted);

#endif
