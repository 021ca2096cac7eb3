// The target directory's Windows rules, through the extraction pass and on the handles it
// opens: names that Windows cannot hold fail with the box of the component where they stand and
// never reach the file system; names of any script land as they are; a junction or link met
// below the chosen directory is not entered; an agreed overwrite keeps the old file until the
// entry is known good.
//
// Wine cannot make reparse points, alternate data streams or device files inside a directory:
// the reparse-point cases play the attributes that Windows would report through the file-system
// call seam, on real directories. The names are refused before any call, which the seam also
// shows: none of them ever reaches the file system.
#include "extract/extraction_pass.h"
#include "extract/selection_set.h"
#include "extract/target_directory.h"
#include "extract/windows_file_calls.h"
#include "tests/archive/fixtures/sample_data.h"
#include "tests/archive/fixtures/zip_writer.h"
#include "tests/extract/support/disk_state.h"
#include "tests/extract/support/key_file.h"
#include "tests/extract/support/recording_prompter.h"
#include "tests/extract/support/temp_dir.h"
#include "tests/support/native_separators.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using zipfix::Bytes;

// Watches the seam: every name that reaches the file system, and the attributes of the handles
// opened for names that play a junction or a symbolic link.
class FileCallWatch {
public:
    explicit FileCallWatch(std::set<std::wstring> reparsePoints = {}) {
        s_watch = this;
        m_reparsePoints = std::move(reparsePoints);
        g_windowsFileCalls.openRelative = [](HANDLE directory, std::wstring_view name,
                                             ACCESS_MASK access, ULONG disposition, ULONG options,
                                             HANDLE* opened) {
            const LONG status = kRealWindowsFileCalls.openRelative(directory, name, access,
                                                                   disposition, options, opened);
            s_watch->m_names.emplace(name);
            if (status == 0 && s_watch->m_reparsePoints.count(std::wstring(name)) != 0)
                s_watch->m_playedHandles.insert(*opened);
            return status;
        };
        g_windowsFileCalls.attributesOf = [](HANDLE file, DWORD* attributes) {
            if (!kRealWindowsFileCalls.attributesOf(file, attributes))
                return false;
            if (s_watch->m_playedHandles.count(file) != 0)
                *attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
            return true;
        };
    }
    ~FileCallWatch() {
        g_windowsFileCalls = kRealWindowsFileCalls;
        s_watch = nullptr;
    }
    FileCallWatch(const FileCallWatch&) = delete;
    FileCallWatch& operator=(const FileCallWatch&) = delete;

    bool Reached(const std::string& utf8Name) const {
        return m_names.count(fs::u8path(utf8Name).wstring()) != 0;
    }

private:
    static inline FileCallWatch* s_watch = nullptr;
    std::set<std::wstring> m_reparsePoints;
    std::set<std::wstring> m_names;
    std::set<HANDLE> m_playedHandles;
};

zipfix::EntryPlan Locked(std::string_view name, std::string_view content) {
    zipfix::EntryPlan entry = zipfix::plain_entry(name, zipfix::bytes_of(content));
    entry.encryption = zipfix::Encryption::traditional;
    entry.password = zipfix::binary_password();
    return entry;
}

struct PassResult {
    std::vector<std::string> shown; // the target directory as "{D}", paths with '/'
    DiskState disk;
};

// Extracts every entry of an archive of `names` (each holding its own name) into a fresh target
// directory, answering overwrite questions with `answers`. `before` lays out the target first.
PassResult ExtractAll(const std::vector<std::string>& names, const DiskState& before = {},
                      std::deque<bool> answers = {}) {
    const TempDir root;
    zipfix::ArchivePlan plan;
    for (const std::string& name : names)
        plan.entries.push_back(Locked(name, name));
    const Bytes archive = zipfix::build_zip(plan);
    WriteWholeFile(root / "archive.zip", archive.data(), archive.size());
    const KeyFile key(root.Path() / "key", zipfix::binary_password());
    fs::create_directories(root.Path() / "out");
    CreateDiskState(root.Path() / "out", before);

    wxArrayString files;
    for (const std::string& name : names)
        files.Add(wxString::FromUTF8(WithNativeSeparators(name)));
    RecordingPrompter prompter(std::move(answers));
    const std::string target = root / "out";
    ExtractionPass(SelectionSet(wxArrayString(), files), prompter)
        .Run((root / "archive.zip").c_str(), TargetFromChosenPath(wxString::FromUTF8(target)));
    PassResult result;
    for (std::string line : prompter.Shown()) {
        line.replace(line.find(target), target.size(), "{D}");
        result.shown.push_back(WithSlashes(line));
    }
    result.disk = ReadDiskState(root.Path() / "out");
    return result;
}

