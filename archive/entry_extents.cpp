#include "archive/entry_extents.h"

#include "archive/archive_handle.h"
#include "archive/central_header.h"
#include "archive/local_header.h"

#include <algorithm>
#include <exception>
#include <iterator>

namespace {

// Offsets and sizes come from the archive; an end that would wrap around stays at the top, where
// it overlaps everything after its start.
uint64_t saturating_add(uint64_t a, uint64_t b) {
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

} // namespace

bool EntryExtents::build(const archive_handle& archive) {
    m_starts.clear();
    m_built = false;
    // Only what the central directory can hold is reserved: the count may lie.
    const uint64_t capacity = std::min(archive.global_info.entry_count,
                                       archive.central_directory_size / CENTRAL_HEADER_LENGTH);
    try {
        m_starts.reserve(static_cast<size_t>(capacity));
        uint64_t position = archive.central_directory_offset;
        for (uint64_t index = 0;; ++index) {
            archive_entry_info info{};
            uint64_t offset = 0;
            CentralHeaderOutputs outputs;
            outputs.info = &info;
            outputs.local_header_offset = &offset;
            if (read_central_header(archive, position, outputs) != ARCHIVE_OK) {
                break;
            }
            const uint64_t header_end =
                saturating_add(offset, LOCAL_HEADER_LENGTH + uint64_t{info.name_length});
            m_starts.push_back({offset, saturating_add(header_end, info.compressed_size)});
            position = next_central_header(position, info);
            if (is_last_entry(archive.global_info.entry_count, index)) {
                break;
            }
        }
        m_scanned_end = position;
    } catch (const std::exception&) { // memory: the reservation or a growth failed
        m_starts = std::vector<Start>();
        return false;
    }
    std::sort(m_starts.begin(), m_starts.end(),
              [](const Start& a, const Start& b) { return a.offset < b.offset; });
    for (size_t i = 1; i < m_starts.size(); ++i) {
        m_starts[i].reach = std::max(m_starts[i].reach, m_starts[i - 1].reach);
    }
    m_built = true;
    return true;
}

bool EntryExtents::is_disjoint(uint64_t local_header_offset, uint64_t data_end,
                               uint64_t central_header_position,
                               uint64_t central_directory_offset) const {
    if (data_end > central_directory_offset) {
        return false;
    }
    const auto first = std::partition_point(m_starts.begin(), m_starts.end(), [&](const Start& s) {
        return s.offset < local_header_offset;
    });
    const auto after = std::partition_point(
        first, m_starts.end(), [&](const Start& s) { return s.offset == local_header_offset; });
    // The scan walked the central directory in order, so the entry is among the scanned ones
    // exactly when its header lies before where the scan stopped.
    const auto itself = central_header_position < m_scanned_end ? 1 : 0;
    if (after - first > itself) {
        return false;
    }
    if (first != m_starts.begin() && std::prev(first)->reach > local_header_offset) {
        return false;
    }
    return after == m_starts.end() || data_end <= after->offset;
}

int check_entry_extent(archive_handle& archive, uint64_t data_start) {
    EntryExtents& extents = archive.entry_extents;
    if (!extents.built() && !extents.build(archive)) {
        return ARCHIVE_INTERNAL_ERROR;
    }
    const uint64_t data_end = saturating_add(data_start, archive.entry_info.compressed_size);
    return extents.is_disjoint(archive.local_header_offset, data_end,
                               archive.central_header_position, archive.central_directory_offset)
               ? ARCHIVE_OK
               : ARCHIVE_BAD_ZIP;
}
