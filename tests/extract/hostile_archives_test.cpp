// Archives made to turn the extraction against the analyst, through the listing and the real
// extraction pass with everything selected: what the tree shows, the boxes, what lands on disk,
// and bounds on time and memory where the attack was about them. Names that are no plain
// relative path go through the check pass as well.
#include "browse/archive_tree.h"
#include "extract/archive_tree_items.h"
#include "extract/extraction_pass.h"
#include "extract/selection_collection.h"
#include "extract/selection_set.h"
#include "extract/verification_pass.h"
#include "tests/archive/fixtures/sample_data.h"
#include "tests/archive/fixtures/zip_writer.h"
#include "tests/extract/support/disk_state.h"
#include "tests/extract/support/key_file.h"
#include "tests/extract/support/recording_prompter.h"
#include "tests/extract/support/temp_dir.h"
#include "tests/extract/support/window_passes.h"
#include "tests/support/native_separators.h"
#include "tests/support/placeholders.h"
#include "tests/support/quarantine_entries.h"

#include "archive/archive.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>

namespace {

namespace fs = std::filesystem;
using zipfix::Bytes;
using zipfix::EntryPlan;

// A central record whose uncompressed size says `declared`, whatever the data holds; the local
// header says so too, so only the data can tell.
EntryPlan Declaring(EntryPlan entry, uint32_t declared) {
    entry.edit_local = [declared](zipfix::LocalRecord& record) {
        record.header.uncompressed_size = declared;
    };
    entry.edit_central = [declared](zipfix::CentralHeader& header) {
        header.uncompressed_size = declared;
    };
    return entry;
}

constexpr size_t kBombSize = 64u << 20;

struct HostileCase {
    const char* name;
    std::function<zipfix::ArchivePlan()> plan;
    size_t listedFiles;             // file nodes in the tree: the listing shows every entry
    std::vector<std::string> shown; // "{D}" the target directory
    // What is on disk afterwards, checked without reading a bomb's output into memory.
    std::function<void(const fs::path& out)> check;
    bool wrongKey = false;
    double maxSeconds = 0; // bounds where the attack was about time or memory; 0: none
    long maxGrowthKiB = 0;
};

void PrintTo(const HostileCase& c, std::ostream* out) {
    *out << c.name;
}

std::function<void(const fs::path&)> Exactly(DiskState expected) {
    return [expected](const fs::path& out) {
        EXPECT_EQ(fs::exists(out) ? ReadDiskState(out) : DiskState{}, expected);
    };
}

// The lines a table case expects to be shown, written with '/' and the placeholder {D} for the
// target directory.
std::vector<std::string> ShownLines(std::vector<std::string> shown, const std::string& target) {
    for (std::string& line : shown)
        line = WithNativeSeparators(line);
    return Expand(std::move(shown), "{D}", target);
}

// Names of one length, so that a central record pointing at another entry's local header
// passes the local header check and only the overlap refuses it.
zipfix::ArchivePlan TwentyRecordsOneLocalHeader() {
    zipfix::ArchivePlan plan;
    for (int i = 0; i < 20; ++i) {
        plan.entries.push_back(Encrypted(zipfix::plain_entry(
            "f" + std::to_string(100 + i), zipfix::noise(5000, 1), zipfix::kStored)));
        if (i > 0)
            plan.entries.back().local_header_of = 0;
    }
    return plan;
}

// A complete local record hidden in the entry's own central comment, the central header
// pointing at it.
zipfix::ArchivePlan RecordInsideTheCentralDirectory() {
    zipfix::ArchivePlan plan;
    plan.entries = {Encrypted(zipfix::plain_entry("x", zipfix::noise(300, 2), zipfix::kStored))};
    const Bytes plain = zipfix::build_zip(plan);
    const size_t recordLength = 31 + 300 + 12;
    plan.entries[0].comment = Bytes(plain.begin(), plain.begin() + recordLength);
    const auto hidden = static_cast<uint32_t>(recordLength + 46 + 1);
    plan.entries[0].edit_central = [hidden](zipfix::CentralHeader& header) {
        header.local_header_offset = hidden;
    };
    return plan;
}

std::string DeepName() {
    std::string name;
    for (int level = 0; level < 32767; ++level)
        name += "d/";
    return name + "f";
}

long PeakKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return 0;
}

