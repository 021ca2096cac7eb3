// Entry names that are not plain ASCII, from the writers that make them: the tree's texts, the
// selection made from the tree, and the names the files get on disk all come from one decoding.
#include "browse/archive_tree.h"
#include "browse/listing_pass.h"
#include "extract/archive_tree_items.h"
#include "extract/extraction_pass.h"
#include "extract/selection_collection.h"
#include "extract/selection_set.h"
#include "fixtures/sample_data.h"
#include "fixtures/zip_writer.h"
#include "support/disk_state.h"
#include "support/key_file.h"
#include "support/recording_prompter.h"
#include "support/temp_dir.h"

#include "archive/archive.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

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
    DiskState extracted;                // after extracting everything; empty: not extractable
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
     {}},
    {"UnicodePathFieldNamesTheEntry",
     nullptr,
     [](const fs::path&, const std::string& archive) {
         return WriteFixture(archive, "R?sum?.pdf", 0, UnicodePathField("R?sum?.pdf", kResume));
     },
     {kResume},
     {kResume + "=content"}},
    {"MarkedButInvalidUtf8IsIso88591",
     nullptr,
     [](const fs::path&, const std::string& archive) {
         return WriteFixture(archive, "bad\xff.txt", kUtf8Flag);
     },
     {"bad\xc3\xbf.txt"},
     {"bad\xc3\xbf.txt=content"}},
    {"UnmarkedIsIso88591",
     nullptr,
     [](const fs::path&, const std::string& archive) {
         return WriteFixture(archive, "caf\xe9/men\xfc.txt", 0);
     },
     {"caf\xc3\xa9", "caf\xc3\xa9/men\xc3\xbc.txt"},
     {"caf\xc3\xa9/", "caf\xc3\xa9/men\xc3\xbc.txt=content"}},
};

void PrintTo(const NameCase& c, std::ostream* out) {
    *out << c.label;
}

class QuietReporter : public ListingFailureReporter {
public:
    void ReportListingFailure(const wxString& message) override {
        ADD_FAILURE() << message.utf8_string();
    }
};

// Every node's full path, depth first in the tree's order.
void CollectPaths(const ArchiveTree& tree, TreeNodeId node, const std::string& prefix,
                  std::vector<std::string>& paths, std::vector<SelectableTree::Item>& topLevel) {
    for (TreeNodeId child = tree.FirstChild(node); child != kNoTreeNode;
         child = tree.NextSibling(child)) {
        const std::string path = prefix + std::string(tree.Text(child));
        paths.push_back(path);
        if (node == ArchiveTree::kRoot)
            topLevel.push_back(ArchiveTreeItems::ItemOf(child));
        CollectPaths(tree, child, path + "/", paths, topLevel);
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

    archive_handle* archive = archive_open(archivePath.c_str());
    ASSERT_NE(archive, nullptr);
    ArchiveTree tree;
    QuietReporter reporter;
    ListArchiveEntries(archive, tree, reporter);
    archive_close(archive);
    tree.Order();
    std::vector<std::string> paths;
    std::vector<SelectableTree::Item> topLevel;
    CollectPaths(tree, ArchiveTree::kRoot, "", paths, topLevel);
    EXPECT_EQ(paths, c.treePaths);
    if (c.extracted.empty())
        return;

    wxArrayString folders;
    wxArrayString files;
    CollectSelectionPaths(SelectedItemsOf(ArchiveTreeItems(tree), topLevel), folders, files);
    const SelectionSet selection(folders, files);
    const Bytes password = c.tool != nullptr ? zipfix::ascii_password() : zipfix::binary_password();
    const KeyFile key(root / "key", password);
    RecordingPrompter prompter;
    archive_handle* handle = nullptr;
    const std::string target = root / "out";
    ExtractionPass(selection, prompter)
        .Run(archivePath.c_str(), {target, wxString::FromUTF8(target)}, handle);
    EXPECT_EQ(prompter.Shown(), std::vector<std::string>());
    EXPECT_EQ(ReadDiskState(target), c.extracted);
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
