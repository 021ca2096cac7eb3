// The target directory's write path where the system fails it or something changes at the
// file's place at the worst moment: the calls are made to fail, or a step runs just before them,
// at the system-call seam. What is on disk afterwards, and what the pass shows, say whether the
// old file survived.
#include "extract/extraction_pass.h"
#include "extract/target_directory.h"
#include "tests/archive/fixtures/sample_data.h"
#include "tests/archive/fixtures/zip_writer.h"
#include "tests/extract/support/disk_state.h"
#include "tests/extract/support/key_file.h"
#include "tests/extract/support/recording_prompter.h"
#include "tests/extract/support/temp_dir.h"
#include "tests/support/system_call_faults.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

namespace fs = std::filesystem;

// The temporary file that a replacement is written to, beside the old file.
const char* const kTemporary = ".sequestor-*";

enum class Ending { commit, fail, discard };

// One entry "a" written into the target directory `out` as the pass writes it: inspected, its
// place prepared, opened (overwriting whatever is there), its bytes written, then ended. With
// `staged`, a new file is staged as the command line stages it.
struct Writing {
    bool opened = false;
    int openError = 0;
    bool committed = false;
    int commitError = 0;
    bool faultsFired = false;
    bool namedTemporaryWhileWriting = false; // a ".sequestor-" file stood beside the place
};

bool NamedTemporaryIn(const fs::path& directory) {
    for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
        if (entry.path().filename().string().rfind(".sequestor-", 0) == 0)
            return true;
    }
    return false;
}

Writing WriteEntry(const fs::path& out, const std::string& content, Ending ending,
                   std::vector<SystemCallFault> faults, bool staged = false) {
    TargetDirectory target;
    EXPECT_EQ(target.Open(out.string()), TargetDirectory::Opening::opened);
    if (staged)
        target.StageNewFiles();
    const PlaceKind place = target.Inspect("a");
    EXPECT_TRUE(target.MakeParents("a"));
    const ArmedSystemCallFaults armed(std::move(faults));
    OutputFile output;
    Writing writing;
    writing.opened =
        target.OpenOutput("a", place == PlaceKind::file || place == PlaceKind::link, output);
    writing.openError = writing.opened ? 0 : errno;
    if (!writing.opened) {
        writing.faultsFired = armed.AllFired();
        return writing;
    }
    if (!content.empty()) {
        EXPECT_TRUE(output.Write(content.data(), content.size()));
    }
    writing.namedTemporaryWhileWriting = NamedTemporaryIn(out);
    switch (ending) {
    case Ending::commit:
        writing.committed = output.Commit();
        writing.commitError = writing.committed ? 0 : errno;
        break;
    case Ending::fail:
        output.Fail();
        break;
    case Ending::discard:
        output.Discard();
        break;
    }
    writing.faultsFired = armed.AllFired();
    return writing;
}

struct FinishCase {
    const char* name;
    DiskState before;
    SystemCallFault fault;
    DiskState after;
};

void PrintTo(const FinishCase& c, std::ostream* out) {
    *out << c.name;
}

class FinishingFails : public testing::TestWithParam<FinishCase> {};

// The entry's bytes are all written, then putting the file in place fails: the entry fails, and
// an old file stays exactly as it was, with no temporary file left beside it.
TEST_P(FinishingFails, TheEntryFailsAndTheOldFileStays) {
    const FinishCase& c = GetParam();
    const TempDir root;
    const fs::path out = root.Path() / "out";
    fs::create_directories(out);
    CreateDiskState(out, c.before);
    const Writing writing = WriteEntry(out, "new content", Ending::commit, {c.fault});
    ASSERT_TRUE(writing.opened);
    EXPECT_TRUE(writing.faultsFired);
    EXPECT_FALSE(writing.committed);
    EXPECT_EQ(ReadDiskState(out), c.after);
}

