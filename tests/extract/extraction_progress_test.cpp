// The extraction pass's progress: totals known before the first byte, reports in order and
// throttled, and a cancel in the middle of an entry that leaves nothing of that entry behind.
#include "archive/archive.h"
#include "extract/extraction_pass.h"
#include "extract/selection_set.h"
#include "tests/archive/fixtures/sample_data.h"
#include "tests/archive/fixtures/zip_writer.h"
#include "tests/extract/support/disk_state.h"
#include "tests/extract/support/key_file.h"
#include "tests/extract/support/recording_prompter.h"
#include "tests/extract/support/temp_dir.h"
#include "tests/support/recording_progress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#ifndef _WIN32
#include "tests/extract/support/file_size_limit.h"
#endif

namespace {

namespace fs = std::filesystem;
using zipfix::Bytes;

// `size` bytes of 'x', stored under traditional encryption unless said otherwise.
zipfix::EntryPlan Filled(std::string_view name, size_t size,
                         zipfix::Encryption encryption = zipfix::Encryption::traditional,
                         uint16_t method = zipfix::kStored) {
    zipfix::EntryPlan entry = zipfix::plain_entry(name, Bytes(size, 'x'), method);
    entry.encryption = encryption;
    entry.password = zipfix::binary_password();
    return entry;
}

struct Pass {
    ExtractionSummary summary;
    std::vector<std::string> shown;
};

// Writes the archive into `root`, selects the top-level names given, runs the pass into
// root/out with `progress`.
Pass RunPass(const TempDir& root, const std::vector<zipfix::EntryPlan>& entries,
             std::initializer_list<const char*> files, PassProgress& progress,
             std::deque<bool> answers = {}) {
    zipfix::ArchivePlan plan;
    plan.entries = entries;
    const Bytes archive = zipfix::build_zip(plan);
    WriteWholeFile(root / "archive.zip", archive.data(), archive.size());
    const KeyFile key(root / "key", zipfix::binary_password());
    wxArrayString selected;
    for (const char* file : files)
        selected.Add(file);
    const SelectionSet selection(wxArrayString(), selected);
    RecordingPrompter prompter(std::move(answers));
    const std::string target = root / "out";
    Pass pass;
    pass.summary =
        ExtractionPass(selection, prompter, &progress)
            .Run((root / "archive.zip").c_str(), TargetFromChosenPath(wxString::FromUTF8(target)));
    pass.shown = prompter.Shown();
    return pass;
}

TEST(ExtractionProgress, ReportsComeInOrderThrottledAndEndAtTheTotals) {
    const TempDir root;
    // Every look at the clock is 25 ms: the pass looks once per piece and per entry.
    RecordingProgress progress(std::chrono::milliseconds(25));
    const Pass pass = RunPass(root,
                              {Filled("a", 3000000), Filled("skipped", 5000), Filled("empty", 0),
                               Filled("b", 6000000), Filled("../climbs", 7000),
                               Filled("folder/", 0), Filled("c", 1000)},
                              {"a", "empty", "b", "../climbs", "c"}, progress);
    EXPECT_TRUE(pass.shown.empty());
    EXPECT_EQ(pass.summary.written, 4u);

    const std::vector<RecordedReport>& reports = progress.Reports();
    ASSERT_GE(reports.size(), 3u);
    for (size_t i = 0; i < reports.size(); ++i) {
        const PassProgressState& state = reports[i].state;
        // Known before the first byte: the selected entries, less the one that climbs out.
        EXPECT_EQ(state.entriesTotal, 4u);
        EXPECT_EQ(state.bytesTotal, 9001000u);
        EXPECT_EQ(state.finished, i + 1 == reports.size());
        if (i == 0)
            continue;
        const PassProgressState& before = reports[i - 1].state;
        EXPECT_GE(state.entriesDone, before.entriesDone);
        EXPECT_GE(state.bytesDone, before.bytesDone);
        if (!state.finished) {
            EXPECT_GE(reports[i].at - reports[i - 1].at, ProgressMeter::kReportInterval);
        }
    }
    const PassProgressState& last = reports.back().state;
    EXPECT_EQ(last.entriesDone, 4u);
    EXPECT_EQ(last.bytesDone, 9001000u);
    EXPECT_EQ(reports.back().entry, "c");
    // Not far from one report per interval of the pass's own time.
    const auto span = reports.back().at - reports.front().at;
    EXPECT_LE(reports.size(), size_t(span / ProgressMeter::kReportInterval) + 2);
}

// An entry the user keeps counts as done once, whether it was read before the question (a small
// one) or failed its check while it was (the key reads "b" as garbage).
TEST(ExtractionProgress, KeptEntriesCountOnce) {
    const TempDir root;
    CreateDiskState(root.Path() / "out", {"a=old a", "b=old b"});
    zipfix::EntryPlan damaged = Filled("b", 5000);
    damaged.password[0] ^= 0x01;
    RecordingProgress progress(std::chrono::milliseconds(25));
    const Pass pass =
        RunPass(root, {Filled("a", 3000), damaged}, {"a", "b"}, progress, {false, false});
    EXPECT_EQ(pass.shown.size(), 2u);
    EXPECT_EQ(pass.summary.kept, 2u);
    const PassProgressState& last = progress.Reports().back().state;
    EXPECT_TRUE(last.finished);
    EXPECT_EQ(last.bytesTotal, 8000u);
    EXPECT_EQ(last.bytesDone, 8000u);
}

// A stop that comes while a small entry is read, or just after, still finds everything that
// entry and the ones before it ask or report first: the user cannot stop a pass at an entry it
// has not yet shown done.
TEST(ExtractionProgress, StopAfterAnEntryThatNeedsTheUserComesAfterIt) {
    struct Case {
        const char* name;
        DiskState before;
        std::function<bool(const PassProgressState&)> stopWhen;
        std::deque<bool> answers;
        const char* shown;
        bool cancelled;
        DiskState after;
    };
    const Case cases[] = {
        {"PlaceIsAFolder",
         {"a/"},
         [](const PassProgressState& state) { return state.entriesDone >= 1; },
         {},
         "Error: Failed to open file '{P}",
         false,
         {"a/"}},
        {"PlaceIsTakenAndKept",
         {"a=old a"},
         [](const PassProgressState& state) { return state.bytesDone >= 100; },
         {false},
         "Question: File '{P}' already exists. Overwrite?",
         true,
         {"a=old a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TempDir root;
        CreateDiskState(root.Path() / "out", c.before);
        RecordingProgress progress(std::chrono::milliseconds(100), c.stopWhen);
        const Pass pass =
            RunPass(root, {Filled("a", 100), Filled("b", 100)}, {"a", "b"}, progress, c.answers);
        std::string shown = c.shown;
        shown.replace(shown.find("{P}"), 3, (root.Path() / "out" / "a").string());
        EXPECT_EQ(pass.shown, std::vector<std::string>{shown});
        EXPECT_EQ(pass.summary.cancelled, c.cancelled);
        EXPECT_EQ(progress.Reports().back().state.finished, !c.cancelled);
        EXPECT_EQ(ReadDiskState(root.Path() / "out"), c.after);
    }
}

// 300 entries of 100 bytes (the one at `largeAt` has 20,000), all selected, the pass stopped at
// the first report with `stopAt` entries done; the disk full after `fileSizeLimit` bytes of a file
// (0: never; POSIX systems only).
struct SmallEntriesPass {
    std::vector<std::string> names;
    ExtractionSummary summary;
    std::vector<std::string> shown;
    uint64_t shownDone = 0;
    PassProgressState last;
};
SmallEntriesPass StopAmongSmallEntries(const TempDir& root, size_t largeAt,
                                       [[maybe_unused]] uint64_t fileSizeLimit,
                                       const ExtractionSettings& settings = {},
                                       uint64_t stopAt = 150) {
    SmallEntriesPass pass;
    std::vector<zipfix::EntryPlan> entries;
    wxArrayString selected;
    for (size_t i = 0; i < 300; ++i) {
        pass.names.push_back("f" + std::to_string(1000 + i));
        entries.push_back(Filled(pass.names.back(), i == largeAt ? 20000 : 100));
        selected.Add(pass.names.back());
    }
    zipfix::ArchivePlan plan;
    plan.entries = entries;
    const Bytes archive = zipfix::build_zip(plan);
    WriteWholeFile(root / "archive.zip", archive.data(), archive.size());
    const KeyFile key(root / "key", zipfix::binary_password());
    const SelectionSet selection(wxArrayString(), selected);
    RecordingPrompter prompter;
    RecordingProgress progress(
        std::chrono::milliseconds(10),
        [stopAt](const PassProgressState& state) { return state.entriesDone >= stopAt; });
    {
#ifndef _WIN32
        const FileSizeLimit limit(fileSizeLimit);
#endif
        pass.summary = ExtractionPass(selection, prompter, &progress, settings)
                           .Run((root / "archive.zip").c_str(),
                                TargetFromChosenPath(wxString::FromUTF8(root / "out")));
    }
    pass.shown = prompter.Shown();
    pass.last = progress.Reports().back().state;
    pass.shownDone = pass.last.entriesDone;
    return pass;
}

// The pass leaves on disk exactly the entries it showed as done, each in full, however far
// ahead of the disk it had read.
TEST(ExtractionProgress, StopAmongSmallEntriesLeavesTheEntriesShownDone) {
    const TempDir root;
    const SmallEntriesPass pass = StopAmongSmallEntries(root, SIZE_MAX, 0);
    EXPECT_TRUE(pass.summary.cancelled);
    EXPECT_TRUE(pass.shown.empty());
    ASSERT_GE(pass.shownDone, 150u);
    ASSERT_LT(pass.shownDone, pass.names.size());
    EXPECT_EQ(pass.summary.written, pass.shownDone);
    DiskState done;
    for (uint64_t i = 0; i < pass.shownDone; ++i)
        done.push_back(pass.names[i] + "=" + std::string(100, 'x'));
    EXPECT_EQ(ReadDiskState(root.Path() / "out"), done);
}

#ifndef _WIN32
// An entry that fails on the full disk before the user could stop the pass ends it there, as a
// failure: the pass may read ahead of the disk, but shows nothing past what is written.
TEST(ExtractionProgress, EntryThatFailsBeforeTheStopEndsThePass) {
    const TempDir root;
    const SmallEntriesPass pass = StopAmongSmallEntries(root, 140, 10000);
    EXPECT_EQ(pass.shown, std::vector<std::string>{"Error: Failed to extract file '" +
                                                   (root / "out") + "/f1140"});
    EXPECT_FALSE(pass.summary.cancelled);
    EXPECT_EQ(pass.summary.written, 140u);
    EXPECT_EQ(pass.summary.failed, 1u);
    EXPECT_TRUE(pass.last.finished);
    EXPECT_EQ(pass.last.entriesDone, 140u);
    EXPECT_EQ(pass.last.bytesDone, 140u * 100);
    DiskState left;
    for (size_t i = 0; i < 140; ++i)
        left.push_back(pass.names[i] + "=" + std::string(100, 'x'));
    left.push_back("f1140=" + std::string(10000, 'x'));
    EXPECT_EQ(ReadDiskState(root.Path() / "out"), left);
}

// As the command line passes: the entry that fails on the full disk is done, all but its bytes
// that never reached the disk, and the pass goes on to the end.
TEST(ExtractionProgress, EntryThatFailsWhenThePassGoesOnCountsOnlyWhatWasWritten) {
    const TempDir root;
    ExtractionSettings settings;
    settings.keepGoing = true;
    settings.stageNewFiles = true;
    const SmallEntriesPass pass = StopAmongSmallEntries(root, 140, 10000, settings, SIZE_MAX);
    EXPECT_EQ(pass.shown, std::vector<std::string>{"Error: Failed to extract file '" +
                                                   (root / "out") + "/f1140"});
    EXPECT_EQ(pass.summary.written, 299u);
    EXPECT_EQ(pass.summary.failed, 1u);
    EXPECT_TRUE(pass.last.finished);
    EXPECT_EQ(pass.last.entriesDone, 300u);
    EXPECT_EQ(pass.last.bytesDone, 299u * 100);
    DiskState left;
    for (const std::string& name : pass.names) {
        if (name != "f1140")
            left.push_back(name + "=" + std::string(100, 'x'));
    }
    EXPECT_EQ(ReadDiskState(root.Path() / "out"), left);
}
#endif

// After the user stops the pass, its walk goes on only to account for the entries it never
// reached. Their accounts wait for the entries read ahead before the stop, which are still
// written, but the walk does not run far ahead of what it has told.
TEST(ExtractionProgress, AccountsAfterAStopKeepUpWithTheWalk) {
    const TempDir root;
    std::vector<zipfix::EntryPlan> entries;
    wxArrayString selected;
    constexpr size_t kEntries = 12000;
    for (size_t i = 0; i < kEntries; ++i) {
        const std::string name = "f" + std::to_string(100000 + i);
        entries.push_back(Filled(name, 100));
        if (i < 300)
            selected.Add(name);
    }
    zipfix::ArchivePlan plan;
    plan.entries = entries;
    const Bytes archive = zipfix::build_zip(plan);
    WriteWholeFile(root / "archive.zip", archive.data(), archive.size());
    const KeyFile key(root / "key", zipfix::binary_password());
    const SelectionSet selection(wxArrayString(), selected);

    // Told every entry in order, each while the walk stands no further than this past it.
    class LagRecorder : public EntryAccountant {
    public:
        void Account(const EntryAccount& account) override {
            EXPECT_EQ(account.index, told++);
            archive_entry_info info{};
            char name[64] = {};
            if (archive != nullptr && archive_get_entry_info(archive, &info, name, sizeof name,
                                                             nullptr, 0, nullptr, 0) == ARCHIVE_OK)
                mostAhead =
                    std::max<uint64_t>(mostAhead, std::stoull(name + 1) - 100000 - account.index);
        }
        archive_handle* archive = nullptr;
        uint64_t told = 0;
        uint64_t mostAhead = 0;
    } recorder;
    // Stopped as Ctrl+C stops it, with no report in between: the writer has entries in hand.
    class StopAskedAfterLooks : public RecordingProgress {
    public:
        StopAskedAfterLooks() : RecordingProgress(std::chrono::microseconds(0)) {}
        bool StopAsked() const override { return --looksLeft < 0; }
        mutable int looksLeft = 450; // three for each small entry
    } progress;
    RecordingPrompter prompter;
    ExtractionSettings settings;
    settings.accountant = &recorder;
    settings.stageNewFiles = true;
    ExtractionPass pass(selection, prompter, &progress, settings);
    pass.ObserveArchive([&](archive_handle* open) { recorder.archive = open; });
    const ExtractionSummary summary = pass.Run(
        (root / "archive.zip").c_str(), TargetFromChosenPath(wxString::FromUTF8(root / "out")));
    EXPECT_TRUE(summary.cancelled);
    EXPECT_EQ(recorder.told, kEntries);
    EXPECT_LE(recorder.mostAhead, 4096u + 64u);
}

struct CancelCase {
    std::string name;
    DiskState before;
    std::deque<bool> answers;
    DiskState after;
    zipfix::Encryption encryption;
    uint16_t method;
};

void PrintTo(const CancelCase& c, std::ostream* out) {
    *out << c.name;
}

class CancelInTheMiddle : public testing::TestWithParam<CancelCase> {};

// The pass stops inside "big" when 1,000,000 of its bytes are out. What was written before stays;
// "big" leaves nothing behind; "after" is never started; and nothing is reported.
TEST_P(CancelInTheMiddle, LeavesExactlyTheFilesBeforeIt) {
    const CancelCase& c = GetParam();
    const TempDir root;
    CreateDiskState(root.Path() / "out", c.before);
    RecordingProgress progress(std::chrono::milliseconds(10), [](const PassProgressState& state) {
        return state.bytesDone >= 1000 + 1000000;
    });
    const Pass pass = RunPass(root,
                              {Filled("first", 1000),
                               Filled("big", 3000000, c.encryption, c.method), Filled("after", 10)},
                              {"first", "big", "after"}, progress, c.answers);
    EXPECT_TRUE(pass.summary.cancelled);
    EXPECT_EQ(pass.summary.written, 1u);
    for (const std::string& line : pass.shown)
        EXPECT_EQ(line.rfind("Question: ", 0), 0u) << line;
    EXPECT_LT(progress.Reports().back().state.bytesDone, 1000u + 3000000u);
    EXPECT_FALSE(progress.Reports().back().state.finished);
    EXPECT_EQ(ReadDiskState(root.Path() / "out"), c.after);
}

// Each situation with "big" stored or deflated, under either encryption: the reader's worker
// may be authenticating or decoding ahead when the pass stops.
std::vector<CancelCase> CancelCases() {
    struct Shape {
        const char* name;
        zipfix::Encryption encryption;
        uint16_t method;
    };
    const Shape shapes[] = {
        {"Traditional", zipfix::Encryption::traditional, zipfix::kStored},
        {"Aes", zipfix::Encryption::winzip_aes, zipfix::kStored},
        {"TraditionalDeflated", zipfix::Encryption::traditional, zipfix::kDeflated},
        {"AesDeflated", zipfix::Encryption::winzip_aes, zipfix::kDeflated},
    };
    std::vector<CancelCase> cases;
    for (const Shape& shape : shapes) {
        const std::string name = shape.name;
        cases.push_back({"NewFileIsRemoved" + name,
                         {},
                         {},
                         {"first=" + std::string(1000, 'x')},
                         shape.encryption,
                         shape.method});
        cases.push_back({"OldFileStaysAsItWas" + name,
                         {"big=old big"},
                         {true},
                         {"big=old big", "first=" + std::string(1000, 'x')},
                         shape.encryption,
                         shape.method});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Files, CancelInTheMiddle, testing::ValuesIn(CancelCases()),
                         [](const testing::TestParamInfo<CancelCase>& info) {
                             return info.param.name;
                         });

} // namespace
