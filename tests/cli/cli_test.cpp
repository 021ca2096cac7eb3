// The command-line program end to end: run as a user would, on archives made at test time, with
// standard streams as pipes or as a pseudo-terminal, checking what it prints, what it writes and
// its exit status.
#include "fixtures/sample_data.h"
#include "fixtures/zip_writer.h"
#include "support/disk_state.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using zipfix::Bytes;

struct Result {
    int status = -1; // the exit status, or 128 + the signal
    std::string out;
    std::string err;
};

int StatusOf(int wait) {
    return WIFEXITED(wait) ? WEXITSTATUS(wait) : 128 + WTERMSIG(wait);
}

// Reads both pipes to their end.
void Drain(int outFd, int errFd, std::string& out, std::string& err) {
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    int open = 2;
    char buffer[65536];
    while (open > 0 && poll(fds, 2, -1) > 0) {
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got <= 0) {
                fds[i].fd = -1;
                --open;
            } else {
                (i == 0 ? out : err).append(buffer, static_cast<size_t>(got));
            }
        }
    }
}

// Replaces the process by the program with these arguments.
[[noreturn]] void ExecProgram(const std::vector<std::string>& args) {
    std::vector<char*> argv{const_cast<char*>(SEQUESTOR_PROGRAM)};
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(SEQUESTOR_PROGRAM, argv.data());
    _exit(127);
}

// Who runs the program: the test's user, or an ordinary user where the test's user is the
// superuser, for whom permissions mean nothing.
enum class RunAs { testUser, ordinaryUser };

// Runs the program with standard input, output and error as pipes (input: `input`).
Result RunProgram(const std::vector<std::string>& args, const std::string& input = "",
                  RunAs user = RunAs::testUser) {
    int in[2], out[2], err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        if (user == RunAs::ordinaryUser && geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
            _exit(126);
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
            close(fd);
        ExecProgram(args);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    if (!input.empty() && write(in[1], input.data(), input.size()) < 0)
        ADD_FAILURE() << "cannot write the input";
    close(in[1]);
    Result result;
    Drain(out[0], err[0], result.out, result.err);
    close(out[0]);
    close(err[0]);
    int wait = 0;
    waitpid(child, &wait, 0);
    result.status = StatusOf(wait);
    return result;
}

// Runs the program on a pseudo-terminal, as a user at a terminal would. `onOutput` sees all
// output so far each time more arrives, and may answer with text to type (or a signal to send).
struct Typing {
    std::string text;
    int signal = 0;
};
Result RunOnTerminal(const std::vector<std::string>& args,
                     const std::function<Typing(const std::string&)>& onOutput) {
    int terminal = -1;
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child == 0)
        ExecProgram(args);
    Result result;
    char buffer[4096];
    for (;;) {
        pollfd fd{terminal, POLLIN, 0};
        if (poll(&fd, 1, 30000) <= 0)
            break;
        const ssize_t got = read(terminal, buffer, sizeof buffer);
        if (got <= 0)
            break;
        result.out.append(buffer, static_cast<size_t>(got));
        const Typing typing = onOutput(result.out);
        if (!typing.text.empty() && write(terminal, typing.text.data(), typing.text.size()) < 0)
            break;
        if (typing.signal != 0)
            kill(child, typing.signal);
    }
    close(terminal);
    int wait = 0;
    waitpid(child, &wait, 0);
    result.status = StatusOf(wait);
    return result;
}

zipfix::EntryPlan Stored(std::string_view name, std::string_view content) {
    zipfix::EntryPlan entry = zipfix::plain_entry(name, zipfix::bytes_of(content), zipfix::kStored);
    entry.encryption = zipfix::Encryption::traditional;
    entry.password = zipfix::binary_password();
    return entry;
}

zipfix::EntryPlan Utf8Named(zipfix::EntryPlan entry) {
    entry.edit_central = [](zipfix::CentralHeader& header) { header.flags |= 0x800; };
    entry.edit_local = [](zipfix::LocalRecord& record) { record.header.flags |= 0x800; };
    return entry;
}

// The entry's central size says 5 GiB (a ZIP64 field), whatever its data holds.
zipfix::EntryPlan DeclaredHuge(std::string_view name) {
    zipfix::EntryPlan entry = Stored(name, "tiny");
    entry.zip64.uncompressed = true;
    entry.edit_central = [](zipfix::CentralHeader& header) {
        Bytes size;
        for (int shift = 0; shift < 64; shift += 8)
            size.push_back(static_cast<uint8_t>((uint64_t{5} << 30) >> shift));
        header.extra = zipfix::extra_field(zipfix::kZip64ExtraId, size);
    };
    return entry;
}

