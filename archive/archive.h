// Orvane Sequestor archive reader: a small procedural library for reading (never writing) ZIP
// archives, ZIP64 and WinZip AES included.
//
// Usage: archive_open, archive_get_global_info, then for each entry (index 0 to count - 1)
// archive_get_entry_info, optionally archive_open_entry / archive_read_entry /
// archive_close_entry, and archive_next_entry while index + 1 < count; finally archive_close.
//
// The library keeps no global state and throws no exceptions; a handle belongs to one thread at
// a time. Every operation returns one of the result codes below (the entry data operations also
// pass zlib's own negative codes through, and report bzip2 failures in them too, see
// archive_read_entry). After any failure the handle stays usable.
//
// Where the process may run on two processors or more, a handle keeps a thread of its own for
// the work of its entries (authentication, decompression, key derivation), started when first
// needed and joined by archive_close; every call still returns only when its work is done as far
// as its result needs, and every result is the same as on one thread. The I/O table is called
// on the caller's thread only. SEQUESTOR_READER_THREADS=1 in the environment keeps every handle
// opened after it to the caller's thread, and =2 makes the handles use their thread for every
// entry whatever its size and the processors: both for tests and benchmarks.
#ifndef ORVANE_ARCHIVE_ARCHIVE_H
#define ORVANE_ARCHIVE_ARCHIVE_H

#include <cstddef>
#include <cstdint>

// Result codes.
constexpr int ARCHIVE_OK = 0;             // success
constexpr int ARCHIVE_ERRNO = -1;         // read, seek or stream error from the I/O table
constexpr int ARCHIVE_END_OF_LIST = -100; // there is no further entry
constexpr int ARCHIVE_PARAM_ERROR = -102; // null handle, no current/open entry, wrong AES password
constexpr int ARCHIVE_BAD_ZIP = -103;     // a structure is wrong, inconsistent or unsupported
constexpr int ARCHIVE_INTERNAL_ERROR = -104; // out of memory; encryption header unreadable
constexpr int ARCHIVE_CRC_ERROR = -105;      // CRC-32 or WinZip AES authentication code mismatch

struct archive_global_info {
    uint64_t entry_count;    // entries in the central directory (this disk's count)
    uint32_t comment_length; // archive comment length; always 0 for ZIP64
};

// The DOS date and time of an entry, split into fields. No field's range is checked.
struct archive_time {
    uint32_t seconds; // 0-58, even
    uint32_t minutes;
    uint32_t hours;
    uint32_t day;   // day of month
    uint32_t month; // 0-11; a stored month of 0 gives 0xFFFFFFFF
    uint32_t year;  // full year, e.g. 2011
};

// Compression methods (entry info `compression_method`, and `aes_actual_method` under WinZip AES).
constexpr uint32_t ARCHIVE_METHOD_STORED = 0;
constexpr uint32_t ARCHIVE_METHOD_DEFLATE = 8;
constexpr uint32_t ARCHIVE_METHOD_BZIP2 = 12;
constexpr uint32_t ARCHIVE_METHOD_WINZIP_AES = 99; // the data method is then `aes_actual_method`

// General purpose flag bits (entry info `flags`).
constexpr uint32_t ARCHIVE_FLAG_ENCRYPTED = 1u << 0;
constexpr uint32_t ARCHIVE_FLAG_DATA_DESCRIPTOR = 1u << 3; // CRC-32 and sizes after the data
constexpr uint32_t ARCHIVE_FLAG_UTF8_NAME = 1u << 11;      // the name is UTF-8

// WinZip AES vendor versions (entry info `aes_vendor_version`).
constexpr uint32_t ARCHIVE_AES_AE1 = 1;
constexpr uint32_t ARCHIVE_AES_AE2 = 2; // no CRC-32 stored: the authentication code stands in

