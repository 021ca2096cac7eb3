// Entry names that are not plain ASCII, from the writers that make them: the tree's texts, the
// selection made from the tree, and the names the files get on disk all come from one decoding.
// ISO-8859-1 names stay as they are.
#include "browse/archive_tree.h"
#include "tests/archive/fixtures/sample_data.h"
#include "tests/archive/fixtures/zip_writer.h"
#include "tests/extract/support/disk_state.h"
#include "tests/extract/support/temp_dir.h"
#include "tests/extract/support/window_passes.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>

namespace {

namespace fs = std::filesystem;
using zipfix::Bytes;

const std::string kResume = "R\xc3\xa9sum\xc3\xa9.pdf";                         // Résumé.pdf
const std::string kPrivet = "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82"; // Привет
const std::string kNihongo = "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e.txt";        // 日本語.txt

// The names of the tools' archives: a Latin, a Cyrillic and a Japanese one.
const DiskState kToolFiles = {kResume + "=latin", kPrivet + "/",
                              kPrivet + "/" + kNihongo + "=japanese"};

struct NameCase {
    const char* label;
    const char* tool; // must be on the PATH; null for our fixture writer
    // Writes the archive; `source` holds kToolFiles for the tools.
    std::function<std::string(const fs::path& source, const std::string& archive)> make;
    std::vector<std::string> treePaths; // every node, full path, in tree order
    // After extracting everything; none when the writer cannot encrypt.
    std::optional<DiskState> extracted;
};

std::string Quoted(const std::string& text) {
    return "'" + text + "'";
}

std::string ToolCommand(const std::string& command, const fs::path& source) {
    return "cd " + Quoted(source.string()) + " && " + command + " >/dev/null 2>&1";
}

std::string AsciiPassword() {
    const Bytes password = zipfix::ascii_password();
    return std::string(password.begin(), password.end());
}

// Info-ZIP's zip marks no name as UTF-8 and, here, writes no Unicode Path field: the stored bytes
// of the UTF-8 locale are all there is to go by. Python's zipfile, an independent reader,
// confirms that every central header carries neither flag bit 11 nor a 0x7075 field.
const char* const kNeitherMarkNorUnicodePathField =
    "python3 -c 'import struct, sys, zipfile\n"
    "for info in zipfile.ZipFile(sys.argv[1]).infolist():\n"
    "    assert not info.flag_bits & 0x800, info.orig_filename\n"
    "    at = 0\n"
    "    while at + 4 <= len(info.extra):\n"
    "        field, size = struct.unpack_from(\"<HH\", info.extra, at)\n"
    "        assert field != 0x7075, info.orig_filename\n"
    "        at += 4 + size' ";

// One encrypted entry of our fixture writer under the binary password, with its stored name
// bytes and flags as given.
std::string WriteFixture(const std::string& archive, const std::string& storedName, uint16_t flags,
                         const Bytes& extraCentral = {}) {
    zipfix::EntryPlan entry = zipfix::plain_entry(storedName, zipfix::bytes_of("content"));
    entry.encryption = zipfix::Encryption::traditional;
    entry.password = zipfix::binary_password();
    entry.extra_central = extraCentral;
    entry.edit_central = [flags](zipfix::CentralHeader& header) { header.flags |= flags; };
    entry.edit_local = [flags](zipfix::LocalRecord& record) { record.header.flags |= flags; };
    zipfix::ArchivePlan plan;
    plan.entries.push_back(entry);
    const Bytes bytes = zipfix::build_zip(plan);
    WriteWholeFile(archive, bytes.data(), bytes.size());
    return "";
}

// Info-ZIP's Unicode Path field (0x7075, version 1) for a stored name.
Bytes UnicodePathField(const std::string& storedName, const std::string& utf8Name) {
    const auto crc =
        static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(storedName.data()),
                                    static_cast<uInt>(storedName.size())));
    Bytes data = {1};
    for (int shift = 0; shift < 32; shift += 8)
        data.push_back(static_cast<uint8_t>(crc >> shift));
    data.insert(data.end(), utf8Name.begin(), utf8Name.end());
    return zipfix::extra_field(0x7075, data);
}

constexpr uint16_t kUtf8Flag = 0x0800;

