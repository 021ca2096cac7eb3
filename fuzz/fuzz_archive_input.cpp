#include "fuzz_archive_input.h"

#include "archive/archive.h"
#include "fixtures/sample_data.h"
#include "support/memory_source.h"

#include <vector>

namespace {

constexpr int kEntryLimit = 256;
constexpr int kPieceLimit = 256;

void read_entry(archive_handle* archive, std::vector<uint8_t>& buffer, int entry) {
    // Alternate piece sizes so both the byte-wise and the block-wise paths run.
    const uint32_t piece = entry % 2 ? 1 + static_cast<uint32_t>(entry % 31) : 8192;
    for (int i = 0; i < kPieceLimit; ++i) {
        if (archive_read_entry(archive, buffer.data(), piece) <= 0) {
            break;
        }
    }
}

} // namespace

void fuzz_archive_input(const uint8_t* data, size_t size) {
    if (size > kFuzzInputLimit) {
        return;
    }
    MemorySource source(std::vector<uint8_t>(data, data + size));
    const archive_io_table table = source.table();
    archive_handle* archive = archive_open_io("fuzz.zip", &table);
    if (archive == nullptr) {
        return;
    }
    archive_global_info global{};
    archive_get_global_info(archive, &global);

    std::vector<char> name(65536);
    std::vector<uint8_t> extra(65536);
    std::vector<char> comment(65536);
    std::vector<uint8_t> buffer(8192);
    static const std::vector<uint8_t> password = zipfix::binary_password();
    for (int entry = 0; entry < kEntryLimit; ++entry) {
        archive_entry_info info{};
        archive_get_entry_info(archive, &info, name.data(), static_cast<uint32_t>(name.size()),
                               extra.data(), static_cast<uint32_t>(extra.size()), comment.data(),
                               static_cast<uint32_t>(comment.size()));
        if (archive_open_entry(archive, password.data(), static_cast<int>(password.size())) ==
            ARCHIVE_OK) {
            read_entry(archive, buffer, entry);
            archive_close_entry(archive);
        }
        if (archive_next_entry(archive) != ARCHIVE_OK) {
            break;
        }
    }
    archive_close(archive);
}
