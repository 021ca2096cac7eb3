// A fixed-size structure of the archive (a header, an end record, an extra field's values) read
// with one call through the I/O table, its values then taken least significant byte first.
//
// The values come out exactly as if every byte had been read on its own: when the read comes up
// short and the stream reports an error, a value that needs a missing byte is 0 and the record
// has failed (ARCHIVE_ERRNO); when it comes up short at end of file, a missing byte repeats the
// byte before it in the same value (0 when it is the value's first byte) and nothing has failed.
#ifndef ORVANE_ARCHIVE_LITTLE_ENDIAN_RECORD_H
#define ORVANE_ARCHIVE_LITTLE_ENDIAN_RECORD_H

#include "archive/archive.h"

#include <cstddef>
#include <cstdint>

class LittleEndianRecord {
public:
    static constexpr size_t MAX_LENGTH = 56; // the ZIP64 end record's fixed part

    // Reads `length` (at most MAX_LENGTH) bytes at the stream's current position.
    LittleEndianRecord(const archive_io_table& io, void* stream, size_t length);

    uint32_t u8(size_t offset) { return static_cast<uint32_t>(value(offset, 1)); }
    uint32_t u16(size_t offset) { return static_cast<uint32_t>(value(offset, 2)); }
    uint32_t u32(size_t offset) { return static_cast<uint32_t>(value(offset, 4)); }
    uint64_t u64(size_t offset) { return value(offset, 8); }

    // True when a value of the record could not be read because the stream is in error. Once a
    // byte is missing every later one is too, so the record's last value then failed as well.
    bool failed() const { return m_streamError; }

private:
    uint64_t value(size_t offset, size_t width) const;

    unsigned char m_bytes[MAX_LENGTH];
    size_t m_obtained;
    bool m_streamError;
};

#endif
