// Entry data cases that hinge on the reader's own choices: an AES deflate entry whose final
// deflate block lies in a block of its own, and the answers to a caller's mistakes.
#include "tests/archive/fixtures/sample_data.h"
#include "tests/archive/fixtures/zip_writer.h"
#include "tests/archive/support/memory_archive.h"

#include <gtest/gtest.h>

#include <climits>

using namespace zipfix;

namespace {

// The reader fetches entry data in blocks of this size.
constexpr size_t kFetchBlock = 16384;

// A raw deflate stream of stored blocks: `data` in one block, then an empty final block. The
// deflate decoder delivers every byte of `data` before it sees the final block.
Bytes stored_blocks_then_empty_final(const Bytes& data) {
    Bytes stream = {0x00};
    put16(stream, static_cast<uint16_t>(data.size()));
    put16(stream, static_cast<uint16_t>(~data.size()));
    append(stream, data);
    append(stream, Bytes{0x01, 0x00, 0x00, 0xFF, 0xFF});
    return stream;
}

// An AES entry (actual method deflate) carrying the stream above: the writer stores the content
// as given, and the headers are then told the truth about the method and the size.
EntryPlan aes_deflate_entry(const Bytes& plain, unsigned strength) {
    EntryPlan entry;
    entry.name = bytes_of("final-block-apart.bin");
    entry.content = stored_blocks_then_empty_final(plain);
    entry.method = kStored;
    entry.encryption = Encryption::winzip_aes;
    entry.password = binary_password();
    entry.aes.strength = static_cast<uint8_t>(strength);
    const uint32_t size = static_cast<uint32_t>(plain.size());
    entry.edit_local = [size](LocalRecord& record) {
        record.header.extra[record.header.extra.size() - 2] = kDeflated;
        record.header.uncompressed_size = size;
    };
    entry.edit_central = [size](CentralHeader& header) {
        header.extra[header.extra.size() - 2] = kDeflated;
        header.uncompressed_size = size;
    };
    return entry;
}

// The authentication code covers every encrypted byte and follows the last one. When the last
// delivered byte comes from an earlier block than the end of the deflate stream, that end must
// still be taken in, or an authentic entry fails its check.
TEST(AesDeflate, FinalBlockFetchedApartStillAuthenticates) {
    const Bytes plain = sample_content(kFetchBlock - 5, 41); // first block fills one fetch
    for (unsigned strength : {1u, 3u}) {
        ArchivePlan plan;
        plan.entries = {aes_deflate_entry(plain, strength), plain_entry("next.txt", bytes_of("n"))};
        MemoryArchive archive(build_zip(plan));
        ASSERT_NE(archive.handle(), nullptr);
        for (uint32_t piece : {1u, 8192u, static_cast<uint32_t>(plain.size()), 1u << 20}) {
            SCOPED_TRACE("strength " + std::to_string(strength) + " piece " +
                         std::to_string(piece));
            ASSERT_EQ(archive.open_entry(binary_password()), ARCHIVE_OK);
            const EntryRead read = read_to_end(archive.handle(), piece);
            EXPECT_EQ(read.last, 0);
            EXPECT_TRUE(read.bytes == plain);
            EXPECT_EQ(archive_close_entry(archive.handle()), ARCHIVE_OK);
        }
        // A part read still fails: the code is compared with bytes of the data.
        ASSERT_EQ(archive.open_entry(binary_password()), ARCHIVE_OK);
        uint8_t part[100];
        ASSERT_EQ(archive_read_entry(archive.handle(), part, sizeof part), 100);
        EXPECT_EQ(archive_close_entry(archive.handle()), ARCHIVE_CRC_ERROR);
    }
}

// Tampering with the final block, which carries no output, is still caught.
TEST(AesDeflate, TamperedFinalBlockFailsTheCheck) {
    const Bytes plain = sample_content(kFetchBlock - 5, 43);
    ArchivePlan plan;
    EntryPlan entry = aes_deflate_entry(plain, 2);
    const auto edit_local = entry.edit_local;
    entry.edit_local = [edit_local](LocalRecord& record) {
        edit_local(record);
        record.data[record.data.size() - 10 - 1] ^= 0x01; // last encrypted byte
    };
    plan.entries = {entry};
    MemoryArchive archive(build_zip(plan));
    ASSERT_EQ(archive.open_entry(binary_password()), ARCHIVE_OK);
    const EntryRead read = read_to_end(archive.handle(), 8192);
    EXPECT_TRUE(read.bytes == plain);
    EXPECT_EQ(archive_close_entry(archive.handle()), ARCHIVE_CRC_ERROR);
}

// A caller's mistakes are answered with a code, never a crash, and the handle stays usable.
TEST(CallerMistakes, AnsweredWithCodes) {
    ArchivePlan plan;
    EntryPlan aes = plain_entry("secret.txt", sample_content(3000, 47));
    aes.encryption = Encryption::winzip_aes;
    aes.password = binary_password();
    plan.entries = {aes};
    MemoryArchive archive(build_zip(plan));
    archive_handle* handle = archive.handle();
    ASSERT_NE(handle, nullptr);
    const Bytes password = binary_password();

    EXPECT_EQ(archive_open_entry(handle, password.data(), -1), ARCHIVE_PARAM_ERROR);
    EXPECT_EQ(archive_open_entry(handle, password.data(), INT_MIN), ARCHIVE_PARAM_ERROR);

    ASSERT_EQ(archive.open_entry(password), ARCHIVE_OK);
    EXPECT_EQ(archive_read_entry(handle, nullptr, 10), ARCHIVE_PARAM_ERROR);
    EXPECT_EQ(archive_read_entry(handle, nullptr, 0), 0);
    const EntryRead read = read_to_end(handle, 8192);
    EXPECT_TRUE(read.bytes == aes.content) << "the refused calls consumed nothing";
    EXPECT_EQ(archive_close_entry(handle), ARCHIVE_OK);

    // Without a password an AES entry has no keys: what comes out is not the plain text, and
    // the entry cannot pass its check.
    ASSERT_EQ(archive_open_entry(handle, nullptr, 0), ARCHIVE_OK);
    const EntryRead unkeyed = read_to_end(handle, 8192);
    EXPECT_FALSE(unkeyed.bytes == aes.content);
    EXPECT_EQ(archive_close_entry(handle), ARCHIVE_CRC_ERROR);

    EXPECT_EQ(archive_read_entry(nullptr, nullptr, 1), ARCHIVE_PARAM_ERROR);
    EXPECT_EQ(archive_open_entry(nullptr, nullptr, 0), ARCHIVE_PARAM_ERROR);
    EXPECT_EQ(archive_close_entry(nullptr), ARCHIVE_PARAM_ERROR);
    EXPECT_EQ(archive_get_global_info(nullptr, nullptr), ARCHIVE_PARAM_ERROR);
    EXPECT_EQ(archive_get_entry_info(nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr, 0),
              ARCHIVE_PARAM_ERROR);
    EXPECT_EQ(archive_first_entry(nullptr), ARCHIVE_PARAM_ERROR);
    EXPECT_EQ(archive_next_entry(nullptr), ARCHIVE_PARAM_ERROR);
    EXPECT_EQ(archive_close(nullptr), ARCHIVE_PARAM_ERROR);
    EXPECT_EQ(archive_open(nullptr), nullptr);

    ASSERT_EQ(archive.open_entry(password), ARCHIVE_OK);
    EXPECT_TRUE(read_to_end(handle, 1).bytes == aes.content);
    EXPECT_EQ(archive_close_entry(handle), ARCHIVE_OK);
}

} // namespace