const HostileCase kCases[] = {
    {"OverlapBombFailsAtItsFirstEntry",
     TwentyRecordsOneLocalHeader,
     20,
     {"Error: Failed to extract file '{D}/f100"},
     Exactly({"f100="})},
    {"RecordPointingIntoTheCentralDirectory",
     RecordInsideTheCentralDirectory,
     1,
     {"Error: Failed to extract file '{D}/x"},
     Exactly({"x="})},
    {"DeflateBombWithHonestSizesIsWrittenInBoundedMemory",
     [] {
         zipfix::ArchivePlan plan;
         plan.entries = {
             Encrypted(zipfix::plain_entry("zeros", Bytes(kBombSize, 0), zipfix::kDeflated))};
         return plan;
     },
     1,
     {},
     [](const fs::path& out) { EXPECT_EQ(fs::file_size(out / "zeros"), kBombSize); },
     false,
     0,
     32 * 1024},
    {"DeflateBombWithALyingSizeStopsAtTheDeclaredSize",
     [] {
         zipfix::ArchivePlan plan;
         plan.entries = {Declaring(
             Encrypted(zipfix::plain_entry("zeros", Bytes(kBombSize, 0), zipfix::kDeflated)),
             1000)};
         return plan;
     },
     1,
     {"Error: Failed to extract file '{D}/zeros"},
     Exactly({"zeros=" + std::string(1000, '\0')}),
     false,
     5.0,
     32 * 1024},
    {"DeepNameFailsAsAPathTooLongAtOnce",
     [] {
         zipfix::ArchivePlan plan;
         plan.entries = {Stored(DeepName(), "deep")};
         return plan;
     },
     1,
     {"Error: Failed to create directory '{D}/" + DeepName().substr(0, 65533) + "'!"},
     Exactly({}),
     false,
     2.0,
     100 * 1024},
    {"Bzip2WithTheRightKeyIsDecompressed",
     [] {
         zipfix::ArchivePlan plan;
         plan.entries = {Encrypted(
             zipfix::plain_entry("b.txt", zipfix::sample_content(50000, 3), zipfix::kBzip2))};
         return plan;
     },
     1,
     {},
     [](const fs::path& out) {
         const Bytes expected = zipfix::sample_content(50000, 3);
         EXPECT_EQ(ReadWholeFile(out / "b.txt"), std::string(expected.begin(), expected.end()));
     }},
    {"Bzip2WithAWrongKeyFails",
     [] {
         zipfix::ArchivePlan plan;
         plan.entries = {Encrypted(zipfix::plain_entry("b.txt", zipfix::sample_content(50000, 3),
                                                       zipfix::kBzip2)),
                         Stored("never", "n")};
         return plan;
     },
     2,
     {"Error: Failed to extract file '{D}/b.txt"},
     [](const fs::path& out) {
         const Bytes right = zipfix::sample_content(50000, 3);
         EXPECT_NE(ReadWholeFile(out / "b.txt"), std::string(right.begin(), right.end()));
         EXPECT_FALSE(fs::exists(out / "never"));
     },
     true},
    // The last central header declares more extra field than the file holds: the name is read
    // without its Unicode Path field, and the entry is listed and written all the same.
    {"ExtraFieldRunningPastTheEndOfTheFile",
     [] {
         zipfix::ArchivePlan plan;
         plan.entries = {Stored("first", "1"), Stored("last", "2")};
         plan.entries[1].edit_central = [](zipfix::CentralHeader& header) {
             header.extra_length = 0xFFFF;
         };
         return plan;
     },
     2,
     {},
     Exactly({"first=1", "last=2"})},
// Windows holds no control character in a name: its refusal is tested with the target
// directory's own rules there.
#ifndef _WIN32
    // Control characters are a file name's own: written as they are, escaped only when printed.
    {"ControlCharactersInNamesLandAsTheyAre",
     [] {
         zipfix::ArchivePlan plan;
         plan.entries = {Stored("a\x1b[31mb\nc\x7f", "x")};
         return plan;
     },
     1,
     {},
     Exactly({"a\x1b[31mb\nc\x7f=x"})},
#endif
};

