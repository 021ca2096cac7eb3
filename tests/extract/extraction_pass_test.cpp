// The extraction pass through the real reader on small archives, one row per situation: what the
// user is asked and told, in order, and what is on disk afterwards, inside the target directory
// and beside it. The toolkit's log must stay silent throughout: every failure shows one box.
#include "archive/archive.h"
#include "archive/crypto/digest.h"
#include "browse/entry_name_reader.h"
#include "extract/entry_account.h"
#include "extract/entry_data.h"
#include "extract/extraction_pass.h"
#include "extract/selection_collection.h"
#include "extract/selection_set.h"
#include "tests/archive/fixtures/sample_data.h"
#include "tests/archive/fixtures/zip_writer.h"
#include "tests/extract/support/disk_state.h"
#include "tests/extract/support/file_size_limit.h"
#include "tests/extract/support/key_file.h"
#include "tests/extract/support/recording_prompter.h"
#include "tests/extract/support/temp_dir.h"
#include "tests/extract/support/toolkit_log.h"
#include "tests/support/placeholders.h"
#include "tests/support/quarantine_entries.h"
#include "tests/support/reader_faults.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <zlib.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>

namespace {

namespace fs = std::filesystem;
using zipfix::Bytes;
using zipfix::Encryption;
using zipfix::EntryPlan;

enum class Password { right, wrong, missing };

// Stored, so the bytes on disk are predictable; kHuge spans several of the pass's pieces.
const std::string kLarge(40000, 'L');
const std::string kHuge(3 * EntryDataBuffer::kSize + 1000, 'H');

// One situation: the archive, the selection and the disk before the pass; what the user is asked
// and told, in order, and the disk afterwards. Written as
// PassCase("Name").Archive(...).Selected(...) and so on, each field by its name; what a row leaves
// out is empty.
struct PassCase {
    explicit PassCase(const char* rowName) : name(rowName) {}

    PassCase& Archive(std::vector<EntryPlan> archiveEntries) {
        entries = std::move(archiveEntries);
        return *this;
    }
    PassCase& Selected(std::vector<SelectedItem> items) {
        selection = std::move(items);
        return *this;
    }
    PassCase& OnDisk(DiskState state) {
        before = std::move(state);
        return *this;
    }
    PassCase& Answering(std::deque<bool> overwriteAnswers) {
        answers = std::move(overwriteAnswers);
        return *this;
    }
    PassCase& Shows(std::vector<std::string> lines) {
        shown = std::move(lines);
        return *this;
    }
    PassCase& Leaves(DiskState state) {
        after = std::move(state);
        return *this;
    }
    PassCase& Into(std::string targetDirectory) {
        target = std::move(targetDirectory);
        return *this;
    }
    PassCase& WithPassword(Password given) {
        password = given;
        return *this;
    }
    PassCase& ArchiveRemoved() {
        archiveRemoved = true;
        return *this;
    }
    PassCase& Stub(std::string bytes) {
        stub = std::move(bytes);
        return *this;
    }
    PassCase& Fault(ReaderFault injected) {
        fault = injected;
        return *this;
    }
    // The pass may end before the failing call: a pass that reads ahead gets there, and its
    // result must not show it.
    PassCase& FaultMayNotBeReached() {
        faultMayNotBeReached = true;
        return *this;
    }
    PassCase& DiskFullAfter(uint64_t bytes) {
        fileSizeLimit = bytes;
        return *this;
    }
    PassCase& OnQuestion(std::function<void(const fs::path&)> action) {
        whileAsking = std::move(action);
        return *this;
    }