const FinishCase kFinishCases[] = {
    {"ReplacementNotFlushed", {"a=old"}, {SystemCall::fsync, kTemporary, EIO}, {"a=old"}},
    {"ReplacementNotClosed", {"a=old"}, {SystemCall::close, kTemporary, EIO}, {"a=old"}},
    {"ReplacementNotRenamed", {"a=old"}, {SystemCall::renameat, "a", EXDEV}, {"a=old"}},
    {"LinkReplacementNotFlushed",
     {"a -> elsewhere"},
     {SystemCall::fsync, kTemporary, EIO},
     {"a -> elsewhere"}},
    {"LinkReplacementNotClosed",
     {"a -> elsewhere"},
     {SystemCall::close, kTemporary, EDQUOT},
     {"a -> elsewhere"}},
    // A new file stays as written, as after any failure of its entry.
    {"NewFileNotClosed", {}, {SystemCall::close, "a", EIO}, {"a=new content"}},
};

INSTANTIATE_TEST_SUITE_P(Calls, FinishingFails, testing::ValuesIn(kFinishCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct StagedCase {
    const char* name;
    std::vector<SystemCallFault> faults;
    Ending ending;
    bool namedTemporary; // a named temporary file is made, where no unnamed one can be
    int commitError;     // 0: committed
    DiskState after;
};

void PrintTo(const StagedCase& c, std::ostream* out) {
    *out << c.name;
}

class StagedNewFile : public testing::TestWithParam<StagedCase> {};

// A staged new file is written without a name and linked to its place at the end, so that an
// entry that fails or is stopped leaves nothing; where the system makes no unnamed file, or
// cannot link one, a named temporary file stands in. A name that appears meanwhile is never
// replaced, and the file always ends with a new file's mode.
TEST_P(StagedNewFile, TakesItsPlaceOnlyWhenCommittedAndNeverOverAnything) {
    const StagedCase& c = GetParam();
    const TempDir root;
    const fs::path out = root.Path() / "out";
    fs::create_directories(out);
    const Writing writing = WriteEntry(out, "new content", c.ending, c.faults, true);
    ASSERT_TRUE(writing.opened);
    EXPECT_TRUE(writing.faultsFired);
    EXPECT_EQ(writing.namedTemporaryWhileWriting, c.namedTemporary);
    if (c.ending == Ending::commit) {
        EXPECT_EQ(writing.committed, c.commitError == 0);
        EXPECT_EQ(writing.commitError, c.commitError);
    }
    EXPECT_EQ(ReadDiskState(out), c.after);
    if (writing.committed) {
        const mode_t mask = umask(0);
        umask(mask);
        struct stat status {};
        ASSERT_EQ(stat((out / "a").c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0666 & ~mask);
    }
}

const StagedCase kStagedCases[] = {
    {"Committed", {}, Ending::commit, false, 0, {"a=new content"}},
    {"Failed", {}, Ending::fail, false, 0, {}},
    {"Discarded", {}, Ending::discard, false, 0, {}},
    {"NoUnnamedFilesOnThisFileSystem",
     {{SystemCall::openat, ".", EOPNOTSUPP}},
     Ending::commit,
     true,
     0,
     {"a=new content"}},
    {"NoUnnamedFilesInThisKernel",
     {{SystemCall::openat, ".", EISDIR}},
     Ending::commit,
     true,
     0,
     {"a=new content"}},
    // Any refusal is met again by the named temporary file, which reports it as before.
    {"UnnamedFileRefusedOnce",
     {{SystemCall::openat, ".", ENOSPC}},
     Ending::commit,
     true,
     0,
     {"a=new content"}},
    {"NamedTemporaryFailed", {{SystemCall::openat, ".", EOPNOTSUPP}}, Ending::fail, true, 0, {}},
    // No link from the descriptor and no /proc to link through, or a file system that refuses
    // both: the bytes are copied.
    {"NoLinkFromTheDescriptorNorProc",
     {{SystemCall::linkat, "a", ENOENT}, {SystemCall::linkat, "a", ENOENT}},
     Ending::commit,
     false,
     0,
     {"a=new content"}},
    {"LinkRefused",
     {{SystemCall::linkat, "a", EPERM}, {SystemCall::linkat, "a", EPERM}},
     Ending::commit,
     false,
     0,
     {"a=new content"}},
    // A late report of the file system: the checked file is not left under the name.
    {"NotClosed", {{SystemCall::close, "#*", EIO}}, Ending::commit, false, EIO, {}},
};

INSTANTIATE_TEST_SUITE_P(Ways, StagedNewFile, testing::ValuesIn(kStagedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A file that appears at the place while the entry is written stays as it is, and the entry
// fails as its place was taken.
TEST(StagedNewFileRace, NameTakenBeforeTheLinkIsKept) {
    const TempDir root;
    const fs::path out = root.Path() / "out";
    fs::create_directories(out);
    const Writing writing = WriteEntry(
        out, "new content", Ending::commit,
        {{SystemCall::linkat, "a", 0, [&] { CreateDiskState(out, {"a=other"}); }}}, true);
    EXPECT_TRUE(writing.faultsFired);
    EXPECT_FALSE(writing.committed);
    EXPECT_EQ(writing.commitError, EEXIST);
    EXPECT_EQ(ReadDiskState(out), DiskState({"a=other"}));
}

// A link from the descriptor that finds the name taken ends the entry there: no second link by
// another way, which could only find the same.
TEST(StagedNewFileRace, ATakenNameIsNotTriedAgain) {
    const TempDir root;
    const fs::path out = root.Path() / "out";
    fs::create_directories(out);
    bool linkedAgain = false;
    const Writing writing =
        WriteEntry(out, "new content", Ending::commit,
                   {{SystemCall::linkat, "a", EEXIST, [&] { CreateDiskState(out, {"a=other"}); }},
                    {SystemCall::linkat, "a", 0, [&] { linkedAgain = true; }}},
                   true);
    EXPECT_FALSE(linkedAgain);
    EXPECT_FALSE(writing.committed);
    EXPECT_EQ(writing.commitError, EEXIST);
    EXPECT_EQ(ReadDiskState(out), DiskState({"a=other"}));
}

// A new file opened without a look at its place: staged, it meets what stands there only when
// it is to take the place, and leaves that as it was; made at its place, its creation meets it.
TEST(NewFileOpenedWithoutLooking, MeetsWhatStandsAtThePlaceAndKeepsIt) {
    for (const bool staged : {true, false}) {
        for (const DiskState& before :
             {DiskState{"a=old"}, DiskState{"a -> elsewhere"}, DiskState{"a/"}}) {
            SCOPED_TRACE(std::string(staged ? "staged, " : "") + before.front());
            const TempDir root;
            const fs::path out = root.Path() / "out";
            fs::create_directories(out);
            CreateDiskState(out, before);
            TargetDirectory target;
            ASSERT_EQ(target.Open(out.string()), TargetDirectory::Opening::opened);
            if (staged)
                target.StageNewFiles();
            EXPECT_EQ(target.StagesNewFiles(), staged);
            ASSERT_TRUE(target.MakeParents("a"));
            OutputFile output;
            const bool opened = target.OpenOutputWithoutLooking("a", output);
            EXPECT_EQ(opened, staged);
            if (opened) {
                EXPECT_TRUE(output.Write("new", 3));
                EXPECT_FALSE(output.Commit());
            }
            EXPECT_EQ(errno, EEXIST);
            EXPECT_EQ(ReadDiskState(out), before);
        }
    }
}

// Where the kernel links no file from its descriptor alone (it asks for a capability), the link
// goes through /proc: the file gets its name without ever having had another.
TEST(StagedNewFileLink, GoesThroughProcWhereTheDescriptorCannotBeLinked) {
    const TempDir root;
    const fs::path out = root.Path() / "out";
    fs::create_directories(out);
    DiskState beforeSecondLink = {"not reached"};
    const Writing writing =
        WriteEntry(out, "new content", Ending::commit,
                   {{SystemCall::linkat, "a", ENOENT},
                    {SystemCall::linkat, "a", 0, [&] { beforeSecondLink = ReadDiskState(out); }}},
                   true);
    EXPECT_TRUE(writing.faultsFired);
    EXPECT_TRUE(writing.committed);
    EXPECT_EQ(beforeSecondLink, DiskState());
    EXPECT_EQ(ReadDiskState(out), DiskState({"a=new content"}));
}

struct InPlaceCase {
    const char* name;
    DiskState before;
    int temporaryError; // why the temporary file cannot be made
    std::string content;
    Ending ending;
    bool opened;
    DiskState after;
};

void PrintTo(const InPlaceCase& c, std::ostream* out) {
    *out << c.name;
}

class NoTemporaryFile : public testing::TestWithParam<InPlaceCase> {};

// A directory that takes no new file, for lack of permission, while the file in it may be
// written: the agreed overwrite writes the file in place. Its old content stays until the
// entry's data starts; after that a failure leaves what was written, and a cancel leaves none.
TEST_P(NoTemporaryFile, PermissionAloneLetsTheFileBeWrittenInPlace) {
    const InPlaceCase& c = GetParam();
    const TempDir root;
    const fs::path out = root.Path() / "out";
    fs::create_directories(out);
    CreateDiskState(out, c.before);
    const Writing writing =
        WriteEntry(out, c.content, c.ending, {{SystemCall::openat, kTemporary, c.temporaryError}});
    EXPECT_TRUE(writing.faultsFired);
    EXPECT_EQ(writing.opened, c.opened);
    EXPECT_EQ(writing.committed, c.opened && c.ending == Ending::commit);
    if (!c.opened) {
        EXPECT_EQ(writing.openError, c.temporaryError);
    }
    EXPECT_EQ(ReadDiskState(out), c.after);
}

const InPlaceCase kInPlaceCases[] = {
    {"PermissionDenied", {"a=old content"}, EACCES, "new", Ending::commit, true, {"a=new"}},
    {"NotPermitted", {"a=old content"}, EPERM, "new", Ending::commit, true, {"a=new"}},
    {"EmptyEntry", {"a=old content"}, EACCES, "", Ending::commit, true, {"a="}},
    {"FailureBeforeTheData", {"a=old content"}, EACCES, "", Ending::fail, true, {"a=old content"}},
    {"FailureAfterTheData", {"a=old content"}, EACCES, "new", Ending::fail, true, {"a=new"}},
    {"CancelBeforeTheData",
     {"a=old content"},
     EACCES,
     "",
     Ending::discard,
     true,
     {"a=old content"}},
    {"CancelAfterTheData", {"a=old content"}, EACCES, "new", Ending::discard, true, {"a="}},
    // Only a lack of permission: a full disk keeps the old file and fails.
    {"DiskFull", {"a=old content"}, ENOSPC, "new", Ending::commit, false, {"a=old content"}},
    {"QuotaExceeded", {"a=old content"}, EDQUOT, "new", Ending::commit, false, {"a=old content"}},
    // A link is replaced, never written through.
    {"LinkIsNotWrittenThrough",
     {"a -> target", "target=secret"},
     EACCES,
     "new",
     Ending::commit,
     false,
     {"a -> target", "target=secret"}},
};

INSTANTIATE_TEST_SUITE_P(Errors, NoTemporaryFile, testing::ValuesIn(kInPlaceCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A file the user may not write is refused for that reason, and nothing else is tried.
TEST(OverwriteRefused, FileTheUserMayNotWriteIsRefusedAsPermissionDenied) {
    const TempDir root;
    const fs::path out = root.Path() / "out";
    CreateDiskState(out, {"a=old"});
    const Writing writing =
        WriteEntry(out, "new", Ending::commit, {{SystemCall::openat, "a", EACCES}});
    EXPECT_TRUE(writing.faultsFired);
    EXPECT_FALSE(writing.opened);
    EXPECT_EQ(writing.openError, EACCES);
    EXPECT_EQ(ReadDiskState(out), DiskState({"a=old"}));
}

// Between the look at the place and the open that checks the permission, the file is swapped
// for a FIFO that has a reader, so the open succeeds: what was opened is no regular file, and
// it is neither replaced nor written.
TEST(OverwriteRefused, FifoSwappedInBeforeThePermissionCheckIsRefused) {
    const TempDir root;
    const fs::path out = root.Path() / "out";
    CreateDiskState(out, {"a=old"});
    int reader = -1;
    const auto swap = [&] {
        fs::remove(out / "a");
        ASSERT_EQ(mkfifo((out / "a").c_str(), 0600), 0);
        reader = open((out / "a").c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
    };
    for (const int temporaryError : {0, EACCES}) {
        SCOPED_TRACE(temporaryError);
        std::vector<SystemCallFault> faults = {{SystemCall::openat, "a", 0, swap}};
        if (temporaryError != 0)
            faults.push_back({SystemCall::openat, kTemporary, temporaryError});
        const Writing writing = WriteEntry(out, "new", Ending::commit, faults);
        EXPECT_FALSE(writing.opened);
        EXPECT_EQ(writing.openError, EEXIST);
        EXPECT_EQ(ReadDiskState(out), DiskState({"a|fifo"}));
        close(reader);
        fs::remove(out / "a");
        CreateDiskState(out, {"a=old"});
    }
}

// Through the pass: an entry whose file cannot be finished fails with its box, and the pass
// stops there as after any failed entry.
TEST(FinishingFailsInThePass, TheEntryIsReportedAsFailed) {
    struct Case {
        const char* name;
        DiskState before;
        std::deque<bool> answers;
        SystemCallFault fault;
        DiskState after;
    };
    const Case cases[] = {
        {"new file", {}, {}, {SystemCall::close, "a", EIO}, {"a=entry a"}},
        {"replacement", {"a=old"}, {true}, {SystemCall::fsync, kTemporary, EIO}, {"a=old"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TempDir root;
        const fs::path out = root.Path() / "out";
        fs::create_directories(out);
        CreateDiskState(out, c.before);
        zipfix::ArchivePlan plan;
        for (const char* name : {"a", "b"}) {
            plan.entries.push_back(zipfix::plain_entry(
                name, zipfix::bytes_of(std::string("entry ") + name), zipfix::kStored));
            plan.entries.back().encryption = zipfix::Encryption::traditional;
            plan.entries.back().password = zipfix::binary_password();
        }
        const zipfix::Bytes archive = zipfix::build_zip(plan);
        WriteWholeFile(root / "archive.zip", archive.data(), archive.size());
        const KeyFile key(root / "key", zipfix::binary_password());
        wxArrayString files;
        files.Add("a");
        files.Add("b");
        const SelectionSet selection(wxArrayString(), files);
        RecordingPrompter prompter(c.answers);
        ExtractionSummary summary;
        {
            const ArmedSystemCallFaults armed({c.fault});
            summary = ExtractionPass(selection, prompter)
                          .Run((root / "archive.zip").c_str(),
                               {out.string(), wxString::FromUTF8(out.string())});
            EXPECT_TRUE(armed.AllFired());
        }
        EXPECT_EQ(summary.failed, 1u);
        EXPECT_EQ(summary.written, 0u);
        ASSERT_FALSE(prompter.Shown().empty());
        EXPECT_EQ(prompter.Shown().back(), "Error: Failed to extract file '" + out.string() + "/a");
        EXPECT_EQ(ReadDiskState(out), c.after);
    }
}

} // namespace
