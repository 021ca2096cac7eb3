// Archive shapes made by Python's zipfile at test time: entry counts around the 16-bit limit, a
// method the reader refuses, a stub before the archive, comments and the caller's buffers, and
// entries whose data ends before their declared size.
#include "tests/archive/reader_tool_oracle.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>

using namespace reader_test;

namespace {

// Runs a Python script with the arguments given; the script writes the archive.
bool run_python(const ScratchDir& scratch, const char* script, const std::string& arguments) {
    // Writes the script as make.py in the scratch directory and runs it there, so archive names in
    // the arguments are relative to that directory; returns what run_in reports.
    write_file(scratch.path("make.py"), Bytes(script, script + std::strlen(script)));
    return run_in(scratch.path(), "python3 make.py " + arguments);
}

// Owns one handle from archive_open; a failed open leaves it null, which tests check through
// handle(), and the destructor closes only a non-null one. Copies are deleted so the handle is
// closed once.
class Archive {
public:
    explicit Archive(const std::string& path) : m_handle(archive_open(path.c_str())) {}
    ~Archive() {
        if (m_handle != nullptr) {
            archive_close(m_handle);
        }
    }
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    archive_handle* handle() const { return m_handle; }

    // Name of the current entry, or "<unreadable>" when the call fails so a comparison fails
    // visibly; 65536 bytes hold the longest name a 16-bit length allows, plus its NUL.
    std::string name() const {
        archive_entry_info info{};
        char name[65536];
        if (archive_get_entry_info(m_handle, &info, name, sizeof name, nullptr, 0, nullptr, 0) !=
            ARCHIVE_OK) {
            return "<unreadable>";
        }
        return name;
    }

private:
    archive_handle* m_handle;
};

// Writes argv[2] empty entries, named f00000, f00001 and so on, to the path in argv[1].
constexpr const char* kManyEntriesScript = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w') as z:
    for i in range(int(sys.argv[2])):
        z.writestr('f%05d' % i, b'')
)";

// At exactly 0xFFFF entries the count may be a ZIP64 placeholder, so the walk does not stop
// there; above it Python writes a ZIP64 end record, whose count is trusted.
TEST(EntryCount, AroundTheSixteenBitLimit) {
    // The entry count, and what archive_next_entry must return once the last entry is current.
    struct Case {
        uint64_t entries;
        int next_after_last;
    };
    for (const Case& c : {Case{65535, ARCHIVE_BAD_ZIP}, Case{65546, ARCHIVE_END_OF_LIST}}) {
        SCOPED_TRACE(c.entries);
        ScratchDir scratch;
        ASSERT_TRUE(
            run_python(scratch, kManyEntriesScript, "many.zip " + std::to_string(c.entries)));
        Archive archive(scratch.path("many.zip"));
        ASSERT_NE(archive.handle(), nullptr);
        archive_global_info global{};
        ASSERT_EQ(archive_get_global_info(archive.handle(), &global), ARCHIVE_OK);
        // The reported count equals the number written in both cases.
        ASSERT_EQ(global.entry_count, c.entries);
        EXPECT_EQ(global.comment_length, 0u);
        for (uint64_t index = 0; index < c.entries; ++index) {
            char expected[16];
            // %05u matches the script's '%05d' for every index used here, the largest being 65545.
            std::snprintf(expected, sizeof expected, "f%05u", static_cast<unsigned>(index));
            ASSERT_EQ(archive.name(), expected);
            // The walk advances only between entries, so the call after the loop is the first one
            // past the last entry.
            if (index + 1 < c.entries) {
                ASSERT_EQ(archive_next_entry(archive.handle()), ARCHIVE_OK);
            }
        }
        // Past the last entry lies the end record: its signature is no central header.
        EXPECT_EQ(archive_next_entry(archive.handle()), c.next_after_last);
        // A second call past the end gives END_OF_LIST in both cases.
        EXPECT_EQ(archive_next_entry(archive.handle()), ARCHIVE_END_OF_LIST);
        // The test expects opening to succeed after END_OF_LIST and to be a parameter error after
        // BAD_ZIP.
        EXPECT_EQ(archive_open_entry(archive.handle(), nullptr, 0),
                  c.next_after_last == ARCHIVE_END_OF_LIST ? ARCHIVE_OK : ARCHIVE_PARAM_ERROR);
    }
}

// The LZMA entry comes first, so the refused entry stands before a stored one.
constexpr const char* kMixedMethodsScript = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w') as z:
    z.writestr(zipfile.ZipInfo('packed.lzma'), b'lzma payload ' * 50, zipfile.ZIP_LZMA)
    z.writestr(zipfile.ZipInfo('plain.txt'), b'after the refused entry', zipfile.ZIP_STORED)
)";

