// What closing an entry says, and which local headers open: the checks that tell a sound entry
// from a damaged one without refusing shapes that writers really produce.
#include "tests/archive/fixtures/sample_data.h"
#include "tests/archive/fixtures/zip_writer.h"
#include "tests/archive/support/memory_archive.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <string>

using namespace zipfix;

namespace {

EntryPlan locked(Encryption encryption, uint16_t method, Bytes content, uint8_t strength = 3) {
    EntryPlan entry = plain_entry("entry", std::move(content), method);
    entry.encryption = encryption;
    entry.password = binary_password();
    entry.aes.strength = strength;
    return entry;
}

struct PartialCase {
    const char* name;
    Encryption encryption;
    uint16_t method;
    int close_result;
    uint32_t read = 1000; // bytes read before the close
    size_t size = 60000;
};

void PrintTo(const PartialCase& c, std::ostream* out) {
    *out << c.name;
}

class PartlyRead : public ::testing::TestWithParam<PartialCase> {};

// The CRC-32 needs the whole entry, so a partly read one is not compared; the authentication
// code covers what was fetched, so an AES entry left with unfetched data fails. The noise
// keeps the deflated data larger than one 16384-byte fetch.
TEST_P(PartlyRead, ClosesAsTheCheckThatCoversItSays) {
    ArchivePlan plan;
    plan.entries = {locked(GetParam().encryption, GetParam().method, noise(GetParam().size, 1))};
    MemoryArchive archive(build_zip(plan));
    ASSERT_EQ(archive.open_entry(binary_password(), GetParam().encryption != Encryption::none),
              ARCHIVE_OK);
    const uint32_t read = GetParam().read;
    std::vector<uint8_t> some(read);
    ASSERT_EQ(archive_read_entry(archive.handle(), some.data(), read), static_cast<int>(read));
    EXPECT_EQ(archive_close_entry(archive.handle()), GetParam().close_result);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PartlyRead,
    ::testing::Values(PartialCase{"stored", Encryption::none, kStored, ARCHIVE_OK},
                      PartialCase{"deflated", Encryption::none, kDeflated, ARCHIVE_OK},
                      PartialCase{"traditional", Encryption::traditional, kDeflated, ARCHIVE_OK},
                      PartialCase{"aes_stored", Encryption::winzip_aes, kStored, ARCHIVE_CRC_ERROR},
                      PartialCase{"aes_deflated", Encryption::winzip_aes, kDeflated,
                                  ARCHIVE_CRC_ERROR},
                      // Large reads take whole blocks at once, and must still leave the data
                      // after them unfetched.
                      PartialCase{"aes_stored_whole_blocks", Encryption::winzip_aes, kStored,
                                  ARCHIVE_CRC_ERROR, 32768},
                      PartialCase{"aes_stored_blocks_and_a_part", Encryption::winzip_aes, kStored,
                                  ARCHIVE_CRC_ERROR, 40000},
                      // Here the block that the last byte read comes from is the last one: all
                      // the data was fetched, and the code matches.
                      PartialCase{"aes_stored_last_block_fetched", Encryption::winzip_aes, kStored,
                                  ARCHIVE_OK, 17000, 20000}),
    [](const auto& info) { return std::string(info.param.name); });

struct LocalVariant {
    const char* name;
    EntryPlan entry;
};

void PrintTo(const LocalVariant& v, std::ostream* out) {
    *out << v.name;
}

std::vector<LocalVariant> local_variants() {
    std::vector<LocalVariant> variants;
    for (Encryption encryption :
         {Encryption::none, Encryption::traditional, Encryption::winzip_aes}) {
        for (uint16_t method : {kStored, kDeflated}) {
            EntryPlan entry = locked(encryption, method, sample_content(20000, 2));
            entry.data_descriptor = true;
            variants.push_back({"descriptor", entry});
        }
    }
    EntryPlan zip64 = locked(Encryption::none, kDeflated, sample_content(20000, 3));
    zip64.zip64 = {true, true, false, false, true};
    variants.push_back({"zip64_local_sizes_all_ones", zip64});
    EntryPlan extra = locked(Encryption::winzip_aes, kDeflated, sample_content(20000, 4));
    extra.extra_local = extra_field(0x7875, Bytes(11, 1)); // Unix UID/GID, local header only
    variants.push_back({"local_extra_longer", extra});
    EntryPlan fields = locked(Encryption::traditional, kStored, sample_content(20000, 5));
    fields.edit_local = [](LocalRecord& r) {
        r.header.version_needed = 63;
        r.header.dos_date_time = 0;
    };
    variants.push_back({"version_and_time_differ", fields});
    return variants;
}

class LocalHeaderVariant : public ::testing::TestWithParam<LocalVariant> {};

TEST_P(LocalHeaderVariant, OpensAndReadsTheEntry) {
    ArchivePlan plan;
    plan.entries = {GetParam().entry};
    MemoryArchive archive(build_zip(plan));
    ASSERT_EQ(
        archive.open_entry(binary_password(), GetParam().entry.encryption != Encryption::none),
        ARCHIVE_OK);
    const EntryRead read = read_to_end(archive.handle(), 8192);
    EXPECT_EQ(read.last, 0);
    EXPECT_TRUE(read.bytes == GetParam().entry.content);
    EXPECT_EQ(archive_close_entry(archive.handle()), ARCHIVE_OK);
}

INSTANTIATE_TEST_SUITE_P(Shapes, LocalHeaderVariant, ::testing::ValuesIn(local_variants()),
                         [](const auto& info) {
                             return std::string(info.param.name) + "_" + std::to_string(info.index);
                         });

// Deflate writes 2 bytes for empty content; under AES they are authenticated like any data.
TEST(EmptyEntry, OpensReadsNothingAndClosesClean) {
    for (Encryption encryption :
         {Encryption::none, Encryption::traditional, Encryption::winzip_aes}) {
        ArchivePlan plan;
        plan.entries = {locked(encryption, kStored, {}), locked(encryption, kDeflated, {})};
        MemoryArchive archive(build_zip(plan));
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(static_cast<int>(encryption) * 10 + i);
            if (i > 0) {
                ASSERT_EQ(archive_next_entry(archive.handle()), ARCHIVE_OK);
            }
            ASSERT_EQ(archive.open_entry(binary_password(), encryption != Encryption::none),
                      ARCHIVE_OK);
            uint8_t byte;
            EXPECT_EQ(archive_read_entry(archive.handle(), &byte, 1), 0);
            EXPECT_EQ(archive_close_entry(archive.handle()), ARCHIVE_OK);
        }
    }
}

