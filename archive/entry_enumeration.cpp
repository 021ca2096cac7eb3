// Walking the central directory: the first entry, the next entry, and the current entry's info
// and extra field.
#include "archive/archive.h"
#include "archive/archive_handle.h"
#include "archive/central_header.h"
#include "archive/io_adapters.h"

#include <algorithm>

namespace {

// Reads the header at central_header_position into the handle's entry_info and
// local_header_offset; entry_valid then records success, which archive_next_entry and
// archive_get_entry_extra_field check before they use those fields.
int read_current_entry(archive_handle& archive) {
    CentralHeaderOutputs outputs;
    outputs.info = &archive.entry_info;
    outputs.local_header_offset = &archive.local_header_offset;
    const int result = read_central_header(archive, archive.central_header_position, outputs);
    archive.entry_valid = result == ARCHIVE_OK;
    return result;
}

} // namespace

int archive_first_entry(archive_handle* archive) {
    if (archive == nullptr) {
        return ARCHIVE_PARAM_ERROR;
    }
    // Restarts at the first header of the central directory.
    archive->central_header_position = archive->central_directory_offset;
    archive->entry_index = 0;
    return read_current_entry(*archive);
}

int archive_next_entry(archive_handle* archive) {
    if (archive == nullptr) {
        return ARCHIVE_PARAM_ERROR;
    }
    // After a failed read, entry_info cannot give the length needed to step to the following
    // header.
    if (!archive->entry_valid) {
        return ARCHIVE_END_OF_LIST;
    }
    if (is_last_entry(archive->global_info.entry_count, archive->entry_index)) {
        return ARCHIVE_END_OF_LIST;
    }
    // The next header's position is derived from the current one and the name, extra and comment
    // lengths in entry_info.
    archive->central_header_position =
        next_central_header(archive->central_header_position, archive->entry_info);
    archive->entry_index += 1;
    return read_current_entry(*archive);
}

int archive_get_entry_info(archive_handle* archive, archive_entry_info* info, char* name,
                           uint32_t name_size, void* extra, uint32_t extra_size, char* comment,
                           uint32_t comment_size) {
    if (archive == nullptr) {
        return ARCHIVE_PARAM_ERROR;
    }
    CentralHeaderOutputs outputs;
    // Reads the current header again into the caller's buffers, leaving entry_valid and the
    // handle's cached fields untouched.
    outputs.info = info;
    outputs.name = name;
    outputs.name_size = name_size;
    outputs.extra = extra;
    outputs.extra_size = extra_size;
    outputs.comment = comment;
    outputs.comment_size = comment_size;
    return read_central_header(*archive, archive->central_header_position, outputs);
}

int archive_get_entry_extra_field(archive_handle* archive, void* extra, uint32_t extra_size) {
    if (archive == nullptr || !archive->entry_valid || (extra == nullptr && extra_size != 0)) {
        return ARCHIVE_PARAM_ERROR;
    }
    // The copy is cut to the caller's size: an extra_length of 30 with an extra_size of 10 reads
    // 10 bytes, and a size of 0 returns 0 without any I/O.
    const uint32_t wanted = std::min(archive->entry_info.extra_length, extra_size);
    if (wanted == 0) {
        return 0;
    }
    // The extra field follows the fixed header and the name; bytes_before_archive turns the
    // archive offset into a file position.
    const uint64_t field = archive->bytes_before_archive + archive->central_header_position +
                           CENTRAL_HEADER_LENGTH + archive->entry_info.name_length;
    if (io_seek(archive->io, archive->stream, field, ARCHIVE_SEEK_SET) != 0 ||
        io_read(archive->io, archive->stream, extra, wanted) != wanted) {
        return ARCHIVE_ERRNO;
    }
    return static_cast<int>(wanted);
}