// Method 14 is listed but cannot be opened; the handle goes on with the next entry.
TEST(Methods, LzmaIsRefusedAtOpenAndTheHandleStaysUsable) {
    ScratchDir scratch;
    ASSERT_TRUE(run_python(scratch, kMixedMethodsScript, "mixed.zip"));
    Archive archive(scratch.path("mixed.zip"));
    ASSERT_NE(archive.handle(), nullptr);
    archive_entry_info info{};
    ASSERT_EQ(archive_get_entry_info(archive.handle(), &info, nullptr, 0, nullptr, 0, nullptr, 0),
              ARCHIVE_OK);
    // 14 is ZIP's method number for LZMA.
    EXPECT_EQ(info.compression_method, 14u);
    // The refusal comes at open; reading and closing then report a parameter error because no
    // entry is open.
    EXPECT_EQ(archive_open_entry(archive.handle(), nullptr, 0), ARCHIVE_BAD_ZIP);
    uint8_t byte = 0;
    EXPECT_EQ(archive_read_entry(archive.handle(), &byte, 1), ARCHIVE_PARAM_ERROR);
    EXPECT_EQ(archive_close_entry(archive.handle()), ARCHIVE_PARAM_ERROR);

    // Advancing still works, and the stored entry opens and reads whole.
    ASSERT_EQ(archive_next_entry(archive.handle()), ARCHIVE_OK);
    ASSERT_EQ(archive_open_entry(archive.handle(), nullptr, 0), ARCHIVE_OK);
    const ReadResult read = read_entry(archive.handle(), 8192);
    EXPECT_EQ(std::string(read.bytes.begin(), read.bytes.end()), "after the refused entry");
    EXPECT_EQ(archive_close_entry(archive.handle()), ARCHIVE_OK);
}

// A deflated archive with a comment; the first entry has a date, a comment and a 10-byte extra
// field and holds 0 to 255 repeated 300 times, the second is stored with the earliest DOS date.
constexpr const char* kSampleScript = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    z.comment = b'quarantine batch 7'
    first = zipfile.ZipInfo('samples/first.bin', (2011, 11, 30, 23, 59, 58))
    first.comment = b'first sample'
    first.extra = bytes.fromhex('feca0600') + b'orvane'
    first.compress_type = zipfile.ZIP_DEFLATED
    z.writestr(first, bytes(range(256)) * 300)
    z.writestr(zipfile.ZipInfo('second.txt', (1980, 1, 1, 0, 0, 0)), b'tiny',
               zipfile.ZIP_STORED)
)";

// Name, info and content of one entry as read_all saw them.
struct EntrySummary {
    std::string name;
    archive_entry_info info;
    Bytes content;
};

std::vector<EntrySummary> read_all(archive_handle* archive) {
    std::vector<EntrySummary> entries;
    archive_global_info global{};
    EXPECT_EQ(archive_get_global_info(archive, &global), ARCHIVE_OK);
    for (uint64_t index = 0; index < global.entry_count; ++index) {
        EntrySummary entry;
        char name[65536];
        EXPECT_EQ(
            archive_get_entry_info(archive, &entry.info, name, sizeof name, nullptr, 0, nullptr, 0),
            ARCHIVE_OK);
        entry.name = name;
        EXPECT_EQ(archive_open_entry(archive, nullptr, 0), ARCHIVE_OK);
        const ReadResult read = read_entry(archive, 8192);
        EXPECT_EQ(read.last, 0);
        EXPECT_EQ(archive_close_entry(archive), ARCHIVE_OK);
        entry.content = read.bytes;
        entries.push_back(entry);
        if (index + 1 < global.entry_count) {
            EXPECT_EQ(archive_next_entry(archive), ARCHIVE_OK);
        }
    }
    return entries;
}