class HostileArchive : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileArchive, ListsEveryEntryAndExtractsOnlyWhatIsSound) {
    const HostileCase& c = GetParam();
    const TempDir root;
    const Bytes archive = zipfix::build_zip(c.plan());
    WriteWholeFile(root / "archive.zip", archive.data(), archive.size());

    const ArchiveTree tree = ListedTree(root / "archive.zip");
    size_t files = 0;
    for (TreeNodeId node = 1; node < tree.NodeCount(); ++node)
        files += tree.IsLastNode(node);
    EXPECT_EQ(files, c.listedFiles);

    wxArrayString folders;
    wxArrayString fileList;
    CollectSelectionPaths(SelectedItemsOf(ArchiveTreeItems(tree), TopLevelItems(tree)), folders,
                          fileList);
    const SelectionSet selection(folders, fileList);
    Bytes key = zipfix::binary_password();
    if (c.wrongKey)
        key[0] ^= 0x01;
    const KeyFile keyFile(root / "key", key);
    RecordingPrompter prompter;
    const std::string target = root / "out";
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = PeakKiB();
    const auto start = std::chrono::steady_clock::now();
    ExtractionPass(selection, prompter)
        .Run((root / "archive.zip").c_str(), TargetFromChosenPath(wxString::FromUTF8(target)));
    [[maybe_unused]] const std::chrono::duration<double> seconds =
        std::chrono::steady_clock::now() - start;
    [[maybe_unused]] const long grown = PeakKiB() - before;

    const std::vector<std::string> expected = ShownLines(c.shown, target);
    EXPECT_TRUE(prompter.Shown() == expected) << "shown " << prompter.Shown().size() << " lines";
    c.check(root.Path() / "out");
#ifndef __SANITIZE_ADDRESS__
    if (c.maxSeconds > 0) {
        EXPECT_LT(seconds.count(), c.maxSeconds);
    }
    if (c.maxGrowthKiB > 0) {
        EXPECT_LT(grown, c.maxGrowthKiB);
    }
#endif
}

INSTANTIATE_TEST_SUITE_P(Shapes, HostileArchive, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<HostileCase>& info) {
                             return std::string(info.param.name);
                         });

// Names that are no plain relative path, each in an archive beside an ordinary entry, through the
// listing, the selection path of every node, the extraction pass with everything selected and
// the check pass. The test main fails a test on any toolkit assertion on the way.
struct HostileName {
    const char* label;
    std::string stored;
    std::vector<std::string> selectionPaths; // of every node, in tree order
    std::vector<std::string> shown;          // "{D}" the target directory
    DiskState written;                       // below the target, the ordinary "0.txt" included
    bool folderEntry = false;                // the name makes a folder entry: nothing to check
};

void PrintTo(const HostileName& c, std::ostream* out) {
    *out << c.label;
}

const std::string kLongComponent(300, 'x');

