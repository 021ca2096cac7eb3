// The listing pass into the archive tree, over archives that Python's zipfile writes at test
// time with the stored names given byte for byte.
#include "archive/archive.h"
#include "browse/archive_tree.h"
#include "browse/archive_tree_printer.h"
#include "browse/listing_pass.h"
#include "tests/browse/python_zip.h"
#include "tests/support/reader_faults.h"
#include "tests/support/recording_progress.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// Keeps every failure the pass reports, so a test can count them and check their kind and reader
// result.
class RecordingReporter : public ListingFailureReporter {
public:
    void ReportListingFailure(const PassFailure& failure) override { failures.push_back(failure); }
    std::vector<PassFailure> failures;
};

// open_memstream gives a FILE that writes into a growing malloc'd buffer. buffer and size hold
// their final values only after fclose, so the text is copied after closing and then freed.
std::string Print(const ArchiveTree& tree) {
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&buffer, &size);
    EXPECT_TRUE(PrintArchiveTree(tree, out));
    std::fclose(out);
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

struct ListingOutcome {
    std::string tree;
    std::vector<PassFailure> failures;
};

// If opening fails, the test is marked failed but the root alone is still printed. The tree is
// ordered before printing, so the expected rows follow the sorted order, not the stored one.
ListingOutcome List(const std::string& path) {
    archive_handle* archive = archive_open(path.c_str());
    EXPECT_NE(archive, nullptr) << path;
    ArchiveTree tree;
    RecordingReporter reporter;
    if (archive != nullptr) {
        ListArchiveEntries(archive, tree, reporter);
        archive_close(archive);
    }
    tree.Order();
    return {Print(tree), reporter.failures};
}

struct ListingCase {
    const char* label;
    std::vector<StoredEntry> entries;
    // -1 for a sound archive. Otherwise, as in read-failure-at-third-entry, the entry at that
    // 0-based index and every entry after it are missing, with one failure reported.
    int brokenCentral;
    // Rows as PrintArchiveTree writes them.
    const char* expected;
    // Number of failures the pass must report. Each file row is indented two spaces per level and
    // followed by tab-separated compressed size, size and ratio; folder rows carry only the name.
    size_t failures;
};

