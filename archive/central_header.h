// Reading one central-directory file header with its name, extra field and comment.
#ifndef ORVANE_ARCHIVE_CENTRAL_HEADER_H
#define ORVANE_ARCHIVE_CENTRAL_HEADER_H

#include "archive/archive.h"

#include <cstdint>

struct archive_handle;

// Where the parts of a header go; each may be null. They are written only on success, except
// that the name, extra and comment buffers may hold bytes after a failure.
struct CentralHeaderOutputs {
    archive_entry_info* info = nullptr;
    uint64_t* local_header_offset = nullptr;
    char* name = nullptr;
    uint32_t name_size = 0;
    void* extra = nullptr;
    uint32_t extra_size = 0;
    char* comment = nullptr;
    uint32_t comment_size = 0;
};

constexpr uint32_t CENTRAL_HEADER_LENGTH = 46;

// Reads the header at `header_position`, relative to the archive start. Returns ARCHIVE_OK,
// ARCHIVE_ERRNO or ARCHIVE_BAD_ZIP (wrong signature, WinZip AES field not from "AE").
int read_central_header(const archive_handle& archive, uint64_t header_position,
                        const CentralHeaderOutputs& outputs);

// A count of exactly 0xFFFF may be a ZIP64 archive's placeholder, so it does not end the walk
// through the central directory; any other count does, at the entry with index count - 1.
inline bool is_last_entry(uint64_t entry_count, uint64_t index) {
    return entry_count != 0xFFFF && index + 1 == entry_count;
}

// Where the header after one with these lengths starts.
inline uint64_t next_central_header(uint64_t position, const archive_entry_info& info) {
    return position + CENTRAL_HEADER_LENGTH + uint64_t{info.name_length} + info.extra_length +
           info.comment_length;
}

#endif
