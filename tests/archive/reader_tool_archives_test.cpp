// Archives written at test time by independent writers, read back through the reader and
// compared field by field with Python's zipfile and byte by byte with the packed files.
#include "tests/archive/reader_tool_oracle.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

using namespace reader_test;

namespace {

// Every encrypting recipe below embeds this password, and open_and_read passes it whenever an
// entry's flag bit 0 is set, so both sides must keep using this one constant.
constexpr const char* kPassword = "Quarantine-2026";

// Packs every file below the current directory with Python's zipfile.
constexpr const char* kPackScript = R"(
import os, sys, zipfile
methods = {'stored': zipfile.ZIP_STORED, 'deflated': zipfile.ZIP_DEFLATED,
           'bzip2': zipfile.ZIP_BZIP2, 'lzma': zipfile.ZIP_LZMA}
archive, method, force_zip64 = sys.argv[1], methods[sys.argv[2]], sys.argv[3] == '1'
with zipfile.ZipFile(archive, 'w') as z:
    for root, dirs, files in sorted(os.walk('.')):
        for name in sorted(files):
            path = os.path.relpath(os.path.join(root, name))
            info = zipfile.ZipInfo.from_file(path)
            info.compress_type = method
            with open(path, 'rb') as source, z.open(info, 'w', force_zip64=force_zip64) as sink:
                sink.write(source.read())
)";

// One writer invocation: label names the test instance, and tool is probed with tool_available
// before anything is written, so a missing tool skips the test instead of failing it.
struct ToolRecipe {
    const char* label;
    const char* tool;
    std::string command; // run in the source directory; {A} is the archive, {S} the pack script
};

// Names the recipe in test listings instead of dumping its bytes.
void PrintTo(const ToolRecipe& recipe, std::ostream* out) {
    *out << recipe.label;
}

// Replaces every {A} first and then every {S}, for example "python3 {S} {A} stored 0" becomes
// "python3 <scratch>/pack.py <scratch>/tool.zip stored 0"; the paths are inserted unquoted.
std::string expand(std::string command, const std::string& archive, const std::string& script) {
    for (const auto& [key, value] :
         {std::pair{std::string("{A}"), archive}, std::pair{std::string("{S}"), script}}) {
        // Searching again from the start after each replacement is needed because replacing shifts
        // every later position in the string.
        for (size_t at = command.find(key); at != std::string::npos; at = command.find(key)) {
            command.replace(at, key.size(), value);
        }
    }
    return command;
}

// Each test gets its own scratch directory and a fresh copy of the sample tree; archive() names a
// file that exists only after pack() has run the recipe.
class ToolArchive : public ::testing::TestWithParam<ToolRecipe> {
protected:
    // Packs the sample tree with the recipe; false (test skipped) when the tool is missing.
    bool pack() {
        const ToolRecipe& recipe = GetParam();
        if (!tool_available(recipe.tool)) {
            return false;
        }
        write_file(m_scratch.path("pack.py"),
                   Bytes(kPackScript, kPackScript + std::strlen(kPackScript)));
        // The tree goes under src and the archive to the scratch root, so commands run in src
        // never pack the archive or the scripts into themselves.
        write_tree(m_scratch.path("src"), m_files);
        const std::string command = expand(recipe.command, archive(), m_scratch.path("pack.py"));
        // EXPECT rather than ASSERT, so a failed pack still returns true and shows the command,
        // and the later oracle check then fails on the unreadable archive.
        EXPECT_TRUE(run_in(m_scratch.path("src"), command)) << command;
        return true;
    }

    std::string archive() const { return m_scratch.path("tool.zip"); }

    // The packed file an entry stands for; directory entries hold nothing.
    Bytes expected_content(const std::string& name) const {
        // A name with a leading "./" maps to the same key as one without, and a name missing from
        // the tree, such as a directory entry "sub/", expects empty content.
        std::string path = name.rfind("./", 0) == 0 ? name.substr(2) : name;
        const auto found = m_files.find(path);
        return found == m_files.end() ? Bytes{} : found->second;
    }

    ScratchDir m_scratch;
    std::map<std::string, Bytes> m_files = sample_tree();
};

