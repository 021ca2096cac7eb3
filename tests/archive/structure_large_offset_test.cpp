// Offsets beyond 4 GiB without 4 GiB of memory: the archive's bytes sit behind a hole of zeros
// in a sparse memory source. Through the 64-bit slots everything reads back; a table with only
// the 32-bit slots cannot reach those offsets and must say so instead of reading elsewhere.
#include "tests/archive/fixtures/sample_data.h"
#include "tests/archive/fixtures/zip_writer.h"
#include "tests/archive/support/archive_walk.h"
#include "tests/archive/support/memory_source.h"
#include "tests/archive/support/sample_archives.h"

#include <gtest/gtest.h>

using namespace zipfix;

namespace {

constexpr uint64_t kFiveGiB = 5ull << 30;

ArchivePlan entries_beyond_4_gib() {
    ArchivePlan plan;
    plan.hole = kFiveGiB;
    plan.zip64_end = true;
    for (Encryption encryption :
         {Encryption::none, Encryption::traditional, Encryption::winzip_aes}) {
        EntryPlan entry = plain_entry("far", sample_content(20000, 1 + plan.entries.size()));
        entry.encryption = encryption;
        entry.password = binary_password();
        entry.zip64 = {true, true, true, false, true};
        plan.entries.push_back(entry);
    }
    return plan;
}

struct LargeCase {
    const char* name;
    Bytes bytes;
    uint64_t offset;
    std::vector<Bytes> contents;
};

void PrintTo(const LargeCase& c, std::ostream* out) {
    *out << c.name;
}

std::vector<LargeCase> large_cases() {
    const ArchivePlan far = entries_beyond_4_gib();
    ArchivePlan behind_stub;
    behind_stub.entries = {plain_entry("small", sample_content(3000, 9))};
    return {
        {"zip64_offsets_beyond_4_gib", build_zip(far), far.hole, contents_of(far)},
        {"small_archive_behind_5_gib_of_stub", build_zip(behind_stub), kFiveGiB,
         contents_of(behind_stub)},
    };
}

class LargeOffsets : public ::testing::TestWithParam<LargeCase> {};

TEST_P(LargeOffsets, EveryEntryReadsBackThroughThe64BitSlots) {
    MemorySource source(GetParam().bytes, GetParam().offset);
    const WalkResult result = walk_archive(source.table(IoSlots::wide), binary_password());
    EXPECT_EQ(result.stage, Stage::done) << result.code;
    EXPECT_EQ(result.contents, GetParam().contents);
}

TEST_P(LargeOffsets, The32BitSlotsCannotOpenIt) {
    MemorySource source(GetParam().bytes, GetParam().offset);
    const WalkResult result = walk_archive(source.table(IoSlots::narrow_only), binary_password());
    EXPECT_EQ(result.stage, Stage::archive_open);
    EXPECT_EQ(source.open_streams(), 0);
}

INSTANTIATE_TEST_SUITE_P(Sparse, LargeOffsets, ::testing::ValuesIn(large_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The negative control: below 4 GiB the 32-bit slots serve as well as the 64-bit ones.
TEST(NarrowSlots, SmallArchivesReadBackThroughThe32BitSlots) {
    for (const auto& sample : sample_archives()) {
        SCOPED_TRACE(sample.name);
        MemorySource source(sample.archive);
        const WalkResult result =
            walk_archive(source.table(IoSlots::narrow_only), binary_password());
        EXPECT_EQ(result.stage, Stage::done) << result.code;
        EXPECT_EQ(result.contents, sample.contents);
    }
}

} // namespace