    const char* name;
    std::vector<EntryPlan> entries;
    std::vector<SelectedItem> selection;
    DiskState before;               // below the work directory, which the target lies in
    std::deque<bool> answers;       // overwrite answers, in order
    std::vector<std::string> shown; // "{D}" stands for the target directory
    DiskState after;                // below the work directory: the target and its siblings
    std::string target = "{W}/out"; // "{W}" stands for the work directory
    Password password = Password::right;
    bool archiveRemoved = false;
    std::string stub;  // bytes before the archive
    ReaderFault fault; // a reader call that fails
    bool faultMayNotBeReached = false;
    uint64_t fileSizeLimit = 0; // a disk that fills up after this many bytes of a file
    // Runs while the first overwrite question is open, with the work directory.
    std::function<void(const fs::path&)> whileAsking;
};

// Failures name the row, not its bytes.
void PrintTo(const PassCase& c, std::ostream* out) {
    *out << c.name;
}

SelectedItem File(const wxString& path) {
    return {path, false};
}
SelectedItem Folder(const wxString& path) {
    return {path, true};
}

// `count` components of 200 characters, each within what one component may hold.
std::string Levels(char letter, int count) {
    std::string path;
    for (int i = 0; i < count; ++i)
        path += (i == 0 ? "" : "/") + std::string(200, letter);
    return path;
}

// The write path against what may lie in the target directory: links, pipes, sockets and
// directories where files go, and a directory swapped while the user is asked.
std::vector<PassCase> FileSystemCases() {
    std::vector<PassCase> cases;
    cases.push_back(PassCase("EmptyTargetIsRefusedBeforeAnythingIsWritten")
                        .Archive({Entry("a", "a")})
                        .Selected({File("a")})
                        .Shows({"Error: Failed to create directory ''!"})
                        .Into(""));
    cases.push_back(PassCase("TargetThatIsAFileIsRefused")
                        .Archive({Entry("a", "a")})
                        .Selected({File("a")})
                        .OnDisk({"out=file"})
                        .Shows({"Error: Failed to create directory '{D}'!"})
                        .Leaves({"out=file"}));
    // The pass goes on writing into the directory it opened, now under another name; the link
    // put in its place leads nowhere the pass goes.
    cases.push_back(
        PassCase("TargetReplacedByALinkWhileAQuestionIsOpen")
            .Archive({Entry("a", "new a"), Entry("b", "b")})
            .Selected({File("a"), File("b")})
            .OnDisk({"out/a=old a", "outside/"})
            .Answering({true})
            .Shows({"Question: File '{D}/a' already exists. Overwrite?"})
            .Leaves({"moved/", "moved/a=new a", "moved/b=b", "out -> outside", "outside/"})
            .OnQuestion([](const fs::path& work) {
                fs::rename(work / "out", work / "moved");
                fs::create_directory_symlink("outside", work / "out");
            }));
    cases.push_back(PassCase("DanglingLinkIsAnExistingFileAndYesReplacesTheLink")
                        .Archive({Entry("x", "new x")})
                        .Selected({File("x")})
                        .OnDisk({"out/x -> ../outside/x", "outside/"})
                        .Answering({true})
                        .Shows({"Question: File '{D}/x' already exists. Overwrite?"})
                        .Leaves({"out/", "out/x=new x", "outside/"}));
    cases.push_back(PassCase("DanglingLinkAnsweredNoStays")
                        .Archive({Entry("x", "new x")})
                        .Selected({File("x")})
                        .OnDisk({"out/x -> ../outside/x", "outside/"})
                        .Answering({false})
                        .Shows({"Question: File '{D}/x' already exists. Overwrite?"})
                        .Leaves({"out/", "out/x -> ../outside/x", "outside/"}));
    cases.push_back(PassCase("LinkToAFileOutsideIsReplacedNeverWrittenThrough")
                        .Archive({Entry("x", "new x")})
                        .Selected({File("x")})
                        .OnDisk({"out/x -> ../outside/secret", "outside/secret=secret"})
                        .Answering({true})
                        .Shows({"Question: File '{D}/x' already exists. Overwrite?"})
                        .Leaves({"out/", "out/x=new x", "outside/", "outside/secret=secret"}));
    cases.push_back(
        PassCase("LinkToAFileOutsideAnsweredNoStays")
            .Archive({Entry("x", "new x")})
            .Selected({File("x")})
            .OnDisk({"out/x -> ../outside/secret", "outside/secret=secret"})
            .Answering({false})
            .Shows({"Question: File '{D}/x' already exists. Overwrite?"})
            .Leaves({"out/", "out/x -> ../outside/secret", "outside/", "outside/secret=secret"}));
    cases.push_back(PassCase("LinkedFolderIsADirectoryThatCannotBeCreated")
                        .Archive({Entry("dir/e", "e"), Entry("later", "later")})
                        .Selected({Folder("dir"), File("later")})
                        .OnDisk({"out/dir -> ../outside", "outside/"})
                        .Shows({"Error: Failed to create directory '{D}/dir'!"})
                        .Leaves({"out/", "out/dir -> ../outside", "outside/"}));
    cases.push_back(PassCase("LinkAsADeeperParentComponent")
                        .Archive({Entry("a/b/c/f", "f")})
                        .Selected({Folder("a")})
                        .OnDisk({"out/a/b -> ../../outside", "outside/"})
                        .Shows({"Error: Failed to create directory '{D}/a/b/c'!"})
                        .Leaves({"out/", "out/a/", "out/a/b -> ../../outside", "outside/"}));
    // Opening a pipe for writing would wait for a reader for ever.
    cases.push_back(PassCase("PipeAtTheFilePlaceFailsAtOnce")
                        .Archive({Entry("p", "p"), Entry("q", "q")})
                        .Selected({File("p"), File("q")})
                        .OnDisk({"out/p|fifo"})
                        .Shows({"Error: Failed to open file '{D}/p"})
                        .Leaves({"out/", "out/p|fifo"}));
    cases.push_back(PassCase("SocketAtTheFilePlaceFails")
                        .Archive({Entry("s", "s")})
                        .Selected({File("s")})
                        .OnDisk({"out/s|socket"})
                        .Shows({"Error: Failed to open file '{D}/s"})
                        .Leaves({"out/", "out/s|socket"}));
    cases.push_back(
        PassCase("DirectoryAtTheFilePlaceStopsThePass")
            .Archive({Entry("a/x", "ax"), Entry("a", "file a"), Entry("later", "later")})
            .Selected({Folder("a"), File("a"), File("later")})
            .Shows({"Error: Failed to open file '{D}/a"})
            .Leaves({"out/", "out/a/", "out/a/x=ax"}));
    cases.push_back(PassCase("OutputFileThatCannotBeOpened")
                        .Archive({Entry("d", "d")})
                        .Selected({File("d")})
                        .OnDisk({"out/d/"})
                        .Shows({"Error: Failed to open file '{D}/d"})
                        .Leaves({"out/", "out/d/"}));
    {
        // Longer than the system names as one path: walking it a level at a time would create
        // what no tool can name, so it fails where the whole path would have.
        const std::string deepFolder = Levels('d', 21);
        cases.push_back(
            PassCase("ParentLongerThanAPathIsADirectoryThatCannotBeCreated")
                .Archive({Entry(deepFolder + "/f", "f"), Entry("later", "later")})
                .Selected({Folder(deepFolder.substr(0, 200)), File("later")})
                .Shows({"Error: Failed to create directory '{D}/" + deepFolder + "'!"}));
        // Here the directories fit and only the file's own path is too long.
        const std::string root = Levels('o', 8);
        const std::string folder = Levels('d', 11);
        const std::string longName = folder + "/" + std::string(250, 'f');
        DiskState made = {"out/"};
        for (std::string path = root + "/" + folder; !path.empty();
             path = path.substr(0, path.rfind('/') == std::string::npos ? 0 : path.rfind('/')))
            made.push_back("out/" + path + "/");
        std::sort(made.begin(), made.end());
        cases.push_back(PassCase("FileLongerThanAPathCannotBeOpened")
                            .Archive({Entry(longName, "f")})
                            .Selected({Folder(folder.substr(0, 200))})
                            .Shows({"Error: Failed to open file '{D}/" + longName})
                            .Leaves(made)
                            .Into("{W}/out/" + root));
    }
    cases.push_back(PassCase("ParentOfTheTargetIsAFile")
                        .Archive({Entry("x", "x")})
                        .Selected({File("x")})
                        .OnDisk({"out/blocker=file"})
                        .Shows({"Error: Failed to create directory '{D}'!"})
                        .Leaves({"out/", "out/blocker=file"})
                        .Into("{W}/out/blocker/sub"));
    return cases;
}

// The agreed overwrite of the old file "a" by `entry`, which then fails.
PassCase OverwriteThenFailure(const char* name, EntryPlan entry) {
    return PassCase(name)
        .Archive({std::move(entry)})
        .Selected({File("a")})
        .OnDisk({"out/a=old a"})
        .Answering({true})
        .Shows({"Question: File '{D}/a' already exists. Overwrite?",
                "Error: Failed to extract file '{D}/a"})
        .Leaves({"out/", "out/a=old a"});
}

// An agreed overwrite whose entry then fails keeps the old file exactly, and leaves no temporary
// file; a new file that fails stays as far as it was written.
std::vector<PassCase> FailedEntryCases() {
    std::vector<PassCase> cases;
    cases.push_back(OverwriteThenFailure("OverwriteThenWrongAesPasswordKeepsTheOldFile",
                                         Entry("a", "new a", Encryption::winzip_aes))
                        .WithPassword(Password::wrong));
    cases.push_back(
        OverwriteThenFailure("OverwriteThenMissingKeyKeepsTheOldFile", Entry("a", "new a"))
            .WithPassword(Password::missing));
    cases.push_back(OverwriteThenFailure("OverwriteThenCrcFailureKeepsTheOldFile",
                                         Tampered("a", "hello world")));
    cases.push_back(OverwriteThenFailure(
        "OverwriteThenAuthenticationFailureKeepsTheOldFile",
        Tampered("a", "hello world", Encryption::winzip_aes, kFirstAesDataByte)));
    cases.push_back(
        OverwriteThenFailure("OverwriteThenDiskFullKeepsTheOldFile", Stored("a", kLarge))
            .DiskFullAfter(10000));
    // The limit falls inside a piece: that write comes back short, the rest of it fails.
    cases.push_back(PassCase("NewFileOnAFullDiskKeepsWhatWasWritten")
                        .Archive({Stored("a", kLarge), Entry("never", "never")})
                        .Selected({File("a"), File("never")})
                        .Shows({"Error: Failed to extract file '{D}/a"})
                        .Leaves({"out/", "out/a=" + kLarge.substr(0, 10000)})
                        .DiskFullAfter(10000));
    cases.push_back(PassCase("ReadErrorInTheMiddleOfANewEntryKeepsWhatWasWritten")
                        .Archive({Stored("a", kHuge)})
                        .Selected({File("a")})
                        .Shows({"Error: Failed to extract file '{D}/a"})
                        .Leaves({"out/", "out/a=" + kHuge.substr(0, EntryDataBuffer::kSize)})
                        .Fault({ReaderCall::readEntry, 2, ARCHIVE_ERRNO}));
    cases.push_back(
        OverwriteThenFailure("ReadErrorInTheMiddleOfAnOverwriteKeepsTheOldFile", Stored("a", kHuge))
            .Fault({ReaderCall::readEntry, 3, Z_DATA_ERROR}));
    cases.push_back(PassCase("GlobalInfoFailureWritesNothing")
                        .Archive({Entry("a", "a")})
                        .Selected({File("a")})
                        .Shows({"Error: Failed to read the Zip archive"})
                        .Fault({ReaderCall::globalInfo, 1, ARCHIVE_PARAM_ERROR}));
    cases.push_back(PassCase("EntryInfoFailureKeepsWhatWasWritten")
                        .Archive({Entry("a", "a"), Entry("b", "b"), Entry("c", "c")})
                        .Selected({File("a"), File("b"), File("c")})
                        .Shows({"Error: Failed to read the Zip archive"})
                        .Leaves({"out/", "out/a=a"})
                        .Fault({ReaderCall::entryInfo, 2, ARCHIVE_ERRNO}));
    cases.push_back(PassCase("NextEntryFailureKeepsWhatWasWritten")
                        .Archive({Entry("a", "a"), Entry("b", "b")})
                        .Selected({File("a"), File("b")})
                        .Shows({"Error: Failed to read the Zip archive"})
                        .Leaves({"out/", "out/a=a"})
                        .Fault({ReaderCall::nextEntry, 1, ARCHIVE_BAD_ZIP}));
    return cases;
}

// What the pass did before any of the above: selection, order, questions and reports.
std::vector<PassCase> PassCases() {
    std::vector<PassCase> cases;
    cases.push_back(PassCase("FolderAndFileInsideItWrittenOnce")
                        .Archive({Entry("a/x", "ax"), Entry("a/y", "ay")})
                        .Selected({Folder("a"), File("a/x")})
                        .Leaves({"out/", "out/a/", "out/a/x=ax", "out/a/y=ay"}));
    cases.push_back(PassCase("NestedSelectedFoldersWriteEachEntryOnce")
                        .Archive({Entry("a/b/y", "aby"), Entry("a/z", "az")})
                        .Selected({Folder("a"), Folder("a/b")})
                        .Leaves({"out/", "out/a/", "out/a/b/", "out/a/b/y=aby", "out/a/z=az"}));
    cases.push_back(PassCase("FolderCoversOnlyWhatLiesBelowIt")
                        .Archive({Entry("a", "file a"), Entry("a/x", "ax"), Entry("a/b/y", "aby"),
                                  Entry("ab/x", "abx")})
                        .Selected({Folder("a")})
                        .Leaves({"out/", "out/a/", "out/a/b/", "out/a/b/y=aby", "out/a/x=ax"}));
    cases.push_back(PassCase("MatchingIsCaseSensitive")
                        .Archive({Entry("Docs/r", "upper"), Entry("docs/r", "lower")})
                        .Selected({Folder("Docs")})
                        .Leaves({"out/", "out/Docs/", "out/Docs/r=upper"}));
    cases.push_back(PassCase("WrittenInArchiveOrderWhateverTheSelectionOrder")
                        .Archive({Entry("z", "new z"), Entry("a", "new a"), Entry("m", "new m")})
                        .Selected({File("m"), File("a"), File("z")})
                        .OnDisk({"out/a=old a", "out/m=old m", "out/z=old z"})
                        .Answering({false, true, false})
                        .Shows({"Question: File '{D}/z' already exists. Overwrite?",
                                "Question: File '{D}/a' already exists. Overwrite?",
                                "Question: File '{D}/m' already exists. Overwrite?"})
                        .Leaves({"out/", "out/a=new a", "out/m=old m", "out/z=old z"}));
    cases.push_back(
        PassCase("DuplicateNameAnsweredYesReplacesTheFirst")
            .Archive({Entry("dup", "first"), Entry("dup", "second"), Entry("after", "after")})
            .Selected({File("dup"), File("after")})
            .Answering({true})
            .Shows({"Question: File '{D}/dup' already exists. Overwrite?"})
            .Leaves({"out/", "out/after=after", "out/dup=second"}));
    cases.push_back(
        PassCase("DuplicateNameAnsweredNoKeepsTheFirstAndGoesOn")
            .Archive({Entry("dup", "first"), Entry("dup", "second"), Entry("after", "after")})
            .Selected({File("dup"), File("after")})
            .Answering({false})
            .Shows({"Question: File '{D}/dup' already exists. Overwrite?"})
            .Leaves({"out/", "out/after=after", "out/dup=first"}));
    cases.push_back(PassCase("TargetDirectoryEndingWithSeparatorIsUsedAsIs")
                        .Archive({Entry("x", "new x"), Entry("d/y", "dy")})
                        .Selected({File("x"), Folder("d")})
                        .OnDisk({"out/x=old x"})
                        .Answering({true})
                        .Shows({"Question: File '{D}/x' already exists. Overwrite?"})
                        .Leaves({"out/", "out/d/", "out/d/y=dy", "out/x=new x"})
                        .Into("{W}/out/"));
    cases.push_back(
        PassCase("ParentComponentsAreSkippedAndTheRestWritten")
            .Archive({Entry("../evil", "e1"), Entry("a/../../evil2", "e2"), Entry("..", "e3"),
                      Entry("ok", "ok"), Entry(".../fine", "f"), Entry("..a/b", "g")})
            .Selected({File("../evil"), File("a/../../evil2"), File(".."), File("ok"),
                       File(".../fine"), File("..a/b")})
            .Leaves(
                {"out/", "out/.../", "out/.../fine=f", "out/..a/", "out/..a/b=g", "out/ok=ok"}));
    cases.push_back(PassCase("AbsoluteAndDoubledSeparatorsLandBelowTheTarget")
                        .Archive({Entry("/abs", "abs"), Entry("a//b", "ab")})
                        .Selected({File("/abs"), File("a//b")})
                        .Leaves({"out/", "out/a/", "out/a/b=ab", "out/abs=abs"}));
    cases.push_back(
        PassCase("FilesThatMatchNoEntryAreLeftAlone")
            .Archive({Entry("a/x", "ax")})
            .Selected({Folder("a")})
            .OnDisk({"out/a/mine=mine", "out/keep=keep"})
            .Leaves({"out/", "out/a/", "out/a/mine=mine", "out/a/x=ax", "out/keep=keep"}));
    cases.push_back(PassCase("DirectoryEntriesCreateNothing")
                        .Archive({Entry("empty/", ""), Entry("d/", ""), Entry("d/f", "df")})
                        .Selected({Folder("d"), Folder("empty")})
                        .Leaves({"out/", "out/d/", "out/d/f=df"}));
    cases.push_back(PassCase("ArchiveRemovedAfterListing")
                        .Archive({Entry("a", "a")})
                        .Selected({File("a")})
                        .Shows({"Error: Failed to open the Zip archive"})
                        .ArchiveRemoved());
    cases.push_back(PassCase("ArchiveWithNoEntries").Selected({File("a")}).Stub("stub"));
    // With nothing before it, the end record of an empty archive sits at offset 0, which the
    // reader refuses as no archive.
    cases.push_back(PassCase("EndRecordAloneCannotBeOpened")
                        .Selected({File("a")})
                        .Shows({"Error: Failed to open the Zip archive"}));
    cases.push_back(PassCase("NoKeyFileLeavesAnEmptyFileAndStops")
                        .Archive({Entry("a", "a"), Entry("b", "b")})
                        .Selected({File("a"), File("b")})
                        .Shows({"Error: Failed to extract file '{D}/a"})
                        .Leaves({"out/", "out/a="})
                        .WithPassword(Password::missing));
    cases.push_back(PassCase("WrongAesPasswordLeavesAnEmptyFileAndStops")
                        .Archive({Entry("a", "a", Encryption::winzip_aes),
                                  Entry("b", "b", Encryption::winzip_aes)})
                        .Selected({File("a"), File("b")})
                        .Shows({"Error: Failed to extract file '{D}/a"})
                        .Leaves({"out/", "out/a="})
                        .WithPassword(Password::wrong));
    cases.push_back(PassCase("CrcMismatchIsReportedAndTheFileStays")
                        .Archive({Entry("first", "first"), Tampered("bad", "hello world"),
                                  Entry("never", "never")})
                        .Selected({File("first"), File("bad"), File("never")})
                        .Shows({"Error: Failed to extract file '{D}/bad"})
                        .Leaves({"out/", "out/bad=hello worlD", "out/first=first"}));
    cases.push_back(
        PassCase("AesAuthenticationFailureIsReportedAndTheFileStays")
            .Archive({Tampered("bad", "hello world", Encryption::winzip_aes, kFirstAesDataByte),
                      Entry("never", "never", Encryption::winzip_aes)})
            .Selected({File("bad"), File("never")})
            .Shows({"Error: Failed to extract file '{D}/bad"})
            .Leaves({"out/", "out/bad=Hello world"}));
    cases.push_back(
        PassCase("DamagedCentralDirectoryKeepsWhatWasWritten")
            .Archive({Entry("first", "first"), WithBadCentralHeader(Entry("second", "second")),
                      Entry("third", "third")})
            .Selected({File("first"), File("second"), File("third")})
            .Shows({"Error: Failed to read the Zip archive"})
            .Leaves({"out/", "out/first=first"}));
    return cases;
}

// Many small new entries before the one that needs the user or fails, more than the pass keeps
// in hand at a time: when it gets there, every entry before that one is on disk in full, and
// nothing after it has begun, as if each entry were written before the next is read.
std::vector<PassCase> ManySmallEntriesCases() {
    const auto names = [](const char* prefix, int count) {
        std::vector<std::string> made;
        for (int i = 0; i < count; ++i)
            made.push_back(prefix + std::to_string(1000 + i));
        return made;
    };
    const std::vector<std::string> before = names("b", 150);
    const std::vector<std::string> after = names("z", 40);
    std::vector<EntryPlan> entriesBefore;
    std::vector<EntryPlan> entriesAfter;
    std::vector<SelectedItem> all{File("m")};
    DiskState writtenBefore{"out/"};
    for (const std::string& name : before) {
        entriesBefore.push_back(Entry(name, name));
        all.push_back(File(name));
        writtenBefore.push_back("out/" + name + "=" + name);
    }
    for (const std::string& name : after) {
        entriesAfter.push_back(Entry(name, name));
        all.push_back(File(name));
    }
    const auto archive = [&](EntryPlan middle) {
        std::vector<EntryPlan> entries = entriesBefore;
        entries.push_back(std::move(middle));
        entries.insert(entries.end(), entriesAfter.begin(), entriesAfter.end());
        return entries;
    };
    const auto leaves = [&](std::string middle) {
        DiskState state = writtenBefore;
        state.push_back(std::move(middle));
        std::sort(state.begin(), state.end());
        return state;
    };
    const auto withAfter = [&](DiskState state) {
        for (const std::string& name : after)
            state.push_back("out/" + name + "=" + name);
        std::sort(state.begin(), state.end());
        return state;
    };
    const DiskState everything = withAfter(leaves("out/m=new m"));
    const DiskState keptAmongAll = withAfter(leaves("out/m=old m"));

    std::vector<PassCase> cases;
    const DiskState whenAsked = leaves("out/m=old m");
    cases.push_back(PassCase("QuestionComesOnceEveryEntryBeforeIsWritten")
                        .Archive(archive(Entry("m", "new m")))
                        .Selected(all)
                        .OnDisk({"out/m=old m"})
                        .Answering({true})
                        .Shows({"Question: File '{D}/m' already exists. Overwrite?"})
                        .Leaves(everything)
                        .OnQuestion([whenAsked](const fs::path& work) {
                            EXPECT_EQ(ReadDiskState(work), whenAsked);
                        }));
    cases.push_back(PassCase("QuestionOverADamagedEntryComesOnceEveryEntryBeforeIsWritten")
                        .Archive(archive(Tampered("m", "hello world")))
                        .Selected(all)
                        .OnDisk({"out/m=old m"})
                        .Answering({true})
                        .Shows({"Question: File '{D}/m' already exists. Overwrite?",
                                "Error: Failed to extract file '{D}/m"})
                        .Leaves(whenAsked)
                        .OnQuestion([whenAsked](const fs::path& work) {
                            EXPECT_EQ(ReadDiskState(work), whenAsked);
                        }));
    // A large entry is written as it is read, so the pass waits for the small ones first.
    cases.push_back(PassCase("QuestionOverALargeEntryComesOnceEveryEntryBeforeIsWritten")
                        .Archive(archive(Stored("m", kHuge)))
                        .Selected(all)
                        .OnDisk({"out/m=old m"})
                        .Answering({false})
                        .Shows({"Question: File '{D}/m' already exists. Overwrite?"})
                        .Leaves(keptAmongAll)
                        .OnQuestion([whenAsked](const fs::path& work) {
                            EXPECT_EQ(ReadDiskState(work), whenAsked);
                        }));
    // The archive fails to be read just after the entries that need the user.
    cases.push_back(PassCase("QuestionComesBeforeTheArchiveFailsToBeRead")
                        .Archive({Entry("a", "new a"), Entry("b", "b"), Entry("c", "c")})
                        .Selected({File("a"), File("b"), File("c")})
                        .OnDisk({"out/a=old a"})
                        .Answering({true})
                        .Shows({"Question: File '{D}/a' already exists. Overwrite?",
                                "Error: Failed to read the Zip archive"})
                        .Leaves({"out/", "out/a=new a", "out/b=b"})
                        .Fault({ReaderCall::nextEntry, 2, ARCHIVE_BAD_ZIP}));
    cases.push_back(PassCase("FailureBeforeTheArchiveFailsToBeReadIsTheOnlyOne")
                        .Archive({Entry("a", "a"), Entry("b", "b"), Entry("c", "c")})
                        .Selected({File("a"), File("b"), File("c")})
                        .OnDisk({"out/a/"})
                        .Shows({"Error: Failed to open file '{D}/a"})
                        .Leaves({"out/", "out/a/"})
                        .Fault({ReaderCall::nextEntry, 2, ARCHIVE_BAD_ZIP})
                        .FaultMayNotBeReached());
    cases.push_back(PassCase("FullDiskInASmallEntryEndsThePassThere")
                        .Archive(archive(Stored("m", kLarge)))
                        .Selected(all)
                        .Shows({"Error: Failed to extract file '{D}/m"})
                        .Leaves(leaves("out/m=" + kLarge.substr(0, 10000)))
                        .DiskFullAfter(10000));
    cases.push_back(PassCase("CrcFailureInASmallEntryEndsThePassThere")
                        .Archive(archive(Tampered("m", "hello world")))
                        .Selected(all)
                        .Shows({"Error: Failed to extract file '{D}/m"})
                        .Leaves(leaves("out/m=hello worlD")));
    cases.push_back(PassCase("PlaceThatIsAFolderEndsThePassThere")
                        .Archive(archive(Entry("m", "new m")))
                        .Selected(all)
                        .OnDisk({"out/m/"})
                        .Shows({"Error: Failed to open file '{D}/m"})
                        .Leaves(leaves("out/m/")));
    return cases;
}

class ExtractionPassTest : public testing::TestWithParam<PassCase> {};

TEST_P(ExtractionPassTest, ShowsAndWritesExactly) {
    const PassCase& c = GetParam();
    const TempDir root;
    const std::string archivePath = root / "archive.zip";
    const std::string keyPath = root / "key";
    // The target lies one level down, so anything that escapes it shows in the listing.
    const fs::path work = root.Path() / "work";
    fs::create_directories(work);
    CreateDiskState(work, c.before);
    const std::string targetDirectory = Expand(c.target, "{W}", work.string());

    zipfix::ArchivePlan plan;
    plan.entries = c.entries;
    plan.stub = zipfix::bytes_of(c.stub);
    const Bytes archive = zipfix::build_zip(plan);
    if (!c.archiveRemoved)
        WriteWholeFile(archivePath, archive.data(), archive.size());

    std::optional<Bytes> key;
    if (c.password != Password::missing) {
        key = zipfix::binary_password();
        if (c.password == Password::wrong)
            (*key)[5] ^= 0x01;
    }
    const KeyFile keyFile(keyPath, key);

    wxArrayString folders;
    wxArrayString files;
    CollectSelectionPaths(c.selection, folders, files);
    const SelectionSet selection(folders, files);
    std::function<void()> whileAsking;
    if (c.whileAsking)
        whileAsking = [&] { c.whileAsking(work); };
    RecordingPrompter prompter(c.answers, whileAsking);
    // What a window would see of the pass's archive handle.
    archive_handle* handle = nullptr;
    bool shownOpen = false;
    {
        const NoToolkitLog silent;
        const ArmedReaderFault fault(c.fault);
        const FileSizeLimit limit(c.fileSizeLimit);
        ExtractionPass pass(selection, prompter);
        pass.ObserveArchive([&](archive_handle* open) {
            handle = open;
            shownOpen = shownOpen || open != nullptr;
        });
        pass.Run(archivePath.c_str(), {targetDirectory, wxString::FromUTF8(targetDirectory)});
        EXPECT_TRUE(c.fault.call == ReaderCall::none || c.faultMayNotBeReached || fault.Fired());
    }

    EXPECT_EQ(prompter.Shown(), Expand(c.shown, "{D}", targetDirectory));
    EXPECT_EQ(prompter.UnusedAnswers(), 0u);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(shownOpen, std::count(c.shown.begin(), c.shown.end(),
                                    "Error: Failed to open the Zip archive") == 0);
    EXPECT_EQ(ReadDiskState(work), c.after);
}

std::string RowName(const testing::TestParamInfo<PassCase>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Pass, ExtractionPassTest, testing::ValuesIn(PassCases()), RowName);
INSTANTIATE_TEST_SUITE_P(FileSystem, ExtractionPassTest, testing::ValuesIn(FileSystemCases()),
                         RowName);
INSTANTIATE_TEST_SUITE_P(FailedEntry, ExtractionPassTest, testing::ValuesIn(FailedEntryCases()),
                         RowName);
INSTANTIATE_TEST_SUITE_P(ManySmallEntries, ExtractionPassTest,
                         testing::ValuesIn(ManySmallEntriesCases()), RowName);

// A one-entry pass over a fresh archive in `root`, answering Yes; the lines shown.
std::vector<std::string> OverwriteOnce(const TempDir& root, const std::string& content) {
    zipfix::ArchivePlan plan;
    plan.entries = {Stored("a", content), Stored("b", content)};
    const Bytes archive = zipfix::build_zip(plan);
    WriteWholeFile(root / "archive.zip", archive.data(), archive.size());
    const KeyFile keyFile(root / "key", zipfix::binary_password());
    wxArrayString files;
    files.Add("a");
    files.Add("b");
    const SelectionSet selection(wxArrayString(), files);
    RecordingPrompter prompter({true});
    const std::string target = root / "work/out";
    ExtractionPass(selection, prompter)
        .Run((root / "archive.zip").c_str(), {target, wxString::FromUTF8(target)});
    return prompter.Shown();
}

struct PermissionCase {
    const char* name;
    fs::perms directory; // of the target directory, for its owner and everyone else
    fs::perms file;      // of the existing file "a"
    std::vector<std::string> shown;
    DiskState after;
};

void PrintTo(const PermissionCase& c, std::ostream* out) {
    *out << c.name;
}

constexpr fs::perms kWritable = fs::perms::all;
constexpr fs::perms kReadOnly =
    fs::perms::all & ~(fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write);

class ExtractionPassPermissions : public testing::TestWithParam<PermissionCase> {};

// The agreed overwrite of "a", then the new file "b". An existing file the user may not write is
// refused, as opening it in place would have been: the rename that replaces a file after a good
// entry must not get round its permissions. A file the user may write in a directory the user
// may not is written in place. The superuser may write anything, so where the tests run as the
// superuser the pass runs in a child process that becomes an ordinary user and reports how the
// shown lines compare.
TEST_P(ExtractionPassPermissions, OverwriteAsOpeningInPlaceWouldAllow) {
    const PermissionCase& c = GetParam();
    const TempDir root;
    const fs::path out = root.Path() / "work/out";
    CreateDiskState(out, {"a=old a"});
    fs::permissions(out / "a", c.file);
    fs::permissions(out, c.directory);
    const std::vector<std::string> expected = Expand(c.shown, "{D}", out.string());
    if (geteuid() != 0) {
        EXPECT_EQ(OverwriteOnce(root, "new"), expected);
    } else {
        fs::permissions(root.Path(), fs::perms::all);
        fs::permissions(root.Path() / "work", fs::perms::all);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const bool dropped =
                setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0;
            _exit(dropped && OverwriteOnce(root, "new") == expected ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(ReadDiskState(out), c.after);
    fs::permissions(out, fs::perms::all);
}

const PermissionCase kPermissionCases[] = {
    {"FileTheUserMayNotWriteIsNotReplaced",
     kWritable,
     kReadOnly,
     {"Question: File '{D}/a' already exists. Overwrite?", "Error: Failed to open file '{D}/a"},
     {"a=old a"}},
    // "b" is a new file, which that directory does not take.
    {"FileInADirectoryTheUserMayNotWriteIsWrittenInPlace",
     kReadOnly,
     kWritable,
     {"Question: File '{D}/a' already exists. Overwrite?", "Error: Failed to open file '{D}/b"},
     {"a=new"}},
    {"NeitherWritableIsNotReplaced",
     kReadOnly,
     kReadOnly,
     {"Question: File '{D}/a' already exists. Overwrite?", "Error: Failed to open file '{D}/a"},
     {"a=old a"}},
};

INSTANTIATE_TEST_SUITE_P(Permissions, ExtractionPassPermissions,
                         testing::ValuesIn(kPermissionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A small memory file system mounted on a directory for as long as this lives (needs the right
// to mount).
class SmallFileSystem {
public:
    explicit SmallFileSystem(const fs::path& directory)
        : m_directory(directory),
          m_mounted(mount("sequestor-test", directory.c_str(), "tmpfs", 0, "size=64k") == 0) {}
    ~SmallFileSystem() {
        if (m_mounted)
            umount(m_directory.c_str());
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool Mounted() const { return m_mounted; }

private:
    fs::path m_directory;
    bool m_mounted;
};

// A real disk that fills up: a small file system as the target, where the tests run as the
// superuser.
TEST(ExtractionPassDiskFull, OverwrittenFileSurvivesAndNoTemporaryFileIsLeft) {
    const TempDir root;
    const fs::path out = root.Path() / "work/out";
    fs::create_directories(out);
    const SmallFileSystem disk(out);
    if (!disk.Mounted())
        GTEST_SKIP() << "cannot mount a small file system here";
    CreateDiskState(out, {"a=old a"});
    EXPECT_EQ(OverwriteOnce(root, std::string(200000, 'x')),
              std::vector<std::string>(
                  {"Question: File '" + out.string() + "/a' already exists. Overwrite?",
                   "Error: Failed to extract file '" + out.string() + "/a"}));
    EXPECT_EQ(ReadDiskState(out), DiskState({"a=old a"}));
}

// A prompter that also notes the system's reason for each failure.
class CausePrompter : public RecordingPrompter {
public:
    using RecordingPrompter::RecordingPrompter;
    void ReportFailure(const PassFailure& failure) override {
        RecordingPrompter::ReportFailure(failure);
        errors.push_back(failure.systemError);
    }
    std::vector<int> errors;
};

struct PlaceCase {
    const char* name;
    DiskState before; // in the target directory
    std::deque<bool> answers;
    std::vector<std::string> shown; // "{D}" stands for the target directory
    std::vector<int> errors;        // the system's reason for each failure shown
    DiskState after;
    bool readOnly = false; // the target directory is a read-only file system
};

void PrintTo(const PlaceCase& c, std::ostream* out) {
    *out << c.name;
}

class ExtractionPassPlaces : public testing::TestWithParam<PlaceCase> {};

// The entry "a" (then "later") against each kind of thing that may stand at its place: a file or
// a link of any kind is an existing file to ask about; anything else fails the entry with the
// reason its creation failed. The same for new files created at their place (the window) and
// staged beside it (the command line).
TEST_P(ExtractionPassPlaces, AskOrFailAsWhatStandsThereCalls) {
    const PlaceCase& c = GetParam();
    for (const bool staged : {false, true}) {
        SCOPED_TRACE(staged ? "staged" : "created at the place");
        const TempDir root;
        const fs::path out = root.Path() / "out";
        fs::create_directories(out);
        std::optional<SmallFileSystem> disk;
        if (c.readOnly) {
            disk.emplace(out);
            if (!disk->Mounted()) {
                GTEST_SKIP() << "cannot mount a small file system here";
            }
        }
        CreateDiskState(out, c.before);
        if (c.readOnly) {
            ASSERT_EQ(mount(nullptr, out.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
        }
        zipfix::ArchivePlan plan;
        plan.entries = {Entry("a", "new a"), Entry("later", "later")};
        const Bytes archive = zipfix::build_zip(plan);
        WriteWholeFile(root / "archive.zip", archive.data(), archive.size());
        const KeyFile keyFile(root / "key", zipfix::binary_password());
        wxArrayString files;
        files.Add("a");
        files.Add("later");
        const SelectionSet selection(wxArrayString(), files);
        CausePrompter prompter(c.answers);
        ExtractionSettings settings;
        settings.stageNewFiles = staged;
        ExtractionPass(selection, prompter, nullptr, settings)
            .Run((root / "archive.zip").c_str(), {out.string(), wxString::FromUTF8(out.string())});
        EXPECT_EQ(prompter.Shown(), Expand(c.shown, "{D}", out.string()));
        EXPECT_EQ(prompter.errors, c.errors);
        EXPECT_EQ(prompter.UnusedAnswers(), 0u);
        EXPECT_EQ(ReadDiskState(out), c.after);
    }
}

const char* const kQuestion = "Question: File '{D}/a' already exists. Overwrite?";
const char* const kOpenFailed = "Error: Failed to open file '{D}/a";

const PlaceCase kPlaceCases[] = {
    {"Nothing", {}, {}, {}, {}, {"a=new a", "later=later"}},
    {"File", {"a=old"}, {false}, {kQuestion}, {}, {"a=old", "later=later"}},
    {"LinkToAFile",
     {"a -> f", "f=old"},
     {false},
     {kQuestion},
     {},
     {"a -> f", "f=old", "later=later"}},
    {"LinkToADirectory",
     {"a -> d", "d/"},
     {false},
     {kQuestion},
     {},
     {"a -> d", "d/", "later=later"}},
    {"DanglingLink", {"a -> nowhere"}, {false}, {kQuestion}, {}, {"a -> nowhere", "later=later"}},
    {"Directory", {"a/"}, {}, {kOpenFailed}, {EEXIST}, {"a/"}},
    {"Fifo", {"a|fifo"}, {}, {kOpenFailed}, {EEXIST}, {"a|fifo"}},
    {"Socket", {"a|socket"}, {}, {kOpenFailed}, {EEXIST}, {"a|socket"}},
    {"NewFileOnAReadOnlyFileSystem", {}, {}, {kOpenFailed}, {EROFS}, {}, true},
    {"FileOnAReadOnlyFileSystem",
     {"a=old"},
     {true},
     {kQuestion, kOpenFailed},
     {EROFS},
     {"a=old"},
     true},
};

INSTANTIATE_TEST_SUITE_P(Kinds, ExtractionPassPlaces, testing::ValuesIn(kPlaceCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The command line's pass (new files staged, duplicates passed over, every entry accounted for)
// over many small entries, more than it keeps in hand at a time, around the one entry that needs
// the user or fails: each account comes in archive order among the same questions and failures
// as when every entry is written before the next is read, and a pass that ends there accounts for
// everything after it as not reached, passed over or not.
struct AccountedCase {
    const char* name;
    EntryPlan middle;
    DiskState before; // below the target directory
    std::deque<bool> answers;
    bool keepGoing;
    uint64_t fileSizeLimit;               // 0 for none
    std::vector<std::string> middleShown; // before the middle entry's account; "{D}" the target
    const char* middleFate;
    const char* middleLeaves;      // the middle entry's place afterwards; null for nothing
    bool passEnds;                 // at the middle entry
    bool brokenNearTheEnd = false; // the archive cannot be read past the entries after it
};

const char* FateName(EntryFate fate) {
    switch (fate) {
    case EntryFate::written:
        return "written";
    case EntryFate::kept:
        return "kept";
    case EntryFate::failed:
        return "failed";
    case EntryFate::interrupted:
        return "interrupted";
    case EntryFate::folderEntry:
        return "folder-entry";
    case EntryFate::notSelected:
        return "not-selected";
    case EntryFate::parentComponent:
        return "parent-component";
    case EntryFate::folderItem:
        return "folder-item";
    case EntryFate::duplicate:
        return "duplicate";
    case EntryFate::notReached:
        return "not-reached";
    }
    return "?";
}

// Notes every account among the questions and failures, with the entry's name as stored (an
// account told late holds its entry as it was) and whether it names a place.
class NotingAccountant : public EntryAccountant {
public:
    explicit NotingAccountant(RecordingPrompter& prompter) : m_prompter(prompter) {}
    void Account(const EntryAccount& account) override {
        m_prompter.Note("Account: " + std::to_string(account.index) + " " +
                        std::string(account.entry.storedName) + " " + FateName(account.fate) +
                        (account.targetPath.empty() ? "" : " placed"));
    }

private:
    RecordingPrompter& m_prompter;
};

const AccountedCase kAccountedCases[] = {
    {"TakenPlaceIsAskedAboutBetweenTheAccounts",
     Entry("m", "new m"),
     {"m=old m"},
     {true},
     false,
     0,
     {"Question: File '{D}/m' already exists. Overwrite?"},
     "written",
     "m=new m",
     false},
    {"TakenPlaceKeptGoesOn",
     Entry("m", "new m"),
     {"m=old m"},
     {false},
     false,
     0,
     {"Question: File '{D}/m' already exists. Overwrite?"},
     "kept",
     "m=old m",
     false},
    {"FailedCheckEndsThePass",
     Tampered("m", "hello world"),
     {},
     {},
     false,
     0,
     {"Error: Failed to extract file '{D}/m"},
     "failed",
     nullptr,
     true},
    {"FailedCheckWithKeepGoingGoesOn",
     Tampered("m", "hello world"),
     {},
     {},
     true,
     0,
     {"Error: Failed to extract file '{D}/m"},
     "failed",
     nullptr,
     false},
    {"FullDiskEndsThePass",
     Stored("m", kLarge),
     {},
     {},
     false,
     10000,
     {"Error: Failed to extract file '{D}/m"},
     "failed",
     nullptr,
     true},
    {"FullDiskWithKeepGoingGoesOn",
     Stored("m", kLarge),
     {},
     {},
     true,
     10000,
     {"Error: Failed to extract file '{D}/m"},
     "failed",
     nullptr,
     false},
    {"TakenPlaceOnAFullDiskIsAskedAboutFirst",
     Stored("m", kLarge),
     {"m=old m"},
     {false},
     false,
     10000,
     {"Question: File '{D}/m' already exists. Overwrite?"},
     "kept",
     "m=old m",
     false},
    // A pass that accounts for every entry walks on past its end, and so meets the broken part.
    {"FullDiskEndsThePassBeforeTheArchiveFailsToBeRead",
     Stored("m", kLarge),
     {},
     {},
     false,
     10000,
     {"Error: Failed to extract file '{D}/m"},
     "failed",
     nullptr,
     true,
     true},
};

void PrintTo(const AccountedCase& c, std::ostream* out) {
    *out << c.name;
}

class ExtractionPassAccounts : public testing::TestWithParam<AccountedCase> {};

TEST_P(ExtractionPassAccounts, ComeInArchiveOrderAmongWhatIsShown) {
    const AccountedCase& c = GetParam();
    std::vector<EntryPlan> entries;
    std::vector<SelectedItem> selected{File("m")};
    const auto add = [&](const std::string& name, bool select) {
        entries.push_back(Entry(name, name));
        if (select)
            selected.push_back(File(wxString::FromUTF8(name)));
    };
    for (int i = 0; i < 150; ++i)
        add("b" + std::to_string(1000 + i), true);
    entries.push_back(c.middle);
    // After it, among new files: what the pass never writes, passed over or not.
    const std::vector<std::pair<std::string, const char*>> after = {
        {"b1000", "duplicate"},      {"z1000", "written"},          {"unselected", "not-selected"},
        {"z1001", "written"},        {"../up", "parent-component"}, {"z1002", "written"},
        {"folder/", "folder-entry"}, {"z1003", "written"},          {"z1004", "written"}};
    for (const auto& [name, fate] : after)
        add(name, name != "unselected");
    for (int i = 5; i < 40; ++i)
        add("z" + std::to_string(1000 + i), true);

    const TempDir root;
    zipfix::ArchivePlan plan;
    plan.entries = entries;
    const Bytes archive = zipfix::build_zip(plan);
    WriteWholeFile(root / "archive.zip", archive.data(), archive.size());
    const KeyFile keyFile(root / "key", zipfix::binary_password());
    const fs::path target = root.Path() / "out";
    fs::create_directories(target);
    CreateDiskState(target, c.before);
    wxArrayString folders;
    wxArrayString files;
    CollectSelectionPaths(selected, folders, files);
    const SelectionSet selection(folders, files);

    RecordingPrompter prompter(c.answers);
    NotingAccountant accountant(prompter);
    ExtractionSettings settings;
    settings.keepGoing = c.keepGoing;
    settings.stageNewFiles = true;
    settings.passOverDuplicates = true;
    settings.accountant = &accountant;
    ExtractionSummary summary;
    {
        const NoToolkitLog silent;
        const FileSizeLimit limit(c.fileSizeLimit);
        // The move past the 20th entry after the middle one fails.
        const ArmedReaderFault broken(
            c.brokenNearTheEnd ? ReaderFault{ReaderCall::nextEntry, 150 + 1 + 20, ARCHIVE_BAD_ZIP}
                               : ReaderFault{});
        summary = ExtractionPass(selection, prompter, nullptr, settings)
                      .Run((root / "archive.zip").c_str(),
                           {target.string(), wxString::FromUTF8(target.string())});
    }

    std::vector<std::string> expected;
    DiskState disk;
    uint64_t index = 0;
    const auto placed = [](const std::string& fate) {
        return fate == "not-selected" || fate == "folder-entry" || fate == "not-reached"
                   ? ""
                   : " placed";
    };
    const auto account = [&](const std::string& name, const std::string& fate) {
        expected.push_back("Account: " + std::to_string(index++) + " " + name + " " + fate +
                           placed(fate));
        if (fate == "written")
            disk.push_back(name + "=" + name);
    };
    for (int i = 0; i < 150; ++i)
        account("b" + std::to_string(1000 + i), "written");
    for (const std::string& line : c.middleShown)
        expected.push_back(Expand(line, "{D}", target.string()));
    expected.push_back("Account: " + std::to_string(index++) + " m " + c.middleFate + " placed");
    if (c.middleLeaves != nullptr)
        disk.push_back(c.middleLeaves);
    for (const auto& [name, fate] : after)
        account(name, c.passEnds ? "not-reached" : fate);
    for (int i = 5; i < 40 && index < (c.brokenNearTheEnd ? 150 + 1 + 20 : SIZE_MAX); ++i)
        account("z" + std::to_string(1000 + i), c.passEnds ? "not-reached" : "written");
    if (c.brokenNearTheEnd)
        expected.push_back("Error: Failed to read the Zip archive");
    std::sort(disk.begin(), disk.end());

    EXPECT_EQ(prompter.Shown(), expected);
    EXPECT_EQ(prompter.UnusedAnswers(), 0u);
    EXPECT_EQ(ReadDiskState(target), disk);
    const bool failed = std::string(c.middleFate) == "failed";
    EXPECT_EQ(summary.written, disk.size() - (c.middleLeaves != nullptr ? 1 : 0) +
                                   (std::string(c.middleFate) == "written" ? 1 : 0));
    EXPECT_EQ(summary.kept, std::string(c.middleFate) == "kept" ? 1u : 0u);
    EXPECT_EQ(summary.failed, failed ? 1u : 0u);
    // The duplicate and the ".." entry, unless the pass ended before them.
    EXPECT_EQ(summary.passedOver, c.passEnds ? 0u : 2u);
    EXPECT_FALSE(summary.cancelled);
}

INSTANTIATE_TEST_SUITE_P(ManySmallEntries, ExtractionPassAccounts,
                         testing::ValuesIn(kAccountedCases),
                         [](const testing::TestParamInfo<AccountedCase>& info) {
                             return std::string(info.param.name);
                         });

// What an accountant that asks for digests is told of each written entry: measured from the
// bytes as they were written, in pieces small and large (the large ones measured on a thread of
// their own), whether the reader checked a CRC-32 or the sink had to compute it. The one-shot
// digest and CRC-32 of the whole content are the judges.
class DigestRecorder : public EntryAccountant {
public:
    void Account(const EntryAccount& account) override {
        if (account.digest != nullptr)
            measured[account.entry.name.path] = *account.digest;
    }
    std::optional<DigestAlgorithm> DigestWanted() const override { return DigestAlgorithm::sha256; }
    std::map<std::string, WrittenDigest> measured;
};

class CountingSink : public EntryDataSink {
public:
    bool Write(const void*, size_t length) override {
        bytes += length;
        return true;
    }
    uint64_t bytes = 0;
};

TEST(ExtractionPassDigests, MeasureEveryWrittenEntryAsItsBytesGoOut) {
    // Its last piece is large too, so the record is finished while that piece may be measured.
    const Bytes large = zipfix::noise(3 * EntryDataBuffer::kSize + 100000, 7);
    const Bytes text = zipfix::sample_content(EntryDataBuffer::kSize + 777, 8);
    const std::map<std::string, std::string> contents = {
        {"aes-large", std::string(large.begin(), large.end())},
        {"aes-small", "small bytes under AE-2, with no CRC-32 stored"},
        {"traditional-deflated", std::string(text.begin(), text.end())},
        {"empty", ""}};
    zipfix::ArchivePlan plan;
    plan.entries = {Stored("aes-large", contents.at("aes-large"), Encryption::winzip_aes),
                    Stored("aes-small", contents.at("aes-small"), Encryption::winzip_aes),
                    Entry("traditional-deflated", contents.at("traditional-deflated")),
                    Stored("empty", "", Encryption::winzip_aes)};
    const TempDir root;
    const Bytes archive = zipfix::build_zip(plan);
    WriteWholeFile(root / "archive.zip", archive.data(), archive.size());
    const KeyFile keyFile(root / "key", zipfix::binary_password());
    wxArrayString files;
    for (const auto& [name, content] : contents)
        files.Add(wxString::FromUTF8(name));
    const SelectionSet selection(wxArrayString(), files);

    for (const bool toSink : {false, true}) {
        SCOPED_TRACE(toSink ? "to a sink" : "to files");
        DigestRecorder recorder;
        CountingSink sink;
        ExtractionSettings settings;
        settings.accountant = &recorder;
        settings.sink = toSink ? &sink : nullptr;
        RecordingPrompter prompter;
        const std::string target = root / (toSink ? "nowhere" : "out");
        const ExtractionSummary summary =
            ExtractionPass(selection, prompter, nullptr, settings)
                .Run((root / "archive.zip").c_str(), {target, wxString::FromUTF8(target)});
        EXPECT_EQ(summary.written, contents.size()) << ::testing::PrintToString(prompter.Shown());
        uint64_t total = 0;
        for (const auto& [name, content] : contents) {
            SCOPED_TRACE(name);
            ASSERT_EQ(recorder.measured.count(name), 1u);
            const WrittenDigest& measured = recorder.measured.at(name);
            Digest whole(DigestAlgorithm::sha256);
            whole.Update(content.data(), content.size());
            EXPECT_EQ(measured.digest, whole.FinishHex());
            EXPECT_EQ(measured.size, content.size());
            EXPECT_EQ(measured.crc32,
                      crc32_z(0, reinterpret_cast<const Bytef*>(content.data()), content.size()));
            total += content.size();
        }
        EXPECT_EQ(sink.bytes, toSink ? total : 0);
    }
}

} // namespace
