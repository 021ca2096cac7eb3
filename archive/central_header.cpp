/*
 * Reads one central-directory file header at a position relative to the archive start and fills
 * whichever outputs the caller asked for. The fixed 46-byte part is read and its signature checked
 * first; then the name, the raw extra field, a walk of the extra field for ZIP64 and WinZip AES
 * values, and the comment follow in stream order. A local position counter tracks the stream so
 * that forward moves are relative seeks; it becomes unknown after the walk, which may stop short
 * of a field's end. The info and offset outputs are written only when every step succeeds.
 */
#include "archive/central_header.h"

#include "archive/archive_handle.h"
#include "archive/dos_time.h"
#include "archive/io_adapters.h"
#include "archive/little_endian_record.h"

#include <algorithm>

namespace {

constexpr uint32_t CENTRAL_HEADER_SIGNATURE = 0x02014B50;
constexpr uint32_t ZIP64_EXTRA_ID = 0x0001;
constexpr uint32_t WINZIP_AES_EXTRA_ID = 0x9901;
// A 32-bit size or offset of 0xFFFFFFFF, or a disk number of 0xFFFF, marks its value as held in
// the ZIP64 field.
constexpr uint32_t SIZE_IN_ZIP64_FIELD = 0xFFFFFFFF;
constexpr uint32_t DISK_IN_ZIP64_FIELD = 0xFFFF;
// The stream position is unknown after the extra field walk, so the next part seeks.
constexpr uint64_t POSITION_UNKNOWN = UINT64_MAX;

// Reads a name or comment into the caller's buffer, NUL-terminated when there is room.
int read_text(const archive_io_table& io, void* stream, char* buffer, uint32_t buffer_size,
              uint32_t length, uint64_t& position) {
    int result = ARCHIVE_OK;
    // Reads min(length, buffer_size) bytes: a 10-byte name into an 8-byte buffer yields 8 bytes
    // and no terminator.
    if (length > 0 && buffer_size > 0) {
        const uint32_t wanted = std::min(length, buffer_size);
        if (io_read(io, stream, buffer, wanted) != wanted) {
            result = ARCHIVE_ERRNO;
        }
        position += wanted;
    }
    // With length 0 and room, this writes an empty string; a zero-sized buffer is never touched.
    if (length < buffer_size) {
        buffer[length] = '\0';
    }
    return result;
}

// Moves to `target`: skips forward from a known position, else seeks to it.
int move_to(const archive_io_table& io, void* stream, uint64_t& position, uint64_t target) {
    if (position == target) {
        return ARCHIVE_OK;
    }
    // From position 100 to target 130 this seeks 30 bytes from the current place; a backward or
    // unknown start seeks absolutely.
    const bool forward = position != POSITION_UNKNOWN && position < target;
    const int seek_result = forward ? io_seek(io, stream, target - position, ARCHIVE_SEEK_CUR)
                                    : io_seek(io, stream, target, ARCHIVE_SEEK_SET);
    // Position becomes the target even on a failed seek; callers stop at the first error, so it is
    // not used after one.
    position = target;
    return seek_result == 0 ? ARCHIVE_OK : ARCHIVE_ERRNO;
}

// The ZIP64 field holds only the values that the fixed header marks as too large, in this order.
int read_zip64_field(const archive_io_table& io, void* stream, archive_entry_info& info,
                     uint64_t& local_header_offset) {
    const bool has_uncompressed = info.uncompressed_size == SIZE_IN_ZIP64_FIELD;
    const bool has_compressed = info.compressed_size == SIZE_IN_ZIP64_FIELD;
    const bool has_offset = local_header_offset == SIZE_IN_ZIP64_FIELD;
    const bool has_disk = info.disk_number_start == DISK_IN_ZIP64_FIELD;
    // With the uncompressed size and the offset marked, 16 bytes are read and the values sit at 0
    // and 8.
    const size_t length = 8 * (has_uncompressed + has_compressed + has_offset) + 4 * has_disk;
    LittleEndianRecord values(io, stream, length);
    size_t at = 0;
    if (has_uncompressed) {
        info.uncompressed_size = values.u64(at);
        at += 8;
    }
    if (has_compressed) {
        info.compressed_size = values.u64(at);
        at += 8;
    }
    if (has_offset) {
        local_header_offset = values.u64(at);
    }
    return values.failed() ? ARCHIVE_ERRNO : ARCHIVE_OK;
}

int read_aes_field(const archive_io_table& io, void* stream, archive_entry_info& info) {
    LittleEndianRecord values(io, stream, 7);
    info.aes_vendor_version = values.u16(0);
    info.aes_vendor_id = values.u16(2);
    info.aes_strength = values.u8(4);
    info.aes_actual_method = values.u16(5);
    int result = ARCHIVE_OK;
    // The vendor id is little-endian, so the two bytes "AE" read as low byte 'A', high byte 'E'.
    if ((info.aes_vendor_id & 0xFF) != 'A' || (info.aes_vendor_id >> 8) != 'E') {
        result = ARCHIVE_BAD_ZIP;
    }
    // A failed read of the later values replaces the vendor verdict, as it comes later.
    return values.failed() ? ARCHIVE_ERRNO : result;
}

// Walks the extra field for the ZIP64 and WinZip AES fields. After either of them the walk goes
// on right after the values read, while the count advances by the field's declared size. The
// count grows by at least 4 per field, so the walk always ends.
int walk_extra_field(const archive_io_table& io, void* stream, archive_entry_info& info,
                     uint64_t& local_header_offset) {
    int result = ARCHIVE_OK;
    uint32_t count = 0;
    while (count < info.extra_length) {
        LittleEndianRecord field(io, stream, 4);
        const uint32_t id = field.u16(0);
        const uint32_t data_size = field.u16(2);
        // A failed header read records the error, but the walk still advances by the declared size
        // and goes on.
        if (field.failed()) {
            result = ARCHIVE_ERRNO;
        }
        int field_result = ARCHIVE_OK;
        if (id == ZIP64_EXTRA_ID) {
            field_result = read_zip64_field(io, stream, info, local_header_offset);
        } else if (id == WINZIP_AES_EXTRA_ID) {
            info.aes_tag = id;
            info.aes_data_size = data_size;
            field_result = read_aes_field(io, stream, info);
        } else if (data_size != 0 && io_seek(io, stream, data_size, ARCHIVE_SEEK_CUR) != 0) {
            field_result = ARCHIVE_ERRNO;
        }
        if (field_result != ARCHIVE_OK) {
            result = field_result;
        }
        count += 4 + data_size;
    }
    return result;
}

} // namespace

