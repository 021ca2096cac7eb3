/*
 * Reads a fixed-size record with a single call, then builds its little-endian values from that
 * buffer. Bytes past a short read are filled according to the stream's error state, as the header
 * describes.
 */
#include "archive/little_endian_record.h"

#include "archive/io_adapters.h"

LittleEndianRecord::LittleEndianRecord(const archive_io_table& io, void* stream, size_t length) {
    if (length > MAX_LENGTH) {
        length = MAX_LENGTH;
    }
    m_obtained = length == 0 ? 0 : io_read(io, stream, m_bytes, length);
    m_streamError = m_obtained < length && io_error(io, stream);
}

uint64_t LittleEndianRecord::value(size_t offset, size_t width) const {
    uint64_t result = 0;
    if (offset + width <= m_obtained) {
        for (size_t i = width; i-- > 0;) {
            result = (result << 8) | m_bytes[offset + i];
        }
        return result;
    }
    if (m_streamError) {
        return 0;
    }
    // At end of file, a missing byte repeats the previous one. For example, if only byte 0x34 was
    // obtained, u16(0) returns 0x3434.
    uint64_t previous = 0;
    for (size_t i = 0; i < width; ++i) {
        const uint64_t byte = offset + i < m_obtained ? m_bytes[offset + i] : previous;
        result |= byte << (8 * i);
        previous = byte;
    }
    return result;
}