// One central-directory entry. 16-bit values of the file are widened; nothing is interpreted
// beyond what the comments say.
struct archive_entry_info {
    uint32_t version_made_by;
    uint32_t version_needed;
    uint32_t flags;              // bit 0 encrypted, bit 3 sizes and CRC in a data descriptor
    uint32_t compression_method; // 0 stored, 8 deflate, 12 bzip2, 99 WinZip AES
    uint32_t dos_date_time;      // date in the high 16 bits, time in the low 16 bits
    uint32_t crc32;
    uint64_t compressed_size; // AES entries: includes salt, verifier and authentication code
    uint64_t uncompressed_size;
    uint32_t name_length;
    uint32_t extra_length;
    uint32_t comment_length;
    uint32_t disk_number_start;
    uint32_t internal_attributes;
    uint32_t external_attributes;
    archive_time modification_time;
    uint32_t aes_tag;            // 0x9901 when the entry carries a WinZip AES extra field, else 0
    uint32_t aes_data_size;      // data size of that field
    uint32_t aes_vendor_version; // 1 = AE-1, 2 = AE-2
    uint32_t aes_vendor_id;      // "AE" read little-endian: 0x4541
    uint32_t aes_strength;       // 1, 2, 3: 128-, 192-, 256-bit key
    uint32_t aes_actual_method;  // compression method under the encryption
};

// The method the entry's data is compressed with: under WinZip AES the inner one.
inline uint32_t archive_data_method(const archive_entry_info* info) {
    return info->compression_method == ARCHIVE_METHOD_WINZIP_AES ? info->aes_actual_method
                                                                 : info->compression_method;
}

// I/O function table. Every file access of a handle goes through it; the reader copies the
// table into the handle at open. `user` is passed unchanged as the first argument of every
// callback; the caller owns whatever it points to and must keep it alive until archive_close.
//
// open64 / open32: open `path` (a byte string, passed unchanged) with `mode` bits below; return
//   a stream or null. read: return the number of bytes read; fewer than `count` means end of
//   file unless `error` then reports non-zero. write: never called by the reader. tell64: the
//   current position. seek64 / seek32: move by `offset` from `origin`; 0 on success. close:
//   result ignored. error: non-zero when the stream is in error. tell32 returns 0xFFFFFFFF on
//   failure.
//
// The reader prefers the 64-bit slots: open64 when set, else open32; seek64 when set, else
// seek32 for offsets that fit in 32 bits; tell64 when seek64 is set, else tell32.
constexpr int ARCHIVE_IO_READ = 1;
constexpr int ARCHIVE_IO_WRITE = 2;
constexpr int ARCHIVE_IO_ACCESS_MASK = 3;
constexpr int ARCHIVE_IO_EXISTING = 4;
constexpr int ARCHIVE_IO_CREATE = 8;

constexpr int ARCHIVE_SEEK_SET = 0;
constexpr int ARCHIVE_SEEK_CUR = 1;
constexpr int ARCHIVE_SEEK_END = 2;

struct archive_io_table {
    void* (*open64)(void* user, const char* path, int mode);
    size_t (*read)(void* user, void* stream, void* buffer, size_t count);
    size_t (*write)(void* user, void* stream, const void* buffer, size_t count);
    uint64_t (*tell64)(void* user, void* stream);
    int (*seek64)(void* user, void* stream, uint64_t offset, int origin);
    int (*close)(void* user, void* stream);
    int (*error)(void* user, void* stream);
    void* user;
    void* (*open32)(void* user, const char* path, int mode);
    uint32_t (*tell32)(void* user, void* stream);
    int (*seek32)(void* user, void* stream, uint32_t offset, int origin);
};