const NameCase kCases[] = {
    {"SevenZipMarksUtf8",
     "7z",
     [](const fs::path& source, const std::string& archive) {
         return ToolCommand("7z a -tzip -p" + AsciiPassword() + " -mem=AES256 " + Quoted(archive) +
                                " " + Quoted(kResume) + " " + Quoted(kPrivet),
                            source);
     },
     {kPrivet, kPrivet + "/" + kNihongo, kResume},
     kToolFiles},
    {"BsdtarMarksUtf8",
     "bsdtar",
     [](const fs::path& source, const std::string& archive) {
         return ToolCommand("bsdtar --format zip --options zip:encryption=zipcrypt --passphrase " +
                                AsciiPassword() + " -cf " + Quoted(archive) + " " +
                                Quoted(kResume) + " " + Quoted(kPrivet),
                            source);
     },
     {kPrivet, kPrivet + "/" + kNihongo, kResume},
     kToolFiles},
    {"InfoZipLeavesUtf8Unmarked",
     "zip",
     [](const fs::path& source, const std::string& archive) {
         return ToolCommand("LC_ALL=C.UTF-8 zip -q -r -P " + AsciiPassword() + " " +
                                Quoted(archive) + " " + Quoted(kResume) + " " + Quoted(kPrivet) +
                                " && " + kNeitherMarkNorUnicodePathField + Quoted(archive),
                            source);
     },
     {kPrivet, kPrivet + "/" + kNihongo, kResume},
     kToolFiles},
    // zipfile cannot encrypt, so its archive is only listed.
    {"PythonZipfileMarksUtf8",
     "python3",
     [](const fs::path&, const std::string& archive) {
         return "python3 -c 'import sys, zipfile\n"
                "with zipfile.ZipFile(sys.argv[1], \"w\") as z:\n"
                "    z.writestr(sys.argv[2], \"x\")\n"
                "    z.writestr(sys.argv[3], \"y\")' " +
                Quoted(archive) + " " + Quoted(kResume) + " " + Quoted(kPrivet + "/" + kNihongo);
     },
     {kPrivet, kPrivet + "/" + kNihongo, kResume},
     std::nullopt},
    {"UnicodePathFieldNamesTheEntry",
     nullptr,
     [](const fs::path&, const std::string& archive) {
         return WriteFixture(archive, "R?sum?.pdf", 0, UnicodePathField("R?sum?.pdf", kResume));
     },
     {kResume},
     {{kResume + "=content"}}},
    {"MarkedButInvalidUtf8IsIso88591",
     nullptr,
     [](const fs::path&, const std::string& archive) {
         return WriteFixture(archive, "bad\xff.txt", kUtf8Flag);
     },
     {"bad\xc3\xbf.txt"},
     {{"bad\xc3\xbf.txt=content"}}},
    {"UnmarkedIsIso88591",
     nullptr,
     [](const fs::path&, const std::string& archive) {
         return WriteFixture(archive, "caf\xe9/men\xfc.txt", 0);
     },
     {"caf\xc3\xa9", "caf\xc3\xa9/men\xc3\xbc.txt"},
     {{"caf\xc3\xa9/", "caf\xc3\xa9/men\xc3\xbc.txt=content"}}},
    // The stored bytes say whether an entry is a folder entry; a field that says otherwise is
    // not this entry's name.
    {"UnicodePathFieldCannotMakeAFileAFolder",
     nullptr,
     [](const fs::path&, const std::string& archive) {
         return WriteFixture(archive, "x", 0, UnicodePathField("x", "xdir/"));
     },
     {"x"},
     {{"x=content"}}},
    {"UnicodePathFieldCannotMakeAFolderAFile",
     nullptr,
     [](const fs::path&, const std::string& archive) {
         return WriteFixture(archive, "d/", 0, UnicodePathField("d/", "dfile"));
     },
     {},
     {{}}},
};

void PrintTo(const NameCase& c, std::ostream* out) {
    *out << c.label;
}

// Every node's full path, depth first in the tree's order.
void CollectPaths(const ArchiveTree& tree, TreeNodeId node, const std::string& prefix,
                  std::vector<std::string>& paths) {
    for (TreeNodeId child = tree.FirstChild(node); child != kNoTreeNode;
         child = tree.NextSibling(child)) {
        const std::string path = prefix + std::string(tree.Text(child));
        paths.push_back(path);
        CollectPaths(tree, child, path + "/", paths);
    }
}

class EntryNames : public testing::TestWithParam<NameCase> {};

TEST_P(EntryNames, TreeSelectionAndDiskAgree) {
    const NameCase& c = GetParam();
    if (c.tool != nullptr &&
        std::system((std::string("command -v ") + c.tool + " >/dev/null").c_str()) != 0)
        GTEST_SKIP() << c.tool << " is not installed";
    const TempDir root;
    const fs::path source = root.Path() / "src";
    fs::create_directories(source);
    CreateDiskState(source, {kPrivet + "/" + kNihongo + "=japanese", kResume + "=latin"});
    const std::string archivePath = root / "archive.zip";
    const std::string command = c.make(source, archivePath);
    if (!command.empty()) {
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    const ArchiveTree tree = ListedTree(archivePath);
    std::vector<std::string> paths;
    CollectPaths(tree, ArchiveTree::kRoot, "", paths);
    EXPECT_EQ(paths, c.treePaths);
    if (!c.extracted)
        return;

    const Bytes password = c.tool != nullptr ? zipfix::ascii_password() : zipfix::binary_password();
    const std::string target = root / "out";
    EXPECT_EQ(ExtractSelected(tree, TopLevelItems(tree), archivePath, target, password),
              std::vector<std::string>());
    EXPECT_EQ(fs::exists(target) ? ReadDiskState(target) : DiskState(), *c.extracted);
}

INSTANTIATE_TEST_SUITE_P(Writers, EntryNames, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<NameCase>& info) {
                             return std::string(info.param.label);
                         });

// Info-ZIP's own unzip, an independent reader of the Unicode Path field, names the fixture's
// entry as the decoding does.
TEST(UnicodePathFixture, UnzipReadsTheSameName) {
    if (std::system("command -v unzip >/dev/null") != 0)
        GTEST_SKIP() << "unzip is not installed";
    const TempDir root;
    const std::string archivePath = root / "archive.zip";
    WriteFixture(archivePath, "R?sum?.pdf", 0, UnicodePathField("R?sum?.pdf", kResume));
    std::FILE* listing = popen(("LC_ALL=C.UTF-8 unzip -Z1 " + Quoted(archivePath)).c_str(), "r");
    ASSERT_NE(listing, nullptr);
    char line[256] = {};
    ASSERT_NE(std::fgets(line, sizeof line, listing), nullptr);
    pclose(listing);
    EXPECT_EQ(std::string(line), kResume + "\n");
}

} // namespace
