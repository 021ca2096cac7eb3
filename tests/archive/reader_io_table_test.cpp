// The default stdio table, the three adapters between the reader and a caller's table, and a
// whole archive read through a table that offers only the 32-bit slots.
#include "archive/archive.h"
#include "archive/io_adapters.h"
#include "tests/archive/reader_tool_oracle.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include <sys/stat.h>

using namespace reader_test;

namespace {

// Each wrapper calls a slot of the default table and passes m_io.user first, as every slot takes
// the user pointer before its own arguments.
class DefaultTable : public ::testing::Test {
protected:
    void SetUp() override { archive_fill_default_io(&m_io); }

    // Opens go through open64 alone, since the default table leaves open32 null (checked below).
    void* open(const std::string& path, int mode) {
        return m_io.open64(m_io.user, path.c_str(), mode);
    }
    size_t read(void* stream, void* buffer, size_t count) {
        return m_io.read(m_io.user, stream, buffer, count);
    }
    int seek(void* stream, uint64_t offset, int origin) {
        return m_io.seek64(m_io.user, stream, offset, origin);
    }
    uint64_t tell(void* stream) { return m_io.tell64(m_io.user, stream); }
    int error(void* stream) { return m_io.error(m_io.user, stream); }
    void close(void* stream) { m_io.close(m_io.user, stream); }