std::vector<std::string> ComponentsOf(const std::string& path) {
    std::vector<std::string> components;
    for (size_t start = 0; start <= path.size();) {
        const size_t end = std::min(path.find('/', start), path.size());
        components.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return components;
}

// The names of the files and folders that a disk state holds.
std::set<std::string> NamesOnDisk(const DiskState& disk) {
    std::set<std::string> names;
    for (const std::string& line : disk) {
        for (const std::string& name : ComponentsOf(line.substr(0, line.find('='))))
            names.insert(name);
    }
    return names;
}

struct NameCase {
    std::string stored;
    const char* box; // "": written; otherwise the box's text with the target as "{D}"
    DiskState disk;  // below the target, "0.txt" written first
};

TEST(WindowsNames, NamesThatCannotBeHeldFailWhereTheyStandAndReachNoFileSystemCall) {
    const NameCase cases[] = {
        {"CON", "Error: Failed to open file '{D}/CON", {"0.txt=0.txt"}},
        {"aux.txt", "Error: Failed to open file '{D}/aux.txt", {"0.txt=0.txt"}},
        {"Nul.tar.gz", "Error: Failed to open file '{D}/Nul.tar.gz", {"0.txt=0.txt"}},
        {"prn", "Error: Failed to open file '{D}/prn", {"0.txt=0.txt"}},
        {"com1", "Error: Failed to open file '{D}/com1", {"0.txt=0.txt"}},
        {"LPT9.log", "Error: Failed to open file '{D}/LPT9.log", {"0.txt=0.txt"}},
        {"COM\xc2\xb9.txt", "Error: Failed to open file '{D}/COM\xc2\xb9.txt", {"0.txt=0.txt"}},
        {"con .txt", "Error: Failed to open file '{D}/con .txt", {"0.txt=0.txt"}},
        {"CONIN$", "Error: Failed to open file '{D}/CONIN$", {"0.txt=0.txt"}},
        {"trailing.", "Error: Failed to open file '{D}/trailing.", {"0.txt=0.txt"}},
        {"trailing ", "Error: Failed to open file '{D}/trailing ", {"0.txt=0.txt"}},
        {"f.txt:stream", "Error: Failed to open file '{D}/f.txt:stream", {"0.txt=0.txt"}},
        {"f.txt::$DATA", "Error: Failed to open file '{D}/f.txt::$DATA", {"0.txt=0.txt"}},
        {"a<b", "Error: Failed to open file '{D}/a<b", {"0.txt=0.txt"}},
        {"a>b", "Error: Failed to open file '{D}/a>b", {"0.txt=0.txt"}},
        {"a\"b", "Error: Failed to open file '{D}/a\"b", {"0.txt=0.txt"}},
        {"a|b", "Error: Failed to open file '{D}/a|b", {"0.txt=0.txt"}},
        {"a?b", "Error: Failed to open file '{D}/a?b", {"0.txt=0.txt"}},
        {"a*b", "Error: Failed to open file '{D}/a*b", {"0.txt=0.txt"}},
        {"tab\there", "Error: Failed to open file '{D}/tab\there", {"0.txt=0.txt"}},
        {"d/bell\x07", "Error: Failed to open file '{D}/d/bell\x07", {"0.txt=0.txt", "d/"}},
        {"d/aux", "Error: Failed to open file '{D}/d/aux", {"0.txt=0.txt", "d/"}},
        // A name that ends in a separator names no file: never the folder or file before it.
        {"t\\", "Error: Failed to open file '{D}/t/", {"0.txt=0.txt"}},
        {"d/t\\", "Error: Failed to open file '{D}/d/t/", {"0.txt=0.txt", "d/"}},
        // A folder component: the box names the folder, and nothing below it is made.
        {"CON/x.txt", "Error: Failed to create directory '{D}/CON'!", {"0.txt=0.txt"}},
        {"C:/x.txt", "Error: Failed to create directory '{D}/C:'!", {"0.txt=0.txt"}},
        {"d/lpt1.d/x", "Error: Failed to create directory '{D}/d/lpt1.d'!", {"0.txt=0.txt"}},
        {"dir./x", "Error: Failed to create directory '{D}/dir.'!", {"0.txt=0.txt"}},
        {"a:b/c/x", "Error: Failed to create directory '{D}/a:b/c'!", {"0.txt=0.txt"}},
        // Names close to those that Windows holds all the same.
        {"CONSOLE.txt", "", {"0.txt=0.txt", "CONSOLE.txt=CONSOLE.txt"}},
        {"com10", "", {"0.txt=0.txt", "com10=com10"}},
        {"auxiliary", "", {"0.txt=0.txt", "auxiliary=auxiliary"}},
        {" lead", "", {" lead= lead", "0.txt=0.txt"}},
        {".hidden", "", {".hidden=.hidden", "0.txt=0.txt"}},
        {"./dot", "", {"0.txt=0.txt", "dot=./dot"}},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.stored);
        const FileCallWatch watch;
        const PassResult result = ExtractAll({"0.txt", c.stored});
        EXPECT_EQ(result.shown,
                  *c.box ? std::vector<std::string>{c.box} : std::vector<std::string>{});
        EXPECT_EQ(result.disk, c.disk);
        // Of the entry's components, only those that were made may have reached a call.
        for (const std::string& name : ComponentsOf(c.stored)) {
            if (watch.Reached(name)) {
                EXPECT_TRUE(NamesOnDisk(result.disk).count(name)) << name;
            }
        }
    }
}

