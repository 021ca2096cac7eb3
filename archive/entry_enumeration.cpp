// Walking the central directory: the first entry, the next entry, and the current entry's info.
#include "archive/archive.h"
#include "archive/archive_handle.h"
#include "archive/central_header.h"

namespace {

// A count of exactly 0xFFFF may be a ZIP64 archive's placeholder, so it does not end the walk.
constexpr uint64_t UNTRUSTED_ENTRY_COUNT = 0xFFFF;

int read_current_entry(archive_handle& archive) {
    CentralHeaderOutputs outputs;
    outputs.info = &archive.entry_info;
    outputs.local_header_offset = &archive.local_header_offset;
    const int result = read_central_header(archive, outputs);
    archive.entry_valid = result == ARCHIVE_OK;
    return result;
}

} // namespace

int archive_first_entry(archive_handle* archive) {
    if (archive == nullptr) {
        return ARCHIVE_PARAM_ERROR;
    }
    archive->central_header_position = archive->central_directory_offset;
    archive->entry_index = 0;
    return read_current_entry(*archive);
}

int archive_next_entry(archive_handle* archive) {
    if (archive == nullptr) {
        return ARCHIVE_PARAM_ERROR;
    }
    if (!archive->entry_valid) {
        return ARCHIVE_END_OF_LIST;
    }
    const uint64_t count = archive->global_info.entry_count;
    if (count != UNTRUSTED_ENTRY_COUNT && archive->entry_index + 1 == count) {
        return ARCHIVE_END_OF_LIST;
    }
    const archive_entry_info& current = archive->entry_info;
    archive->central_header_position += CENTRAL_HEADER_LENGTH + uint64_t{current.name_length} +
                                        current.extra_length + current.comment_length;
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
    outputs.info = info;
    outputs.name = name;
    outputs.name_size = name_size;
    outputs.extra = extra;
    outputs.extra_size = extra_size;
    outputs.comment = comment;
    outputs.comment_size = comment_size;
    return read_central_header(*archive, outputs);
}
