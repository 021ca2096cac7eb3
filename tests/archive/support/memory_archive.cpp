#include "tests/archive/support/memory_archive.h"

#include <vector>

MemoryArchive::MemoryArchive(zipfix::Bytes bytes, uint64_t offset, IoSlots slots)
    : m_source(std::move(bytes), offset), m_table(m_source.table(slots)),
      m_handle(archive_open_io("memory.zip", &m_table)) {}

MemoryArchive::~MemoryArchive() {
    if (m_handle != nullptr) {
        archive_close(m_handle);
    }
}

int MemoryArchive::open_entry(const zipfix::Bytes& password, bool with_password) {
    if (!with_password) {
        return archive_open_entry(m_handle, nullptr, 0);
    }
    static const uint8_t none = 0;
    return archive_open_entry(m_handle, password.empty() ? &none : password.data(),
                              static_cast<int>(password.size()));
}

EntryRead read_to_end(archive_handle* archive, uint32_t piece) {
    EntryRead read;
    std::vector<uint8_t> buffer(piece);
    for (;;) {
        const int got = archive_read_entry(archive, buffer.data(), piece);
        if (got <= 0) {
            read.last = got;
            return read;
        }
        read.bytes.insert(read.bytes.end(), buffer.begin(), buffer.begin() + got);
    }
}