// Names of several scripts, in the archive, in the target directory's own path and through the
// wide-character calls, land as they are.
TEST(WindowsNames, NamesOfAnyScriptLandAsTheyAre) {
    const std::string folder = "\xc3\xa9t\xc3\xa9";                        // été
    const std::string file = "\xe5\xaf\x86\xe9\x92\xa5.txt";               // 密钥.txt
    const std::string greek = "\xce\xb1\xce\xb2\xce\xb3 \xf0\x9f\x94\x91"; // αβγ + a key sign
    const PassResult result = ExtractAll({folder + "/" + file, greek});
    EXPECT_EQ(result.shown, std::vector<std::string>{});
    EXPECT_EQ(result.disk, DiskState({folder + "/", folder + "/" + file + "=" + folder + "/" + file,
                                      greek + "=" + greek}));
}

// A junction or a directory link met on the way is not entered, whether it stood there before
// the pass or the walk meets it between entries.
TEST(WindowsReparsePoints, AJunctionOnTheWayIsNotEntered) {
    const FileCallWatch watch({L"linked"});
    const PassResult result = ExtractAll({"0.txt", "linked/inside.txt"}, {"linked/"});
    EXPECT_EQ(result.shown,
              std::vector<std::string>{"Error: Failed to create directory '{D}/linked'!"});
    EXPECT_EQ(result.disk, DiskState({"0.txt=0.txt", "linked/"}));
}

// A junction at the entry's own place is a directory: no question, and nothing is written.
TEST(WindowsReparsePoints, AJunctionAtTheEntrysPlaceIsNoFileToOverwrite) {
    const FileCallWatch watch({L"place"});
    const PassResult result = ExtractAll({"place"}, {"place/"});
    EXPECT_EQ(result.shown, std::vector<std::string>{"Error: Failed to open file '{D}/place"});
    EXPECT_EQ(result.disk, DiskState({"place/"}));
}

// A symbolic link to a file counts as an existing file: Yes replaces the link itself with the
// entry's file.
TEST(WindowsReparsePoints, AFileLinkIsReplacedNotWrittenThrough) {
    const FileCallWatch watch({L"link"});
    const PassResult result = ExtractAll({"link"}, {"link=old"}, {true});
    EXPECT_EQ(result.shown,
              std::vector<std::string>{"Question: File '{D}/link' already exists. Overwrite?"});
    EXPECT_EQ(result.disk, DiskState({"link=link"}));
}

// The overwrite goes through a temporary file beside the old one: until Commit the old file is
// whole, a failed or stopped entry leaves it as it was, and no temporary file stays behind.
TEST(WindowsOutputFile, AnAgreedOverwriteReplacesTheOldFileOnlyAtCommit) {
    enum class End { commit, fail, discard };
    struct Case {
        End end;
        const char* after;
    };
    for (const Case& c :
         {Case{End::commit, "f=new"}, Case{End::fail, "f=old"}, Case{End::discard, "f=old"}}) {
        SCOPED_TRACE(c.after);
        const TempDir root;
        CreateDiskState(root.Path(), {"f=old"});
        TargetDirectory directory;
        ASSERT_EQ(directory.Open(root.Path().wstring()), TargetDirectory::Opening::opened);
        EXPECT_EQ(directory.Inspect("f"), PlaceKind::file);
        OutputFile output;
        ASSERT_TRUE(directory.MakeParents("f"));
        ASSERT_TRUE(directory.OpenOutput("f", true, output));
        ASSERT_TRUE(output.Write("new", 3));
        EXPECT_EQ(ReadWholeFile(root.Path() / "f"), "old");
        switch (c.end) {
        case End::commit:
            EXPECT_TRUE(output.Commit());
            break;
        case End::fail:
            output.Fail();
            break;
        case End::discard:
            output.Discard();
            break;
        }
        EXPECT_EQ(ReadDiskState(root.Path()), DiskState{c.after});
    }
}