// Checks every central-directory field the reader reports against the oracle; lengths are compared
// with the sizes of the oracle's raw name, extra and comment bytes.
void expect_same_entry(const archive_entry_info& info, const OracleEntry& oracle) {
    EXPECT_EQ(info.version_made_by, oracle.version_made_by);
    EXPECT_EQ(info.version_needed, oracle.version_needed);
    EXPECT_EQ(info.flags, oracle.flags);
    EXPECT_EQ(info.compression_method, oracle.method);
    EXPECT_EQ(info.crc32, oracle.crc32);
    EXPECT_EQ(info.compressed_size, oracle.compressed_size);
    EXPECT_EQ(info.uncompressed_size, oracle.uncompressed_size);
    EXPECT_EQ(info.name_length, oracle.name.size());
    EXPECT_EQ(info.extra_length, oracle.extra.size());
    EXPECT_EQ(info.comment_length, oracle.comment.size());
    EXPECT_EQ(info.disk_number_start, oracle.disk_number_start);
    EXPECT_EQ(info.internal_attributes, oracle.internal_attributes);
    EXPECT_EQ(info.external_attributes, oracle.external_attributes);

    const uint32_t* when = oracle.date_time;
    // Packs the DOS stamp: year minus 1980 in bits 25 to 31, month 21 to 24, day 16 to 20, hour 11
    // to 15, minute 5 to 10, and half the seconds in 0 to 4; zipfile derives date_time from this
    // field, so its seconds are even and halving loses nothing.
    const uint32_t dos = ((when[0] - 1980) << 25) | (when[1] << 21) | (when[2] << 16) |
                         (when[3] << 11) | (when[4] << 5) | (when[5] / 2);
    EXPECT_EQ(info.dos_date_time, dos);
    const archive_time& time = info.modification_time;
    EXPECT_EQ(time.year, when[0]);
    // The reader's month counts from zero while zipfile's runs from 1 to 12.
    EXPECT_EQ(time.month, when[1] - 1);
    EXPECT_EQ(time.day, when[2]);
    EXPECT_EQ(time.hours, when[3]);
    EXPECT_EQ(time.minutes, when[4]);
    EXPECT_EQ(time.seconds, when[5]);

    // Entries without a 0x9901 extra field leave all six oracle values at zero, so the reader must
    // report zeros there too.
    EXPECT_EQ(info.aes_tag, oracle.aes[0]);
    EXPECT_EQ(info.aes_data_size, oracle.aes[1]);
    EXPECT_EQ(info.aes_vendor_version, oracle.aes[2]);
    EXPECT_EQ(info.aes_vendor_id, oracle.aes[3]);
    EXPECT_EQ(info.aes_strength, oracle.aes[4]);
    EXPECT_EQ(info.aes_actual_method, oracle.aes[5]);
}

// Opens the current entry (with the password when it is encrypted) and reads it to its end.
ReadResult open_and_read(archive_handle* archive, const archive_entry_info& info, uint32_t piece,
                         int& close_result) {
    // Bit 0 of the general-purpose flags marks an encrypted entry; a plain entry is opened with a
    // null password and length 0.
    const bool encrypted = (info.flags & 1) != 0;
    const int opened = archive_open_entry(archive, encrypted ? kPassword : nullptr,
                                          encrypted ? static_cast<int>(std::strlen(kPassword)) : 0);
    EXPECT_EQ(opened, ARCHIVE_OK);
    ReadResult read = read_entry(archive, piece);
    // The entry is closed even when opening failed, and that close result goes back through
    // close_result.
    close_result = archive_close_entry(archive);
    return read;
}

// The walk the program's passes make, checking every entry against the oracle and its file.
TEST_P(ToolArchive, EveryEntryMatchesZipfileAndItsFile) {
    if (!pack()) {
        GTEST_SKIP() << GetParam().tool << " is not installed";
    }
    const OracleListing oracle = python_listing(m_scratch, archive());
    ASSERT_TRUE(oracle.ok);

    archive_handle* handle = archive_open(archive().c_str());
    ASSERT_NE(handle, nullptr);
    archive_global_info global{};
    ASSERT_EQ(archive_get_global_info(handle, &global), ARCHIVE_OK);
    // ASSERT, because the loop below indexes oracle.entries by the reader's count and would run
    // past its end otherwise.
    ASSERT_EQ(global.entry_count, oracle.entries.size());
    EXPECT_EQ(global.comment_length, oracle.comment_length);

    for (uint64_t index = 0; index < global.entry_count; ++index) {
        const OracleEntry& expected = oracle.entries[index];
        archive_entry_info info{};
        // The name length field holds at most 65535, so this buffer always has room for the
        // terminator checked below; static keeps 64 KiB off the stack.
        static char name[65536];
        ASSERT_EQ(archive_get_entry_info(handle, &info, name, sizeof name, nullptr, 0, nullptr, 0),
                  ARCHIVE_OK);
        const std::string entry_name(name, info.name_length);
        SCOPED_TRACE(entry_name);
        EXPECT_EQ(name[info.name_length], '\0');
        EXPECT_EQ(Bytes(entry_name.begin(), entry_name.end()), expected.name);
        expect_same_entry(info, expected);

        const Bytes content = expected_content(entry_name);
        // Each entry is read twice, in 8192-byte pieces and then byte by byte, so reopening must
        // restart from the beginning of its data.
        for (uint32_t piece : {8192u, 1u}) {
            int closed = ARCHIVE_INTERNAL_ERROR;
            const ReadResult read = open_and_read(handle, info, piece, closed);
            EXPECT_EQ(read.last, 0) << "piece " << piece;
            EXPECT_TRUE(read.bytes == content) << "piece " << piece;
            EXPECT_EQ(closed, ARCHIVE_OK) << "piece " << piece;
        }
        // Advancing only between entries leaves the final call after the loop to expect
        // ARCHIVE_END_OF_LIST.
        if (index + 1 < global.entry_count) {
            ASSERT_EQ(archive_next_entry(handle), ARCHIVE_OK);
        }
    }
    EXPECT_EQ(archive_next_entry(handle), ARCHIVE_END_OF_LIST);
    EXPECT_EQ(archive_close(handle), ARCHIVE_OK);
}