// An entry that ends before its declared size must not pass: whatever came out is a prefix of
// the real content, and the reading ends in an error, not in a clean end.
TEST(TruncatedData, ReadingEndsInAnErrorAfterAtMostTheRealBytes) {
    struct Case {
        uint16_t method;
        int code;
    };
    for (const Case& c : {Case{kStored, ARCHIVE_BAD_ZIP}, Case{kDeflated, Z_DATA_ERROR}}) {
        for (uint32_t piece : {1u, 700u, 8192u}) {
            SCOPED_TRACE(std::to_string(c.method) + " in pieces of " + std::to_string(piece));
            ArchivePlan plan;
            plan.entries = {plain_entry("short", sample_content(3000, 7), c.method)};
            plan.entries[0].edit_local = [](LocalRecord& r) { r.header.uncompressed_size += 1; };
            plan.entries[0].edit_central = [](CentralHeader& h) { h.uncompressed_size += 1; };
            MemoryArchive archive(build_zip(plan));
            ASSERT_EQ(archive.open_entry({}, false), ARCHIVE_OK);
            const EntryRead read = read_to_end(archive.handle(), piece);
            EXPECT_EQ(read.last, c.code);
            ASSERT_LE(read.bytes.size(), 3000u);
            EXPECT_TRUE(
                std::equal(read.bytes.begin(), read.bytes.end(), plan.entries[0].content.begin()));
            uint8_t byte;
            EXPECT_LT(archive_read_entry(archive.handle(), &byte, 1), 0) << "the error sticks";
            archive_close_entry(archive.handle());
        }
    }
}

// The encryption header is consumed whenever a password is given, flag or not, so a plain
// entry opened with a password must not come out as a sound entry.
TEST(PasswordOnPlainEntry, TheDataIsDecryptedAndFailsItsChecks) {
    ArchivePlan plan;
    plan.entries = {plain_entry("plain", sample_content(3000, 8), kStored),
                    plain_entry("plain2", sample_content(3000, 9), kDeflated)};
    MemoryArchive archive(build_zip(plan));
    for (int i = 0; i < 2; ++i) {
        if (i > 0) {
            ASSERT_EQ(archive_next_entry(archive.handle()), ARCHIVE_OK);
        }
        ASSERT_EQ(archive.open_entry(binary_password()), ARCHIVE_OK);
        const EntryRead read = read_to_end(archive.handle(), 8192);
        const int close = archive_close_entry(archive.handle());
        EXPECT_TRUE(read.last < 0 || close != ARCHIVE_OK) << i;
        EXPECT_FALSE(read.bytes == plan.entries[i].content) << i;
    }
}

} // namespace