// Without the user's word nothing at the place is opened; a new file that the user stops is
// removed through its own handle.
TEST(WindowsOutputFile, ANewFileIsMadeExclusivelyAndRemovedWhenStopped) {
    const TempDir root;
    CreateDiskState(root.Path(), {"taken=old"});
    TargetDirectory directory;
    ASSERT_EQ(directory.Open(root.Path().wstring()), TargetDirectory::Opening::opened);
    OutputFile output;
    EXPECT_FALSE(directory.OpenOutput("taken", false, output));
    ASSERT_TRUE(directory.MakeParents("sub/new"));
    ASSERT_TRUE(directory.OpenOutput("sub/new", false, output));
    ASSERT_TRUE(output.Write("part", 4));
    output.Discard();
    EXPECT_EQ(ReadDiskState(root.Path()), DiskState({"sub/", "taken=old"}));
}

int64_t ModificationTime(const fs::path& path) {
    struct _stat64 status {};
    _wstat64(path.c_str(), &status);
    return status.st_mtime;
}

// A staged new file stands under a temporary name until Commit, which gives it the entry's name
// and time; a file that appeared at the place meanwhile is never replaced, and the temporary
// file goes.
TEST(WindowsOutputFile, AStagedNewFileTakesItsNameAtCommitAndNeverOverAnother) {
    struct Case {
        const char* name;
        bool intruder;
        DiskState after;
    };
    const Case cases[] = {
        {"free", false, {"d/", "d/f=new"}},
        {"taken meanwhile", true, {"d/", "d/f=intruder"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TempDir root;
        TargetDirectory directory;
        ASSERT_EQ(directory.Open(root.Path().wstring()), TargetDirectory::Opening::opened);
        directory.StageNewFiles();
        OutputFile output;
        ASSERT_TRUE(directory.MakeParents("d/f"));
        ASSERT_TRUE(directory.OpenOutput("d/f", false, output));
        output.SetModificationTime(1000000000);
        ASSERT_TRUE(output.Write("new", 3));
        const DiskState staged = ReadDiskState(root.Path());
        ASSERT_EQ(staged.size(), 2u);
        EXPECT_EQ(staged[1].rfind("d/.sequestor-", 0), 0u) << staged[1];
        if (c.intruder)
            CreateDiskState(root.Path(), {"d/f=intruder"});
        EXPECT_EQ(output.Commit(), !c.intruder);
        EXPECT_EQ(ReadDiskState(root.Path()), c.after);
        if (!c.intruder) {
            EXPECT_EQ(ModificationTime(root.Path() / "d" / "f"), 1000000000);
        }
    }
}

// A stopped entry takes away the folders that its MakeParents made, deepest first, as long as
// they hold nothing; those that stood before, or that hold a file by then, stay.
TEST(WindowsTargetDirectory, AStoppedEntryRemovesTheEmptyFoldersMadeForIt) {
    struct Case {
        const char* name;
        DiskState before;
        DiskState meanwhile; // laid out while the entry is written
        DiskState after;
    };
    const Case cases[] = {
        {"all made", {}, {}, {}},
        {"one stood before", {"a/"}, {}, {"a/"}},
        {"one holds a file", {}, {"a/other=x"}, {"a/", "a/other=x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TempDir root;
        CreateDiskState(root.Path(), c.before);
        TargetDirectory directory;
        ASSERT_EQ(directory.Open(root.Path().wstring()), TargetDirectory::Opening::opened);
        OutputFile output;
        ASSERT_TRUE(directory.MakeParents("a/b/c/f"));
        ASSERT_TRUE(directory.OpenOutput("a/b/c/f", false, output));
        CreateDiskState(root.Path(), c.meanwhile);
        output.Discard();
        directory.RemoveEmptyMadeDirectories();
        EXPECT_EQ(ReadDiskState(root.Path()), c.after);
    }
}

// A chosen directory that does not exist yet is made at the first entry, along with what leads
// to it; a file in its place is refused.
TEST(WindowsTargetDirectory, TheChosenDirectoryIsMadeOrRefused) {
    const TempDir root;
    CreateDiskState(root.Path(), {"file=x"});
    TargetDirectory missing;
    ASSERT_EQ(missing.Open((root.Path() / "a" / "b").wstring()), TargetDirectory::Opening::missing);
    ASSERT_TRUE(missing.MakeParents("c/f"));
    EXPECT_TRUE(fs::is_directory(root.Path() / "a" / "b" / "c"));
    TargetDirectory refused;
    EXPECT_EQ(refused.Open((root.Path() / "file").wstring()), TargetDirectory::Opening::refused);
}

} // namespace
