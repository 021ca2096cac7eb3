// Method 12: bzip2 entries are decompressed like deflate entries, plain and under either
// encryption, with the CRC-32 compared at close (the authentication code under AES). Shapes from
// our writer (libbzip2 compresses them), and archives from 7-Zip and Python's zipfile.
#include "tests/archive/fixtures/bzip2_stream.h"
#include "tests/archive/fixtures/sample_data.h"
#include "tests/archive/fixtures/zip_writer.h"
#include "tests/archive/reader_tool_oracle.h"
#include "tests/archive/support/memory_archive.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

using namespace zipfix;

namespace {

// The reader fetches entry data in blocks of this size.
constexpr size_t kFetchBlock = 16384;

EntryPlan bzip2_entry(Bytes content, Encryption encryption = Encryption::none,
                      uint8_t strength = 3) {
    EntryPlan entry = plain_entry("packed.bin", std::move(content), kBzip2);
    entry.encryption = encryption;
    entry.password = binary_password();
    entry.aes.strength = strength;
    return entry;
}

// Noise whose bzip2 stream ends in a fetch block of at most 8 bytes: part of the end-of-stream
// marker only, which libbzip2 reads after it has delivered the last byte.
Bytes content_with_stream_end_apart() {
    size_t length = kFetchBlock;
    for (int attempt = 0; attempt < 50; ++attempt) {
        const size_t tail = bzip2_compress(noise(length, 61)).size() % kFetchBlock;
        if (tail >= 1 && tail <= 8) {
            return noise(length, 61);
        }
        // Noise grows the stream by about one byte per byte: aim at a tail of 4 bytes past the
        // nearest block boundary.
        length = length + 4 + (tail > kFetchBlock / 2 ? kFetchBlock : 0) - tail;
    }
    ADD_FAILURE() << "no content length puts the stream end in a block of its own";
    return {};
}

struct SoundCase {
    const char* name;
    EntryPlan entry;
};

void PrintTo(const SoundCase& c, std::ostream* out) {
    *out << c.name;
}

std::vector<SoundCase> sound_cases() {
    EntryPlan stream_end_apart =
        bzip2_entry(content_with_stream_end_apart(), Encryption::winzip_aes, 1);
    return {
        {"plain", bzip2_entry(sample_content(60000, 1))},
        {"empty", bzip2_entry({})},
        {"traditional", bzip2_entry(sample_content(40000, 2), Encryption::traditional)},
        {"aes128", bzip2_entry(sample_content(40000, 3), Encryption::winzip_aes, 1)},
        {"aes256_empty", bzip2_entry({}, Encryption::winzip_aes, 3)},
        {"aes_stream_end_fetched_apart", stream_end_apart},
        {"descriptor",
         [] {
             EntryPlan entry = bzip2_entry(sample_content(30000, 4), Encryption::traditional);
             entry.data_descriptor = true;
             return entry;
         }()},
    };
}

class Bzip2Sound : public ::testing::TestWithParam<SoundCase> {};

// The content comes back whole in any piece size and the entry closes clean; under AES that
// needs the stream's end taken in even when no byte comes out of it.
TEST_P(Bzip2Sound, ReadsBackInAnyPieceSizeAndClosesClean) {
    const EntryPlan& entry = GetParam().entry;
    ArchivePlan plan;
    plan.entries = {entry, plain_entry("next.txt", bytes_of("next"))};
    MemoryArchive archive(build_zip(plan));
    ASSERT_NE(archive.handle(), nullptr);
    for (uint32_t piece : {1u, 8192u}) {
        SCOPED_TRACE("piece " + std::to_string(piece));
        ASSERT_EQ(archive.open_entry(binary_password(), entry.encryption != Encryption::none),
                  ARCHIVE_OK);
        const EntryRead read = read_to_end(archive.handle(), piece);
        EXPECT_EQ(read.last, 0);
        EXPECT_TRUE(read.bytes == entry.content);
        EXPECT_EQ(archive_close_entry(archive.handle()), ARCHIVE_OK);
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, Bzip2Sound, ::testing::ValuesIn(sound_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// libbzip2 checks a block's CRC once the block is out, so damage that it does not catch before
// may slip through to the last byte, where either the reading or the CRC-32 at close fails.
constexpr int kReadOrCloseFails = INT_MIN;

struct DamagedCase {
    const char* name;
    EntryPlan entry;
    int read_last; // 0 for a clean end, or kReadOrCloseFails
    int close;
};

void PrintTo(const DamagedCase& c, std::ostream* out) {
    *out << c.name;
}

// Both headers agree on sizes the data does not have.
EntryPlan with_sizes(EntryPlan entry, int64_t compressed_delta, int64_t uncompressed_delta) {
    const auto edit = [=](uint32_t& compressed, uint32_t& uncompressed) {
        compressed += static_cast<uint32_t>(compressed_delta);
        uncompressed += static_cast<uint32_t>(uncompressed_delta);
    };
    entry.edit_local = [edit](LocalRecord& r) {
        edit(r.header.compressed_size, r.header.uncompressed_size);
    };
    entry.edit_central = [edit](CentralHeader& h) { edit(h.compressed_size, h.uncompressed_size); };
    return entry;
}

EntryPlan with_data_byte_flipped(EntryPlan entry, size_t at) {
    entry.edit_local = [at](LocalRecord& r) { r.data.at(at) ^= 0x10; };
    return entry;
}

std::vector<DamagedCase> damaged_cases() {
    const Bytes content = sample_content(60000, 5);
    // Under traditional encryption the data starts with the 12-byte encryption header.
    EntryPlan wrong_password = bzip2_entry(content, Encryption::traditional);
    wrong_password.password.back() ^= 1;
    return {
        {"magic_damaged", with_data_byte_flipped(bzip2_entry(content), 0), Z_DATA_ERROR,
         ARCHIVE_OK},
        {"block_damaged", with_data_byte_flipped(bzip2_entry(content), 2000), kReadOrCloseFails, 0},
        {"stream_ends_before_declared_size", with_sizes(bzip2_entry(content), 0, 100), Z_DATA_ERROR,
         ARCHIVE_OK},
        // The declared size ends the reading early: what came out is not the content.
        {"declared_size_short_of_stream", with_sizes(bzip2_entry(content), 0, -100), 0,
         ARCHIVE_CRC_ERROR},
        {"crc_differs",
         [&] {
             EntryPlan entry = bzip2_entry(content);
             entry.edit_local = [](LocalRecord& r) { r.header.crc32 ^= 1; };
             entry.edit_central = [](CentralHeader& h) { h.crc32 ^= 1; };
             return entry;
         }(),
         0, ARCHIVE_CRC_ERROR},
        {"traditional_block_damaged",
         with_data_byte_flipped(bzip2_entry(content, Encryption::traditional), 12 + 2000),
         kReadOrCloseFails, 0},
        {"traditional_wrong_password", wrong_password, Z_DATA_ERROR, ARCHIVE_OK},
        // Salt 16 and verifier 2 come first; the damage garbles the stream and the code.
        {"aes_data_tampered",
         with_data_byte_flipped(bzip2_entry(content, Encryption::winzip_aes), 18 + 2000),
         Z_DATA_ERROR, ARCHIVE_CRC_ERROR},
    };
}

class Bzip2Damaged : public ::testing::TestWithParam<DamagedCase> {};

// Damaged data never passes for sound: the reading fails with the named code, or the check at
// close does, in any piece size.
TEST_P(Bzip2Damaged, FailsWithTheNamedCodes) {
    const DamagedCase& c = GetParam();
    ArchivePlan plan;
    plan.entries = {c.entry};
    MemoryArchive archive(build_zip(plan));
    ASSERT_NE(archive.handle(), nullptr);
    for (uint32_t piece : {1u, 8192u}) {
        SCOPED_TRACE("piece " + std::to_string(piece));
        ASSERT_EQ(archive.open_entry(binary_password(), c.entry.encryption != Encryption::none),
                  ARCHIVE_OK);
        const int read_last = read_to_end(archive.handle(), piece).last;
        const int close = archive_close_entry(archive.handle());
        if (c.read_last == kReadOrCloseFails) {
            EXPECT_TRUE(read_last < 0 || close == ARCHIVE_CRC_ERROR) << read_last << " " << close;
        } else {
            EXPECT_EQ(read_last, c.read_last);
            EXPECT_EQ(close, c.close);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, Bzip2Damaged, ::testing::ValuesIn(damaged_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// libbzip2 does not report a stream that stops short: it waits for more input. The reader must
// turn that into an error rather than a clean end, wherever the cut falls before the last block
// is complete (the end-of-stream marker takes the last 10 bytes or so).
TEST(Bzip2Truncated, EveryCutEndsInAnErrorAfterAPrefixOfTheContent) {
    const Bytes content = sample_content(3000, 6);
    const Bytes stream = bzip2_compress(content);
    for (size_t keep : {size_t{0}, size_t{4}, stream.size() / 2, stream.size() - 12}) {
        SCOPED_TRACE("keep " + std::to_string(keep));
        EntryPlan entry = bzip2_entry(content);
        const uint32_t kept = static_cast<uint32_t>(keep);
        entry.edit_local = [kept](LocalRecord& r) {
            r.data.resize(kept);
            r.header.compressed_size = kept;
        };
        entry.edit_central = [kept](CentralHeader& h) { h.compressed_size = kept; };
        ArchivePlan plan;
        plan.entries = {entry};
        MemoryArchive archive(build_zip(plan));
        for (uint32_t piece : {1u, 8192u}) {
            ASSERT_EQ(archive.open_entry({}, false), ARCHIVE_OK);
            const EntryRead read = read_to_end(archive.handle(), piece);
            EXPECT_EQ(read.last, Z_DATA_ERROR) << "piece " << piece;
            ASSERT_LE(read.bytes.size(), content.size());
            EXPECT_TRUE(std::equal(read.bytes.begin(), read.bytes.end(), content.begin()));
            archive_close_entry(archive.handle());
        }
    }
}

constexpr const char* kPassword = "Quarantine-2026";
constexpr const char* kWrongPassword = "Quarantine-2027";

struct ToolCase {
    const char* label;
    const char* tool;
    std::string command; // run in the source directory; {A} is the archive
    bool aes;
};

void PrintTo(const ToolCase& c, std::ostream* out) {
    *out << c.label;
}

class Bzip2ToolWrongKey : public ::testing::TestWithParam<ToolCase> {};

// The right key is proven in the tool archive walk; a wrong one never passes. Empty files are
// left out: nothing of theirs is delivered, so there is nothing to get wrong.
TEST_P(Bzip2ToolWrongKey, NeverPasses) {
    const ToolCase& c = GetParam();
    if (!tool_available(c.tool)) {
        GTEST_SKIP() << c.tool << " is not installed";
    }
    reader_test::ScratchDir scratch;
    reader_test::write_tree(scratch.path("src"), reader_test::sample_tree());
    std::string command = c.command;
    command.replace(command.find("{A}"), 3, scratch.path("tool.zip"));
    ASSERT_TRUE(reader_test::run_in(scratch.path("src"), command)) << command;

    archive_handle* handle = archive_open(scratch.path("tool.zip").c_str());
    ASSERT_NE(handle, nullptr);
    archive_global_info global{};
    ASSERT_EQ(archive_get_global_info(handle, &global), ARCHIVE_OK);
    int checked = 0;
    for (uint64_t index = 0; index < global.entry_count; ++index) {
        if (index > 0) {
            ASSERT_EQ(archive_next_entry(handle), ARCHIVE_OK);
        }
        archive_entry_info info{};
        ASSERT_EQ(archive_get_entry_info(handle, &info, nullptr, 0, nullptr, 0, nullptr, 0),
                  ARCHIVE_OK);
        // 7-Zip stores what bzip2 cannot shrink.
        if (info.uncompressed_size == 0 ||
            (c.aes ? info.aes_actual_method : info.compression_method) != 12) {
            continue;
        }
        ++checked;
        SCOPED_TRACE("entry " + std::to_string(index));
        const int opened = archive_open_entry(handle, kWrongPassword,
                                              static_cast<int>(std::strlen(kWrongPassword)));
        if (c.aes && opened == ARCHIVE_PARAM_ERROR) {
            continue;
        }
        // Traditional encryption is not checked at open, nor is AES in the one case in 65536
        // where a wrong key matches the 2 verifier bytes of 7-Zip's random salt: the data or the
        // check at close must fail then.
        ASSERT_EQ(opened, ARCHIVE_OK);
        const reader_test::ReadResult read = reader_test::read_entry(handle, 8192);
        const int closed = archive_close_entry(handle);
        EXPECT_TRUE(read.last < 0 || closed == ARCHIVE_CRC_ERROR)
            << "read " << read.last << ", close " << closed;
    }
    EXPECT_GT(checked, 0);
    archive_close(handle);
}

INSTANTIATE_TEST_SUITE_P(
    Writers, Bzip2ToolWrongKey,
    ::testing::Values(
        ToolCase{"7z_aes256", "7z",
                 std::string("7z a -tzip -mm=BZip2 -mem=AES256 -p") + kPassword + " {A} *", true},
        ToolCase{"7z_zipcrypto", "7z",
                 std::string("7z a -tzip -mm=BZip2 -mem=ZipCrypto -p") + kPassword + " {A} *",
                 false}),
    [](const auto& info) { return std::string(info.param.label); });

// Python's zipfile writes the archive; the script then damages its one entry in place: a byte
// in the middle of the stream flipped, or the sizes in both headers cut to half the stream. A
// cut stream must fail the reading; a flipped byte fails the reading or the CRC-32 at close.
constexpr const char* kDamageScript = R"(
import struct, sys, zipfile
path, damage = sys.argv[1], sys.argv[2]
text = b''.join(b'sample %d quarantined\n' % i for i in range(4000))
with zipfile.ZipFile(path, 'w', zipfile.ZIP_BZIP2) as z:
    z.writestr('text.txt', text)
data = bytearray(open(path, 'rb').read())
size = struct.unpack_from('<I', data, 18)[0]
start = 30 + sum(struct.unpack_from('<HH', data, 26))
if damage == 'flip':
    data[start + size // 2] ^= 0x10
else:
    central = data.index(b'PK\x01\x02')
    struct.pack_into('<I', data, 18, size // 2)
    struct.pack_into('<I', data, central + 20, size // 2)
open(path, 'wb').write(data)
)";

TEST(Bzip2FromZipfile, DamagedOrCutStreamNeverPasses) {
    if (!tool_available("python3")) {
        GTEST_SKIP() << "python3 is not installed";
    }
    for (const char* damage : {"flip", "cut"}) {
        SCOPED_TRACE(damage);
        reader_test::ScratchDir scratch;
        reader_test::write_file(scratch.path("damage.py"),
                                Bytes(kDamageScript, kDamageScript + std::strlen(kDamageScript)));
        ASSERT_TRUE(
            reader_test::run_in(scratch.path(), std::string("python3 damage.py a.zip ") + damage));
        archive_handle* handle = archive_open(scratch.path("a.zip").c_str());
        ASSERT_NE(handle, nullptr);
        for (uint32_t piece : {1u, 8192u}) {
            ASSERT_EQ(archive_open_entry(handle, nullptr, 0), ARCHIVE_OK);
            const int read_last = reader_test::read_entry(handle, piece).last;
            const int close = archive_close_entry(handle);
            if (std::strcmp(damage, "cut") == 0) {
                EXPECT_EQ(read_last, Z_DATA_ERROR);
            } else {
                EXPECT_TRUE(read_last < 0 || close == ARCHIVE_CRC_ERROR)
                    << read_last << " " << close;
            }
        }
        archive_close(handle);
    }
}

} // namespace
