// The central directory walk: ZIP64 values taken in their stated order from the 0x0001 field,
// the WinZip AES field reported, other fields skipped, and an entry count of 0xFFFF not trusted.
#include "tests/archive/fixtures/raw_deflate.h"
#include "tests/archive/fixtures/sample_data.h"
#include "tests/archive/fixtures/zip_writer.h"
#include "tests/archive/support/memory_archive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace zipfix;

namespace {

// Fetches the current entry's info with every buffer argument null and of length zero, so only the
// struct is filled; a non-OK status fails the test, but the struct is still returned.
archive_entry_info entry_info(archive_handle* archive) {
    archive_entry_info info{};
    EXPECT_EQ(archive_get_entry_info(archive, &info, nullptr, 0, nullptr, 0, nullptr, 0),
              ARCHIVE_OK);
    return info;
}

// Every subset of the four ZIP64 values; the field holds only those whose header value is all
// ones, so a reader that takes them by position rather than by need reads the wrong one.
class Zip64Subset : public ::testing::TestWithParam<int> {};

// Bits 0 to 3 each turn on one of the four ZIP64 values of the second entry. For example, bits 5
// marks only the first and third, so the field holds just those two, in that order.
TEST_P(Zip64Subset, TheValuesComeFromTheFieldInTheirOrder) {
    const int bits = GetParam();
    ArchivePlan plan;
    plan.entries = {plain_entry("first", sample_content(1000, 1)),
                    plain_entry("second", sample_content(9000, 2))};
    // Only the second entry gets ZIP64 values, so the walk has to step over an ordinary first
    // entry before reaching it.
    plan.entries[1].zip64 = {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0,
                             false};
    MemoryArchive archive(build_zip(plan));
    // The archive starts on the first entry, so one step lands on the second.
    ASSERT_EQ(archive_next_entry(archive.handle()), ARCHIVE_OK);
    const archive_entry_info info = entry_info(archive.handle());
    EXPECT_EQ(info.uncompressed_size, 9000u);
    EXPECT_EQ(info.compressed_size, raw_deflate(plan.entries[1].content).size());
    // With bit 8 set the disk number reported is 0xFFFF, and with it clear it is 0.
    EXPECT_EQ(info.disk_number_start, (bits & 8) ? 0xFFFFu : 0u);
    // Reading the whole content back shows that the sizes and offset taken from the field point at
    // the right data.
    ASSERT_EQ(archive.open_entry({}, false), ARCHIVE_OK);
    EXPECT_TRUE(read_to_end(archive.handle(), 8192).bytes == plan.entries[1].content);
    EXPECT_EQ(archive_close_entry(archive.handle()), ARCHIVE_OK);
}

// Range(0, 16) yields 0 to 15, every subset of the four values.
INSTANTIATE_TEST_SUITE_P(Fields, Zip64Subset, ::testing::Range(0, 16));

struct AesFieldCase {
    uint8_t strength;
    uint16_t vendor_version;
    uint16_t actual_method;
};

TEST(AesField, ItsValuesAreReportedAndAbsentFieldsGiveZeros) {
    for (const AesFieldCase& c : {AesFieldCase{1, 1, kStored}, AesFieldCase{2, 2, kDeflated},
                                  AesFieldCase{3, 1, kDeflated}}) {
        ArchivePlan plan;
        plan.entries = {plain_entry("sealed", sample_content(100, 3), c.actual_method),
                        plain_entry("plain", sample_content(100, 4))};
        plan.entries[0].encryption = Encryption::winzip_aes;
        plan.entries[0].aes.strength = c.strength;
        plan.entries[0].aes.vendor_version = c.vendor_version;
        // Fields before and after it must be stepped over.
        plan.entries[0].edit_central = [](CentralHeader& h) {
            Bytes extra = extra_field(0x5455, Bytes(5, 0x11));
            append(extra, h.extra);
            append(extra, extra_field(0x7875, Bytes(11, 0x22)));
            h.extra = extra;
        };
        MemoryArchive archive(build_zip(plan));
        const archive_entry_info info = entry_info(archive.handle());
        // The header's method is 99 for every case, while the real method is read from the field's
        // own value.
        EXPECT_EQ(info.compression_method, 99u);
        EXPECT_EQ(info.aes_tag, 0x9901u);
        EXPECT_EQ(info.aes_data_size, 7u);
        EXPECT_EQ(info.aes_vendor_version, c.vendor_version);
        EXPECT_EQ(info.aes_vendor_id, 0x4541u);
        EXPECT_EQ(info.aes_strength, c.strength);
        EXPECT_EQ(info.aes_actual_method, c.actual_method);
        ASSERT_EQ(archive_next_entry(archive.handle()), ARCHIVE_OK);
        const archive_entry_info plain = entry_info(archive.handle());
        // OR-ing the six values gives zero only when each of them is zero.
        EXPECT_EQ(plain.aes_tag | plain.aes_data_size | plain.aes_vendor_version |
                      plain.aes_vendor_id | plain.aes_strength | plain.aes_actual_method,
                  0u);
    }
}

// Names leave the reader as stored: high bytes and NUL bytes included, terminated after.
TEST(EntryName, RawBytesComeBackAsStored) {
    const Bytes name = {0xE9, 'a', 0x00, 0xFF, '/', 'b'};
    ArchivePlan plan;
    // The entry is made with an empty name, and that name is then replaced by the raw bytes.
    plan.entries = {plain_entry("", sample_content(10, 1))};
    plan.entries[0].name = name;
    MemoryArchive archive(build_zip(plan));
    char buffer[16];
    // Prefilling with 'x' means a NUL at the end can only have been written by the reader.
    std::fill(std::begin(buffer), std::end(buffer), 'x');
    archive_entry_info info{};
    ASSERT_EQ(archive_get_entry_info(archive.handle(), &info, buffer, sizeof buffer, nullptr, 0,
                                     nullptr, 0),
              ARCHIVE_OK);
    EXPECT_EQ(info.name_length, name.size());
    EXPECT_EQ(Bytes(buffer, buffer + name.size()), name);
    EXPECT_EQ(buffer[name.size()], '\0');
}

// Writers that pass 65535 entries write 0xFFFF as the count: the walk must go past it.
TEST(EntryCount, WithCount0xFFFFTheWalkGoesOnUntilAnEntryFails) {
    // 0x10002 is 65538 entries, more than 0xFFFF can count, so the end record can only state
    // 0xFFFF.
    constexpr size_t kEntries = 0x10002;
    ArchivePlan plan;
    plan.entries.reserve(kEntries);
    for (size_t i = 0; i < kEntries; ++i) {
        plan.entries.push_back(plain_entry(std::to_string(i), {}, kStored));
    }
    plan.edit_tail = [](Tail& t) { t.end.entries_on_disk = t.end.entries_total = 0xFFFF; };
    MemoryArchive archive(build_zip(plan));
    ASSERT_NE(archive.handle(), nullptr);
    // The count starts at 1 because the archive already stands on the first entry. 65537
    // successful steps then reach 65538.
    size_t walked = 1;
    int result;
    while ((result = archive_next_entry(archive.handle())) == ARCHIVE_OK) {
        ++walked;
    }
    EXPECT_EQ(walked, kEntries);
    EXPECT_EQ(result, ARCHIVE_BAD_ZIP) << "the end record is not a central header";
    // Once the walk has failed, further calls report the end of the list.
    EXPECT_EQ(archive_next_entry(archive.handle()), ARCHIVE_END_OF_LIST);
}

TEST(EntryCount, AnyOtherCountEndsTheWalk) {
    ArchivePlan plan;
    for (int i = 0; i < 3; ++i) {
        plan.entries.push_back(plain_entry(std::to_string(i), {}, kStored));
    }
    // With a count of 2 the walk stops after the second of three entries, and each later call
    // keeps returning the end of the list.
    plan.edit_tail = [](Tail& t) { t.end.entries_on_disk = t.end.entries_total = 2; };
    MemoryArchive archive(build_zip(plan));
    ASSERT_EQ(archive_next_entry(archive.handle()), ARCHIVE_OK);
    EXPECT_EQ(archive_next_entry(archive.handle()), ARCHIVE_END_OF_LIST);
    EXPECT_EQ(archive_next_entry(archive.handle()), ARCHIVE_END_OF_LIST);
}

} // namespace