// A stored entry whose last stored byte is changed after encryption: only the CRC-32 at its
// end notices.
zipfix::EntryPlan Tampered(std::string_view name, std::string_view content) {
    zipfix::EntryPlan entry = Stored(name, content);
    entry.edit_local = [](zipfix::LocalRecord& record) { record.data.back() ^= 0x20; };
    return entry;
}

std::string WriteArchive(const fs::path& directory, const std::vector<zipfix::EntryPlan>& entries,
                         const std::string& name = "archive.zip") {
    zipfix::ArchivePlan plan;
    plan.entries = entries;
    const Bytes archive = zipfix::build_zip(plan);
    WriteWholeFile(directory / name, archive.data(), archive.size());
    return (directory / name).string();
}

// The key file in `directory` (the binary password) named for this run.
std::vector<std::string> WithKey(const fs::path& directory, std::vector<std::string> args) {
    args.insert(args.begin(), {"--password-file", (directory / "key").string()});
    return args;
}

class CliTest : public testing::Test {
protected:
    void SetUp() override {
        WriteWholeFile(m_root / "key", zipfix::binary_password().data(),
                       zipfix::binary_password().size());
    }

    std::string Archive(const std::vector<zipfix::EntryPlan>& entries,
                        const std::string& name = "archive.zip") {
        return WriteArchive(m_root.Path(), entries, name);
    }
    // A nested tree: folders, a node that is a file and a folder, UTF-8 names; for the listing
    // also an entry that declares more than 4 GiB (and could not be extracted).
    std::string TreeArchive(bool declaredHuge = false) {
        std::vector<zipfix::EntryPlan> entries = {
            Stored("top.txt", std::string(100, 't')),
            Stored("docs/a.txt", "a"),
            Stored("docs/sub/b.bin", "bb"),
            Stored("node", "node file"),
            Stored("node/inner", "inner"),
            Utf8Named(Stored("\xd0\x9f\xd1\x80\xd0\xb8/\xd1\x84.txt", "cyr"))};
        if (declaredHuge)
            entries.push_back(DeclaredHuge("big.iso"));
        return Archive(entries);
    }
    std::vector<std::string> WithKey(std::vector<std::string> args) {
        return ::WithKey(m_root.Path(), std::move(args));
    }

    TempDir m_root;
};

TEST_F(CliTest, ListPrintsTheWindowsTreeWithItsColumns) {
    const Result text = RunProgram({"list", TreeArchive(true)});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.err, "");
    // Folders before files at every level, each in byte order; "node" is a folder that is also
    // a file, so it shows both the slash and its sizes.
    EXPECT_EQ(text.out, "docs/\n"
                        "docs/sub/\n"
                        "docs/sub/b.bin\t14\t2\t-600\n"
                        "docs/a.txt\t13\t1\t-1200\n"
                        "node/\t21\t9\t-133\n"
                        "node/inner\t17\t5\t-240\n"
                        "\xd0\x9f\xd1\x80\xd0\xb8/\n"
                        "\xd0\x9f\xd1\x80\xd0\xb8/\xd1\x84.txt\t15\t3\t-400\n"
                        "big.iso\t16\t5G\t100\n"
                        "top.txt\t112\t100\t-12\n");
    const Result bytes = RunProgram({"list", "--bytes", TreeArchive(true)});
    EXPECT_EQ(bytes.status, 0);
    EXPECT_NE(bytes.out.find("big.iso\t16\t5368709120\t100\n"), std::string::npos) << bytes.out;
}

