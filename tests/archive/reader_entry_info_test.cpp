// Entry info details no tool writes on purpose: DOS date and time values outside their ranges,
// an extra field walk that goes on right after the values it took from a longer field, and the
// extra field read on its own.
#include "tests/archive/fixtures/zip_writer.h"
#include "tests/archive/support/memory_archive.h"

#include <gtest/gtest.h>

using namespace zipfix;

namespace {

archive_entry_info info_of(const ArchivePlan& plan) {
    MemoryArchive archive(build_zip(plan));
    archive_entry_info info{};
    EXPECT_NE(archive.handle(), nullptr);
    EXPECT_EQ(archive_get_entry_info(archive.handle(), &info, nullptr, 0, nullptr, 0, nullptr, 0),
              ARCHIVE_OK);
    return info;
}

// No field is range-checked: the conversion is plain bit arithmetic, and a month of 0 wraps.
TEST(DosTime, SplitWithoutRangeChecks) {
    struct Case {
        uint32_t stored;
        archive_time expected; // seconds, minutes, hours, day, month, year
    };
    const Case cases[] = {
        {0x3F7EBF7D, {58, 59, 23, 30, 10, 2011}},     {0x00210000, {0, 0, 0, 1, 0, 1980}},
        {0x00000000, {0, 0, 0, 0, 0xFFFFFFFF, 1980}}, {0xFFFFFFFF, {62, 63, 31, 31, 14, 2107}},
        {0x5B8E4A6D, {26, 19, 9, 14, 11, 2025}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        ArchivePlan plan;
        plan.entries = {plain_entry("timed.txt", bytes_of("t"))};
        plan.entries[0].dos_date_time = c.stored;
        const archive_entry_info info = info_of(plan);
        EXPECT_EQ(info.dos_date_time, c.stored);
        const archive_time& time = info.modification_time;
        EXPECT_EQ(time.seconds, c.expected.seconds);
        EXPECT_EQ(time.minutes, c.expected.minutes);
        EXPECT_EQ(time.hours, c.expected.hours);
        EXPECT_EQ(time.day, c.expected.day);
        EXPECT_EQ(time.month, c.expected.month);
        EXPECT_EQ(time.year, c.expected.year);
    }
}

// A ZIP64 field that declares 12 bytes but holds only the uncompressed size the header asks for:
// the walk reads the next field header right after those 8 bytes, not after the declared 12,
// while its count advances by the declared size. Here the 4 bytes left over read as the header
// of a WinZip AES field whose values are the 7 bytes that follow.
TEST(ExtraFieldWalk, GoesOnRightAfterTheValuesItRead) {
    const Bytes content = bytes_of("walked");
    Bytes zip64_data;
    put64(zip64_data, content.size());
    append(zip64_data, Bytes{0x01, 0x99, 0x07, 0x00});
    Bytes extra = extra_field(kZip64ExtraId, zip64_data);
    append(extra, Bytes{0x02, 0x00, 'A', 'E', 0x03, 0x08, 0x00});

    ArchivePlan plan;
    plan.entries = {plain_entry("walked.txt", content, kStored)};
    plan.entries[0].extra_central = extra;
    plan.entries[0].edit_central = [](CentralHeader& header) {
        header.uncompressed_size = 0xFFFFFFFF;
    };
    const archive_entry_info info = info_of(plan);
    EXPECT_EQ(info.uncompressed_size, content.size());
    EXPECT_EQ(info.extra_length, extra.size());
    EXPECT_EQ(info.aes_tag, 0x9901u);
    EXPECT_EQ(info.aes_data_size, 7u);
    EXPECT_EQ(info.aes_vendor_version, 2u);
    EXPECT_EQ(info.aes_vendor_id, 0x4541u);
    EXPECT_EQ(info.aes_strength, 3u);
    EXPECT_EQ(info.aes_actual_method, 8u);
}

// The extra field read apart from the info: each entry's own bytes, behind a stub too; and a
// field that runs past the end of the file fails only this read, not the entry's info.
TEST(EntryExtraField, ReadsTheCurrentEntrysFieldAlone) {
    const Bytes first = extra_field(0x7075, bytes_of("\x01"
                                                     "abcdpath"));
    const Bytes third = extra_field(0x5455, bytes_of("\x01"
                                                     "time"));
    ArchivePlan plan;
    plan.stub = bytes_of("a stub before the archive");
    plan.entries = {plain_entry("first", bytes_of("1")), plain_entry("second", bytes_of("2")),
                    plain_entry("third", bytes_of("3"))};
    plan.entries[0].extra_central = first;
    plan.entries[2].extra_central = third;
    plan.entries[2].edit_central = [](CentralHeader& header) { header.extra_length = 0xFFFF; };
    MemoryArchive archive(build_zip(plan));
    archive_handle* const handle = archive.handle();
    ASSERT_NE(handle, nullptr);

    Bytes buffer(65535);
    ASSERT_EQ(archive_get_entry_extra_field(handle, buffer.data(), 65535), int(first.size()));
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + first.size()), first);
    Bytes small(3);
    EXPECT_EQ(archive_get_entry_extra_field(handle, small.data(), 3), 3);
    EXPECT_EQ(small, Bytes(first.begin(), first.begin() + 3));
    EXPECT_EQ(archive_get_entry_extra_field(handle, nullptr, 0), 0);
    EXPECT_EQ(archive_get_entry_extra_field(handle, nullptr, 1), ARCHIVE_PARAM_ERROR);

    ASSERT_EQ(archive_next_entry(handle), ARCHIVE_OK);
    EXPECT_EQ(archive_get_entry_extra_field(handle, buffer.data(), 65535), 0);

    ASSERT_EQ(archive_next_entry(handle), ARCHIVE_OK);
    archive_entry_info info{};
    EXPECT_EQ(archive_get_entry_info(handle, &info, nullptr, 0, nullptr, 0, nullptr, 0),
              ARCHIVE_OK);
    EXPECT_EQ(archive_get_entry_info(handle, &info, nullptr, 0, buffer.data(), 65535, nullptr, 0),
              ARCHIVE_ERRNO);
    EXPECT_EQ(archive_get_entry_extra_field(handle, buffer.data(), 65535), ARCHIVE_ERRNO);
    EXPECT_EQ(archive_get_entry_extra_field(handle, buffer.data(), 4), 4);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 4), Bytes(third.begin(), third.begin() + 4));

    EXPECT_EQ(archive_get_entry_extra_field(nullptr, buffer.data(), 65535), ARCHIVE_PARAM_ERROR);
}

TEST(EntryExtraField, NeedsAValidCurrentEntry) {
    ArchivePlan plan;
    plan.entries = {plain_entry("broken", bytes_of("b"))};
    plan.entries[0].extra_central = extra_field(0x5455, bytes_of("time"));
    plan.entries[0].edit_central = [](CentralHeader& header) { header.signature = 0; };
    MemoryArchive archive(build_zip(plan));
    ASSERT_NE(archive.handle(), nullptr);
    Bytes buffer(65535);
    EXPECT_EQ(archive_get_entry_extra_field(archive.handle(), buffer.data(), 65535),
              ARCHIVE_PARAM_ERROR);
}

} // namespace
