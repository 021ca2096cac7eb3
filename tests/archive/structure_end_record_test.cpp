// Finding the end record: the backward search through the last 0xFFFF bytes in overlapping
// blocks, the record nearest the end winning, stubs before the archive, and the ZIP64 record.
#include "tests/archive/fixtures/sample_data.h"
#include "tests/archive/fixtures/zip_writer.h"
#include "tests/archive/support/archive_walk.h"
#include "tests/archive/support/memory_archive.h"

#include <gtest/gtest.h>

#include <string>

using namespace zipfix;

namespace {

ArchivePlan two_entries() {
    ArchivePlan plan;
    plan.entries = {plain_entry("a.txt", sample_content(2000, 1)),
                    plain_entry("b.bin", sample_content(500, 2), kStored)};
    return plan;
}

void expect_reads_back(const ArchivePlan& plan) {
    MemorySource source(build_zip(plan));
    const WalkResult result = walk_archive(source.table(), binary_password());
    EXPECT_EQ(result.stage, Stage::done) << result.code;
    EXPECT_EQ(result.contents, contents_of(plan));
}

// Lengths that put the signature on, just before and just after the boundaries of the 1024-byte
// blocks (which overlap by 4), and the longest comment that keeps the record in the window.
class CommentLength : public ::testing::TestWithParam<size_t> {};

TEST_P(CommentLength, TheRecordIsFoundAndTheCommentLengthReported) {
    ArchivePlan plan = two_entries();
    plan.comment = Bytes(GetParam(), 'c');
    MemoryArchive archive(build_zip(plan));
    ASSERT_NE(archive.handle(), nullptr);
    archive_global_info info{};
    ASSERT_EQ(archive_get_global_info(archive.handle(), &info), ARCHIVE_OK);
    EXPECT_EQ(info.entry_count, 2u);
    EXPECT_EQ(info.comment_length, GetParam());
    expect_reads_back(plan);
}

INSTANTIATE_TEST_SUITE_P(Window, CommentLength,
                         ::testing::Values(0, 1, 1000, 1001, 1002, 1003, 1004, 1005, 1006, 2026,
                                           2027, 2028, 2029, 2030, 65000, 65513));

TEST(EndRecordSearch, OneByteMoreThanTheWindowHoldsIsNotFound) {
    ArchivePlan plan = two_entries();
    plan.comment = Bytes(65514, 'c');
    EXPECT_EQ(MemoryArchive(build_zip(plan)).handle(), nullptr);
}

// A signature inside the last entry's comment lies in the window too, but earlier.
TEST(EndRecordSearch, TheRecordNearestTheEndWins) {
    ArchivePlan plan = two_entries();
    EndRecord decoy;
    decoy.disk = 1;
    decoy.entries_on_disk = decoy.entries_total = 9;
    plan.entries[1].comment = end_record_bytes(decoy);
    MemoryArchive archive(build_zip(plan));
    ASSERT_NE(archive.handle(), nullptr);
    archive_global_info info{};
    archive_get_global_info(archive.handle(), &info);
    EXPECT_EQ(info.entry_count, 2u);
    expect_reads_back(plan);
}

TEST(EndRecordSearch, AnEmptyArchiveOpensOnlyBehindAStub) {
    EXPECT_EQ(MemoryArchive(build_zip({})).handle(), nullptr) << "record at offset 0";
    ArchivePlan plan;
    plan.stub = bytes_of("#!");
    MemoryArchive archive(build_zip(plan));
    ASSERT_NE(archive.handle(), nullptr);
    archive_global_info info{};
    archive_get_global_info(archive.handle(), &info);
    EXPECT_EQ(info.entry_count, 0u);
}

// The stub shifts every stored offset; longer than the window, it may also hold signatures.
class StubLength : public ::testing::TestWithParam<size_t> {};

TEST_P(StubLength, EveryEntryReadsBackBehindTheStub) {
    ArchivePlan plan = two_entries();
    plan.entries[0].encryption = Encryption::winzip_aes;
    plan.entries[0].password = binary_password();
    plan.entries[1].encryption = Encryption::traditional;
    plan.entries[1].password = binary_password();
    plan.stub = noise(GetParam(), 3);
    if (GetParam() > 8) {
        const Bytes fake = bytes_of("PK\x05\x06PK\x03\x04PK\x01\x02");
        std::copy(fake.begin(), fake.end(), plan.stub.begin());
    }
    expect_reads_back(plan);
    plan.comment = Bytes(65513, 'c');
    expect_reads_back(plan);
}

INSTANTIATE_TEST_SUITE_P(Stubs, StubLength, ::testing::Values(1, 4, 1028, 65536, 100000));

// A ZIP64 archive: the counts and offsets come from the ZIP64 record, and its comment length is
// reported as 0 even with a comment behind the classic record.
TEST(Zip64EndRecord, CountsComeFromItAndTheCommentLengthIsZero) {
    ArchivePlan plan = two_entries();
    plan.zip64_end = true;
    plan.comment = bytes_of("comment");
    MemoryArchive archive(build_zip(plan));
    ASSERT_NE(archive.handle(), nullptr);
    archive_global_info info{};
    archive_get_global_info(archive.handle(), &info);
    EXPECT_EQ(info.entry_count, 2u);
    EXPECT_EQ(info.comment_length, 0u);
    expect_reads_back(plan);
}

} // namespace
