// Whole archives through the selection, the pass and the real reader: archives from our fixture
// writer under the deployed 64-byte binary password, and archives from independent tools under
// an ASCII password. The extracted files must be byte-identical to what went in.
#include "extract/extraction_pass.h"
#include "extract/selection_set.h"
#include "tests/archive/fixtures/sample_data.h"
#include "tests/archive/fixtures/zip_writer.h"
#include "tests/extract/support/disk_state.h"
#include "tests/extract/support/key_file.h"
#include "tests/extract/support/recording_prompter.h"
#include "tests/extract/support/temp_dir.h"
#include "tests/support/environment.h"
#include "tests/support/wine.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <map>
#include <optional>

namespace {

namespace fs = std::filesystem;
using zipfix::Bytes;
using zipfix::Encryption;

// Path below the target (a trailing "/" for an empty directory) and content.
using Tree = std::map<std::string, Bytes>;

Tree SampleTree() {
    return {
        {"docs/report.txt", zipfix::sample_content(70000, 1)},
        {"docs/deep/er/data.bin", zipfix::noise(20000, 2)},
        {"top.bin", zipfix::sample_content(9000, 3)},
        {"zero-length", {}},
    };
}

// Every entry with content; empty entries have a test of their own.
Tree SampleTreeWithContent() {
    Tree tree = SampleTree();
    tree.erase("zero-length");
    return tree;
}

// The selection that selecting every top-level row of the tree gives.
void ExtractEverything(const std::string& archivePath, const std::string& targetDirectory,
                       const Bytes& password, RecordingPrompter& prompter) {
    const TempDir keyDirectory;
    const KeyFile key(keyDirectory / "key", password);
    wxArrayString folders;
    folders.Add("docs");
    wxArrayString files;
    files.Add("top.bin");
    files.Add("zero-length");
    const SelectionSet selection(folders, files);
    ExtractionPass(selection, prompter)
        .Run(archivePath.c_str(), TargetFromChosenPath(wxString::FromUTF8(targetDirectory)));
}

void ExpectExtractedTree(const fs::path& target, const Tree& expected) {
    DiskState expectedPaths = {"docs/", "docs/deep/", "docs/deep/er/"};
    for (const auto& [path, content] : expected)
        expectedPaths.push_back(path + "=" + std::string(content.begin(), content.end()));
    std::sort(expectedPaths.begin(), expectedPaths.end());
    const DiskState actual = ReadDiskState(target);
    ASSERT_EQ(actual.size(), expectedPaths.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        // Compared one by one, so a mismatch names the file rather than dumping every byte.
        EXPECT_TRUE(actual[i] == expectedPaths[i]) << "at " << expectedPaths[i].substr(0, 40);
    }
}

struct FixtureCase {
    const char* name;
    Encryption encryption;
    uint8_t aesStrength;
    uint16_t method;
};

zipfix::EntryPlan Encrypted(const std::string& path, const Bytes& content, const FixtureCase& c) {
    zipfix::EntryPlan entry = zipfix::plain_entry(path, content, c.method);
    entry.encryption = c.encryption;
    entry.aes.strength = c.aesStrength;
    entry.password = zipfix::binary_password();
    return entry;
}

class FixtureArchives : public testing::TestWithParam<FixtureCase> {};

TEST_P(FixtureArchives, ExtractByteIdenticalUnderBinaryPassword) {
    const FixtureCase& c = GetParam();
    zipfix::ArchivePlan plan;
    for (const char* directory : {"docs/", "empty/"})
        plan.entries.push_back(zipfix::plain_entry(directory, {}, zipfix::kStored));
    for (const auto& [path, content] : SampleTreeWithContent())
        plan.entries.push_back(Encrypted(path, content, c));
    const TempDir root;
    const Bytes archive = zipfix::build_zip(plan);
    WriteWholeFile(root / "archive.zip", archive.data(), archive.size());

    RecordingPrompter prompter;
    ExtractEverything(root / "archive.zip", root / "out", zipfix::binary_password(), prompter);
    EXPECT_TRUE(prompter.Shown().empty()) << prompter.Shown().front();
    // The directory entry "empty/" stands alone and creates nothing.
    ExpectExtractedTree(root.Path() / "out", SampleTreeWithContent());
}

const FixtureCase kFixtureCases[] = {
    {"TraditionalStored", Encryption::traditional, 0, zipfix::kStored},
    {"TraditionalDeflated", Encryption::traditional, 0, zipfix::kDeflated},
    {"Aes128Stored", Encryption::winzip_aes, 1, zipfix::kStored},
    {"Aes128Deflated", Encryption::winzip_aes, 1, zipfix::kDeflated},
    {"Aes192Stored", Encryption::winzip_aes, 2, zipfix::kStored},
    {"Aes192Deflated", Encryption::winzip_aes, 2, zipfix::kDeflated},
    {"Aes256Stored", Encryption::winzip_aes, 3, zipfix::kStored},
    {"Aes256Deflated", Encryption::winzip_aes, 3, zipfix::kDeflated},
};

// An empty deflated entry still has a deflate stream (and, under AES, an authentication code
// over it) that the reader must consume and check although no byte comes out.
TEST(EmptyEntries, ExtractAsEmptyFilesWhateverTheEncryptionAndMethod) {
    zipfix::ArchivePlan plan;
    DiskState expected;
    for (const FixtureCase& c : kFixtureCases) {
        plan.entries.push_back(Encrypted(c.name, {}, c));
        expected.push_back(std::string(c.name) + "=");
    }
    std::sort(expected.begin(), expected.end());
    const TempDir root;
    const Bytes archive = zipfix::build_zip(plan);
    WriteWholeFile(root / "archive.zip", archive.data(), archive.size());
    const KeyFile key(root / "key", zipfix::binary_password());
    wxArrayString files;
    for (const FixtureCase& c : kFixtureCases)
        files.Add(c.name);
    const SelectionSet selection(wxArrayString(), files);
    RecordingPrompter prompter;
    ExtractionPass(selection, prompter)
        .Run((root / "archive.zip").c_str(),
             TargetFromChosenPath(wxString::FromUTF8(root / "out")));
    EXPECT_EQ(prompter.Shown(), std::vector<std::string>());
    EXPECT_EQ(ReadDiskState(root.Path() / "out"), expected);
}

INSTANTIATE_TEST_SUITE_P(Encryptions, FixtureArchives, testing::ValuesIn(kFixtureCases),
                         [](const testing::TestParamInfo<FixtureCase>& info) {
                             return std::string(info.param.name);
                         });

struct ToolCase {
    const char* name;
    const char* tool;    // must be on the PATH
    const char* command; // run inside the source tree; {P} the password, {A} the archive
};

class ToolArchives : public testing::TestWithParam<ToolCase> {};

TEST_P(ToolArchives, ExtractByteIdenticalUnderAsciiPassword) {
    const ToolCase& c = GetParam();
    if (std::system((std::string("command -v ") + c.tool + " >/dev/null").c_str()) != 0)
        GTEST_SKIP() << c.tool << " is not installed";
    const TempDir root;
    const fs::path source = root.Path() / "src";
    for (const auto& [path, content] : SampleTree()) {
        fs::create_directories((source / path).parent_path());
        WriteWholeFile(source / path, content.data(), content.size());
    }
    fs::create_directories(source / "empty");

    const Bytes password = zipfix::ascii_password();
    std::string command = c.command;
    for (const auto& [key, value] :
         {std::pair<std::string, std::string>{"{P}", std::string(password.begin(), password.end())},
          {"{A}", root / "archive.zip"}}) {
        for (size_t at; (at = command.find(key)) != std::string::npos;)
            command.replace(at, key.size(), value);
    }
    ASSERT_EQ(std::system(("cd '" + source.string() + "' && " + command + " >/dev/null").c_str()),
              0)
        << command;

    RecordingPrompter prompter;
    ExtractEverything(root / "archive.zip", root / "out", password, prompter);
    EXPECT_TRUE(prompter.Shown().empty()) << prompter.Shown().front();
    ExpectExtractedTree(root.Path() / "out", SampleTree());
}

const ToolCase kToolCases[] = {
    {"ZipTraditionalDeflated", "zip", "zip -q -r -P {P} {A} docs empty top.bin zero-length"},
    {"ZipTraditionalStored", "zip", "zip -q -0 -r -P {P} {A} docs empty top.bin zero-length"},
    {"SevenZipTraditionalDeflated", "7z",
     "7z a -tzip -p{P} -mem=ZipCrypto -mx=5 {A} docs empty top.bin zero-length"},
    {"SevenZipAes128Stored", "7z",
     "7z a -tzip -p{P} -mem=AES128 -mx=0 {A} docs empty top.bin zero-length"},
    {"SevenZipAes192Deflated", "7z",
     "7z a -tzip -p{P} -mem=AES192 -mx=5 {A} docs empty top.bin zero-length"},
    {"SevenZipAes256Deflated", "7z",
     "7z a -tzip -p{P} -mem=AES256 -mx=9 {A} docs empty top.bin zero-length"},
    {"BsdtarAes256Deflated", "bsdtar",
     "bsdtar --format zip --options zip:encryption=aes256 --passphrase {P} -cf {A} docs empty "
     "top.bin zero-length"},
    {"BsdtarTraditionalStored", "bsdtar",
     "bsdtar --format zip --options zip:encryption=zipcrypt,zip:compression=store --passphrase "
     "{P} -cf {A} docs empty top.bin zero-length"},
};

INSTANTIATE_TEST_SUITE_P(Tools, ToolArchives, testing::ValuesIn(kToolCases),
                         [](const testing::TestParamInfo<ToolCase>& info) {
                             return std::string(info.param.name);
                         });

// Written files carry the archive's modification times, as the peers restore them: the extended
// timestamp field (0x5455) when an entry has one, else the DOS date and time read as local time.
// The zone is one without summer time, five hours west of UTC, so that a time read as UTC or
// with a wrong offset shows.
class ArchiveTimes : public testing::Test {
protected:
    void SetUp() override {
        const char* zone = std::getenv("TZ");
        m_zone = zone != nullptr ? std::optional<std::string>(zone) : std::nullopt;
        SetEnvironment("TZ", "EST5");
        ReadZone();
    }
    void TearDown() override {
        if (m_zone)
            SetEnvironment("TZ", *m_zone);
        else
            UnsetEnvironment("TZ");
        ReadZone();
    }