// Rules the rows show: folder entries add no node of their own; a duplicate keeps its first sizes;
// a file gains children while keeping its sizes, but a node first made as a folder gets none;
// empty components become nodes with empty text. Nodes with children sort first, then byte order,
// so "Zeta" comes before "alpha", "a" before "a b" before "ab", and UTF-8 letters after ASCII.
const ListingCase kListingCases[] = {
    {"folder-entry-adds-nothing",
     {{"docs/", 0}, {"docs/a.txt", 5}},
     -1,
     "Zip Archive\n  docs\n    a.txt\t5\t5\t0\n",
     0},
    {"only-folder-entries", {{"empty/", 0}, {"empty/sub/", 0}}, -1, "Zip Archive\n", 0},
    {"missing-parent-entry",
     {{"docs/readme.txt", 3}},
     -1,
     "Zip Archive\n  docs\n    readme.txt\t3\t3\t0\n",
     0},
    {"duplicate-keeps-first-sizes",
     {{"a.txt", 5}, {"a.txt", 2000}},
     -1,
     "Zip Archive\n  a.txt\t5\t5\t0\n",
     0},
    {"file-then-path-through-it",
     {{"a/b", 3}, {"a/b/c", 4}},
     -1,
     "Zip Archive\n  a\n    b\t3\t3\t0\n      c\t4\t4\t0\n",
     0},
    {"path-then-its-prefix-as-file",
     {{"a/b/c", 4}, {"a/b", 3}},
     -1,
     "Zip Archive\n  a\n    b\n      c\t4\t4\t0\n",
     0},
    {"equal-components-in-a-row",
     {{"a/a/x", 1}},
     -1,
     "Zip Archive\n  a\n    a\n      x\t1\t1\t0\n",
     0},
    {"leading-separator", {{"/x", 1}}, -1, "Zip Archive\n  \n    x\t1\t1\t0\n", 0},
    {"double-separator", {{"a//b", 1}}, -1, "Zip Archive\n  a\n    \n      b\t1\t1\t0\n", 0},
    {"backslash-is-a-character",
     {{"a\\b", 1}, {"c\\", 2}},
     -1,
     // Printed escaped, so that a listing reads back unambiguously.
     "Zip Archive\n  a\\\\b\t1\t1\t0\n  c\\\\\t2\t2\t0\n",
     0},
    // Neither name is marked as UTF-8: the ISO-8859-1 one keeps a character per byte, the
    // valid UTF-8 one (as Unix writers store them) reads as UTF-8.
    {"unmarked-iso-8859-1-and-utf-8",
     {{"\xe9t\xe9.txt", 1}, {"caf\xc3\xa9", 2}},
     -1,
     "Zip Archive\n  caf\xc3\xa9\t2\t2\t0\n  \xc3\xa9t\xc3\xa9.txt\t1\t1\t0\n",
     0},
    {"folders-first-then-byte-order",
     {{"b.txt", 1}, {"alpha/x", 1}, {"a.txt", 1}, {"Zeta/x", 1}, {"\xe9", 1}, {"B.txt", 1}},
     -1,
     "Zip Archive\n  Zeta\n    x\t1\t1\t0\n  alpha\n    x\t1\t1\t0\n  B.txt\t1\t1\t0\n"
     "  a.txt\t1\t1\t0\n  b.txt\t1\t1\t0\n  \xc3\xa9\t1\t1\t0\n",
     0},
    // A name cannot drive the terminal or break a row of the printed listing.
    {"control-characters-are-printed-escaped",
     {{"\x1b]0;owned\x07title", 1}, {"two\nrows", 2}, {"c1\x9b", 3}},
     -1,
     "Zip Archive\n  \\x1b]0;owned\\x07title\t1\t1\t0\n  c1\\u009b\t3\t3\t0\n"
     "  two\\nrows\t2\t2\t0\n",
     0},
    {"prefix-orders-first",
     {{"ab", 1}, {"a", 1}, {"a b", 1}},
     -1,
     "Zip Archive\n  a\t1\t1\t0\n  a b\t1\t1\t0\n  ab\t1\t1\t0\n",
     0},
    {"every-level-ordered",
     {{"y/2.txt", 1},
      {"y/1.txt", 1},
      {"x/2.txt", 1},
      {"x/1.txt", 1},
      {"p/q/r/b", 1},
      {"p/q/r/a", 1},
      {"p/q/r/s/t", 1}},
     -1,
     "Zip Archive\n  p\n    q\n      r\n        s\n          t\t1\t1\t0\n        a\t1\t1\t0\n"
     "        b\t1\t1\t0\n  x\n    1.txt\t1\t1\t0\n    2.txt\t1\t1\t0\n"
     "  y\n    1.txt\t1\t1\t0\n    2.txt\t1\t1\t0\n",
     0},
    {"file-with-children-orders-as-folder",
     {{"a/c.txt", 1}, {"a/z/1", 1}, {"a/b", 3}, {"a/b/c", 4}},
     -1,
     "Zip Archive\n  a\n    b\t3\t3\t0\n      c\t4\t4\t0\n    z\n      1\t1\t1\t0\n"
     "    c.txt\t1\t1\t0\n",
     0},
    {"size-texts",
     {{"empty", 0}, {"k-1", 1023}, {"k", 1024}, {"m-1", 1048575}, {"m", 1048576}},
     -1,
     "Zip Archive\n  empty\t0\t0\t0\n  k\t1K\t1K\t0\n  k-1\t1023\t1023\t0\n"
     "  m\t1M\t1M\t0\n  m-1\t1023K\t1023K\t0\n",
     0},
    {"read-failure-at-third-entry",
     {{"b.txt", 1}, {"a.txt", 2}, {"c.txt", 3}, {"d.txt", 4}},
     2,
     "Zip Archive\n  a.txt\t2\t2\t0\n  b.txt\t1\t1\t0\n",
     1},
};