// C linkage: the library can be called from C, and a test can put a wrapper around any of its
// functions at link time.
extern "C" {

// Fills `table` with the default table on the C runtime's stdio (64-bit slots only).
void archive_fill_default_io(archive_io_table* table);

// Opaque archive handle, created only by the open functions.
struct archive_handle;

// Opens the archive at `path` with the default stdio table. Returns null on any failure:
// missing or unreadable file, no end record, multi-disk archive, inconsistent end record.
// A new handle stands on the first entry.
archive_handle* archive_open(const char* path);

// As archive_open, through a caller's I/O table (copied; null means the default table). A table
// without read, close, error, an open slot, or the seek and tell slots it would use, is refused.
archive_handle* archive_open_io(const char* path, const archive_io_table* table);

int archive_get_global_info(archive_handle* archive, archive_global_info* info);

// Reads the current entry's central header again and fills whichever outputs are given; each
// may be null. The name is copied as stored (no character set conversion) and NUL-terminated
// when it is shorter than the buffer. Never advances.
int archive_get_entry_info(archive_handle* archive, archive_entry_info* info, char* name,
                           uint32_t name_size, void* extra, uint32_t extra_size, char* comment,
                           uint32_t comment_size);

// Reads the current entry's central extra field alone: its extra field length bytes, at most
// `extra_size` of them, into `extra`. A caller that took the info without the extra field can
// look for a field of its own this way, at the cost of one seek and one read. Returns the number
// of bytes read, ARCHIVE_PARAM_ERROR for a null handle, no current entry or a null buffer with a
// size, or ARCHIVE_ERRNO when the bytes cannot be read in full (the field runs past the end of
// the file).
int archive_get_entry_extra_field(archive_handle* archive, void* extra, uint32_t extra_size);

int archive_first_entry(archive_handle* archive);

// ARCHIVE_END_OF_LIST after the last entry. With an entry count of exactly 0xFFFF the count
// is not trusted and the walk goes on until an entry fails to read.
int archive_next_entry(archive_handle* archive);

// Closes any open entry and the file, and frees the handle.
int archive_close(archive_handle* archive);

// Opens the current entry for reading. `password` is a byte string of `password_length` bytes
// (NUL bytes allowed) or null for no decryption; a negative length with a password is
// ARCHIVE_PARAM_ERROR. Any open entry is closed first. A WinZip AES entry opened without a
// password delivers its bytes still encrypted and fails its check at close.
//
// ARCHIVE_BAD_ZIP for a local header that disagrees with the central directory, and for an entry
// whose data (from its local header to the end of its data; a data descriptor after it is not
// counted) overlaps another entry's or reaches into the central directory, so no byte of the
// file is ever delivered for two entries. The listing is not affected: such entries are still
// enumerated. The first open of a handle scans the central directory for this once.
// A decompressor that cannot be set up gives zlib's code (Z_MEM_ERROR, for bzip2 too).
int archive_open_entry(archive_handle* archive, const void* password, int password_length);

// Delivers up to `length` uncompressed bytes into `buffer` (at most INT_MAX per call, so the
// count fits the result). Returns the count (> 0), 0 at the end of the entry, or a negative code
// (ARCHIVE_PARAM_ERROR also for a null buffer). Data that ends before the declared uncompressed
// size is an error (Z_DATA_ERROR for deflate and bzip2, ARCHIVE_BAD_ZIP for stored), never a
// silent end.
//
// Deflate (method 8) and bzip2 (method 12) entries, under WinZip AES too, are decompressed; a
// failure of the decompressor is a zlib code, the bytes it produced in that call not counted:
//   Z_DATA_ERROR  damaged data or a wrong traditional password; for bzip2 also its data and
//                 magic errors, and compressed data that ends inside the stream
//   Z_BUF_ERROR   deflate data that ends inside the stream
//   Z_MEM_ERROR   the decompressor ran out of memory (bzip2's memory error too)
//   Z_STREAM_ERROR  any other failure of the decompressor
int archive_read_entry(archive_handle* archive, void* buffer, uint32_t length);

// Closes the open entry: ARCHIVE_CRC_ERROR when an entry read to its end has a CRC-32 that
// differs, or when a WinZip AES entry's authentication code differs.
int archive_close_entry(archive_handle* archive);

// For a caller that opens many WinZip AES entries with one password: while it works on an opened
// entry, the handle derives the keys of the AES entries after it (in archive order) on its own
// thread, so that archive_open_entry with this password finds them ready. Results and checks stay
// as they are without it; entries that are not opened cost only the other processor's time. The
// handle keeps a copy of the password in locked memory, wiped at archive_close or at the next call
// with another password; a null password just ends it. Nothing is kept on one processor. Returns
// ARCHIVE_OK, or ARCHIVE_PARAM_ERROR for a null handle or a negative length with a password.
int archive_derive_keys_ahead(archive_handle* archive, const void* password, int password_length);

} // extern "C"

#endif
