/*
 * Reads an entry's 30-byte local header through LittleEndianRecord. One function checks it against
 * the entry's central-directory fields; the other takes only its name and extra lengths to find
 * where the data begins. Both seek to the header offset plus bytes_before_archive, yet return a
 * data start without that shift, relative to the archive start.
 */
#include "archive/local_header.h"

#include "archive/archive_handle.h"
#include "archive/io_adapters.h"
#include "archive/little_endian_record.h"

namespace {

constexpr uint32_t LOCAL_HEADER_SIGNATURE = 0x04034B50;
constexpr uint32_t SIZE_IN_ZIP64_FIELD = 0xFFFFFFFF;

bool method_supported(uint32_t method) {
    return method == ARCHIVE_METHOD_STORED || method == ARCHIVE_METHOD_DEFLATE ||
           method == ARCHIVE_METHOD_BZIP2 || method == ARCHIVE_METHOD_WINZIP_AES;
}

// A local size agrees when it equals the central one, or when it is deferred to a data
// descriptor or to the ZIP64 field.
bool size_agrees(uint32_t local, uint64_t central, bool deferred) {
    // A local size of 0xFFFFFFFF puts the real size in the ZIP64 field, which is not read here, so
    // it is taken as agreeing.
    return deferred || local == SIZE_IN_ZIP64_FIELD || local == central;
}

} // namespace

bool check_local_header(const archive_handle& archive, uint64_t& data_start) {
    const archive_io_table& io = archive.io;
    if (io_seek(io, archive.stream, archive.local_header_offset + archive.bytes_before_archive,
                ARCHIVE_SEEK_SET) != 0) {
        return false;
    }
    LittleEndianRecord record(io, archive.stream, LOCAL_HEADER_LENGTH);
    const archive_entry_info& entry = archive.entry_info;
    const uint32_t flags = record.u16(6);
    // With the data-descriptor flag set, the CRC and both sizes come after the data, so their
    // local fields are not compared.
    const bool deferred = (flags & ARCHIVE_FLAG_DATA_DESCRIPTOR) != 0;
    const uint32_t method = record.u16(8);
    const uint32_t name_length = record.u16(26);
    const uint32_t extra_length = record.u16(28);
    const bool consistent = record.u32(0) == LOCAL_HEADER_SIGNATURE &&
                            method == entry.compression_method && method_supported(method) &&
                            (deferred || record.u32(14) == entry.crc32) &&
                            size_agrees(record.u32(18), entry.compressed_size, deferred) &&
                            size_agrees(record.u32(22), entry.uncompressed_size, deferred) &&
                            name_length == entry.name_length;
    // A stream error makes the missing values 0, so failed() is checked whatever the comparisons
    // of those zeros gave.
    if (record.failed() || !consistent) {
        return false;
    }
    // The name and extra field follow the 30 fixed bytes: offset 100 with name 8 and extra 20
    // gives 158.
    data_start = archive.local_header_offset + LOCAL_HEADER_LENGTH + name_length + extra_length;
    return true;
}

bool local_data_start(const archive_handle& archive, uint64_t local_header_offset,
                      uint64_t& data_start) {
    const archive_io_table& io = archive.io;
    if (io_seek(io, archive.stream, local_header_offset + archive.bytes_before_archive,
                ARCHIVE_SEEK_SET) != 0) {
        return false;
    }
    LittleEndianRecord record(io, archive.stream, LOCAL_HEADER_LENGTH);
    const bool is_local_header = record.u32(0) == LOCAL_HEADER_SIGNATURE;
    data_start = local_header_offset + LOCAL_HEADER_LENGTH + record.u16(26) + record.u16(28);
    return !record.failed() && is_local_header;
}
