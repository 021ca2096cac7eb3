// Walks an archive the way the program's passes do (global info, then per entry: entry info,
// open with the password when the entry is encrypted, read to the end, close, next), stopping
// at the first failure and saying where it happened.
#ifndef ORVANE_TESTS_ARCHIVE_SUPPORT_ARCHIVE_WALK_H
#define ORVANE_TESTS_ARCHIVE_SUPPORT_ARCHIVE_WALK_H

#include "archive/archive.h"
#include "tests/archive/fixtures/byte_buffer.h"

#include <climits>
#include <cstdint>
#include <ostream>
#include <vector>

enum class Stage {
    archive_open,
    entry_info,
    entry_open,
    entry_read,
    entry_close,
    next_entry,
    done
};

std::ostream& operator<<(std::ostream& out, Stage stage);

struct WalkResult {
    Stage stage = Stage::done;
    int code = ARCHIVE_OK;
    uint64_t entry = 0;                  // index of the entry that failed
    std::vector<zipfix::Bytes> contents; // every entry that read to its end and closed cleanly
    bool codes_sane = true;              // every result was a known code, reads within bounds
};

WalkResult walk_archive(const archive_io_table& table, const zipfix::Bytes& password,
                        uint32_t piece = 8192);

// The reader's own codes and the zlib codes it passes through.
bool is_known_result(int code);

#endif
