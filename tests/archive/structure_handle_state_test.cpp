// The handle's states: calls without a handle, without an open entry or without a valid current
// entry are refused with their codes, and after any failure the handle still serves.
#include "tests/archive/fixtures/sample_data.h"
#include "tests/archive/fixtures/zip_writer.h"
#include "tests/archive/support/memory_archive.h"

#include <gtest/gtest.h>
#include <zlib.h>

using namespace zipfix;

namespace {

TEST(NullHandle, EveryOperationAnswersParamError) {
    archive_global_info global;
    archive_entry_info info;
    uint8_t byte;
    EXPECT_EQ(archive_get_global_info(nullptr, &global), ARCHIVE_PARAM_ERROR);
    EXPECT_EQ(archive_get_entry_info(nullptr, &info, nullptr, 0, nullptr, 0, nullptr, 0),
              ARCHIVE_PARAM_ERROR);
    EXPECT_EQ(archive_first_entry(nullptr), ARCHIVE_PARAM_ERROR);
    EXPECT_EQ(archive_next_entry(nullptr), ARCHIVE_PARAM_ERROR);
    EXPECT_EQ(archive_open_entry(nullptr, nullptr, 0), ARCHIVE_PARAM_ERROR);
    EXPECT_EQ(archive_read_entry(nullptr, &byte, 1), ARCHIVE_PARAM_ERROR);
    EXPECT_EQ(archive_close_entry(nullptr), ARCHIVE_PARAM_ERROR);
    EXPECT_EQ(archive_close(nullptr), ARCHIVE_PARAM_ERROR);
}

TEST(NoOpenEntry, ReadAndCloseAnswerParamError) {
    ArchivePlan plan;
    plan.entries = {plain_entry("a", sample_content(100, 1))};
    MemoryArchive archive(build_zip(plan));
    uint8_t byte;
    EXPECT_EQ(archive_read_entry(archive.handle(), &byte, 1), ARCHIVE_PARAM_ERROR);
    EXPECT_EQ(archive_close_entry(archive.handle()), ARCHIVE_PARAM_ERROR);
}

// The second central header is damaged: the move to it fails, the entry is no longer valid, and
// opening answers ParamError until the walk starts again from the first entry.
TEST(InvalidCurrentEntry, OpeningIsRefusedUntilTheFirstEntryIsReadAgain) {
    ArchivePlan plan;
    plan.entries = {plain_entry("a", sample_content(100, 1)),
                    plain_entry("b", sample_content(100, 2))};
    plan.entries[1].edit_central = [](CentralHeader& h) { h.signature = 0; };
    MemoryArchive archive(build_zip(plan));
    EXPECT_EQ(archive_next_entry(archive.handle()), ARCHIVE_BAD_ZIP);
    EXPECT_EQ(archive_open_entry(archive.handle(), nullptr, 0), ARCHIVE_PARAM_ERROR);
    EXPECT_EQ(archive_next_entry(archive.handle()), ARCHIVE_END_OF_LIST);
    ASSERT_EQ(archive_first_entry(archive.handle()), ARCHIVE_OK);
    ASSERT_EQ(archive_open_entry(archive.handle(), nullptr, 0), ARCHIVE_OK);
    EXPECT_TRUE(read_to_end(archive.handle(), 8192).bytes == plan.entries[0].content);
    EXPECT_EQ(archive_close_entry(archive.handle()), ARCHIVE_OK);
}

// Failures at each stage of one entry leave the handle able to read the next entry.
TEST(AfterFailures, TheNextEntryStillReads) {
    ArchivePlan plan;
    EntryPlan bad_local = plain_entry("bad-local", sample_content(100, 1));
    bad_local.edit_local = [](LocalRecord& r) { r.header.signature = 0; };
    EntryPlan bad_data = plain_entry("bad-data", sample_content(3000, 2));
    bad_data.edit_local = [](LocalRecord& r) { r.data[0] = 0x07; };
    EntryPlan bad_crc = plain_entry("bad-crc", sample_content(100, 3), kStored);
    bad_crc.edit_local = [](LocalRecord& r) { r.data[0] ^= 1; };
    EntryPlan good = plain_entry("good", sample_content(5000, 4));
    good.encryption = Encryption::winzip_aes;
    good.password = binary_password();
    plan.entries = {bad_local, bad_data, bad_crc, good};
    MemoryArchive archive(build_zip(plan));

    EXPECT_EQ(archive_open_entry(archive.handle(), nullptr, 0), ARCHIVE_BAD_ZIP);
    ASSERT_EQ(archive_next_entry(archive.handle()), ARCHIVE_OK);
    ASSERT_EQ(archive_open_entry(archive.handle(), nullptr, 0), ARCHIVE_OK);
    EXPECT_EQ(read_to_end(archive.handle(), 8192).last, Z_DATA_ERROR);
    archive_close_entry(archive.handle());
    ASSERT_EQ(archive_next_entry(archive.handle()), ARCHIVE_OK);
    ASSERT_EQ(archive_open_entry(archive.handle(), nullptr, 0), ARCHIVE_OK);
    EXPECT_EQ(read_to_end(archive.handle(), 8192).last, 0);
    EXPECT_EQ(archive_close_entry(archive.handle()), ARCHIVE_CRC_ERROR);
    ASSERT_EQ(archive_next_entry(archive.handle()), ARCHIVE_OK);
    ASSERT_EQ(archive.open_entry(binary_password()), ARCHIVE_OK);
    EXPECT_TRUE(read_to_end(archive.handle(), 8192).bytes == good.content);
    EXPECT_EQ(archive_close_entry(archive.handle()), ARCHIVE_OK);
}

} // namespace