TEST_F(CliTest, ListJsonIsOneDocumentWithEveryNode) {
    const Result json = RunProgram({"list", "--json", TreeArchive(true)});
    ASSERT_EQ(json.status, 0) << json.err;
    WriteWholeFile(m_root / "list.json", json.out.data(), json.out.size());
    // Python's parser is the judge of the document, and reads back the fields.
    const std::string check = "python3 -c 'import json, sys\n"
                              "d = json.load(open(sys.argv[1], encoding=\"utf-8\"))\n"
                              "n = {x[\"path\"]: x for x in d[\"nodes\"]}\n"
                              "assert len(d[\"nodes\"]) == 10, len(d[\"nodes\"])\n"
                              "assert n[\"docs\"] == {\"path\": \"docs\", \"kind\": \"folder\"}\n"
                              "assert n[\"node\"][\"kind\"] == \"folder\"\n"
                              "assert n[\"node\"][\"uncompressedSize\"] == 9\n"
                              "b = n[\"big.iso\"]\n"
                              "assert b[\"uncompressedSize\"] == 5 << 30, b\n"
                              "assert b[\"encryption\"] == \"traditional\" and b[\"method\"] == "
                              "\"stored\"\n"
                              "assert b[\"modified\"] == \"2025-12-14T09:19:26\"\n"
                              "assert len(b[\"crc32\"]) == 8\n"
                              "assert n[\"\\u041f\\u0440\\u0438/\\u0444.txt\"][\"kind\"] == "
                              "\"file\"\n' '" +
                              (m_root / "list.json") + "'";
    EXPECT_EQ(std::system(check.c_str()), 0) << json.out;
}

TEST_F(CliTest, ListEscapesControlCharactersInNames) {
    const Result list = RunProgram({"list", Archive({Stored("\x1b[31mred\nrow", "x")})});
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(list.out, "\\x1b[31mred\\nrow\t13\t1\t-1200\n");
}

struct SelectionCase {
    const char* name;
    std::vector<std::string> paths;
    DiskState written;
};

void PrintTo(const SelectionCase& c, std::ostream* out) {
    *out << c.name;
}

class CliSelection : public CliTest, public testing::WithParamInterface<SelectionCase> {};

TEST_P(CliSelection, ExtractsWhatThePathsSelect) {
    const SelectionCase& c = GetParam();
    std::vector<std::string> args = {"extract", TreeArchive(), "-d", m_root / "out"};
    args.insert(args.end(), c.paths.begin(), c.paths.end());
    const Result result = RunProgram(WithKey(args));
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ReadDiskState(m_root / "out"), c.written);
}

const SelectionCase kSelections[] = {
    {"Everything",
     {},
     {"docs/", "docs/a.txt=a", "docs/sub/", "docs/sub/b.bin=bb", "node/", "node/inner=inner",
      "top.txt=" + std::string(100, 't'), "\xd0\x9f\xd1\x80\xd0\xb8/",
      "\xd0\x9f\xd1\x80\xd0\xb8/\xd1\x84.txt=cyr"}},
    {"OneFolderAsListed", {"docs/"}, {"docs/", "docs/a.txt=a", "docs/sub/", "docs/sub/b.bin=bb"}},
    {"OneFolderWithoutItsSlash", {"docs/sub"}, {"docs/", "docs/sub/", "docs/sub/b.bin=bb"}},
    {"OneFile", {"top.txt"}, {"top.txt=" + std::string(100, 't')}},
    // As in the window: selecting a folder that is also a file takes what lies below it.
    {"FolderThatIsAlsoAFile", {"node/"}, {"node/", "node/inner=inner"}},
    {"FileInsideASelectedFolderOnce",
     {"docs/a.txt", "docs/"},
     {"docs/", "docs/a.txt=a", "docs/sub/", "docs/sub/b.bin=bb"}},
};

INSTANTIATE_TEST_SUITE_P(Paths, CliSelection, testing::ValuesIn(kSelections),
                         [](const testing::TestParamInfo<SelectionCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(CliTest, ExtractSkipsEntriesThatWouldClimbOut) {
    const std::string archive = Archive({Stored("../evil", "evil"), Stored("ok", "ok")});
    const Result result = RunProgram(WithKey({"extract", archive, "-d", m_root / "work/out"}));
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ReadDiskState(m_root / "work"), DiskState({"out/", "out/ok=ok"}));
}

TEST_F(CliTest, OverwritePoliciesDecideAboutExistingFiles) {
    const std::string archive = Archive({Stored("a", "new"), Stored("b", "new b")});
    const auto prepare = [&] {
        fs::remove_all(m_root / "out");
        CreateDiskState(m_root / "out", {"a=old"});
    };
    const std::string question = "File '" + (m_root / "out") + "/a' already exists. Overwrite?";

    // Not on a terminal the default is never, and it says so.
    prepare();
    Result result = RunProgram(WithKey({"extract", archive, "-d", m_root / "out"}));
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.err.find(question), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("kept"), std::string::npos) << result.err;
    EXPECT_EQ(ReadDiskState(m_root / "out"), DiskState({"a=old", "b=new b"}));

    prepare();
    result =
        RunProgram(WithKey({"extract", archive, "-d", m_root / "out", "--overwrite", "always"}));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(ReadDiskState(m_root / "out"), DiskState({"a=new", "b=new b"}));

    // On a terminal the default is to ask, as the window does.
    for (const auto& [answer, expected] :
         {std::pair<std::string, std::string>{"y\n", "a=new"}, {"n\n", "a=old"}}) {
        prepare();
        bool asked = false;
        result = RunOnTerminal(
            WithKey({"extract", archive, "-d", m_root / "out"}), [&](const std::string& shown) {
                if (asked || shown.find(question + " [y/N]") == std::string::npos)
                    return Typing{};
                asked = true;
                return Typing{answer};
            });
        EXPECT_TRUE(asked) << result.out;
        EXPECT_EQ(result.status, 0) << result.out;
        EXPECT_EQ(ReadDiskState(m_root / "out"), DiskState({expected, "b=new b"}));
    }
}