// Data in front of the archive shifts every stored offset by its length; with it accounted for,
// the entries read exactly as without it.
TEST(Stub, EntriesReadAsWithoutIt) {
    ScratchDir scratch;
    ASSERT_TRUE(run_python(scratch, kSampleScript, "plain.zip"));
    const Bytes plain = read_file(scratch.path("plain.zip"));
    // 5000 bytes from noise_bytes with seed 23 go ahead of the archive's bytes.
    Bytes stubbed = noise_bytes(5000, 23);
    stubbed.insert(stubbed.end(), plain.begin(), plain.end());
    write_file(scratch.path("stubbed.zip"), stubbed);

    Archive without(scratch.path("plain.zip"));
    Archive with(scratch.path("stubbed.zip"));
    ASSERT_NE(without.handle(), nullptr);
    ASSERT_NE(with.handle(), nullptr);
    const std::vector<EntrySummary> expected = read_all(without.handle());
    const std::vector<EntrySummary> actual = read_all(with.handle());
    ASSERT_EQ(actual.size(), 2u);
    ASSERT_EQ(expected.size(), 2u);
    for (size_t index = 0; index < actual.size(); ++index) {
        EXPECT_EQ(actual[index].name, expected[index].name);
        // The whole info struct must match byte for byte, so the stub changes no reported field.
        EXPECT_EQ(
            std::memcmp(&actual[index].info, &expected[index].info, sizeof(archive_entry_info)), 0);
        EXPECT_TRUE(actual[index].content == expected[index].content);
    }
    // 0 to 255 repeated 300 times, 76800 bytes, as the script wrote them.
    Bytes first;
    for (int round = 0; round < 300; ++round) {
        for (int value = 0; value < 256; ++value) {
            first.push_back(static_cast<uint8_t>(value));
        }
    }
    EXPECT_TRUE(actual[0].content == first);
    // Months count from 0, so January is 0 and November below is 10; 1980 is the DOS date's first
    // year.
    EXPECT_EQ(actual[1].info.modification_time.month, 0u);
    EXPECT_EQ(actual[1].info.modification_time.year, 1980u);
}

// The caller's name, extra and comment buffers: filled as stored, NUL-terminated only when
// there is room, never written past their size.
TEST(EntryInfoBuffers, FilledAsStoredAndNeverPastTheirSize) {
    ScratchDir scratch;
    ASSERT_TRUE(run_python(scratch, kSampleScript, "sample.zip"));
    Archive archive(scratch.path("sample.zip"));
    ASSERT_NE(archive.handle(), nullptr);
    archive_global_info global{};
    ASSERT_EQ(archive_get_global_info(archive.handle(), &global), ARCHIVE_OK);
    EXPECT_EQ(global.comment_length, std::strlen("quarantine batch 7"));

    const std::string name = "samples/first.bin";
    const std::string comment = "first sample";
    const Bytes extra = {0xFE, 0xCA, 0x06, 0x00, 'o', 'r', 'v', 'a', 'n', 'e'};
    struct Case {
        uint32_t name_size, extra_size, comment_size;
    };
    const uint32_t n = static_cast<uint32_t>(name.size());
    const uint32_t c = static_cast<uint32_t>(comment.size());
    // Sizes around the stored lengths: one more than each text leaves room for the NUL, exactly
    // its length leaves none, smaller ones cut it, zeros ask for nothing, and the last exceed
    // everything.
    for (const Case& sizes : {Case{n + 1, 10, c + 1}, Case{n, 10, c}, Case{5, 4, 3}, Case{1, 1, 1},
                              Case{0, 0, 0}, Case{200, 64, 64}}) {
        SCOPED_TRACE(std::to_string(sizes.name_size) + " " + std::to_string(sizes.extra_size) +
                     " " + std::to_string(sizes.comment_size));
        // Each buffer has 8 guard bytes of 0x7F past the size passed, so any write beyond the size
        // shows.
        std::vector<char> name_buffer(sizes.name_size + 8, '\x7F');
        std::vector<uint8_t> extra_buffer(sizes.extra_size + 8, 0x7F);
        std::vector<char> comment_buffer(sizes.comment_size + 8, '\x7F');
        archive_entry_info info{};
        ASSERT_EQ(archive_get_entry_info(archive.handle(), &info, name_buffer.data(),
                                         sizes.name_size, extra_buffer.data(), sizes.extra_size,
                                         comment_buffer.data(), sizes.comment_size),
                  ARCHIVE_OK);
        // Stored lengths come back whatever the buffer sizes.
        EXPECT_EQ(info.name_length, n);
        EXPECT_EQ(info.extra_length, extra.size());
        EXPECT_EQ(info.comment_length, c);

        // copied is the smaller of size and text length, and a NUL follows only when the text is
        // shorter. The name is 17 bytes: size 18 gives 17 bytes, a NUL at 17 and guards from 18;
        // size 17 gives no NUL, guards from 17; size 5 gives "sampl", guards from 5.
        const auto expect_text = [](const std::vector<char>& buffer, uint32_t size,
                                    const std::string& text) {
            const size_t copied = std::min<size_t>(size, text.size());
            EXPECT_EQ(std::string(buffer.data(), copied), text.substr(0, copied));
            const size_t untouched_from = text.size() < size ? copied + 1 : copied;
            if (text.size() < size) {
                EXPECT_EQ(buffer[copied], '\0');
            }
            for (size_t at = untouched_from; at < buffer.size(); ++at) {
                ASSERT_EQ(buffer[at], '\x7F') << "written at " << at;
            }
        };
        expect_text(name_buffer, sizes.name_size, name);
        expect_text(comment_buffer, sizes.comment_size, comment);
        // Extra bytes are binary and get no NUL, so the guards start right after the count copied.
        const size_t extra_copied = std::min<size_t>(sizes.extra_size, extra.size());
        EXPECT_TRUE(std::equal(extra.begin(), extra.begin() + extra_copied, extra_buffer.begin()));
        for (size_t at = extra_copied; at < extra_buffer.size(); ++at) {
            ASSERT_EQ(extra_buffer[at], 0x7F) << "extra written at " << at;
        }
    }
    // Null buffers with zero sizes still fill info.
    archive_entry_info info{};
    ASSERT_EQ(archive_get_entry_info(archive.handle(), &info, nullptr, 0, nullptr, 0, nullptr, 0),
              ARCHIVE_OK);
    EXPECT_EQ(info.dos_date_time, 0x3F7EBF7Du) << "2011-11-30 23:59:58";
    // November is 10 with months counted from 0, and the seconds come back as 58 from the DOS
    // field's two-second steps.
    EXPECT_EQ(info.modification_time.month, 10u);
    EXPECT_EQ(info.modification_time.seconds, 58u);
}

