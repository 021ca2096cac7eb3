// Where every entry's data lies, so that no byte of the archive is delivered for two entries.
// Without this, many central records pointing at one local header, or at nested ranges, make a
// small archive extract to many times its size.
//
// An entry's extent runs from its local header to the end of its data (a data descriptor after
// the data is not counted). The central directory gives for every entry a lowest possible end:
// local header offset + 30 + name length + compressed size, the local extra field being unknown
// there; the open entry's exact end is known once its local header is read.
#ifndef ORVANE_ARCHIVE_ENTRY_EXTENTS_H
#define ORVANE_ARCHIVE_ENTRY_EXTENTS_H

#include <cstdint>
#include <vector>

struct archive_handle;

class EntryExtents {
public:
    // Scans the central directory once, as far as the entry walk can go, through the handle's own
    // header reader. A record that cannot be read ends the scan and what was read before it is
    // kept. Returns false, with nothing kept, only when memory runs out.
    bool build(const archive_handle& archive);

    bool built() const { return m_built; }

    // True when the extent [local_header_offset, data_end) shares no byte with another scanned
    // entry's and ends before the central directory. All positions are relative to the archive
    // start; `central_header_position` says whether the entry itself was scanned.
    bool is_disjoint(uint64_t local_header_offset, uint64_t data_end,
                     uint64_t central_header_position, uint64_t central_directory_offset) const;

private:
    struct Start {
        uint64_t offset;
        // The highest lowest-possible end of this entry and of every entry sorted before it.
        uint64_t reach;
    };

    std::vector<Start> m_starts; // sorted by offset
    uint64_t m_scanned_end = 0;  // position of the first central header not scanned
    bool m_built = false;
};

// The check at entry open, for the current entry whose data starts at `data_start`: ARCHIVE_OK,
// ARCHIVE_BAD_ZIP when its extent overlaps another entry's or reaches into the central directory,
// ARCHIVE_INTERNAL_ERROR when memory for the scan ran out. The first call scans.
int check_entry_extent(archive_handle& archive, uint64_t data_start);

#endif
