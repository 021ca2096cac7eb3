/*
 * Serves an in-memory archive through the reader's callback table and can fail on purpose. The
 * static callbacks get the MemorySource back from the user pointer and a heap-allocated Stream
 * from the stream pointer. Each Stream keeps its own position and error flag, so open streams read
 * independently. Open, read, seek, tell and close each advance one shared call counter, which
 * fails_now checks against the fault settings; write and error do not advance it.
 */
#include "tests/archive/support/memory_source.h"

#include <algorithm>
#include <cstring>

MemorySource::MemorySource(std::vector<uint8_t> bytes, uint64_t offset, SourceFaults faults)
    : m_bytes(std::move(bytes)), m_offset(offset), m_faults(faults) {}

// Fills either the 64-bit or the 32-bit open, tell and seek slots, never both, so the reader must
// work through whichever one it is given. user is this, so the source must outlive every use of
// the table.
archive_io_table MemorySource::table(IoSlots slots) {
    archive_io_table t{};
    t.read = read_stream;
    t.write = write_stream;
    t.close = close_stream;
    t.error = error_stream;
    t.user = this;
    if (slots == IoSlots::wide) {
        t.open64 = open_stream;
        t.tell64 = tell_stream;
        t.seek64 = seek_stream;
    } else {
        t.open32 = open_stream;
        t.tell32 = tell_stream32;
        t.seek32 = seek_stream32;
    }
    return t;
}

// The counter advances even for a read that seeks_only exempts, so fail_at_call indexes every
// counted call. With fail_at_call 3, calls 0 to 2 pass and 3 onward fail, or only call 3 with
// only_that_call. Under seeks_only, if call 3 is a read, only_that_call means nothing ever fails;
// otherwise the first seek from call 3 on fails.
bool MemorySource::fails_now(bool is_seek) {
    const uint64_t call = m_calls++;
    if (m_faults.seeks_only && !is_seek) {
        return false;
    }
    const bool fails =
        m_faults.only_that_call ? call == m_faults.fail_at_call : call >= m_faults.fail_at_call;
    m_faults_injected += fails;
    return fails;
}

size_t MemorySource::read(Stream& stream, void* buffer, size_t count) {
    stream.error = false;
    if (fails_now(false)) {
        if (m_faults.short_read == ShortRead::nothing) {
            stream.error = true;
            return 0;
        }
        const size_t delivered = read_bytes(stream, buffer, count / 2);
        stream.error = m_faults.short_read == ShortRead::half;
        return delivered;
    }
    return read_bytes(stream, buffer, count);
}

// The stretch applies when the read starts before its end and asks for more than the bytes left
// before its start. Take [100, 200): from 90, 20 bytes give 10 and set the flag, and 10 bytes give
// all 10 cleanly. From 150, the remainder is 0, so any read returns nothing with the flag set.
size_t MemorySource::read_bytes(Stream& stream, void* buffer, size_t count) const {
    auto* out = static_cast<uint8_t*>(buffer);
    uint64_t end = size();
    const bool stretch = m_faults.unreadable_from < m_faults.unreadable_to;
    if (stretch && stream.position < m_faults.unreadable_to &&
        count > m_faults.unreadable_from - std::min(m_faults.unreadable_from, stream.position)) {
        end = std::min(end, m_faults.unreadable_from);
        stream.error = true;
    }
    // A position at or past end, for example after a seek beyond size(), yields 0 bytes; reaching
    // the true end sets no error.
    const size_t available =
        stream.position >= end
            ? 0
            : static_cast<size_t>(std::min<uint64_t>(count, end - stream.position));
    // At most two passes. With m_offset 10, position 8 and 5 bytes available, bytes 8 and 9 are
    // zeros and then 3 are copied from m_bytes[0]. Since end never exceeds size(), the copy stays
    // inside m_bytes.
    for (size_t done = 0; done < available;) {
        const uint64_t at = stream.position + done;
        if (at < m_offset) {
            const size_t zeros =
                static_cast<size_t>(std::min<uint64_t>(available - done, m_offset - at));
            std::memset(out + done, 0, zeros);
            done += zeros;
        } else {
            const size_t piece = available - done;
            std::memcpy(out + done, m_bytes.data() + (at - m_offset), piece);
            done += piece;
        }
    }
    stream.position += available;
    return available;
}

// A fault is checked before the origin, and an unknown origin returns -1 without setting the flag.
// Nothing bounds the result: from 10 with offset 2^64-5 the sum wraps to 5, and a seek past size()
// is accepted.
int MemorySource::seek(Stream& stream, uint64_t offset, int origin) {
    if (fails_now(true)) {
        stream.error = true;
        return -1;
    }
    uint64_t base = 0;
    switch (origin) {
    case ARCHIVE_SEEK_SET:
        break;
    case ARCHIVE_SEEK_CUR:
        base = stream.position;
        break;
    case ARCHIVE_SEEK_END:
        base = size();
        break;
    default:
        return -1;
    }
    // Offsets are unsigned; a backward relative seek arrives as its two's complement.
    stream.position = base + offset;
    return 0;
}

// The path is ignored. A failing call or a mode other than read-only returns null. Because the
// mode is checked after fails_now, a refused open still uses up a call.
void* MemorySource::open_stream(void* user, const char*, int mode) {
    auto* self = static_cast<MemorySource*>(user);
    if (self->fails_now(false) || (mode & ARCHIVE_IO_ACCESS_MASK) != ARCHIVE_IO_READ) {
        return nullptr;
    }
    ++self->m_open_streams;
    return new Stream;
}

size_t MemorySource::read_stream(void* user, void* stream, void* buffer, size_t count) {
    return static_cast<MemorySource*>(user)->read(*static_cast<Stream*>(stream), buffer, count);
}

size_t MemorySource::write_stream(void*, void*, const void*, size_t) {
    return 0;
}

// Counts as a call but never fails.
uint64_t MemorySource::tell_stream(void* user, void* stream) {
    static_cast<MemorySource*>(user)->m_calls++;
    return static_cast<Stream*>(stream)->position;
}

int MemorySource::seek_stream(void* user, void* stream, uint64_t offset, int origin) {
    return static_cast<MemorySource*>(user)->seek(*static_cast<Stream*>(stream), offset, origin);
}

// Counts as a call and always succeeds, balancing the increment in open_stream.
int MemorySource::close_stream(void* user, void* stream) {
    static_cast<MemorySource*>(user)->m_calls++;
    --static_cast<MemorySource*>(user)->m_open_streams;
    delete static_cast<Stream*>(stream);
    return 0;
}

int MemorySource::error_stream(void*, void* stream) {
    return static_cast<Stream*>(stream)->error ? 1 : 0;
}

// Positions above 0xFFFFFFFE all report 0xFFFFFFFF: 2^32+5 comes back as 0xFFFFFFFF, not wrapped
// to 5.
uint32_t MemorySource::tell_stream32(void* user, void* stream) {
    const uint64_t position = tell_stream(user, stream);
    return position > 0xFFFFFFFEu ? 0xFFFFFFFFu : static_cast<uint32_t>(position);
}

// The 32-bit offset is widened unchanged and handled as in the wide slot.
int MemorySource::seek_stream32(void* user, void* stream, uint32_t offset, int origin) {
    return seek_stream(user, stream, offset, origin);
}
