// Whole archives through the selection, the pass and the real reader: archives from our fixture
// writer under the deployed 64-byte binary password, and archives from independent tools under
// an ASCII password. The extracted files must be byte-identical to what went in.
#include "extract/extraction_pass.h"
#include "extract/selection_set.h"
#include "fixtures/sample_data.h"
#include "fixtures/zip_writer.h"
#include "support/disk_state.h"
#include "support/key_file.h"
#include "support/recording_prompter.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>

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

} // namespace