int read_central_header(const archive_handle& archive, uint64_t header_position,
                        const CentralHeaderOutputs& outputs) {
    const archive_io_table& io = archive.io;
    void* const stream = archive.stream;
    // Stored positions are shifted by bytes_before_archive into stream offsets.
    const uint64_t header = header_position + archive.bytes_before_archive;
    if (io_seek(io, stream, header, ARCHIVE_SEEK_SET) != 0) {
        return ARCHIVE_ERRNO;
    }
    LittleEndianRecord record(io, stream, CENTRAL_HEADER_LENGTH);
    // A wrong signature is still checked together with a failed read; either ends the call before
    // the name is touched.
    int result = record.u32(0) == CENTRAL_HEADER_SIGNATURE ? ARCHIVE_OK : ARCHIVE_BAD_ZIP;
    archive_entry_info info{};
    info.version_made_by = record.u16(4);
    info.version_needed = record.u16(6);
    info.flags = record.u16(8);
    info.compression_method = record.u16(10);
    info.dos_date_time = record.u32(12);
    info.crc32 = record.u32(16);
    info.compressed_size = record.u32(20);
    info.uncompressed_size = record.u32(24);
    info.name_length = record.u16(28);
    info.extra_length = record.u16(30);
    info.comment_length = record.u16(32);
    info.disk_number_start = record.u16(34);
    info.internal_attributes = record.u16(36);
    info.external_attributes = record.u32(38);
    // Widened to 64 bits so the ZIP64 field can replace it.
    uint64_t local_header_offset = record.u32(42);
    if (record.failed()) {
        result = ARCHIVE_ERRNO;
    }
    if (result != ARCHIVE_OK) {
        return result;
    }

    uint64_t position = header + CENTRAL_HEADER_LENGTH;
    // Computed from the fixed lengths, so later parts are found even when earlier ones were read
    // only in part or not at all.
    const uint64_t extra_start = position + info.name_length;
    const uint64_t comment_start = extra_start + info.extra_length;
    if (outputs.name != nullptr) {
        result = read_text(io, stream, outputs.name, outputs.name_size, info.name_length, position);
    }
    if (result == ARCHIVE_OK && outputs.extra != nullptr) {
        // Any name bytes not read into the buffer are skipped here.
        result = move_to(io, stream, position, extra_start);
        if (result == ARCHIVE_OK && info.extra_length > 0 && outputs.extra_size > 0) {
            const uint32_t wanted = std::min(info.extra_length, outputs.extra_size);
            if (io_read(io, stream, outputs.extra, wanted) != wanted) {
                result = ARCHIVE_ERRNO;
            }
            position += wanted;
        }
    }
    // The walk runs whenever there is an extra field, asked for or not, since sizes and the offset
    // may live in its ZIP64 field; it moves back to extra_start because the raw copy may have
    // advanced past it.
    if (result == ARCHIVE_OK && info.extra_length != 0) {
        result = move_to(io, stream, position, extra_start);
        if (result == ARCHIVE_OK) {
            result = walk_extra_field(io, stream, info, local_header_offset);
        }
        position = POSITION_UNKNOWN;
    }
    if (result == ARCHIVE_OK && outputs.comment != nullptr) {
        // After a walk this is an absolute seek, as the position is then unknown.
        result = move_to(io, stream, position, comment_start);
        if (result == ARCHIVE_OK) {
            result = read_text(io, stream, outputs.comment, outputs.comment_size,
                               info.comment_length, position);
        }
    }
    if (result != ARCHIVE_OK) {
        return result;
    }
    // Filled only after every part was read, from the DOS date and time kept in info.
    info.modification_time = dos_time_fields(info.dos_date_time);
    if (outputs.info != nullptr) {
        *outputs.info = info;
    }
    if (outputs.local_header_offset != nullptr) {
        *outputs.local_header_offset = local_header_offset;
    }
    return ARCHIVE_OK;
}