TEST_F(CliTest, KeepGoingReportsEveryFailureAndGoesOn) {
    const std::string archive =
        Archive({Stored("first", "1"), Tampered("bad", "damaged"), Stored("last", "3")});
    Result result = RunProgram(WithKey({"extract", archive, "-d", m_root / "out", "--keep-going"}));
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("cannot extract file '" + (m_root / "out") +
                              "/bad': integrity check failed"),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("2 extracted, 0 kept, 1 failed"), std::string::npos) << result.err;
    EXPECT_EQ(ReadDiskState(m_root / "out"), DiskState({"bad=damageD", "first=1", "last=3"}));

    // Without it the pass stops at the first failure, as the window's does.
    fs::remove_all(m_root / "out");
    result = RunProgram(WithKey({"extract", archive, "-d", m_root / "out"}));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(ReadDiskState(m_root / "out"), DiskState({"bad=damageD", "first=1"}));
}

TEST_F(CliTest, TestChecksEveryEntryWritingNothing) {
    Result result = RunProgram(WithKey({"test", Archive({Stored("a", "a"), Stored("b/c", "c")})}));
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "2 entries checked, 0 failed\n");

    result = RunProgram(WithKey(
        {"test", Archive({Stored("a", "a"), Tampered("bad", "damaged"), Stored("c", "c")})}));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "FAILED bad: integrity check failed (CRC-32 or authentication code): "
                          "damaged data or wrong password\n"
                          "3 entries checked, 1 failed\n");
    EXPECT_EQ(ReadDiskState(m_root.Path()),
              DiskState({"archive.zip=" + ReadWholeFile(m_root / "archive.zip"),
                         "key=" + ReadWholeFile(m_root / "key")}));
}

struct StatusCase {
    const char* name;
    // The arguments, given the test's directory (which holds the key file).
    std::function<std::vector<std::string>(const fs::path& root)> args;
    int status;
    const char* message; // a part of what standard error says; {R} the test's directory
};

class CliStatus : public CliTest, public testing::WithParamInterface<StatusCase> {};

TEST_P(CliStatus, SaysWhyAndExitsWithItsStatus) {
    const StatusCase& c = GetParam();
    const Result result = RunProgram(c.args(m_root.Path()));
    EXPECT_EQ(result.status, c.status) << result.err;
    std::string expected = c.message;
    for (size_t at; (at = expected.find("{R}")) != std::string::npos;)
        expected.replace(at, 3, m_root.Path().string());
    EXPECT_NE(result.err.find(expected), std::string::npos) << result.err;
}

std::vector<std::string> ExtractTo(const fs::path& root,
                                   const std::vector<zipfix::EntryPlan>& entries) {
    return WithKey(root, {"extract", WriteArchive(root, entries), "-d", (root / "out").string()});
}

using Args = std::vector<std::string>;