// Declares 100 more uncompressed bytes than the data holds, in both headers.
constexpr const char* kOversizedScript = R"(
import re, struct, sys, zipfile
path = sys.argv[1]
with zipfile.ZipFile(path, 'w') as z:
    z.writestr(zipfile.ZipInfo('stored.bin'), bytes(range(256)) * 100, zipfile.ZIP_STORED)
    z.writestr(zipfile.ZipInfo('deflated.bin'), bytes(range(256)) * 100, zipfile.ZIP_DEFLATED)
data = bytearray(open(path, 'rb').read())
for signature, size_at in ((b'PK\x03\x04', 22), (b'PK\x01\x02', 24)):
    for match in re.finditer(re.escape(signature), bytes(data)):
        size = struct.unpack_from('<I', data, match.start() + size_at)[0]
        struct.pack_into('<I', data, match.start() + size_at, size + 100)
open(path, 'wb').write(data)
)";

// Data that ends before its declared size is an error, never a quiet end that would let a cut
// file pass as complete: the bytes that exist are delivered, then every call fails.
TEST(ShortData, EndsInAnErrorOnEveryLaterCall) {
    ScratchDir scratch;
    ASSERT_TRUE(run_python(scratch, kOversizedScript, "oversized.zip"));
    Archive archive(scratch.path("oversized.zip"));
    ASSERT_NE(archive.handle(), nullptr);
    Bytes expected;
    for (int round = 0; round < 100; ++round) {
        for (int value = 0; value < 256; ++value) {
            expected.push_back(static_cast<uint8_t>(value));
        }
    }
    // The stored entry ends in BAD_ZIP, the deflated one in zlib's Z_DATA_ERROR; each pass handles
    // the current entry, then moves to the next.
    for (const int code : {ARCHIVE_BAD_ZIP, Z_DATA_ERROR}) {
        SCOPED_TRACE(archive.name());
        archive_entry_info info{};
        ASSERT_EQ(
            archive_get_entry_info(archive.handle(), &info, nullptr, 0, nullptr, 0, nullptr, 0),
            ARCHIVE_OK);
        // 256 * 100 = 25600 bytes exist, while the headers declare 25700.
        ASSERT_EQ(info.uncompressed_size, expected.size() + 100);
        // Each piece size reopens the entry, which starts again from its first byte; a 1-byte
        // piece, a common buffer and one larger than the data all get the 25600 bytes, then the
        // error.
        for (const uint32_t piece : {1u, 8192u, 65536u}) {
            ASSERT_EQ(archive_open_entry(archive.handle(), nullptr, 0), ARCHIVE_OK);
            const ReadResult read = read_entry(archive.handle(), piece);
            EXPECT_TRUE(read.bytes == expected) << "piece " << piece;
            EXPECT_EQ(read.last, code) << "piece " << piece;
            uint8_t byte = 0;
            // A further read repeats the same error rather than succeeding with nothing.
            EXPECT_EQ(archive_read_entry(archive.handle(), &byte, 1), code);
            EXPECT_EQ(archive_close_entry(archive.handle()), ARCHIVE_OK)
                << "an entry not read to its end has no CRC-32 comparison";
        }
        // Result ignored: after the second entry this goes past the end.
        archive_next_entry(archive.handle());
    }
}

} // namespace