class ListingTable : public ::testing::TestWithParam<ListingCase> {};

// Every reported failure must be a read failure that carries ARCHIVE_BAD_ZIP from the reader.
TEST_P(ListingTable, BuildsTheTreeOfTheStoredNames) {
    const ListingCase& c = GetParam();
    PythonZipOptions options;
    options.brokenCentral = c.brokenCentral;
    const ListingOutcome outcome =
        List(WritePythonZip(std::string("listing-") + c.label, c.entries, options));
    EXPECT_EQ(outcome.tree, c.expected);
    ASSERT_EQ(outcome.failures.size(), c.failures);
    for (const PassFailure& failure : outcome.failures) {
        EXPECT_EQ(failure.kind, FailureKind::readArchive);
        EXPECT_EQ(failure.readerResult, ARCHIVE_BAD_ZIP);
    }
}

// Labels use '-', which gtest does not accept in test names, so it becomes '_'.
INSTANTIATE_TEST_SUITE_P(Archives, ListingTable, ::testing::ValuesIn(kListingCases),
                         [](const auto& info) {
                             std::string name = info.param.label;
                             for (char& c : name) {
                                 if (c == '-') {
                                     c = '_';
                                 }
                             }
                             return name;
                         });

// Failures that no archive makes happen when they will: the global info (which only copies a
// record) and an entry's info on a chosen call, from inside the pass.
struct ReaderFaultCase {
    const char* label;
    ReaderFault fault;
    const char* expected;
};

class ListingReaderFaults : public ::testing::TestWithParam<ReaderFaultCase> {};

TEST_P(ListingReaderFaults, ReportOnceAndKeepWhatWasRead) {
    // Written once and shared by every fault case.
    static const std::string path =
        WritePythonZip("listing-reader-faults", {{"b.txt", 1}, {"a.txt", 2}, {"c.txt", 3}});
    ListingOutcome outcome;
    {
        // The fault is armed only while this object lives. Fired checks that it struck, so a case
        // cannot pass without it.
        const ArmedReaderFault fault(GetParam().fault);
        outcome = List(path);
        EXPECT_TRUE(fault.Fired());
    }
    EXPECT_EQ(outcome.tree, GetParam().expected);
    ASSERT_EQ(outcome.failures.size(), 1u);
    EXPECT_EQ(outcome.failures[0].kind, FailureKind::readArchive);
    // The pass forwards the reader's own result code rather than replacing it.
    EXPECT_EQ(outcome.failures[0].readerResult, GetParam().fault.result);
}

// Stored order is b, a, c. A failing global info lists nothing. A failing second entry info keeps
// only b.txt. A failing second move keeps b.txt and a.txt and loses c.txt.
const ReaderFaultCase kReaderFaults[] = {
    {"GlobalInfo", {ReaderCall::globalInfo, 1, ARCHIVE_PARAM_ERROR}, "Zip Archive\n"},
    {"SecondEntryInfo",
     {ReaderCall::entryInfo, 2, ARCHIVE_ERRNO},
     "Zip Archive\n  b.txt\t1\t1\t0\n"},
    {"SecondMove",
     {ReaderCall::nextEntry, 2, ARCHIVE_BAD_ZIP},
     "Zip Archive\n  a.txt\t2\t2\t0\n  b.txt\t1\t1\t0\n"},
};

INSTANTIATE_TEST_SUITE_P(Calls, ListingReaderFaults, ::testing::ValuesIn(kReaderFaults),
                         [](const auto& info) { return std::string(info.param.label); });

// Info-ZIP's zip encrypts: a stored entry then carries a 12-byte header on top of its data.
TEST(Listing, EncryptedStoredEntryHasNegativeRatio) {
    const std::string dir = ScratchPath("listing-encrypted");
    // The zip tool must be on the path. The scratch directory is recreated, so reruns start empty,
    // and the single quotes require a path without a quote. A 100-byte file of zeros is stored
    // with -0 under a password.
    const std::string command = "rm -rf '" + dir + "' && mkdir -p '" + dir + "' && cd '" + dir +
                                "' && head -c 100 /dev/zero > data && zip -q -0 -P secret "
                                "archive.zip data";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const ListingOutcome outcome = List(dir + "/archive.zip");
    // 112 packed against 100 original gives a ratio of -12, as CompressionRatio rounds it.
    EXPECT_EQ(outcome.tree, "Zip Archive\n  data\t112\t100\t-12\n");
    EXPECT_TRUE(outcome.failures.empty());
}