const HostileName kHostileNames[] = {
    {"LeadingSlash", "/abs.txt", {"", "/abs.txt", "0.txt"}, {}, {"0.txt=0", "abs.txt=hostile"}},
    {"EmptyComponentInside",
     "a//b",
     {"a", "a", "a//b", "0.txt"},
     {},
     {"0.txt=0", "a/", "a/b=hostile"}},
    {"EmptyComponentsInARow", "///x", {"", "", "", "///x", "0.txt"}, {}, {"0.txt=0", "x=hostile"}},
    {"FolderEntry", "a/", {"0.txt"}, {}, {"0.txt=0"}, true},
    {"OnlySeparators", "//", {"0.txt"}, {}, {"0.txt=0"}, true},
    {"TrailingSeparators", "a/b//", {"0.txt"}, {}, {"0.txt=0"}, true},
    {"DotComponent", "a/./b", {"a", "a/.", "a/./b", "0.txt"}, {}, {"0.txt=0", "a/", "a/b=hostile"}},
    {"ParentComponentIsPassedOver", "a/../x", {"a", "a/..", "a/../x", "0.txt"}, {}, {"0.txt=0"}},
// A backslash is a character on Linux only; on Windows it is the separator, and control
// characters are refused (see target_directory_windows_test).
#ifndef _WIN32
    {"BackslashIsACharacter", "t\\", {"0.txt", "t\\"}, {}, {"0.txt=0", "t\\=hostile"}},
#else
    // A separator ends the name: the tree shows the node "t", and selecting it makes the entry
    // fail, rather than being left out without a word or landing as "t".
    {"BackslashEndsTheName",
     "t\\",
     {"0.txt", "t"},
     {"Error: Failed to open file '{D}/t/"},
     {"0.txt=0"}},
#endif
    {"NulEndsTheName",
     std::string("n\0/../../escape", 15),
     {"0.txt", "n"},
     {},
     {"0.txt=0", "n=hostile"}},
#ifndef _WIN32
    {"ControlCharacters",
     "c\x01\t\x7f\x9b",
     {"0.txt", "c\x01\t\x7f\xc2\x9b"},
     {},
     {"0.txt=0", "c\x01\t\x7f\xc2\x9b=hostile"}},
#endif
    {"ComponentLongerThanTheFileSystemAllows",
     kLongComponent,
     {"0.txt", kLongComponent},
     {"Error: Failed to open file '{D}/" + kLongComponent},
     {"0.txt=0"}},
};

class NoCheckFails : public VerificationReporter {
public:
    void EntryFailed(const PassFailure& failure) override {
        ADD_FAILURE() << "check failed for " << failure.entry;
    }
    void ArchiveFailed(const PassFailure&) override { ADD_FAILURE() << "archive failed"; }
};

class HostileNames : public testing::TestWithParam<HostileName> {};

TEST_P(HostileNames, ListSelectExtractAndCheck) {
    const HostileName& c = GetParam();
    const TempDir root;
    zipfix::ArchivePlan plan;
    plan.entries = {Stored("0.txt", "0"), Stored(c.stored, "hostile")};
    const Bytes archive = zipfix::build_zip(plan);
    const std::string archivePath = root / "archive.zip";
    WriteWholeFile(archivePath, archive.data(), archive.size());

    const ArchiveTree tree = ListedTree(archivePath);
    const ArchiveTreeItems items(tree);
    std::vector<std::string> paths;
    tree.VisitInTreeOrder([&](TreeNodeId node, size_t depth) {
        if (depth > 0)
            paths.push_back(
                WithSlashes(SelectionPathOf(items, ArchiveTreeItems::ItemOf(node)).utf8_string()));
    });
    EXPECT_EQ(paths, c.selectionPaths);

    const std::string target = root / "out";
    const std::vector<std::string> expected = ShownLines(c.shown, target);
    EXPECT_EQ(
        ExtractSelected(tree, TopLevelItems(tree), archivePath, target, zipfix::binary_password()),
        expected);
    EXPECT_EQ(ReadDiskState(target), c.written);

    const KeyFile key(root / "key", zipfix::binary_password());
    NoCheckFails reporter;
    EXPECT_EQ(VerifyArchive(archivePath.c_str(), reporter).checked, c.folderEntry ? 1u : 2u);
}

INSTANTIATE_TEST_SUITE_P(Names, HostileNames, testing::ValuesIn(kHostileNames),
                         [](const testing::TestParamInfo<HostileName>& info) {
                             return std::string(info.param.label);
                         });

} // namespace