const StatusCase kStatuses[] = {
    {"NoCommand", [](const fs::path&) { return Args{}; }, 2, "subcommand"},
    {"UnknownOption",
     [](const fs::path&) {
         return Args{"list", "--no-such-option", "a.zip"};
     },
     2, "--no-such-option"},
    {"ExtractWithoutDirectory",
     [](const fs::path&) {
         return Args{"extract", "a.zip"};
     },
     2, "--directory"},
    {"UnknownOverwritePolicy",
     [](const fs::path&) { return Args{"extract", "a.zip", "-d", "out", "--overwrite", "maybe"}; },
     2, "maybe"},
    {"PathNotInTheArchive",
     [](const fs::path& root) {
         Args args = ExtractTo(root, {Stored("a", "a")});
         args.push_back("b");
         return args;
     },
     2, "no such path in the archive: 'b'"},
    {"MissingArchive",
     [](const fs::path& root) {
         return WithKey(root, {"extract", (root / "none.zip").string(), "-d", "out"});
     },
     1, "cannot open '{R}/none.zip': No such file or directory"},
    {"NotAnArchive",
     [](const fs::path& root) {
         WriteWholeFile(root / "text.zip", "text", 4);
         return Args{"list", (root / "text.zip").string()};
     },
     1, "not a readable ZIP archive"},
    {"MissingKeyFile",
     [](const fs::path& root) {
         Args args = ExtractTo(root, {Stored("a", "a")});
         args[1] = "/no/such/key";
         return args;
     },
     1, "no archive password: cannot read the key file '/no/such/key'"},
    {"WrongPassword",
     [](const fs::path& root) {
         zipfix::EntryPlan entry = Stored("a", "a");
         entry.encryption = zipfix::Encryption::winzip_aes;
         entry.password = zipfix::ascii_password();
         return ExtractTo(root, {entry});
     },
     1, "cannot extract file '{R}/out/a': wrong password"},
    {"UnsupportedMethod",
     [](const fs::path& root) {
         zipfix::EntryPlan entry = Stored("a", "a");
         entry.method = 14; // LZMA
         return ExtractTo(root, {entry});
     },
     1, "unsupported compression method 14"},
    {"DirectoryThatCannotBeCreated",
     [](const fs::path& root) {
         WriteWholeFile(root / "file", "f", 1);
         return WithKey(root, {"extract", WriteArchive(root, {Stored("a", "a")}), "-d",
                               (root / "file/out").string()});
     },
     1, "cannot create directory '{R}/file/out'"},
};

void PrintTo(const StatusCase& c, std::ostream* out) {
    *out << c.name;
}

INSTANTIATE_TEST_SUITE_P(Failures, CliStatus, testing::ValuesIn(kStatuses),
                         [](const testing::TestParamInfo<StatusCase>& info) {
                             return std::string(info.param.name);
                         });

// Every command that needs the password says why the key file gave none, before it reads the
// archive; a FIFO is refused at once, never waited on.
TEST_F(CliTest, KeyFileThatCannotBeReadSaysWhy) {
    struct Case {
        const char* name;
        std::function<std::string(const fs::path& root)> keyFile; // makes it, returns its path
        const char* cause;
        RunAs user = RunAs::testUser;
    };
    const Case cases[] = {
        {"missing", [](const fs::path& root) { return (root / "absent").string(); },
         "No such file or directory"},
        {"directory",
         [](const fs::path& root) {
             fs::create_directory(root / "keys");
             return (root / "keys").string();
         },
         "it is a directory"},
        {"FIFO",
         [](const fs::path& root) {
             EXPECT_EQ(mkfifo((root / "fifo").c_str(), 0600), 0);
             return (root / "fifo").string();
         },
         "it is not a regular file"},
        {"device", [](const fs::path&) { return std::string("/dev/null"); },
         "it is not a regular file"},
        {"too large",
         [](const fs::path& root) {
             const std::string bytes(64 * 1024 + 1, 'k');
             WriteWholeFile(root / "large", bytes.data(), bytes.size());
             return (root / "large").string();
         },
         "it is larger than 64 KiB"},
        {"empty",
         [](const fs::path& root) {
             WriteWholeFile(root / "empty", "", 0);
             return (root / "empty").string();
         },
         "it is empty"},
        {"permission denied",
         [](const fs::path& root) {
             WriteWholeFile(root / "locked", "k", 1);
             fs::permissions(root / "locked", fs::perms::none);
             fs::permissions(root, fs::perms::owner_all | fs::perms::others_exec);
             return (root / "locked").string();
         },
         "Permission denied", RunAs::ordinaryUser},
    };
    const std::string archive = Archive({Stored("a", "a")});
    fs::permissions(archive, fs::perms::others_read, fs::perm_options::add);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string key = c.keyFile(m_root.Path());
        const std::string said = "sequestor: no archive password: cannot read the key file '" +
                                 key + "': " + c.cause + "\n";
        for (const Args& command :
             {Args{"test", archive}, Args{"extract", archive, "-d", m_root / "out"}}) {
            Args args = {"--password-file", key};
            args.insert(args.end(), command.begin(), command.end());
            const Result result = RunProgram(args, "", c.user);
            EXPECT_EQ(result.status, 1) << command[0];
            EXPECT_EQ(result.err, said) << command[0];
            EXPECT_EQ(result.out, "") << command[0];
        }
        EXPECT_FALSE(fs::exists(m_root / "out"));
    }
}

