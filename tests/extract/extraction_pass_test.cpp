// The extraction pass through the real reader on small archives, one row per situation: what the
// user is asked and told, in order, and what is on disk afterwards.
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
#include <wx/log.h>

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

struct PassCase {
    const char* name;
    std::vector<EntryPlan> entries;
    std::vector<SelectedItem> selection;
    DiskState before;               // below the test's directory, which holds the archive beside
    std::deque<bool> answers;       // overwrite answers, in order
    std::vector<std::string> shown; // "{D}" stands for the target directory
    DiskState after;
    std::string target = "out"; // relative to the test's directory
    Password password = Password::right;
    bool archiveRemoved = false;
    std::string stub = {}; // bytes before the archive
};

std::string Expand(std::string text, const std::string& directory) {
    for (size_t at; (at = text.find("{D}")) != std::string::npos;)
        text.replace(at, 3, directory);
    return text;
}

const PassCase kCases[] = {
    {"FolderAndFileInsideItWrittenOnce",
     {Entry("a/x", "ax"), Entry("a/y", "ay")},
     {{"a", true}, {"a/x", false}},
     {},
     {},
     {},
     {"out/", "out/a/", "out/a/x=ax", "out/a/y=ay"}},
    {"NestedSelectedFoldersWriteEachEntryOnce",
     {Entry("a/b/y", "aby"), Entry("a/z", "az")},
     {{"a", true}, {"a/b", true}},
     {},
     {},
     {},
     {"out/", "out/a/", "out/a/b/", "out/a/b/y=aby", "out/a/z=az"}},
    {"FolderCoversOnlyWhatLiesBelowIt",
     {Entry("a", "file a"), Entry("a/x", "ax"), Entry("a/b/y", "aby"), Entry("ab/x", "abx")},
     {{"a", true}},
     {},
     {},
     {},
     {"out/", "out/a/", "out/a/b/", "out/a/b/y=aby", "out/a/x=ax"}},
    {"MatchingIsCaseSensitive",
     {Entry("Docs/r", "upper"), Entry("docs/r", "lower")},
     {{"Docs", true}},
     {},
     {},
     {},
     {"out/", "out/Docs/", "out/Docs/r=upper"}},
    {"WrittenInArchiveOrderWhateverTheSelectionOrder",
     {Entry("z", "new z"), Entry("a", "new a"), Entry("m", "new m")},
     {{"m", false}, {"a", false}, {"z", false}},
     {"out/a=old a", "out/m=old m", "out/z=old z"},
     {false, true, false},
     {"Question: File '{D}/z' already exists. Overwrite?",
      "Question: File '{D}/a' already exists. Overwrite?",
      "Question: File '{D}/m' already exists. Overwrite?"},
     {"out/", "out/a=new a", "out/m=old m", "out/z=old z"}},
    {"DuplicateNameAnsweredYesReplacesTheFirst",
     {Entry("dup", "first"), Entry("dup", "second"), Entry("after", "after")},
     {{"dup", false}, {"after", false}},
     {},
     {true},
     {"Question: File '{D}/dup' already exists. Overwrite?"},
     {"out/", "out/after=after", "out/dup=second"}},
    {"DuplicateNameAnsweredNoKeepsTheFirstAndGoesOn",
     {Entry("dup", "first"), Entry("dup", "second"), Entry("after", "after")},
     {{"dup", false}, {"after", false}},
     {},
     {false},
     {"Question: File '{D}/dup' already exists. Overwrite?"},
     {"out/", "out/after=after", "out/dup=first"}},
    {"TargetPathThatIsADirectoryStopsThePass",
     {Entry("a/x", "ax"), Entry("a", "file a"), Entry("later", "later")},
     {{"a", true}, {"a", false}, {"later", false}},
     {},
     {},
     {"Error: Failed to open file '{D}/a"},
     {"out/", "out/a/", "out/a/x=ax"}},
    {"TargetDirectoryEndingWithSeparatorIsUsedAsIs",
     {Entry("x", "new x"), Entry("d/y", "dy")},
     {{"x", false}, {"d", true}},
     {"out/x=old x"},
     {true},
     {"Question: File '{D}/x' already exists. Overwrite?"},
     {"out/", "out/d/", "out/d/y=dy", "out/x=new x"},
     "out/"},
    {"ParentComponentsAreSkippedAndTheRestWritten",
     {Entry("../evil", "e1"), Entry("a/../../evil2", "e2"), Entry("..", "e3"), Entry("ok", "ok"),
      Entry(".../fine", "f"), Entry("..a/b", "g")},
     {{"../evil", false},
      {"a/../../evil2", false},
      {"..", false},
      {"ok", false},
      {".../fine", false},
      {"..a/b", false}},
     {},
     {},
     {},
     {"out/", "out/.../", "out/.../fine=f", "out/..a/", "out/..a/b=g", "out/ok=ok"}},
    {"AbsoluteAndDoubledSeparatorsLandBelowTheTarget",
     {Entry("/abs", "abs"), Entry("a//b", "ab")},
     {{"/abs", false}, {"a//b", false}},
     {},
     {},
     {},
     {"out/", "out/a/", "out/a/b=ab", "out/abs=abs"}},
    {"FilesThatMatchNoEntryAreLeftAlone",
     {Entry("a/x", "ax")},
     {{"a", true}},
     {"out/a/mine=mine", "out/keep=keep"},
     {},
     {},
     {"out/", "out/a/", "out/a/mine=mine", "out/a/x=ax", "out/keep=keep"}},
    {"DirectoryEntriesCreateNothing",
     {Entry("empty/", ""), Entry("d/", ""), Entry("d/f", "df")},
     {{"d", true}, {"empty", true}},
     {},
     {},
     {},
     {"out/", "out/d/", "out/d/f=df"}},
    {"ArchiveRemovedAfterListing",
     {Entry("a", "a")},
     {{"a", false}},
     {},
     {},
     {"Error: Failed to open the Zip archive"},
     {},
     "out",
     Password::right,
     true},
    {"ArchiveWithNoEntries",
     {},
     {{"a", false}},
     {},
     {},
     {},
     {},
     "out",
     Password::right,
     false,
     "stub"},
    // With nothing before it, the end record of an empty archive sits at offset 0, which the
    // reader refuses as no archive.
    {"EndRecordAloneCannotBeOpened",
     {},
     {{"a", false}},
     {},
     {},
     {"Error: Failed to open the Zip archive"},
     {}},
    {"NoKeyFileLeavesAnEmptyFileAndStops",
     {Entry("a", "a"), Entry("b", "b")},
     {{"a", false}, {"b", false}},
     {},
     {},
     {"Error: Failed to extract file '{D}/a"},
     {"out/", "out/a="},
     "out",
     Password::missing},
    {"WrongAesPasswordLeavesAnEmptyFileAndStops",
     {Entry("a", "a", Encryption::winzip_aes), Entry("b", "b", Encryption::winzip_aes)},
     {{"a", false}, {"b", false}},
     {},
     {},
     {"Error: Failed to extract file '{D}/a"},
     {"out/", "out/a="},
     "out",
     Password::wrong},
    {"CrcMismatchIsReportedAndTheFileStays",
     {Entry("first", "first"), Tampered("bad", "hello world", Encryption::traditional, kLastByte),
      Entry("never", "never")},
     {{"first", false}, {"bad", false}, {"never", false}},
     {},
     {},
     {"Error: Failed to extract file '{D}/bad"},
     {"out/", "out/bad=hello worlD", "out/first=first"}},
    {"AesAuthenticationFailureIsReportedAndTheFileStays",
     {Tampered("bad", "hello world", Encryption::winzip_aes, kFirstAesDataByte),
      Entry("never", "never", Encryption::winzip_aes)},
     {{"bad", false}, {"never", false}},
     {},
     {},
     {"Error: Failed to extract file '{D}/bad"},
     {"out/", "out/bad=Hello world"}},
    {"DamagedCentralDirectoryKeepsWhatWasWritten",
     {Entry("first", "first"), BadCentralHeader("second", "second"), Entry("third", "third")},
     {{"first", false}, {"second", false}, {"third", false}},
     {},
     {},
     {"Error: Failed to read the Zip archive"},
     {"out/", "out/first=first"}},
    {"ParentDirectoryThatCannotBeCreated",
     {Entry("x", "x")},
     {{"x", false}},
     {"out/blocker=file"},
     {},
     {"Error: Failed to create directory '{D}'!"},
     {"out/", "out/blocker=file"},
     "out/blocker/sub"},
    {"OutputFileThatCannotBeOpened",
     {Entry("d", "d")},
     {{"d", false}},
     {"out/d/"},
     {},
     {"Error: Failed to open file '{D}/d"},
     {"out/", "out/d/"}},
};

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
    const std::string targetDirectory = work.string() + "/" + c.target;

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
    RecordingPrompter prompter(c.answers);
    archive_handle* handle = nullptr;
    {
        const wxLogNull quiet; // the toolkit's own log of failed file operations
        ExtractionPass(selection, prompter)
            .Run(wxString::FromUTF8(archivePath), wxString::FromUTF8(targetDirectory), handle);
    }

    std::vector<std::string> expectedShown;
    for (const std::string& line : c.shown)
        expectedShown.push_back(Expand(line, targetDirectory));
    EXPECT_EQ(prompter.Shown(), expectedShown);
    EXPECT_EQ(prompter.UnusedAnswers(), 0u);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(ReadDiskState(work), c.after);
}

INSTANTIATE_TEST_SUITE_P(Rows, ExtractionPassTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<PassCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
