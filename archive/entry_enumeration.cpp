// Walking the central directory: the first entry, the next entry, and the current entry's info.
#include "archive/archive.h"
#include "archive/archive_handle.h"
#include "archive/central_header.h"

namespace {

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
    if (is_last_entry(archive->global_info.entry_count, archive->entry_index)) {
        return ARCHIVE_END_OF_LIST;
    }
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
    outputs.info = info;
    outputs.name = name;
    outputs.name_size = name_size;
    outputs.extra = extra;
    outputs.extra_size = extra_size;
    outputs.comment = comment;
    outputs.comment_size = comment_size;
    return read_central_header(*archive, archive->central_header_position, outputs);
}
