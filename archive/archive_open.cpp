// Opening and closing an archive: the end record, the handle's life, the global info.
#include "archive/archive.h"
#include "archive/archive_handle.h"
#include "archive/end_record_search.h"
#include "archive/entry_reader.h"
#include "archive/io_adapters.h"
#include "archive/little_endian_record.h"

#include <new>

namespace {

// The end record's values as read_end_record leaves them; position is the stream offset of
// whichever record was read, ZIP64 or classic.
struct EndRecord {
    uint64_t position;
    uint64_t entry_count;
    uint32_t comment_length;
    uint64_t central_directory_size;
    uint64_t central_directory_offset;
};

// Reads the ZIP64 end record when a locator leads to one, else the classic end record, and
// checks that it describes one disk and a central directory that ends before it.
bool read_end_record(const archive_io_table& io, void* stream, EndRecord& end) {
    uint32_t this_disk = 0;
    uint32_t directory_disk = 0;
    uint64_t total_entries = 0;
    // A zero position is taken as no ZIP64 record located, so the classic record is searched for
    // instead.
    end.position = find_zip64_end_record(io, stream);
    if (end.position != 0) {
        if (io_seek(io, stream, end.position, ARCHIVE_SEEK_SET) != 0) {
            return false;
        }
        LittleEndianRecord record(io, stream, 56);
        this_disk = record.u32(16);
        directory_disk = record.u32(20);
        end.entry_count = record.u64(24);
        total_entries = record.u64(32);
        end.central_directory_size = record.u64(40);
        end.central_directory_offset = record.u64(48);
        // The ZIP64 record carries no archive comment length here, so it is set to zero.
        end.comment_length = 0;
        if (record.failed()) {
            return false;
        }
    } else {
        end.position = find_end_record(io, stream);
        if (end.position == 0 || io_seek(io, stream, end.position, ARCHIVE_SEEK_SET) != 0) {
            return false;
        }
        // The classic record's 16- and 32-bit fields are widened into the same 64-bit EndRecord.
        LittleEndianRecord record(io, stream, 22);
        this_disk = record.u16(4);
        directory_disk = record.u16(6);
        end.entry_count = record.u16(8);
        total_entries = record.u16(10);
        end.central_directory_size = record.u32(12);
        end.central_directory_offset = record.u32(16);
        end.comment_length = record.u16(20);
        if (record.failed()) {
            return false;
        }
    }
    // Entry counts that disagree or a nonzero disk number are refused, so only a single-disk
    // archive opens.
    if (total_entries != end.entry_count || this_disk != 0 || directory_disk != 0) {
        return false;
    }
    // Written without the sum, which ZIP64 values could make wrap around.
    return end.central_directory_size <= end.position &&
           end.central_directory_offset <= end.position - end.central_directory_size;
}

} // namespace

archive_handle* archive_open(const char* path) {
    return archive_open_io(path, nullptr);
}

archive_handle* archive_open_io(const char* path, const archive_io_table* table) {
    archive_io_table io;
    if (table != nullptr) {
        io = *table;
    } else {
        archive_fill_default_io(&io);
    }
    if (!io_table_usable(io)) {
        return nullptr;
    }
    // Opened for reading only, and only if it already exists.
    void* stream = io_open(io, path, ARCHIVE_IO_READ | ARCHIVE_IO_EXISTING);
    if (stream == nullptr) {
        return nullptr;
    }
    EndRecord end;
    archive_handle* archive = nullptr;
    // The handle is allocated only once the end record checks out; a failed check and a failed
    // allocation both close the stream and return null.
    if (read_end_record(io, stream, end)) {
        archive = new (std::nothrow) archive_handle{};
    }
    if (archive == nullptr) {
        io_close(io, stream);
        return nullptr;
    }
    archive->io = io;
    archive->stream = stream;
    archive->global_info.entry_count = end.entry_count;
    archive->global_info.comment_length = end.comment_length;
    // The directory should end where the end record begins: with the end record at 1,100, a
    // directory at 900 of 100 bytes leaves 100 bytes in front. read_end_record ensures offset plus
    // size never exceeds the position, so this does not underflow.
    archive->bytes_before_archive =
        end.position - (end.central_directory_offset + end.central_directory_size);
    archive->end_record_position = end.position;
    archive->central_directory_size = end.central_directory_size;
    archive->central_directory_offset = end.central_directory_offset;
    archive->concurrency = reader_concurrency();
    // A first entry that cannot be read does not fail the open; the handle then has none.
    archive_first_entry(archive);
    return archive;
}

int archive_get_global_info(archive_handle* archive, archive_global_info* info) {
    if (archive == nullptr) {
        return ARCHIVE_PARAM_ERROR;
    }
    // A null info is allowed; the call then succeeds and copies nothing.
    if (info != nullptr) {
        *info = archive->global_info;
    }
    return ARCHIVE_OK;
}

int archive_close(archive_handle* archive) {
    if (archive == nullptr) {
        return ARCHIVE_PARAM_ERROR;
    }
    // The entry is closed here so its reader finishes while the stream is still open, before
    // io_close and the delete.
    if (archive->entry_reader != nullptr) {
        archive_close_entry(archive);
    }
    io_close(archive->io, archive->stream);
    delete archive;
    return ARCHIVE_OK;
}
