// The extraction pass through the real reader on small archives, one row per situation: what the
// user is asked and told, in order, and what is on disk afterwards, inside the target directory
// and beside it. The toolkit's log must stay silent throughout: every failure shows one box.
#include "extract/entry_data.h"
#include "extract/extraction_pass.h"
#include "extract/selection_collection.h"
#include "extract/selection_set.h"
#include "fixtures/sample_data.h"
#include "fixtures/zip_writer.h"
#include "reader_faults.h"
#include "support/disk_state.h"
#include "support/file_size_limit.h"
#include "support/key_file.h"
#include "support/recording_prompter.h"
#include "support/temp_dir.h"
#include "support/toolkit_log.h"

#include "archive/archive.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <zlib.h>

#include <algorithm>
#include <functional>
#include <optional>

namespace {

namespace fs = std::filesystem;
using zipfix::Bytes;
using zipfix::Encryption;
using zipfix::EntryPlan;

enum class Password { right, wrong, missing };

EntryPlan Entry(std::string_view name, std::string_view content,
                Encryption encryption = Encryption::traditional,
                uint16_t method = zipfix::kDeflated) {
    EntryPlan entry = zipfix::plain_entry(name, zipfix::bytes_of(content), method);
    entry.encryption = encryption;
    entry.password = zipfix::binary_password();
    return entry;
}

// A stored entry whose stored bytes are changed after encryption, so only the check at the end
// of the entry notices. `offset` counts from the end of the data when negative.
EntryPlan Tampered(std::string_view name, std::string_view content, Encryption encryption,
                   long offset) {
    EntryPlan entry = Entry(name, content, encryption, zipfix::kStored);
    entry.edit_local = [offset](zipfix::LocalRecord& record) {
        const size_t at = offset < 0 ? record.data.size() + offset : size_t(offset);
        record.data[at] ^= 0x20;
    };
    return entry;
}

// An entry whose central header no longer starts with its signature.
EntryPlan BadCentralHeader(std::string_view name, std::string_view content) {
    EntryPlan entry = Entry(name, content);
    entry.edit_central = [](zipfix::CentralHeader& header) { header.signature = 0; };
    return entry;
}

// WinZip AES, strength 3: 16 bytes of salt and 2 of verifier come before the ciphertext, and in
// counter mode a flipped ciphertext bit flips the same plaintext bit.
constexpr long kFirstAesDataByte = 18;
// Traditional: flipping the last ciphertext byte changes only the last plaintext byte.
constexpr long kLastByte = -1;

// Stored, so the bytes on disk are predictable; kHuge spans several of the pass's pieces.
const std::string kLarge(40000, 'L');
const std::string kHuge(3 * EntryDataBuffer::kSize + 1000, 'H');

struct PassCase {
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
    std::string stub = {}; // bytes before the archive
    ReaderFault fault = {};
    uint64_t fileSizeLimit = 0; // a disk that fills up after this many bytes of a file
    // Runs while the first overwrite question is open, with the work directory.
    std::function<void(const fs::path&)> whileAsking = {};
};

// Failures name the row, not its bytes.
void PrintTo(const PassCase& c, std::ostream* out) {
    *out << c.name;
}

std::string Expand(std::string text, const std::string& key, const std::string& value) {
    for (size_t at; (at = text.find(key)) != std::string::npos;)
        text.replace(at, key.size(), value);
    return text;
}

// A row with the fields every row has; the others are set where a row needs them.
PassCase Row(const char* name, std::vector<EntryPlan> entries, std::vector<SelectedItem> selection,
             DiskState before, std::deque<bool> answers, std::vector<std::string> shown,
             DiskState after) {
    return PassCase{name,
                    std::move(entries),
                    std::move(selection),
                    std::move(before),
                    std::move(answers),
                    std::move(shown),
                    std::move(after)};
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
    {
        PassCase c = Row("EmptyTargetIsRefusedBeforeAnythingIsWritten", {Entry("a", "a")},
                         {{"a", false}}, {}, {}, {"Error: Failed to create directory ''!"}, {});
        c.target = "";
        cases.push_back(c);
    }
    {
        PassCase c =
            Row("TargetThatIsAFileIsRefused", {Entry("a", "a")}, {{"a", false}}, {"out=file"}, {},
                {"Error: Failed to create directory '{D}'!"}, {"out=file"});
        cases.push_back(c);
    }
    {
        // The pass goes on writing into the directory it opened, now under another name; the
        // link put in its place leads nowhere the pass goes.
        PassCase c =
            Row("TargetReplacedByALinkWhileAQuestionIsOpen", {Entry("a", "new a"), Entry("b", "b")},
                {{"a", false}, {"b", false}}, {"out/a=old a", "outside/"}, {true},
                {"Question: File '{D}/a' already exists. Overwrite?"},
                {"moved/", "moved/a=new a", "moved/b=b", "out -> outside", "outside/"});
        c.whileAsking = [](const fs::path& work) {
            fs::rename(work / "out", work / "moved");
            fs::create_directory_symlink("outside", work / "out");
        };
        cases.push_back(c);
    }
    cases.push_back(Row("DanglingLinkIsAnExistingFileAndYesReplacesTheLink", {Entry("x", "new x")},
                        {{"x", false}}, {"out/x -> ../outside/x", "outside/"}, {true},
                        {"Question: File '{D}/x' already exists. Overwrite?"},
                        {"out/", "out/x=new x", "outside/"}));
    cases.push_back(Row("DanglingLinkAnsweredNoStays", {Entry("x", "new x")}, {{"x", false}},
                        {"out/x -> ../outside/x", "outside/"}, {false},
                        {"Question: File '{D}/x' already exists. Overwrite?"},
                        {"out/", "out/x -> ../outside/x", "outside/"}));
    cases.push_back(Row("LinkToAFileOutsideIsReplacedNeverWrittenThrough", {Entry("x", "new x")},
                        {{"x", false}}, {"out/x -> ../outside/secret", "outside/secret=secret"},
                        {true}, {"Question: File '{D}/x' already exists. Overwrite?"},
                        {"out/", "out/x=new x", "outside/", "outside/secret=secret"}));
    cases.push_back(
        Row("LinkToAFileOutsideAnsweredNoStays", {Entry("x", "new x")}, {{"x", false}},
            {"out/x -> ../outside/secret", "outside/secret=secret"}, {false},
            {"Question: File '{D}/x' already exists. Overwrite?"},
            {"out/", "out/x -> ../outside/secret", "outside/", "outside/secret=secret"}));
    cases.push_back(Row("LinkedFolderIsADirectoryThatCannotBeCreated",
                        {Entry("dir/e", "e"), Entry("later", "later")},
                        {{"dir", true}, {"later", false}}, {"out/dir -> ../outside", "outside/"},
                        {}, {"Error: Failed to create directory '{D}/dir'!"},
                        {"out/", "out/dir -> ../outside", "outside/"}));
    cases.push_back(Row("LinkAsADeeperParentComponent", {Entry("a/b/c/f", "f")}, {{"a", true}},
                        {"out/a/b -> ../../outside", "outside/"}, {},
                        {"Error: Failed to create directory '{D}/a/b/c'!"},
                        {"out/", "out/a/", "out/a/b -> ../../outside", "outside/"}));
    // Opening a pipe for writing would wait for a reader for ever.
    cases.push_back(Row("PipeAtTheFilePlaceFailsAtOnce", {Entry("p", "p"), Entry("q", "q")},
                        {{"p", false}, {"q", false}}, {"out/p|fifo"}, {},
                        {"Error: Failed to open file '{D}/p"}, {"out/", "out/p|fifo"}));
    cases.push_back(Row("SocketAtTheFilePlaceFails", {Entry("s", "s")}, {{"s", false}},
                        {"out/s|socket"}, {}, {"Error: Failed to open file '{D}/s"},
                        {"out/", "out/s|socket"}));
    cases.push_back(Row("DirectoryAtTheFilePlaceStopsThePass",
                        {Entry("a/x", "ax"), Entry("a", "file a"), Entry("later", "later")},
                        {{"a", true}, {"a", false}, {"later", false}}, {}, {},
                        {"Error: Failed to open file '{D}/a"}, {"out/", "out/a/", "out/a/x=ax"}));
    cases.push_back(Row("OutputFileThatCannotBeOpened", {Entry("d", "d")}, {{"d", false}},
                        {"out/d/"}, {}, {"Error: Failed to open file '{D}/d"}, {"out/", "out/d/"}));
    {
        // Longer than the system names as one path: walking it a level at a time would create
        // what no tool can name, so it fails where the whole path would have.
        const std::string deepFolder = Levels('d', 21);
        cases.push_back(Row("ParentLongerThanAPathIsADirectoryThatCannotBeCreated",
                            {Entry(deepFolder + "/f", "f"), Entry("later", "later")},
                            {{deepFolder.substr(0, 200), true}, {"later", false}}, {}, {},
                            {"Error: Failed to create directory '{D}/" + deepFolder + "'!"}, {}));
        // Here the directories fit and only the file's own path is too long.
        const std::string root = Levels('o', 8);
        const std::string folder = Levels('d', 11);
        const std::string longName = folder + "/" + std::string(250, 'f');
        DiskState made = {"out/"};
        for (std::string path = root + "/" + folder; !path.empty();
             path = path.substr(0, path.rfind('/') == std::string::npos ? 0 : path.rfind('/')))
            made.push_back("out/" + path + "/");
        std::sort(made.begin(), made.end());
        PassCase file = Row("FileLongerThanAPathCannotBeOpened", {Entry(longName, "f")},
                            {{folder.substr(0, 200), true}}, {}, {},
                            {"Error: Failed to open file '{D}/" + longName}, made);
        file.target = "{W}/out/" + root;
        cases.push_back(file);
    }
    {
        PassCase c =
            Row("ParentOfTheTargetIsAFile", {Entry("x", "x")}, {{"x", false}}, {"out/blocker=file"},
                {}, {"Error: Failed to create directory '{D}'!"}, {"out/", "out/blocker=file"});
        c.target = "{W}/out/blocker/sub";
        cases.push_back(c);
    }
    return cases;
}

// An agreed overwrite whose entry then fails keeps the old file exactly, and leaves no temporary
// file; a new file that fails stays as far as it was written.
std::vector<PassCase> FailedEntryCases() {
    std::vector<PassCase> cases;
    {
        PassCase c = Row("OverwriteThenWrongAesPasswordKeepsTheOldFile",
                         {Entry("a", "new a", Encryption::winzip_aes)}, {{"a", false}},
                         {"out/a=old a"}, {true},
                         {"Question: File '{D}/a' already exists. Overwrite?",
                          "Error: Failed to extract file '{D}/a"},
                         {"out/", "out/a=old a"});
        c.password = Password::wrong;
        cases.push_back(c);
    }
    {
        PassCase c = Row("OverwriteThenMissingKeyKeepsTheOldFile", {Entry("a", "new a")},
                         {{"a", false}}, {"out/a=old a"}, {true},
                         {"Question: File '{D}/a' already exists. Overwrite?",
                          "Error: Failed to extract file '{D}/a"},
                         {"out/", "out/a=old a"});
        c.password = Password::missing;
        cases.push_back(c);
    }
    cases.push_back(Row("OverwriteThenCrcFailureKeepsTheOldFile",
                        {Tampered("a", "hello world", Encryption::traditional, kLastByte)},
                        {{"a", false}}, {"out/a=old a"}, {true},
                        {"Question: File '{D}/a' already exists. Overwrite?",
                         "Error: Failed to extract file '{D}/a"},
                        {"out/", "out/a=old a"}));
    cases.push_back(Row("OverwriteThenAuthenticationFailureKeepsTheOldFile",
                        {Tampered("a", "hello world", Encryption::winzip_aes, kFirstAesDataByte)},
                        {{"a", false}}, {"out/a=old a"}, {true},
                        {"Question: File '{D}/a' already exists. Overwrite?",
                         "Error: Failed to extract file '{D}/a"},
                        {"out/", "out/a=old a"}));
    {
        PassCase c = Row("OverwriteThenDiskFullKeepsTheOldFile",
                         {Entry("a", kLarge, Encryption::traditional, zipfix::kStored)},
                         {{"a", false}}, {"out/a=old a"}, {true},
                         {"Question: File '{D}/a' already exists. Overwrite?",
                          "Error: Failed to extract file '{D}/a"},
                         {"out/", "out/a=old a"});
        c.fileSizeLimit = 10000;
        cases.push_back(c);
    }
    {
        // The limit falls inside a piece: that write comes back short, the rest of it fails.
        PassCase c = Row(
            "NewFileOnAFullDiskKeepsWhatWasWritten",
            {Entry("a", kLarge, Encryption::traditional, zipfix::kStored), Entry("never", "never")},
            {{"a", false}, {"never", false}}, {}, {}, {"Error: Failed to extract file '{D}/a"},
            {"out/", "out/a=" + kLarge.substr(0, 10000)});
        c.fileSizeLimit = 10000;
        cases.push_back(c);
    }
    {
        PassCase c = Row("ReadErrorInTheMiddleOfANewEntryKeepsWhatWasWritten",
                         {Entry("a", kHuge, Encryption::traditional, zipfix::kStored)},
                         {{"a", false}}, {}, {}, {"Error: Failed to extract file '{D}/a"},
                         {"out/", "out/a=" + kHuge.substr(0, EntryDataBuffer::kSize)});
        c.fault = {ReaderCall::readEntry, 2, ARCHIVE_ERRNO};
        cases.push_back(c);
    }
    {
        PassCase c = Row("ReadErrorInTheMiddleOfAnOverwriteKeepsTheOldFile",
                         {Entry("a", kHuge, Encryption::traditional, zipfix::kStored)},
                         {{"a", false}}, {"out/a=old a"}, {true},
                         {"Question: File '{D}/a' already exists. Overwrite?",
                          "Error: Failed to extract file '{D}/a"},
                         {"out/", "out/a=old a"});
        c.fault = {ReaderCall::readEntry, 3, Z_DATA_ERROR};
        cases.push_back(c);
    }
    {
        PassCase c = Row("GlobalInfoFailureWritesNothing", {Entry("a", "a")}, {{"a", false}}, {},
                         {}, {"Error: Failed to read the Zip archive"}, {});
        c.fault = {ReaderCall::globalInfo, 1, ARCHIVE_PARAM_ERROR};
        cases.push_back(c);
    }
    {
        PassCase c = Row("EntryInfoFailureKeepsWhatWasWritten",
                         {Entry("a", "a"), Entry("b", "b"), Entry("c", "c")},
                         {{"a", false}, {"b", false}, {"c", false}}, {}, {},
                         {"Error: Failed to read the Zip archive"}, {"out/", "out/a=a"});
        c.fault = {ReaderCall::entryInfo, 2, ARCHIVE_ERRNO};
        cases.push_back(c);
    }
    {
        PassCase c = Row("NextEntryFailureKeepsWhatWasWritten", {Entry("a", "a"), Entry("b", "b")},
                         {{"a", false}, {"b", false}}, {}, {},
                         {"Error: Failed to read the Zip archive"}, {"out/", "out/a=a"});
        c.fault = {ReaderCall::nextEntry, 1, ARCHIVE_BAD_ZIP};
        cases.push_back(c);
    }
    return cases;
}

// What the pass did before any of the above: selection, order, questions and reports.
std::vector<PassCase> PassCases() {
    std::vector<PassCase> cases;
    cases.push_back(Row("FolderAndFileInsideItWrittenOnce",
                        {Entry("a/x", "ax"), Entry("a/y", "ay")}, {{"a", true}, {"a/x", false}}, {},
                        {}, {}, {"out/", "out/a/", "out/a/x=ax", "out/a/y=ay"}));
    cases.push_back(Row("NestedSelectedFoldersWriteEachEntryOnce",
                        {Entry("a/b/y", "aby"), Entry("a/z", "az")}, {{"a", true}, {"a/b", true}},
                        {}, {}, {}, {"out/", "out/a/", "out/a/b/", "out/a/b/y=aby", "out/a/z=az"}));
    cases.push_back(Row(
        "FolderCoversOnlyWhatLiesBelowIt",
        {Entry("a", "file a"), Entry("a/x", "ax"), Entry("a/b/y", "aby"), Entry("ab/x", "abx")},
        {{"a", true}}, {}, {}, {}, {"out/", "out/a/", "out/a/b/", "out/a/b/y=aby", "out/a/x=ax"}));
    cases.push_back(Row("MatchingIsCaseSensitive",
                        {Entry("Docs/r", "upper"), Entry("docs/r", "lower")}, {{"Docs", true}}, {},
                        {}, {}, {"out/", "out/Docs/", "out/Docs/r=upper"}));
    cases.push_back(Row("WrittenInArchiveOrderWhateverTheSelectionOrder",
                        {Entry("z", "new z"), Entry("a", "new a"), Entry("m", "new m")},
                        {{"m", false}, {"a", false}, {"z", false}},
                        {"out/a=old a", "out/m=old m", "out/z=old z"}, {false, true, false},
                        {"Question: File '{D}/z' already exists. Overwrite?",
                         "Question: File '{D}/a' already exists. Overwrite?",
                         "Question: File '{D}/m' already exists. Overwrite?"},
                        {"out/", "out/a=new a", "out/m=old m", "out/z=old z"}));
    cases.push_back(Row("DuplicateNameAnsweredYesReplacesTheFirst",
                        {Entry("dup", "first"), Entry("dup", "second"), Entry("after", "after")},
                        {{"dup", false}, {"after", false}}, {}, {true},
                        {"Question: File '{D}/dup' already exists. Overwrite?"},
                        {"out/", "out/after=after", "out/dup=second"}));
    cases.push_back(Row("DuplicateNameAnsweredNoKeepsTheFirstAndGoesOn",
                        {Entry("dup", "first"), Entry("dup", "second"), Entry("after", "after")},
                        {{"dup", false}, {"after", false}}, {}, {false},
                        {"Question: File '{D}/dup' already exists. Overwrite?"},
                        {"out/", "out/after=after", "out/dup=first"}));
    {
        PassCase c =
            Row("TargetDirectoryEndingWithSeparatorIsUsedAsIs",
                {Entry("x", "new x"), Entry("d/y", "dy")}, {{"x", false}, {"d", true}},
                {"out/x=old x"}, {true}, {"Question: File '{D}/x' already exists. Overwrite?"},
                {"out/", "out/d/", "out/d/y=dy", "out/x=new x"});
        c.target = "{W}/out/";
        cases.push_back(c);
    }
    cases.push_back(
        Row("ParentComponentsAreSkippedAndTheRestWritten",
            {Entry("../evil", "e1"), Entry("a/../../evil2", "e2"), Entry("..", "e3"),
             Entry("ok", "ok"), Entry(".../fine", "f"), Entry("..a/b", "g")},
            {{"../evil", false},
             {"a/../../evil2", false},
             {"..", false},
             {"ok", false},
             {".../fine", false},
             {"..a/b", false}},
            {}, {}, {},
            {"out/", "out/.../", "out/.../fine=f", "out/..a/", "out/..a/b=g", "out/ok=ok"}));
    cases.push_back(Row("AbsoluteAndDoubledSeparatorsLandBelowTheTarget",
                        {Entry("/abs", "abs"), Entry("a//b", "ab")},
                        {{"/abs", false}, {"a//b", false}}, {}, {}, {},
                        {"out/", "out/a/", "out/a/b=ab", "out/abs=abs"}));
    cases.push_back(Row("FilesThatMatchNoEntryAreLeftAlone", {Entry("a/x", "ax")}, {{"a", true}},
                        {"out/a/mine=mine", "out/keep=keep"}, {}, {},
                        {"out/", "out/a/", "out/a/mine=mine", "out/a/x=ax", "out/keep=keep"}));
    cases.push_back(Row(
        "DirectoryEntriesCreateNothing", {Entry("empty/", ""), Entry("d/", ""), Entry("d/f", "df")},
        {{"d", true}, {"empty", true}}, {}, {}, {}, {"out/", "out/d/", "out/d/f=df"}));
    {
        PassCase c = Row("ArchiveRemovedAfterListing", {Entry("a", "a")}, {{"a", false}}, {}, {},
                         {"Error: Failed to open the Zip archive"}, {});
        c.archiveRemoved = true;
        cases.push_back(c);
    }
    {
        PassCase c = Row("ArchiveWithNoEntries", {}, {{"a", false}}, {}, {}, {}, {});
        c.stub = "stub";
        cases.push_back(c);
    }
    // With nothing before it, the end record of an empty archive sits at offset 0, which the
    // reader refuses as no archive.
    cases.push_back(Row("EndRecordAloneCannotBeOpened", {}, {{"a", false}}, {}, {},
                        {"Error: Failed to open the Zip archive"}, {}));
    {
        PassCase c = Row("NoKeyFileLeavesAnEmptyFileAndStops", {Entry("a", "a"), Entry("b", "b")},
                         {{"a", false}, {"b", false}}, {}, {},
                         {"Error: Failed to extract file '{D}/a"}, {"out/", "out/a="});
        c.password = Password::missing;
        cases.push_back(c);
    }
    {
        PassCase c =
            Row("WrongAesPasswordLeavesAnEmptyFileAndStops",
                {Entry("a", "a", Encryption::winzip_aes), Entry("b", "b", Encryption::winzip_aes)},
                {{"a", false}, {"b", false}}, {}, {}, {"Error: Failed to extract file '{D}/a"},
                {"out/", "out/a="});
        c.password = Password::wrong;
        cases.push_back(c);
    }
    cases.push_back(Row("CrcMismatchIsReportedAndTheFileStays",
                        {Entry("first", "first"),
                         Tampered("bad", "hello world", Encryption::traditional, kLastByte),
                         Entry("never", "never")},
                        {{"first", false}, {"bad", false}, {"never", false}}, {}, {},
                        {"Error: Failed to extract file '{D}/bad"},
                        {"out/", "out/bad=hello worlD", "out/first=first"}));
    cases.push_back(Row("AesAuthenticationFailureIsReportedAndTheFileStays",
                        {Tampered("bad", "hello world", Encryption::winzip_aes, kFirstAesDataByte),
                         Entry("never", "never", Encryption::winzip_aes)},
                        {{"bad", false}, {"never", false}}, {}, {},
                        {"Error: Failed to extract file '{D}/bad"},
                        {"out/", "out/bad=Hello world"}));
    cases.push_back(Row(
        "DamagedCentralDirectoryKeepsWhatWasWritten",
        {Entry("first", "first"), BadCentralHeader("second", "second"), Entry("third", "third")},
        {{"first", false}, {"second", false}, {"third", false}}, {}, {},
        {"Error: Failed to read the Zip archive"}, {"out/", "out/first=first"}));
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
        EXPECT_TRUE(c.fault.call == ReaderCall::none || fault.Fired());
    }

    std::vector<std::string> expectedShown;
    for (const std::string& line : c.shown)
        expectedShown.push_back(Expand(line, "{D}", targetDirectory));
    EXPECT_EQ(prompter.Shown(), expectedShown);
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

// A one-entry pass over a fresh archive in `root`, answering Yes; the lines shown.
std::vector<std::string> OverwriteOnce(const TempDir& root, const std::string& content) {
    zipfix::ArchivePlan plan;
    plan.entries = {Entry("a", content, Encryption::traditional, zipfix::kStored),
                    Entry("b", content, Encryption::traditional, zipfix::kStored)};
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
    std::vector<std::string> expected;
    for (const std::string& line : c.shown)
        expected.push_back(Expand(line, "{D}", out.string()));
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

} // namespace
