// An archive file held in memory, presented through the reader's I/O table. It can be sparse
// (zeros up to where its bytes begin, so offsets beyond 4 GiB cost no memory), offer only the
// 32-bit slots, and misbehave on purpose: from a chosen call on, or on that call only, reads
// come up short (with the error flag set, or looking like the end of the file) and seeks fail;
// and a stretch of it can be unreadable, like a bad sector, so that reads reaching into it stop
// short there with the error flag set.
#ifndef ORVANE_TESTS_ARCHIVE_SUPPORT_MEMORY_SOURCE_H
#define ORVANE_TESTS_ARCHIVE_SUPPORT_MEMORY_SOURCE_H

#include "archive/archive.h"

#include <cstdint>
#include <vector>

// What a failing read delivers.
enum class ShortRead {
    nothing,     // no byte, error flag set
    half,        // half of the bytes asked for, error flag set
    half_as_end, // half of them and no error: the file seems to end there
};

struct SourceFaults {
    uint64_t fail_at_call = UINT64_MAX; // calls are counted from 0 over every callback
    bool only_that_call = false;        // otherwise every later call fails as well
    bool seeks_only = false;            // reads keep working; only seeks fail
    ShortRead short_read = ShortRead::nothing;
    uint64_t unreadable_from = 0; // the unreadable stretch [from, to); empty by default
    uint64_t unreadable_to = 0;
};

enum class IoSlots { wide, narrow_only };

class MemorySource {
public:
    // `bytes` are the file's content from `offset` on; everything before reads as zeros.
    explicit MemorySource(std::vector<uint8_t> bytes, uint64_t offset = 0,
                          SourceFaults faults = {});

    archive_io_table table(IoSlots slots = IoSlots::wide);

    uint64_t size() const { return m_offset + m_bytes.size(); }
    uint64_t calls() const { return m_calls; }
    // Failures injected so far: results compared across calls mean nothing once one struck.
    uint64_t faults() const { return m_faults_injected; }
    int open_streams() const { return m_open_streams; }

private:
    struct Stream {
        uint64_t position = 0;
        bool error = false;
    };

    bool fails_now(bool is_seek);
    size_t read(Stream& stream, void* buffer, size_t count);
    size_t read_bytes(Stream& stream, void* buffer, size_t count) const;
    int seek(Stream& stream, uint64_t offset, int origin);

    static void* open_stream(void* user, const char* path, int mode);
    static size_t read_stream(void* user, void* stream, void* buffer, size_t count);
    static size_t write_stream(void* user, void* stream, const void* buffer, size_t count);
    static uint64_t tell_stream(void* user, void* stream);
    static int seek_stream(void* user, void* stream, uint64_t offset, int origin);
    static int close_stream(void* user, void* stream);
    static int error_stream(void* user, void* stream);
    static uint32_t tell_stream32(void* user, void* stream);
    static int seek_stream32(void* user, void* stream, uint32_t offset, int origin);

    std::vector<uint8_t> m_bytes;
    uint64_t m_offset;
    SourceFaults m_faults;
    uint64_t m_calls = 0;
    uint64_t m_faults_injected = 0;
    int m_open_streams = 0;
};

#endif
