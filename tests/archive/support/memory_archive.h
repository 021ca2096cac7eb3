// An archive handle opened on bytes in memory, closed when the object goes, with the reading
// loop the tests share.
#ifndef ORVANE_TESTS_ARCHIVE_SUPPORT_MEMORY_ARCHIVE_H
#define ORVANE_TESTS_ARCHIVE_SUPPORT_MEMORY_ARCHIVE_H

#include "archive/archive.h"
#include "tests/archive/fixtures/byte_buffer.h"
#include "tests/archive/support/memory_source.h"

#include <cstdint>

class MemoryArchive {
public:
    explicit MemoryArchive(zipfix::Bytes bytes, uint64_t offset = 0, IoSlots slots = IoSlots::wide);
    ~MemoryArchive();
    MemoryArchive(const MemoryArchive&) = delete;
    MemoryArchive& operator=(const MemoryArchive&) = delete;

    archive_handle* handle() const { return m_handle; }
    const MemorySource& source() const { return m_source; }

    // Opens the current entry with the password (none when empty and `with_password` is false).
    int open_entry(const zipfix::Bytes& password, bool with_password = true);

private:
    MemorySource m_source;
    archive_io_table m_table;
    archive_handle* m_handle;
};

struct EntryRead {
    zipfix::Bytes bytes;
    int last = 0; // 0 after a clean end, else the negative result that stopped the reading
};

// Reads the open entry to its end (or its first failure) in pieces of `piece` bytes.
EntryRead read_to_end(archive_handle* archive, uint32_t piece);

#endif
