#include "archive/end_record_search.h"

#include "archive/io_adapters.h"
#include "archive/little_endian_record.h"

#include <algorithm>
#include <cstddef>

namespace {

constexpr uint64_t SEARCH_WINDOW = 0xFFFF;
constexpr uint64_t BLOCK_STEP = 1024;
// Blocks overlap by the signature's length so that one lying across a boundary is still seen.
constexpr size_t BLOCK_LENGTH = BLOCK_STEP + 4;

constexpr unsigned char END_RECORD_SIGNATURE[4] = {0x50, 0x4B, 0x05, 0x06};
constexpr unsigned char ZIP64_LOCATOR_SIGNATURE[4] = {0x50, 0x4B, 0x06, 0x07};
constexpr uint32_t ZIP64_END_RECORD_SIGNATURE = 0x06064B50;

// Scans the tail backwards, block by block, for the signature nearest the end of the file.
uint64_t search_tail(const archive_io_table& io, void* stream,
                     const unsigned char (&signature)[4]) {
    if (io_seek(io, stream, 0, ARCHIVE_SEEK_END) != 0) {
        return 0;
    }
    const uint64_t file_size = io_tell(io, stream);
    const uint64_t window = std::min(SEARCH_WINDOW, file_size);
    unsigned char block[BLOCK_LENGTH];
    uint64_t distance = 4;
    while (distance < window) {
        distance = std::min(distance + BLOCK_STEP, window);
        const uint64_t start = file_size - distance;
        const size_t length = static_cast<size_t>(std::min<uint64_t>(BLOCK_LENGTH, distance));
        if (io_seek(io, stream, start, ARCHIVE_SEEK_SET) != 0 ||
            io_read(io, stream, block, length) != length) {
            return 0;
        }
        for (size_t index = length - 4 + 1; index-- > 0;) {
            if (block[index] == signature[0] && block[index + 1] == signature[1] &&
                block[index + 2] == signature[2] && block[index + 3] == signature[3] &&
                start + index != 0) {
                return start + index;
            }
        }
    }
    return 0;
}

} // namespace

uint64_t find_end_record(const archive_io_table& io, void* stream) {
    return search_tail(io, stream, END_RECORD_SIGNATURE);
}

uint64_t find_zip64_end_record(const archive_io_table& io, void* stream) {
    const uint64_t locator = search_tail(io, stream, ZIP64_LOCATOR_SIGNATURE);
    if (locator == 0 || io_seek(io, stream, locator, ARCHIVE_SEEK_SET) != 0) {
        return 0;
    }
    // Signature (already matched), disk holding the ZIP64 end record, its offset, total disks.
    LittleEndianRecord record(io, stream, 20);
    const uint32_t end_record_disk = record.u32(4);
    const uint64_t end_record_offset = record.u64(8);
    const uint32_t total_disks = record.u32(16);
    if (record.failed() || end_record_disk != 0 || total_disks != 1) {
        return 0;
    }
    // The locator's offset is taken as a plain file position, without bytes before the archive.
    if (io_seek(io, stream, end_record_offset, ARCHIVE_SEEK_SET) != 0) {
        return 0;
    }
    LittleEndianRecord end_record(io, stream, 4);
    if (end_record.failed() || end_record.u32(0) != ZIP64_END_RECORD_SIGNATURE) {
        return 0;
    }
    return end_record_offset;
}
