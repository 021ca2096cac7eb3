// The check of an entry's local header against its central-directory entry.
#ifndef ORVANE_ARCHIVE_LOCAL_HEADER_H
#define ORVANE_ARCHIVE_LOCAL_HEADER_H

#include <cstdint>

struct archive_handle;

constexpr uint32_t LOCAL_HEADER_LENGTH = 30;

// True when the current entry's local header agrees with its central header and names a method
// the reader handles; `data_start` then receives where the entry data begins, relative to the
// archive start.
bool check_local_header(const archive_handle& archive, uint64_t& data_start);

// Where the data of the entry whose local header lies at `local_header_offset` begins, by that
// header alone; false when it cannot be read or is no local header.
bool local_data_start(const archive_handle& archive, uint64_t local_header_offset,
                      uint64_t& data_start);

#endif