    static void ReadZone() {
#ifdef _WIN32
        _tzset();
#else
        tzset();
#endif
    }

    static int64_t ModificationTime(const fs::path& path) {
#ifdef _WIN32
        struct _stat64 status {};
        _wstat64(path.c_str(), &status);
#else
        struct stat status {};
        stat(path.c_str(), &status);
#endif
        return status.st_mtime;
    }

    std::optional<std::string> m_zone;
};

// The archivers run on Linux only: a Windows build's tests run under Wine.
#ifndef _WIN32
// 2015-06-01 12:34:56 UTC: even seconds, which the DOS form keeps exactly.
constexpr int64_t kSourceTime = 1433162096;

TEST_F(ArchiveTimes, FilesFromToolArchivesCarryTheirSourcesTimes) {
    struct Tool {
        const char* tool;
        const char* command; // {P} the password, {A} the archive
    };
    // zip writes the extended timestamp; 7-Zip only the DOS time (in local time).
    const Tool tools[] = {
        {"zip", "zip -q -r -P {P} {A} docs top.bin"},
        {"7z", "7z a -tzip -p{P} -mem=AES256 -mx=5 {A} docs top.bin"},
    };
    for (const Tool& t : tools) {
        SCOPED_TRACE(t.tool);
        if (std::system((std::string("command -v ") + t.tool + " >/dev/null").c_str()) != 0)
            GTEST_SKIP() << t.tool << " is not installed";
        const TempDir root;
        const fs::path source = root.Path() / "src";
        for (const char* path : {"docs/report.txt", "top.bin"}) {
            fs::create_directories((source / path).parent_path());
            WriteWholeFile(source / path, path, 4);
            const timespec times[2] = {{kSourceTime, 0}, {kSourceTime, 0}};
            ASSERT_EQ(utimensat(AT_FDCWD, (source / path).c_str(), times, 0), 0);
        }
        const Bytes password = zipfix::ascii_password();
        std::string command = t.command;
        command.replace(command.find("{P}"), 3, std::string(password.begin(), password.end()));
        command.replace(command.find("{A}"), 3, root / "archive.zip");
        ASSERT_EQ(
            std::system(("cd '" + source.string() + "' && " + command + " >/dev/null").c_str()), 0);

        RecordingPrompter prompter;
        ExtractEverything(root / "archive.zip", root / "out", password, prompter);
        EXPECT_EQ(prompter.Shown(), std::vector<std::string>());
        EXPECT_EQ(ModificationTime(root.Path() / "out/top.bin"), kSourceTime);
        EXPECT_EQ(ModificationTime(root.Path() / "out/docs/report.txt"), kSourceTime);
    }
}
#endif

// The extended timestamp: a flags byte (bit 0: the modification time follows), the time.
Bytes ExtendedTimestamp(uint8_t flags, uint32_t seconds) {
    Bytes data = {flags};
    for (int shift = 0; shift < 32; shift += 8)
        data.push_back(static_cast<uint8_t>(seconds >> shift));
    return zipfix::extra_field(0x5455, data);
}

TEST_F(ArchiveTimes, TheExtendedTimestampComesBeforeTheDosTime) {
    struct Case {
        const char* name;
        uint32_t dosDateTime;
        Bytes extra;
        std::optional<int64_t> expected; // none: the time of the writing
    };
    // 2025-12-14 09:19:26 local time is 14:19:26 UTC.
    const uint32_t dos = 0x5B8E4A6D;
    const int64_t dosTime = 1765721966;
    const Case cases[] = {
        {"extended", dos, ExtendedTimestamp(0x01, 1000000000), 1000000000},
        {"extended with access time", dos, ExtendedTimestamp(0x03, 1000000000), 1000000000},
        {"extended before 1970", dos, ExtendedTimestamp(0x01, 0xF0000000u), -268435456},
        {"extended without modification time", dos, ExtendedTimestamp(0x02, 1000000000), dosTime},
        {"extended cut short", dos, zipfix::extra_field(0x5455, {0x01, 0x00}), dosTime},
        {"dos", dos, {}, dosTime},
        // Month 0 is no date: the file keeps the time of its writing.
        {"invalid dos", 0x5A0E4A6D, {}, std::nullopt},
    };
    zipfix::ArchivePlan plan;
    wxArrayString files;
    for (const Case& c : cases) {
        zipfix::EntryPlan entry = Encrypted(c.name, zipfix::bytes_of("t"),
                                            {"", Encryption::traditional, 0, zipfix::kStored});
        entry.dos_date_time = c.dosDateTime;
        entry.extra_central = c.extra;
        plan.entries.push_back(entry);
        files.Add(c.name);
    }
    const TempDir root;
    const Bytes archive = zipfix::build_zip(plan);
    WriteWholeFile(root / "archive.zip", archive.data(), archive.size());
    const KeyFile key(root / "key", zipfix::binary_password());
    const SelectionSet selection(wxArrayString(), files);
    RecordingPrompter prompter;
    const int64_t before = std::time(nullptr);
    ExtractionPass(selection, prompter)
        .Run((root / "archive.zip").c_str(),
             TargetFromChosenPath(wxString::FromUTF8(root / "out")));
    EXPECT_EQ(prompter.Shown(), std::vector<std::string>());
    for (const Case& c : cases) {
        // Wine keeps no file time before 1970 (it sets them through the Unix epoch); Windows does.
        if (c.expected && *c.expected < 0 && RunningUnderWine())
            continue;
        const int64_t written = ModificationTime(root.Path() / "out" / c.name);
        if (c.expected)
            EXPECT_EQ(written, *c.expected) << c.name;
        else
            EXPECT_GE(written, before) << c.name;
    }
}

} // namespace