// Packs every top-level name in the source directory with the given zip encryption and method,
// using the shared password.
std::string seven_zip(const char* encryption, const char* method) {
    return std::string("7z a -tzip -p") + kPassword + " -mem=" + encryption + " -mm=" + method +
           " {A} *";
}

std::string bsdtar(const char* options) {
    return std::string("bsdtar --format zip --options ") + options + " --passphrase " + kPassword +
           " -cf {A} *";
}

// level is a compression flag such as -6 or -0; the recursive "." walk adds directory entries,
// which expected_content answers with empty content.
std::string info_zip(const char* level) {
    return std::string("zip -q -r ") + level + " -P " + kPassword + " {A} .";
}

// Each recipe's label becomes the test name, and a recipe whose tool is absent is skipped at run
// time.
INSTANTIATE_TEST_SUITE_P(
    Writers, ToolArchive,
    ::testing::Values(
        ToolRecipe{"python_stored", "python3", "python3 {S} {A} stored 0"},
        ToolRecipe{"python_deflated", "python3", "python3 {S} {A} deflated 0"},
        // Local headers with all-ones sizes and a ZIP64 field; the central sizes stay plain.
        ToolRecipe{"python_deflated_zip64_local", "python3", "python3 {S} {A} deflated 1"},
        ToolRecipe{"python_bzip2", "python3", "python3 {S} {A} bzip2 0"},
        ToolRecipe{"infozip_traditional_deflated", "zip", info_zip("-6")},
        ToolRecipe{"infozip_traditional_stored", "zip", info_zip("-0")},
        ToolRecipe{"7z_aes128_copy", "7z", seven_zip("AES128", "Copy")},
        ToolRecipe{"7z_aes128_deflate", "7z", seven_zip("AES128", "Deflate")},
        ToolRecipe{"7z_aes192_copy", "7z", seven_zip("AES192", "Copy")},
        ToolRecipe{"7z_aes192_deflate", "7z", seven_zip("AES192", "Deflate")},
        ToolRecipe{"7z_aes256_copy", "7z", seven_zip("AES256", "Copy")},
        ToolRecipe{"7z_aes256_deflate", "7z", seven_zip("AES256", "Deflate")},
        ToolRecipe{"7z_zipcrypto_copy", "7z", seven_zip("ZipCrypto", "Copy")},
        ToolRecipe{"7z_zipcrypto_deflate", "7z", seven_zip("ZipCrypto", "Deflate")},
        ToolRecipe{"7z_aes256_bzip2", "7z", seven_zip("AES256", "BZip2")},
        ToolRecipe{"7z_zipcrypto_bzip2", "7z", seven_zip("ZipCrypto", "BZip2")},
        ToolRecipe{"7z_bzip2", "7z", "7z a -tzip -mm=BZip2 {A} *"},
        ToolRecipe{"bsdtar_traditional", "bsdtar", bsdtar("zip:encryption=traditional")},
        ToolRecipe{"bsdtar_aes128", "bsdtar", bsdtar("zip:encryption=aes128")},
        ToolRecipe{"bsdtar_aes256", "bsdtar", bsdtar("zip:encryption=aes256")},
        ToolRecipe{"bsdtar_aes256_stored", "bsdtar",
                   bsdtar("zip:compression=store,zip:encryption=aes256")}),
    [](const ::testing::TestParamInfo<ToolRecipe>& info) { return std::string(info.param.label); });

} // namespace
