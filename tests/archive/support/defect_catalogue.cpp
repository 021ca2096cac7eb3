#include "tests/archive/support/defect_catalogue.h"

#include "tests/archive/fixtures/raw_deflate.h"
#include "tests/archive/fixtures/sample_data.h"
#include "tests/archive/fixtures/zip_writer.h"

#include <zlib.h>

using namespace zipfix;

namespace {

EntryPlan sample_entry(uint16_t method = kDeflated, std::string_view name = "sample.txt") {
    return plain_entry(name, sample_content(3000, 11), method);
}

EntryPlan aes_entry(uint16_t method = kStored) {
    EntryPlan entry = sample_entry(method, "sealed.bin");
    entry.encryption = Encryption::winzip_aes;
    entry.password = binary_password();
    return entry;
}

EntryPlan traditional_entry(uint16_t method = kStored) {
    EntryPlan entry = sample_entry(method, "locked.bin");
    entry.encryption = Encryption::traditional;
    entry.password = binary_password();
    return entry;
}

Bytes one_entry(EntryPlan entry) {
    ArchivePlan plan;
    plan.entries = {std::move(entry)};
    return build_zip(plan);
}

Bytes with_tail(std::function<void(Tail&)> edit, bool zip64 = false) {
    ArchivePlan plan;
    plan.entries = {sample_entry(), sample_entry(kStored, "second.txt")};
    plan.zip64_end = zip64;
    plan.edit_tail = std::move(edit);
    return build_zip(plan);
}

// The WinZip AES field's strength byte, wherever the field sits among the extras.
void set_aes_strength(Bytes& extra, uint8_t strength) {
    for (size_t at = 0; at + 4 <= extra.size();) {
        const unsigned id = extra[at] | extra[at + 1] << 8;
        const size_t size = extra[at + 2] | extra[at + 3] << 8;
        if (id == kAesExtraId && size >= 5) {
            extra[at + 8] = strength;
        }
        at += 4 + size;
    }
}

EntryPlan with_aes_strength(uint8_t strength) {
    EntryPlan entry = aes_entry();
    entry.edit_local = [strength](LocalRecord& r) { set_aes_strength(r.header.extra, strength); };
    entry.edit_central = [strength](CentralHeader& h) { set_aes_strength(h.extra, strength); };
    return entry;
}

Bytes followed_by_sample(EntryPlan first) {
    ArchivePlan plan;
    plan.entries = {std::move(first), sample_entry(kStored, "after.txt")};
    return build_zip(plan);
}

// The entry, first in the archive, with an unreadable byte `data_byte` bytes into its data: the
// read that reaches it comes up short. An entry after it keeps the byte out of the tail that the
// end record search reads.
DefectCase unreadable_at(std::string name, EntryPlan entry, size_t data_byte, Stage stage,
                         int code) {
    Bytes archive = followed_by_sample(std::move(entry));
    const size_t data_start =
        30 + (archive[26] | archive[27] << 8) + (archive[28] | archive[29] << 8);
    SourceFaults faults;
    faults.unreadable_from = data_start + data_byte;
    faults.unreadable_to = faults.unreadable_from + 1;
    return {std::move(name), std::move(archive), stage, code, faults};
}

template <typename Edit> EntryPlan edit_local(EntryPlan entry, Edit edit) {
    entry.edit_local = [edit](LocalRecord& r) { edit(r); };
    return entry;
}

template <typename Edit> EntryPlan edit_central(EntryPlan entry, Edit edit) {
    entry.edit_central = [edit](CentralHeader& h) { edit(h); };
    return entry;
}

// Both headers agree on a size the data does not have.
EntryPlan both_sizes(EntryPlan entry, int64_t compressed_delta, int64_t uncompressed_delta) {
    entry.edit_local = [=](LocalRecord& r) {
        r.header.compressed_size += static_cast<uint32_t>(compressed_delta);
        r.header.uncompressed_size += static_cast<uint32_t>(uncompressed_delta);
    };
    entry.edit_central = [=](CentralHeader& h) {
        h.compressed_size += static_cast<uint32_t>(compressed_delta);
        h.uncompressed_size += static_cast<uint32_t>(uncompressed_delta);
    };
    return entry;
}

EntryPlan both_crc_flipped(EntryPlan entry) {
    entry.edit_local = [](LocalRecord& r) { r.header.crc32 ^= 1; };
    entry.edit_central = [](CentralHeader& h) { h.crc32 ^= 1; };
    return entry;
}

Bytes two_entries(EntryPlan second) {
    ArchivePlan plan;
    plan.entries = {sample_entry(), std::move(second)};
    return build_zip(plan);
}

} // namespace