    archive_io_table m_io{};
    // Gives each test a directory for the files it writes, reached through path().
    ScratchDir m_scratch;
};

// With the wide slots filled and the 32-bit open, tell and seek slots null, the adapters tested
// further down pick the wide slots for this table.
TEST_F(DefaultTable, OffersTheWideSlotsOnly) {
    EXPECT_NE(m_io.open64, nullptr);
    EXPECT_NE(m_io.read, nullptr);
    EXPECT_NE(m_io.write, nullptr);
    EXPECT_NE(m_io.tell64, nullptr);
    EXPECT_NE(m_io.seek64, nullptr);
    EXPECT_NE(m_io.close, nullptr);
    EXPECT_NE(m_io.error, nullptr);
    EXPECT_EQ(m_io.user, nullptr);
    EXPECT_EQ(m_io.open32, nullptr);
    EXPECT_EQ(m_io.tell32, nullptr);
    EXPECT_EQ(m_io.seek32, nullptr);
}

// The mode bits pick "rb", "r+b", "wb" or nothing; what each did shows on the file afterwards.
TEST_F(DefaultTable, ModeBitsChooseTheStdioMode) {
    struct Case {
        const char* label;
        int mode;
        bool file_exists;
        bool opens;
        const char* content_after; // after writing "XY" at the start, when it opened
    };
    // "update" opens an existing file without truncating, so "XY" overwrites the first two bytes
    // and leaves "XYcdef"; "create" truncates or creates the file and leaves just "XY". Cases that
    // refuse to open still check the content, which shows the file was left untouched.
    const Case cases[] = {
        {"read", ARCHIVE_IO_READ, true, true, "abcdef"},
        {"read existing", ARCHIVE_IO_READ | ARCHIVE_IO_EXISTING, true, true, "abcdef"},
        {"read missing", ARCHIVE_IO_READ | ARCHIVE_IO_EXISTING, false, false, nullptr},
        {"update existing", ARCHIVE_IO_WRITE | ARCHIVE_IO_EXISTING, true, true, "XYcdef"},
        {"read write existing", ARCHIVE_IO_ACCESS_MASK | ARCHIVE_IO_EXISTING, true, true, "XYcdef"},
        {"update missing", ARCHIVE_IO_WRITE | ARCHIVE_IO_EXISTING, false, false, nullptr},
        {"create", ARCHIVE_IO_WRITE | ARCHIVE_IO_CREATE, true, true, "XY"},
        {"create missing", ARCHIVE_IO_WRITE | ARCHIVE_IO_CREATE, false, true, "XY"},
        {"write without a disposition", ARCHIVE_IO_WRITE, true, false, "abcdef"},
        {"no access", 0, true, false, "abcdef"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string path = m_scratch.path("mode.bin");
        // Removing the file first means a "missing" case really has no file and sees nothing left
        // by the case before it.
        std::remove(path.c_str());
        if (c.file_exists) {
            write_file(path, Bytes{'a', 'b', 'c', 'd', 'e', 'f'});
        }
        void* stream = open(path, c.mode);
        ASSERT_EQ(stream != nullptr, c.opens);
        if (stream != nullptr) {
            // The write result is ignored on purpose: the content afterwards shows whether the
            // mode let it through, and a read-only stream leaves "abcdef".
            m_io.write(m_io.user, stream, "XY", 2);
            close(stream);
        }
        // content_after is null only where no file exists and the mode creates none.
        if (c.content_after != nullptr) {
            const Bytes expected(c.content_after, c.content_after + std::strlen(c.content_after));
            EXPECT_TRUE(read_file(path) == expected);
        }
    }
    // A null path gives a null stream rather than a crash.
    EXPECT_EQ(m_io.open64(m_io.user, nullptr, ARCHIVE_IO_READ), nullptr);
}

// Reads at random places and lengths, across the stream's internal window and beyond the end,
// give exactly the file's bytes.
TEST_F(DefaultTable, SeeksAndReadsGiveTheFileBytesAnywhere) {
    const Bytes file = noise_bytes(300000, 17);
    const std::string path = m_scratch.path("random.bin");
    write_file(path, file);
    void* stream = open(path, ARCHIVE_IO_READ | ARCHIVE_IO_EXISTING);
    ASSERT_NE(stream, nullptr);
    std::mt19937 random(5);
    Bytes buffer(200000);
    for (int round = 0; round < 400; ++round) {
        // An offset can lie up to 999 bytes past the end; seeking there succeeds and the read then
        // returns 0.
        const uint64_t offset = random() % (file.size() + 1000);
        // Every fourth round reads up to 149999 bytes, which crosses the stream's window and fits
        // the 200000-byte buffer; the other rounds read under 70 bytes.
        const size_t length = round % 4 == 0 ? random() % 150000 : random() % 70;
        ASSERT_EQ(seek(stream, offset, ARCHIVE_SEEK_SET), 0);
        ASSERT_EQ(tell(stream), offset);
        // For example, offset 299990 with length 50 expects 10 bytes, and any offset of 300000 or
        // more expects 0.
        const size_t expected = offset >= file.size() ? 0 : std::min(length, file.size() - offset);
        ASSERT_EQ(read(stream, buffer.data(), length), expected) << offset << "+" << length;
        // Clamping the offset keeps the pointer inside file when the expected count is 0.
        ASSERT_EQ(std::memcmp(buffer.data(), file.data() + std::min<uint64_t>(offset, file.size()),
                              expected),
                  0)
            << offset << "+" << length;
        // Tell must advance by exactly the number of bytes the read returned.
        ASSERT_EQ(tell(stream), offset + expected);
        EXPECT_EQ(error(stream), 0);
    }
    close(stream);
}

TEST_F(DefaultTable, OriginsMoveLikeTheRuntimeSeek) {
    const std::string path = m_scratch.path("ten.bin");
    write_file(path, Bytes{'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'});
    void* stream = open(path, ARCHIVE_IO_READ);
    ASSERT_NE(stream, nullptr);
    char byte = 0;
    // SET to 4 and then CUR by 3 lands on offset 7, so the byte read is '7'.
    ASSERT_EQ(seek(stream, 4, ARCHIVE_SEEK_SET), 0);
    ASSERT_EQ(seek(stream, 3, ARCHIVE_SEEK_CUR), 0);
    ASSERT_EQ(read(stream, &byte, 1), 1u);
    EXPECT_EQ(byte, '7');
    ASSERT_EQ(seek(stream, 0, ARCHIVE_SEEK_END), 0);
    EXPECT_EQ(tell(stream), 10u);
    EXPECT_EQ(read(stream, &byte, 1), 0u);
    EXPECT_EQ(error(stream), 0) << "end of file is not an error";
    // -2 from the end, as a caller on a two's complement machine passes it.
    ASSERT_EQ(seek(stream, static_cast<uint64_t>(-2), ARCHIVE_SEEK_END), 0);
    ASSERT_EQ(read(stream, &byte, 1), 1u);
    EXPECT_EQ(byte, '8');
    // Origin 3 is none of SET, CUR or END.
    EXPECT_EQ(seek(stream, 0, 3), -1) << "unknown origin";
    EXPECT_EQ(tell(stream), 9u) << "a refused seek moves nothing";
    // From offset 9, moving back 20 would fall before the start of the file, so the seek is
    // refused.
    EXPECT_EQ(seek(stream, static_cast<uint64_t>(-20), ARCHIVE_SEEK_CUR), -1);
    // A position past the end is accepted, and the read there returns 0 bytes.
    EXPECT_EQ(seek(stream, 1000, ARCHIVE_SEEK_SET), 0) << "past the end, as fseeko allows";
    EXPECT_EQ(read(stream, &byte, 1), 0u);
    close(stream);
}

// Paths are UTF-8 on every system: on Windows the name is opened by its wide form, never read
// in the ANSI code page, where these characters would name another file or none.
TEST_F(DefaultTable, OpensUtf8PathsWithCharactersOfAnyScript) {
    const Bytes file = noise_bytes(1000, 3);
    // The file name holds multi-byte UTF-8 sequences next to its ASCII letters.
    const std::string path = m_scratch.path("r\xc3\xa9sum\xc3\xa9-\xe5\xaf\x86\xe9\x92\xa5.bin");
    write_file(path, file);
    void* stream = open(path, ARCHIVE_IO_READ | ARCHIVE_IO_EXISTING);
    ASSERT_NE(stream, nullptr);
    Bytes buffer(file.size());
    EXPECT_EQ(read(stream, buffer.data(), buffer.size()), file.size());
    EXPECT_EQ(buffer, file);
    close(stream);
    // A 0xFF byte never occurs in valid UTF-8, so no file can carry this name and the open fails.
    EXPECT_EQ(open(path + "\xff", ARCHIVE_IO_READ | ARCHIVE_IO_EXISTING), nullptr)
        << "not UTF-8, so no file's name";
}

#ifndef _WIN32
// A regular file whose reads fail: the process's own memory, read where nothing is mapped.
TEST_F(DefaultTable, ReadFailureIsReportedByTheErrorSlot) {
    // The file opens like a regular file, but reading at offset 0 fails, so the read returns 0
    // with the error slot set, unlike the plain end of file seen earlier.
    void* stream = open("/proc/self/mem", ARCHIVE_IO_READ | ARCHIVE_IO_EXISTING);
    ASSERT_NE(stream, nullptr);
    char byte = 0;
    EXPECT_EQ(read(stream, &byte, 1), 0u);
    EXPECT_NE(error(stream), 0);
    close(stream);
}
#endif

// Only a regular file opens, and at once, whatever the mode: opening a FIFO would wait for a
// writer for ever, and a directory or a device is no archive.
TEST_F(DefaultTable, OnlyRegularFilesOpenAndNothingWaits) {
#ifdef _WIN32
    const std::string not_files[] = {m_scratch.path(), "NUL", "\\\\.\\NUL"};
#else
    const std::string fifo = m_scratch.path("fifo.zip");
    // Opening this FIFO for reading would block until a writer came along, so an open that waited
    // would hang the test instead of failing it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string not_files[] = {fifo, m_scratch.path(), "/dev/null"};
#endif
    for (const std::string& path : not_files) {
        for (int mode :
             {ARCHIVE_IO_READ, ARCHIVE_IO_READ | ARCHIVE_IO_EXISTING,
              ARCHIVE_IO_WRITE | ARCHIVE_IO_EXISTING, ARCHIVE_IO_WRITE | ARCHIVE_IO_CREATE}) {
            EXPECT_EQ(open(path, mode), nullptr) << path << " mode " << mode;
        }
        // archive_open, which goes through the default table, refuses the same paths.
        EXPECT_EQ(archive_open(path.c_str()), nullptr) << path;
    }
}

// A table whose every slot counts its calls and answers from fixed values.
struct RecordingTable {
    // Separate counters for each slot show which width an adapter chose.
    int open64_calls = 0, open32_calls = 0;
    int seek64_calls = 0, seek32_calls = 0;
    int tell64_calls = 0, tell32_calls = 0;
    // The offset of the last seek on each width; seek_origin is shared by both seek slots and
    // stays -1 until a seek happens.
    uint64_t seek64_offset = 0;
    uint32_t seek32_offset = 0;
    int seek_origin = -1;
    uint32_t tell32_result = 0;
    // Both open slots return this member's address, so a test can compare io_open's result against
    // it.
    int stream_token = 0;

    // Every table gets the 32-bit open, seek and tell slots, and the flags add their wide
    // counterparts; read, close and error are left null. Captureless lambdas hold no state, so
    // they reach the counters through user, which means this object must outlive the table it
    // hands out.
    archive_io_table table(bool wide_open, bool wide_seek, bool wide_tell) {
        archive_io_table io{};
        io.user = this;
        io.open32 = [](void* user, const char*, int) -> void* {
            auto* self = static_cast<RecordingTable*>(user);
            ++self->open32_calls;
            return &self->stream_token;
        };
        io.seek32 = [](void* user, void*, uint32_t offset, int origin) {
            auto* self = static_cast<RecordingTable*>(user);
            ++self->seek32_calls;
            self->seek32_offset = offset;
            self->seek_origin = origin;
            return 0;
        };
        io.tell32 = [](void* user, void*) {
            auto* self = static_cast<RecordingTable*>(user);
            ++self->tell32_calls;
            return self->tell32_result;
        };
        if (wide_open) {
            io.open64 = [](void* user, const char*, int) -> void* {
                auto* self = static_cast<RecordingTable*>(user);
                ++self->open64_calls;
                return &self->stream_token;
            };
        }
        if (wide_seek) {
            io.seek64 = [](void* user, void*, uint64_t offset, int origin) {
                auto* self = static_cast<RecordingTable*>(user);
                ++self->seek64_calls;
                self->seek64_offset = offset;
                self->seek_origin = origin;
                return 0;
            };
        }
        if (wide_tell) {
            io.tell64 = [](void* user, void*) -> uint64_t {
                ++static_cast<RecordingTable*>(user)->tell64_calls;
                // The value does not fit in 32 bits, so only a result that came from tell64 can
                // equal it.
                return 0x123456789ULL;
            };
        }
        return io;
    }
};

TEST(IoAdapters, OpenPrefersTheWideSlot) {
    RecordingTable both;
    EXPECT_EQ(io_open(both.table(true, true, true), "a", 5), &both.stream_token);
    EXPECT_EQ(both.open64_calls, 1);
    EXPECT_EQ(both.open32_calls, 0);

    RecordingTable narrow;
    // Without open64, io_open falls back to open32.
    EXPECT_EQ(io_open(narrow.table(false, false, false), "a", 5), &narrow.stream_token);
    EXPECT_EQ(narrow.open32_calls, 1);
}

TEST(IoAdapters, SeekUsesTheNarrowSlotOnlyForOffsetsThatFit) {
    RecordingTable wide;
    // An offset above 32 bits goes to seek64 intact, and the origin is passed along unchanged.
    EXPECT_EQ(io_seek(wide.table(true, true, true), nullptr, 0x100000005ULL, ARCHIVE_SEEK_CUR), 0);
    EXPECT_EQ(wide.seek64_calls, 1);
    EXPECT_EQ(wide.seek64_offset, 0x100000005ULL);
    EXPECT_EQ(wide.seek_origin, ARCHIVE_SEEK_CUR);
    EXPECT_EQ(wide.seek32_calls, 0);

    RecordingTable narrow;
    // Wide open and wide tell but no seek64, so io_seek has to use seek32.
    const archive_io_table io = narrow.table(true, false, true);
    // 0xFFFFFFFF is the largest offset that fits in 32 bits, so it passes through.
    EXPECT_EQ(io_seek(io, nullptr, 0xFFFFFFFFULL, ARCHIVE_SEEK_END), 0);
    EXPECT_EQ(narrow.seek32_calls, 1);
    EXPECT_EQ(narrow.seek32_offset, 0xFFFFFFFFu);
    EXPECT_EQ(narrow.seek_origin, ARCHIVE_SEEK_END);
    // 0x100000000 is one past that limit and is refused with -1.
    EXPECT_EQ(io_seek(io, nullptr, 0x100000000ULL, ARCHIVE_SEEK_SET), -1);
    EXPECT_EQ(narrow.seek32_calls, 1) << "an offset beyond 4 GiB never reaches the table";
}

// The seek slot, not the tell slot, decides which tell is called.
TEST(IoAdapters, TellFollowsTheSeekSlot) {
    RecordingTable wide;
    // With seek64 present, io_tell calls tell64 even though open64 is absent.
    EXPECT_EQ(io_tell(wide.table(false, true, true), nullptr), 0x123456789ULL);
    EXPECT_EQ(wide.tell64_calls, 1);
    EXPECT_EQ(wide.tell32_calls, 0);

    RecordingTable narrow_seek;
    narrow_seek.tell32_result = 0x89ABCDEF;
    // Without seek64, tell32 is used even though tell64 exists, and its result is widened with no
    // sign extension.
    EXPECT_EQ(io_tell(narrow_seek.table(true, false, true), nullptr), 0x89ABCDEFULL);
    EXPECT_EQ(narrow_seek.tell64_calls, 0);
    EXPECT_EQ(narrow_seek.tell32_calls, 1);

    RecordingTable failing;
    failing.tell32_result = 0xFFFFFFFF;
    // A tell32 result of 0xFFFFFFFF comes back as UINT64_MAX, which carries the failure value to
    // the wide width instead of reading it as an offset just under 4 GiB.
    EXPECT_EQ(io_tell(failing.table(false, false, false), nullptr), UINT64_MAX);
}

// A table missing a slot the reader would call is refused before anything is opened.
TEST(IoAdapters, TablesWithoutNeededSlotsAreRefused) {
    struct Case {
        const char* label;
        void (*strip)(archive_io_table&);
    };
    // Each case strips slots from an otherwise full table; the last two pair a seek width with a
    // missing tell of that same width.
    const Case cases[] = {
        {"no open", [](archive_io_table& io) { io.open64 = nullptr, io.open32 = nullptr; }},
        {"no read", [](archive_io_table& io) { io.read = nullptr; }},
        {"no close", [](archive_io_table& io) { io.close = nullptr; }},
        {"no error", [](archive_io_table& io) { io.error = nullptr; }},
        {"no seek", [](archive_io_table& io) { io.seek64 = nullptr, io.seek32 = nullptr; }},
        {"wide seek without wide tell", [](archive_io_table& io) { io.tell64 = nullptr; }},
        {"narrow seek without narrow tell",
         [](archive_io_table& io) { io.seek64 = nullptr, io.tell32 = nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RecordingTable recording;
        archive_io_table io = recording.table(true, true, true);
        // table() leaves these three slots null, so they are filled first; otherwise every case
        // would fail for lack of read and hide the slot it strips.
        io.read = [](void*, void*, void*, size_t) -> size_t { return 0; };
        io.close = [](void*, void*) { return 0; };
        io.error = [](void*, void*) { return 0; };
        c.strip(io);
        EXPECT_EQ(archive_open_io("any.zip", &io), nullptr);
        // The table is refused before any open slot is called.
        EXPECT_EQ(recording.open64_calls + recording.open32_calls, 0);
    }
}

// A file reached only through the 32-bit slots, as an older runtime would offer it.
struct NarrowFile {
    // The table has only the 32-bit slots, and user is left null because no slot reads it.
    static archive_io_table table() {
        archive_io_table io{};
        io.open32 = [](void*, const char* path, int) -> void* { return std::fopen(path, "rb"); };
        io.read = [](void*, void* stream, void* buffer, size_t count) {
            return std::fread(buffer, 1, count, static_cast<FILE*>(stream));
        };
        io.tell32 = [](void*, void* stream) {
            return static_cast<uint32_t>(std::ftell(static_cast<FILE*>(stream)));
        };
        io.seek32 = [](void*, void* stream, uint32_t offset, int origin) {
            // Any origin other than SET or CUR is mapped to SEEK_END.
            const int whence = origin == ARCHIVE_SEEK_SET   ? SEEK_SET
                               : origin == ARCHIVE_SEEK_CUR ? SEEK_CUR
                                                            : SEEK_END;
            return std::fseek(static_cast<FILE*>(stream), static_cast<long>(offset), whence);
        };
        io.close = [](void*, void* stream) { return std::fclose(static_cast<FILE*>(stream)); };
        io.error = [](void*, void* stream) { return std::ferror(static_cast<FILE*>(stream)); };
        return io;
    }
};

TEST(NarrowTable, ReadsAWholeArchiveThroughThe32BitSlots) {
    if (!tool_available("zip")) {
        GTEST_SKIP() << "zip is not installed";
    }
    ScratchDir scratch;
    const std::map<std::string, Bytes> files = sample_tree();
    write_tree(scratch.path("src"), files);
    // The archive is built by the external zip tool, so the reader meets a file written by other
    // code.
    ASSERT_TRUE(run_in(scratch.path("src"), "zip -q -r ../narrow.zip ."));
    const archive_io_table io = NarrowFile::table();
    archive_handle* archive = archive_open_io(scratch.path("narrow.zip").c_str(), &io);
    ASSERT_NE(archive, nullptr);
    archive_global_info global{};
    ASSERT_EQ(archive_get_global_info(archive, &global), ARCHIVE_OK);
    size_t files_read = 0;
    // Entries are walked by index, and next_entry is called only between entries so the walk never
    // runs past the last one.
    for (uint64_t index = 0; index < global.entry_count; ++index) {
        archive_entry_info info{};
        char name[256];
        ASSERT_EQ(archive_get_entry_info(archive, &info, name, sizeof name, nullptr, 0, nullptr, 0),
                  ARCHIVE_OK);
        const std::string stored(name);
        // A stored name beginning with "./" is compared without that prefix.
        const std::string path = stored.rfind("./", 0) == 0 ? stored.substr(2) : stored;
        // Entries that are not files of the tree, such as directories, are skipped without being
        // read.
        if (files.count(path) != 0) {
            // No password and length 0, since none of these entries is encrypted.
            ASSERT_EQ(archive_open_entry(archive, nullptr, 0), ARCHIVE_OK);
            const ReadResult read = read_entry(archive, 8192);
            EXPECT_EQ(read.last, 0);
            EXPECT_TRUE(read.bytes == files.at(path)) << path;
            EXPECT_EQ(archive_close_entry(archive), ARCHIVE_OK);
            ++files_read;
        }
        if (index + 1 < global.entry_count) {
            ASSERT_EQ(archive_next_entry(archive), ARCHIVE_OK);
        }
    }
    // Every file of the tree must have been found and read once.
    EXPECT_EQ(files_read, files.size());
    EXPECT_EQ(archive_close(archive), ARCHIVE_OK);
}

} // namespace
