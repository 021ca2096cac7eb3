// The reader reaches its I/O table only through these, so the choice between the table's 64-bit
// and 32-bit slots is made in one place.
#ifndef ORVANE_ARCHIVE_IO_ADAPTERS_H
#define ORVANE_ARCHIVE_IO_ADAPTERS_H

#include "archive/archive.h"

#include <cstddef>
#include <cstdint>

constexpr uint64_t IO_TELL_FAILED = UINT64_MAX;

// True when the slots the reader calls are present: without one of them the first call through
// the table would jump to null.
bool io_table_usable(const archive_io_table& io);

inline void* io_open(const archive_io_table& io, const char* path, int mode) {
    if (io.open64 != nullptr) {
        return io.open64(io.user, path, mode);
    }
    return io.open32(io.user, path, mode);
}

// A 32-bit table cannot reach offsets beyond 4 GiB: such a seek fails without calling it.
inline int io_seek(const archive_io_table& io, void* stream, uint64_t offset, int origin) {
    if (io.seek64 != nullptr) {
        return io.seek64(io.user, stream, offset, origin);
    }
    if (offset > UINT32_MAX) {
        return -1;
    }
    return io.seek32(io.user, stream, static_cast<uint32_t>(offset), origin);
}

// The seek slot, not the tell slot, decides which tell is used: a table is 64-bit or 32-bit
// as a whole.
inline uint64_t io_tell(const archive_io_table& io, void* stream) {
    if (io.seek64 != nullptr) {
        return io.tell64(io.user, stream);
    }
    const uint32_t position = io.tell32(io.user, stream);
    return position == UINT32_MAX ? IO_TELL_FAILED : position;
}

// A table that claims more bytes than were asked for is treated as having read none of them
// beyond the request, so a count is never trusted past the buffer.
inline size_t io_read(const archive_io_table& io, void* stream, void* buffer, size_t count) {
    const size_t obtained = io.read(io.user, stream, buffer, count);
    return obtained > count ? count : obtained;
}

inline bool io_error(const archive_io_table& io, void* stream) {
    return io.error(io.user, stream) != 0;
}

inline void io_close(const archive_io_table& io, void* stream) {
    io.close(io.user, stream);
}

#endif