std::vector<DefectCase> defect_catalogue() {
    constexpr size_t salt3 = 16;
    std::vector<DefectCase> cases = {
        // The end records.
        {"empty_file", {}, Stage::archive_open, 0},
        {"no_end_record", noise(5000, 1), Stage::archive_open, 0},
        {"end_record_at_offset_0", build_zip({}), Stage::archive_open, 0},
        {"end_record_beyond_search_window",
         [] {
             ArchivePlan plan;
             plan.entries = {sample_entry()};
             plan.comment = Bytes(65514, 'c');
             return build_zip(plan);
         }(),
         Stage::archive_open, 0},
        {"end_record_names_disk_1", with_tail([](Tail& t) { t.end.disk = 1; }),
         Stage::archive_open, 0},
        {"end_record_directory_on_disk_1",
         with_tail([](Tail& t) { t.end.central_directory_disk = 1; }), Stage::archive_open, 0},
        {"entry_counts_differ", with_tail([](Tail& t) { t.end.entries_total = 3; }),
         Stage::archive_open, 0},
        {"central_directory_runs_into_end_record",
         with_tail([](Tail& t) { t.end.central_directory_size += 1; }), Stage::archive_open, 0},
        {"central_directory_offset_past_eof",
         with_tail([](Tail& t) { t.end.central_directory_offset = 0x7FFFFF00; }),
         Stage::archive_open, 0},
        {"nearest_end_record_names_disk_1",
         with_tail([](Tail& t) {
             EndRecord other = t.end;
             other.disk = 1;
             t.end.comment = end_record_bytes(other);
         }),
         Stage::archive_open, 0},
        {"zip64_locator_names_disk_1",
         with_tail([](Tail& t) { t.locator->end_record_disk = 1; }, true), Stage::archive_open,
         0},
        {"zip64_locator_counts_2_disks",
         with_tail([](Tail& t) { t.locator->total_disks = 2; }, true), Stage::archive_open, 0},
        {"zip64_locator_offset_past_eof",
         with_tail([](Tail& t) { t.locator->end_record_offset = 1ull << 40; }, true),
         Stage::archive_open, 0},
        {"zip64_end_record_signature_wrong",
         with_tail([](Tail& t) { t.zip64_end->signature ^= 0x100; }, true), Stage::archive_open,
         0},
        {"zip64_end_record_names_disk_1", with_tail([](Tail& t) { t.zip64_end->disk = 1; }, true),
         Stage::archive_open, 0},
        {"zip64_end_record_counts_differ",
         with_tail([](Tail& t) { t.zip64_end->entries_total += 1; }, true), Stage::archive_open,
         0},
        // Offset + size wraps around to a value below the end record's position.
        {"zip64_central_directory_end_wraps_around",
         with_tail(
             [](Tail& t) {
                 t.zip64_end->central_directory_offset = 0 - t.zip64_end->central_directory_size;
             },
             true),
         Stage::archive_open, 0},

        // The central directory.
        {"central_signature_wrong",
         one_entry(edit_central(sample_entry(), [](CentralHeader& h) { h.signature ^= 1; })),
         Stage::entry_info, ARCHIVE_BAD_ZIP},
        {"second_central_signature_wrong",
         two_entries(edit_central(sample_entry(), [](CentralHeader& h) { h.signature ^= 1; })),
         Stage::next_entry, ARCHIVE_BAD_ZIP},
        {"aes_vendor_bytes_wrong",
         [] {
             EntryPlan entry = aes_entry();
             entry.aes.vendor_id = {'A', 'X'};
             return one_entry(entry);
         }(),
         Stage::entry_info, ARCHIVE_BAD_ZIP},
        {"aes_vendor_bytes_swapped",
         [] {
             EntryPlan entry = aes_entry();
             entry.aes.vendor_id = {'E', 'A'};
             return one_entry(entry);
         }(),
         Stage::entry_info, ARCHIVE_BAD_ZIP},
        {"central_name_runs_past_eof",
         one_entry(edit_central(sample_entry(), [](CentralHeader& h) { h.name_length = 0xFFFF; })),
         Stage::entry_info, ARCHIVE_ERRNO},
        {"entry_count_0xFFFF_walks_into_end_record",
         with_tail([](Tail& t) { t.end.entries_on_disk = t.end.entries_total = 0xFFFF; }),
         Stage::next_entry, ARCHIVE_BAD_ZIP},

        // The local header.
        {"local_signature_wrong",
         one_entry(edit_local(sample_entry(), [](LocalRecord& r) { r.header.signature ^= 1; })),
         Stage::entry_open, ARCHIVE_BAD_ZIP},
        {"local_method_differs",
         one_entry(edit_local(sample_entry(), [](LocalRecord& r) { r.header.method = kStored; })),
         Stage::entry_open, ARCHIVE_BAD_ZIP},
        {"method_14_unsupported", one_entry(sample_entry(14)), Stage::entry_open,
         ARCHIVE_BAD_ZIP},
        {"local_crc_differs",
         one_entry(edit_local(sample_entry(), [](LocalRecord& r) { r.header.crc32 ^= 1; })),
         Stage::entry_open, ARCHIVE_BAD_ZIP},
        {"local_compressed_size_differs",
         one_entry(
             edit_local(sample_entry(), [](LocalRecord& r) { r.header.compressed_size += 1; })),
         Stage::entry_open, ARCHIVE_BAD_ZIP},
        {"local_uncompressed_size_differs",
         one_entry(
             edit_local(sample_entry(), [](LocalRecord& r) { r.header.uncompressed_size -= 1; })),
         Stage::entry_open, ARCHIVE_BAD_ZIP},
        {"local_name_length_differs",
         one_entry(edit_local(sample_entry(), [](LocalRecord& r) { r.header.name.pop_back(); })),
         Stage::entry_open, ARCHIVE_BAD_ZIP},
        {"local_header_offset_past_eof",
         one_entry(edit_central(sample_entry(),
                                [](CentralHeader& h) { h.local_header_offset = 0x7FFFFFF0; })),
         Stage::entry_open, ARCHIVE_BAD_ZIP},
        {"aes_method_without_aes_field",
         one_entry(edit_central(
             edit_local(aes_entry(), [](LocalRecord& r) { r.header.extra.clear(); }),
             [](CentralHeader& h) { h.extra.clear(); })),
         Stage::entry_open, ARCHIVE_BAD_ZIP},
        {"traditional_size_below_encryption_header",
         one_entry(both_sizes(traditional_entry(), -3005, 0)), Stage::entry_read,
         ARCHIVE_BAD_ZIP},
        // The data would start past the central directory.
        {"local_extra_length_runs_past_eof",
         one_entry(edit_local(sample_entry(kStored),
                              [](LocalRecord& r) { r.header.extra_length = 0xFFFF; })),
         Stage::entry_open, ARCHIVE_BAD_ZIP},
        {"aes_strength_0", one_entry(with_aes_strength(0)), Stage::entry_open, ARCHIVE_BAD_ZIP},
        {"aes_strength_4", one_entry(with_aes_strength(4)), Stage::entry_open, ARCHIVE_BAD_ZIP},
        // No data left once the overhead is taken: the size must not wrap around.
        {"aes_compressed_size_below_overhead", one_entry(both_sizes(aes_entry(), -3010, 0)),
         Stage::entry_read, ARCHIVE_BAD_ZIP},
        {"aes_wrong_password",
         [] {
             EntryPlan entry = aes_entry();
             entry.password = ascii_password();
             return one_entry(entry);
         }(),
         Stage::entry_open, ARCHIVE_PARAM_ERROR},
        unreadable_at("aes_salt_unreadable", aes_entry(), salt3 - 3, Stage::entry_open,
                      ARCHIVE_INTERNAL_ERROR),
        unreadable_at("aes_verifier_unreadable", aes_entry(), salt3 + 1, Stage::entry_open,
                      ARCHIVE_INTERNAL_ERROR),
        unreadable_at("traditional_header_unreadable", traditional_entry(), 11,
                      Stage::entry_open, ARCHIVE_INTERNAL_ERROR),

        // The entry data.
        {"stored_data_shorter_than_size", one_entry(both_sizes(sample_entry(kStored), 0, 100)),
         Stage::entry_read, ARCHIVE_BAD_ZIP},
        {"stored_data_past_eof",
         one_entry(both_sizes(sample_entry(kStored), 0x7FFF0000, 0x7FFF0000)), Stage::entry_open,
         ARCHIVE_BAD_ZIP},
        {"deflate_stream_ends_before_size", one_entry(both_sizes(sample_entry(), 0, 100)),
         Stage::entry_read, Z_DATA_ERROR},
        {"deflate_data_cut",
         [] {
             const auto half = static_cast<int64_t>(raw_deflate(sample_entry().content).size() / 2);
             EntryPlan entry = both_sizes(sample_entry(), -half, 0);
             auto sizes = entry.edit_local;
             entry.edit_local = [sizes, half](LocalRecord& r) {
                 sizes(r);
                 r.data.resize(r.data.size() - static_cast<size_t>(half));
             };
             return one_entry(entry);
         }(),
         Stage::entry_read, Z_BUF_ERROR},
        {"deflate_block_type_invalid",
         one_entry(edit_local(sample_entry(), [](LocalRecord& r) { r.data[0] = 0x07; })),
         Stage::entry_read, Z_DATA_ERROR},
        // The data's end would wrap around past 2^64.
        {"zip64_sizes_all_ones",
         [] {
             EntryPlan entry = sample_entry(kStored);
             entry.zip64.local_sizes = true;
             entry.edit_central = [](CentralHeader& h) {
                 h.compressed_size = h.uncompressed_size = 0xFFFFFFFF;
                 Bytes sizes;
                 put64(sizes, UINT64_MAX);
                 put64(sizes, UINT64_MAX);
                 h.extra = extra_field(kZip64ExtraId, sizes);
             };
             return one_entry(entry);
         }(),
         Stage::entry_open, ARCHIVE_BAD_ZIP},
        {"aes_actual_method_14", one_entry(aes_entry(14)), Stage::entry_read, kAnyNegative},

        // The checks at close.
        {"stored_crc_differs", one_entry(both_crc_flipped(sample_entry(kStored))),
         Stage::entry_close, ARCHIVE_CRC_ERROR},
        {"deflated_crc_differs", one_entry(both_crc_flipped(sample_entry())), Stage::entry_close,
         ARCHIVE_CRC_ERROR},
        {"traditional_wrong_password",
         [] {
             EntryPlan entry = traditional_entry();
             entry.password = ascii_password();
             return one_entry(entry);
         }(),
         Stage::entry_close, ARCHIVE_CRC_ERROR},
        {"aes_data_tampered",
         one_entry(edit_local(aes_entry(), [](LocalRecord& r) { r.data[salt3 + 2 + 100] ^= 1; })),
         Stage::entry_close, ARCHIVE_CRC_ERROR},
        {"aes_auth_code_tampered",
         one_entry(edit_local(aes_entry(), [](LocalRecord& r) { r.data.back() ^= 0x80; })),
         Stage::entry_close, ARCHIVE_CRC_ERROR},
        unreadable_at("aes_auth_code_unreadable", aes_entry(), salt3 + 2 + 3000 + 5,
                      Stage::entry_close, ARCHIVE_ERRNO),

        // Hostile shapes that must be survived: the walk ends normally or the entry is refused.
        {"extra_field_overruns_extra_length",
         one_entry(edit_central(sample_entry(),
                                [](CentralHeader& h) {
                                    h.extra = extra_field(0xCAFE, Bytes(4, 0));
                                    h.extra[2] = 0xF0; // declares 0xF0 bytes, has 4
                                })),
         Stage::done, ARCHIVE_OK},
        {"extra_length_shorter_than_field_header",
         one_entry(edit_central(sample_entry(),
                                [](CentralHeader& h) {
                                    h.extra = extra_field(0xCAFE, Bytes(6, 0));
                                    h.extra_length = 2;
                                    h.comment = Bytes(h.extra.begin() + 2, h.extra.end());
                                    h.extra.resize(2);
                                })),
         Stage::done, ARCHIVE_OK},
        {"zip64_field_lacks_compressed_size",
         one_entry(edit_central(sample_entry(),
                                [](CentralHeader& h) {
                                    Bytes sizes;
                                    put64(sizes, h.uncompressed_size);
                                    h.compressed_size = h.uncompressed_size = 0xFFFFFFFF;
                                    h.extra = extra_field(kZip64ExtraId, sizes);
                                })),
         Stage::entry_open, ARCHIVE_BAD_ZIP},
    };
    return cases;
}