// Without the stub the end record would start the file, which the reader refuses to open.
TEST(Listing, ArchiveWithoutEntriesGivesRootAloneWithoutMessage) {
    PythonZipOptions options;
    // The stub puts bytes before the end record, so an archive with no entries still opens.
    options.stub = true;
    const ListingOutcome outcome = List(WritePythonZip("listing-no-entries", {}, options));
    EXPECT_EQ(outcome.tree, "Zip Archive\n");
    EXPECT_TRUE(outcome.failures.empty());
}

} // namespace

namespace {

// A listing of 3,000 entries whose every look at the clock takes 1 ms: a report per 100 entries.
std::vector<RecordedReport> ListWithProgress(std::function<bool(const PassProgressState&)> stopWhen,
                                             ::ListingOutcome& outcome, size_t& treeNodes) {
    // Ten folders, d0 to d9, with 300 empty files each. The archive is written once and shared by
    // both progress tests.
    std::vector<StoredEntry> entries;
    for (int i = 0; i < 3000; ++i)
        entries.push_back({"d" + std::to_string(i % 10) + "/f" + std::to_string(i), 0});
    static const std::string path = WritePythonZip("progress-3000", entries);
    archive_handle* archive = archive_open(path.c_str());
    EXPECT_NE(archive, nullptr);
    ArchiveTree tree;
    RecordingReporter reporter;
    RecordingProgress progress(std::chrono::milliseconds(1), std::move(stopWhen));
    // The leading :: picks the pass's result type; a plain ListingOutcome would clash with this
    // file's struct of the same name.
    outcome = ListArchiveEntries(archive, tree, reporter, &progress);
    archive_close(archive);
    EXPECT_TRUE(reporter.failures.empty());
    treeNodes = tree.NodeCount();
    return progress.Reports();
}

TEST(ListingProgress, ReportsEntriesReadInOrderUpToTheCount) {
    ::ListingOutcome outcome;
    size_t nodes = 0;
    const std::vector<RecordedReport> reports = ListWithProgress({}, outcome, nodes);
    EXPECT_EQ(outcome, ::ListingOutcome::complete);
    // About one report per 100 of the 3000 entries; the bounds leave room for timing.
    ASSERT_GE(reports.size(), 20u);
    EXPECT_LE(reports.size(), 31u);
    for (size_t i = 0; i < reports.size(); ++i) {
        // The total is known from the first report on, and entriesDone never goes down.
        EXPECT_EQ(reports[i].state.entriesTotal, 3000u);
        if (i > 0) {
            EXPECT_GE(reports[i].state.entriesDone, reports[i - 1].state.entriesDone);
        }
    }
    // Only a complete pass ends on a finished report with every entry counted.
    EXPECT_TRUE(reports.back().state.finished);
    EXPECT_EQ(reports.back().state.entriesDone, 3000u);
}

TEST(ListingProgress, CancelStopsThePass) {
    ::ListingOutcome outcome;
    size_t nodes = 0;
    const std::vector<RecordedReport> reports = ListWithProgress(
        [](const PassProgressState& state) { return state.entriesDone >= 1000; }, outcome, nodes);
    EXPECT_EQ(outcome, ::ListingOutcome::cancelled);
    EXPECT_FALSE(reports.back().state.finished);
    // Fewer than 1200 entries done allows for the report step of 100 plus slack.
    EXPECT_LT(reports.back().state.entriesDone, 1200u);
    // The tree holds at most the root, ten folders and fewer than 1200 files, so the pass stopped
    // adding nodes soon after the stop request.
    EXPECT_LT(nodes, 1 + 10 + 1200u);
}

} // namespace