// An agreed overwrite, by an ordinary user: a file the user may not write is refused for that
// reason and kept; a file the user may write in a directory the user may not is written in place.
TEST_F(CliTest, OverwriteFollowsThePermissionsOfTheFileAndItsDirectory) {
    const std::string archive = Archive({Stored("a", "new")});
    for (const char* shared : {"archive.zip", "key"})
        fs::permissions(m_root / shared, fs::perms::others_read, fs::perm_options::add);
    fs::permissions(m_root.Path(), fs::perms::others_exec, fs::perm_options::add);
    const fs::path out = m_root / "out";
    const fs::perms readOnly = fs::perms::owner_read | fs::perms::owner_exec |
                               fs::perms::others_read | fs::perms::others_exec;
    struct Case {
        const char* name;
        fs::perms directory;
        fs::perms file;
        int status;
        std::string said;
        const char* content;
    };
    const Case cases[] = {
        {"file read-only", fs::perms::all, fs::perms::owner_read | fs::perms::others_read, 1,
         "sequestor: cannot write file '" + out.string() + "/a': Permission denied\n", "old"},
        {"directory read-only", readOnly, fs::perms::all, 0, "", "new"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CreateDiskState(out, {"a=old"});
        fs::permissions(out / "a", c.file);
        fs::permissions(out, c.directory);
        const Result result =
            RunProgram(WithKey({"--quiet", "extract", archive, "-d", out, "--overwrite", "always"}),
                       "", RunAs::ordinaryUser);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.err, c.said);
        EXPECT_EQ(ReadWholeFile(out / "a"), c.content);
        fs::permissions(out, fs::perms::all);
        fs::remove_all(out);
    }
}

// Opening a FIFO would wait for a writer for ever: it fails at once as any unreadable archive.
TEST_F(CliTest, ArchiveThatIsAFifoFailsToOpenAtOnce) {
    const std::string fifo = m_root / "fifo.zip";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const Args& command :
         {Args{"list", fifo}, WithKey({"test", fifo}), WithKey({"extract", fifo, "-d", "out"})}) {
        const Result result = RunProgram(command);
        EXPECT_EQ(result.status, 1) << command.back();
        EXPECT_NE(result.err.find("sequestor: cannot open '" + fifo + "'"), std::string::npos)
            << result.err;
    }
}

TEST_F(CliTest, ProgressShowsOnATerminalAndNeverOnAPipe) {
    // Long enough to outlast the first report (a tenth of a second) in any build.
    const std::string archive = Archive({Stored("big", std::string(48 << 20, 'x'))});
    const Result piped = RunProgram(WithKey({"extract", archive, "-d", m_root / "piped"}));
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.err, "");
    const Result shown = RunOnTerminal(WithKey({"extract", archive, "-d", m_root / "shown"}),
                                       [](const std::string&) { return Typing{}; });
    EXPECT_EQ(shown.status, 0);
    EXPECT_NE(shown.out.find("files"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("big"), std::string::npos) << shown.out;
}

TEST_F(CliTest, InterruptLeavesNothingOfTheEntryBehind) {
    const std::string archive =
        Archive({Stored("first", "1"), Stored("big", std::string(48 << 20, 'x'))});
    CreateDiskState(m_root / "out", {"big=old"});
    bool interrupted = false;
    const Result result =
        RunOnTerminal(WithKey({"extract", archive, "-d", m_root / "out", "--overwrite", "always"}),
                      [&](const std::string& shown) {
                          if (interrupted || shown.find("big") == std::string::npos)
                              return Typing{};
                          interrupted = true;
                          return Typing{"", SIGINT};
                      });
    EXPECT_TRUE(interrupted);
    EXPECT_EQ(result.status, 130) << result.out;
    EXPECT_EQ(ReadDiskState(m_root / "out"), DiskState({"big=old", "first=1"}));
}

} // namespace
