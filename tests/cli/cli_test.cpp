// The command-line program end to end: run as a user would, on archives made at test time, with
// standard streams as pipes or as a pseudo-terminal, checking what it prints, what it writes and
// its exit status. The Windows build runs the cases that make sense there, under Wine; the
// others need what POSIX systems alone have, each block saying what.
#include "browse/printable_text.h"
#include "tests/archive/fixtures/sample_data.h"
#include "tests/archive/fixtures/zip_writer.h"
#ifdef _WIN32
#include "tests/cli/fake_console_events.h"
#endif
#include "tests/extract/support/disk_state.h"
#include "tests/extract/support/temp_dir.h"
#include "tests/support/environment.h"
#include "tests/support/native_separators.h"
#include "tests/support/placeholders.h"
#include "tests/support/quarantine_entries.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>

#include <thread>
#else
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>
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

struct RunOptions {
    std::string input;
    // Standard output goes to this file instead of a pipe.
    std::string outputFile;
    // More standard output than this kills the program (status 128 + 9).
    size_t outputLimit = SIZE_MAX;
    // As an ordinary user (nobody) where the tests run as the superuser, so permissions bind.
    bool asOrdinaryUser = false;
};

#ifdef _WIN32
// A program beside the test: all are built into one directory.
std::wstring ProgramPath(const wchar_t* name) {
    wchar_t self[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    return (fs::path(std::wstring(self, length)).parent_path() / name).wstring();
}

// One argument, quoted as CommandLineToArgvW reads it back.
std::wstring QuotedArgument(const std::wstring& argument) {
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(2 * backslashes, L'\\');
    return quoted + L"\"";
}

std::string ReadToEnd(HANDLE pipe) {
    std::string text;
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0)
        text.append(buffer, got);
    return text;
}

// What a test does while the program runs, given its process and its id.
using WhileRunning = std::function<void(HANDLE process, DWORD id)>;

// Runs the program with standard input, output and error as pipes, and no console.
Result RunProgram(const std::vector<std::string>& args, const RunOptions& options = {},
                  const wchar_t* name = L"sequestor.exe", const WhileRunning& meanwhile = {}) {
    EXPECT_TRUE(options.outputFile.empty() && options.outputLimit == SIZE_MAX &&
                !options.asOrdinaryUser)
        << "POSIX systems only";
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE in[2], out[2], err[2]; // the reading end, then the writing end
    if (!CreatePipe(&in[0], &in[1], &inherited, 0) ||
        !CreatePipe(&out[0], &out[1], &inherited, 0) ||
        !CreatePipe(&err[0], &err[1], &inherited, 0))
        return {};
    for (HANDLE own : {in[1], out[0], err[0]})
        SetHandleInformation(own, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in[0];
    startup.hStdOutput = out[1];
    startup.hStdError = err[1];
    const std::wstring program = ProgramPath(name);
    std::wstring commandLine = QuotedArgument(program);
    for (const std::string& arg : args)
        commandLine += L" " + QuotedArgument(fs::u8path(arg).wstring());
    PROCESS_INFORMATION process{};
    const bool started =
        CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                       CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process) != 0;
    for (HANDLE childs : {in[0], out[1], err[1]})
        CloseHandle(childs);
    Result result;
    if (started) {
        std::thread errors([&] { result.err = ReadToEnd(err[0]); });
        std::thread output([&] { result.out = ReadToEnd(out[0]); });
        DWORD written = 0;
        if (!options.input.empty() &&
            !WriteFile(in[1], options.input.data(), static_cast<DWORD>(options.input.size()),
                       &written, nullptr))
            ADD_FAILURE() << "cannot write the input";
        CloseHandle(in[1]);
        if (meanwhile)
            meanwhile(process.hProcess, process.dwProcessId);
        output.join();
        errors.join();
        WaitForSingleObject(process.hProcess, INFINITE);
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        result.status = static_cast<int>(code);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    } else {
        ADD_FAILURE() << "cannot start the program";
        CloseHandle(in[1]);
    }
    CloseHandle(out[0]);
    CloseHandle(err[0]);
    return result;
}
#else
int StatusOf(int wait) {
    return WIFEXITED(wait) ? WEXITSTATUS(wait) : 128 + WTERMSIG(wait);
}

// Reads both pipes to their end, or until standard output holds more than `limit` bytes.
void Drain(int outFd, int errFd, size_t limit, std::string& out, std::string& err) {
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    int open = 2;
    char buffer[65536];
    while (open > 0 && out.size() <= limit && poll(fds, 2, -1) > 0) {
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

// Runs the program with standard input, output and error as pipes.
Result RunProgram(const std::vector<std::string>& args, const RunOptions& options = {}) {
    int in[2], out[2], err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        dup2(in[0], 0);
        if (options.outputFile.empty())
            dup2(out[1], 1);
        else
            dup2(open(options.outputFile.c_str(), O_WRONLY), 1);
        dup2(err[1], 2);
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
            close(fd);
        if (options.asOrdinaryUser && geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
            _exit(126);
        ExecProgram(args);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    if (!options.input.empty() && write(in[1], options.input.data(), options.input.size()) < 0)
        ADD_FAILURE() << "cannot write the input";
    close(in[1]);
    Result result;
    Drain(out[0], err[0], options.outputLimit, result.out, result.err);
    if (result.out.size() > options.outputLimit)
        kill(child, SIGKILL);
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

// Runs the program on a terminal and presses Ctrl+C once, when `text` shows.
Result InterruptWhenShown(const std::vector<std::string>& args, const std::string& text,
                          bool& interrupted) {
    return RunOnTerminal(args, [&](const std::string& shown) {
        if (interrupted || shown.find(text) == std::string::npos)
            return Typing{};
        interrupted = true;
        return Typing{"", SIGINT};
    });
}
#endif

#ifdef _WIN32
// A case that needs what POSIX systems alone have is reported skipped on Windows, saying why.
#define POSIX_ONLY_TEST(name, why)                                                                 \
    TEST_F(CliTest, name) {                                                                        \
        GTEST_SKIP() << why;                                                                       \
    }
constexpr const char* kHostPrograms =
    "the host's programs (Python, coreutils, 7-Zip) judge it, and Wine starts none; or its names "
    "hold characters that Windows does not";
constexpr const char* kPseudoTerminal = "it runs the program on a pseudo-terminal";
constexpr const char* kPosixSystem =
    "it needs permission bits and an ordinary user, FIFOs, pseudo-terminals, signals, stat's "
    "times or the host's programs";
#endif

// A path on disk as the program prints it: with the native separators, escaped as every name is
// except for a backslash on Windows, the separator there.
std::string Printed(const std::string& path) {
    return PrintablePath(WithNativeSeparators(path));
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

std::string WriteArchive(const fs::path& directory, const std::vector<zipfix::EntryPlan>& entries,
                         const std::string& name = "archive.zip") {
    zipfix::ArchivePlan plan;
    plan.entries = entries;
    const Bytes archive = zipfix::build_zip(plan);
    WriteWholeFile(directory / fs::u8path(name), archive.data(), archive.size());
    return (directory / fs::u8path(name)).u8string();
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
    // Large entries after a small one, for a stop that comes while one is written
    // (MidEntryPlaces).
    std::string MidEntryArchive() {
        const std::string big(64 << 20, 'x');
        return Archive({Stored("first", "1"), Stored("deep/er/big", big), Stored("big", big)});
    }

    TempDir m_root;
};

// The lines of a text, without their ends.
std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t start = 0; start < text.size();) {
        const size_t end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The listing judged by Python's JSON parser, and names that only POSIX systems hold: Wine
// starts no host program, and Windows holds no control character in a name.
#ifndef _WIN32
// The standard output of a shell command, or "exit N: output" when it fails.
std::string ShellOutput(const std::string& command) {
    std::string out;
    std::FILE* pipe = popen(command.c_str(), "r");
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, got);
    const int status = pclose(pipe);
    return status == 0 ? out : "exit " + std::to_string(status) + ": " + out;
}

// Runs a check of list_json_checks.py on the JSON listing in `listing` (Python's parser judges
// our documents); its output as ShellOutput gives it.
std::string CheckListing(const std::string& check, const fs::path& listing,
                         const std::vector<std::string>& args = {}) {
    std::string command = "python3 '" LIST_JSON_CHECKS "' " + check + " '" + listing.string() + "'";
    for (const std::string& arg : args)
        command += " '" + arg + "'";
    return ShellOutput(command);
}

// Each entry of a JSON listing as "path<TAB>uncompressedSize", the path exactly as the parser
// reads it (hex-escaped back here so that any byte survives the trip).
std::vector<std::pair<std::string, uint64_t>> JsonEntries(const fs::path& directory,
                                                          const std::string& json) {
    WriteWholeFile(directory / "list.json", json.data(), json.size());
    const std::string out = CheckListing("entries", directory / "list.json");
    std::vector<std::pair<std::string, uint64_t>> entries;
    for (const std::string& line : LinesOf(out)) {
        const size_t space = line.find(' ');
        std::string path;
        for (size_t i = 0; i + 1 < space; i += 2)
            path += static_cast<char>(std::stoi(line.substr(i, 2), nullptr, 16));
        entries.emplace_back(path, std::stoull(line.substr(space + 1)));
    }
    return entries;
}

#endif

TEST_F(CliTest, ListPrintsEveryFileEntryInTheWindowsOrder) {
    const Result text = RunProgram({"list", TreeArchive(true)});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.err, "");
    // Folders before files at every level, each in byte order; folders have no rows of their own.
    // "node" is a folder that is also a file: its entry comes where the folder does.
    EXPECT_EQ(text.out, "docs/sub/b.bin\t14\t2\t-600\n"
                        "docs/a.txt\t13\t1\t-1200\n"
                        "node\t21\t9\t-133\n"
                        "node/inner\t17\t5\t-240\n"
                        "\xd0\x9f\xd1\x80\xd0\xb8/\xd1\x84.txt\t15\t3\t-400\n"
                        "big.iso\t16\t5G\t100\n"
                        "top.txt\t112\t100\t-12\n");
    const Result bytes = RunProgram({"list", "--bytes", TreeArchive(true)});
    EXPECT_EQ(bytes.status, 0);
    EXPECT_NE(bytes.out.find("big.iso\t16\t5368709120\t100\n"), std::string::npos) << bytes.out;
}

#ifndef _WIN32
TEST_F(CliTest, ListJsonIsOneDocumentWithEveryEntry) {
    const Result json = RunProgram({"list", "--json", TreeArchive(true)});
    ASSERT_EQ(json.status, 0) << json.err;
    WriteWholeFile(m_root / "list.json", json.out.data(), json.out.size());
    const std::string checked =
        CheckListing("tree-archive", m_root / "list.json", {m_root / "archive.zip"});
    EXPECT_EQ(checked, "ok\n") << json.out;
}

// The DOS time of each entry as ISO 8601, or null where it names no valid time.
TEST_F(CliTest, ListJsonGivesEachEntrysTimeOrNull) {
    const struct {
        const char* name;
        uint32_t dosDateTime;
        const char* modified; // as Python's json reads it
    } times[] = {
        {"first-possible", 0x00210000, "'1980-01-01T00:00:00'"},
        {"last-of-a-year", 0x3F9FBF7D, "'2011-12-31T23:59:58'"},
        {"month-0", 0x5A0E4A6D, "None"},
        {"month-13", 0x5BAE4A6D, "None"},
        {"day-0", 0x5B804A6D, "None"},
        {"hour-24", 0x5B8EC26D, "None"},
        {"minute-60", 0x5B8E4F8D, "None"},
        {"second-60", 0x5B8E4A7E, "None"},
    };
    std::vector<zipfix::EntryPlan> entries;
    std::string expected = "[";
    for (const auto& time : times) {
        entries.push_back(Stored(time.name, "x"));
        entries.back().dos_date_time = time.dosDateTime;
        expected += std::string(expected.size() > 1 ? ", " : "") + time.modified;
    }
    expected += "]\n";
    const Result json = RunProgram({"list", "--json", Archive(entries)});
    ASSERT_EQ(json.status, 0) << json.err;
    WriteWholeFile(m_root / "list.json", json.out.data(), json.out.size());
    EXPECT_EQ(CheckListing("modified-times", m_root / "list.json",
                           {"first-possible,last-of-a-year,month-0,month-13,day-0,hour-24,"
                            "minute-60,second-60"}),
              expected)
        << json.out;
}

// Entries that the window's tree shows as one node, or hides under a folder, each have a row of
// their own with their own sizes.
TEST_F(CliTest, ListShowsEveryEntryWithItsOwnSizes) {
    zipfix::EntryPlan aes1 = Stored("aes1", "crc kept");
    aes1.encryption = zipfix::Encryption::winzip_aes;
    aes1.aes.vendor_version = 1;
    zipfix::EntryPlan aes2 = aes1;
    aes2.name = zipfix::bytes_of("aes2");
    aes2.aes.vendor_version = 2;
    const std::string archive =
        Archive({Stored("a.txt", "first"), Stored("a/b/c", "c"), Stored("a.txt", "second one"),
                 Stored("a/b", "file b"), aes1, aes2});
    const Result text = RunProgram({"list", "--bytes", archive});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out, "a/b\t18\t6\t-200\n"
                        "a/b/c\t13\t1\t-1200\n"
                        "a.txt\t17\t5\t-240\n"
                        "a.txt\t22\t10\t-120\n"
                        "aes1\t36\t8\t-350\n"
                        "aes2\t36\t8\t-350\n");

    const Result json = RunProgram({"list", "--json", archive});
    EXPECT_EQ(json.status, 0) << json.err;
    WriteWholeFile(m_root / "list.json", json.out.data(), json.out.size());
    // 7-Zip writes AE-2: its entries store no CRC-32.
    const fs::path source = m_root / "source";
    fs::create_directories(source);
    WriteWholeFile(source / "seven.txt", "7z", 2);
    ASSERT_EQ(std::system(("cd '" + source.string() + "' && 7z a -tzip -pabc -mem=AES256 '" +
                           (m_root / "seven.zip") + "' seven.txt >/dev/null")
                              .c_str()),
              0);
    const Result seven = RunProgram({"list", "--json", m_root / "seven.zip"});
    WriteWholeFile(m_root / "seven.json", seven.out.data(), seven.out.size());
    const std::string checked =
        CheckListing("own-sizes", m_root / "list.json", {m_root / "seven.json"});
    EXPECT_EQ(checked, "ok\n") << json.out << seven.out;
}

// Every form of output escapes the same characters: those that drive a terminal, reorder what it
// shows or end a row. JSON keeps the names exact for its parser, and the archive's own path even
// when it is not UTF-8.
TEST_F(CliTest, ListEscapesWhatWouldDriveATerminalOrBreakARow) {
    const std::pair<std::string, std::string> names[] = {
        {"back\\slash", "back\\\\slash"},
        {"c1\xc2\x85x", "c1\\u0085x"},
        {"csi\xc2\x9b"
         "2J",
         "csi\\u009b2J"},
        {"esc\x1b[31mred\nrow", "esc\\x1b[31mred\\nrow"},
        {"ls\xe2\x80\xa8ps\xe2\x80\xa9", "ls\\u2028ps\\u2029"},
        {"rlo\xe2\x80\xaetxt.exe", "rlo\\u202etxt.exe"},
    };
    std::vector<zipfix::EntryPlan> entries;
    for (const auto& [name, printed] : names)
        entries.push_back(Utf8Named(Stored(name, "x")));
    const std::string archive = Archive(entries, "caf\xe9.zip");

    // Rows come in the names' byte order, which is also the order of this table.
    std::vector<std::string> rawNames;
    std::vector<std::string> printedPaths;
    for (const auto& [name, printed] : names) {
        rawNames.push_back(name);
        printedPaths.push_back(printed);
    }

    const Result text = RunProgram({"list", archive});
    EXPECT_EQ(text.status, 0) << text.err;
    std::vector<std::string> shown;
    for (const std::string& row : LinesOf(text.out))
        shown.push_back(row.substr(0, row.find('\t')));
    EXPECT_EQ(shown, printedPaths);

    const Result json = RunProgram({"list", "--json", archive});
    EXPECT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(std::count(json.out.begin(), json.out.end(), '\n'), 1);
    for (const char* raw :
         {"\x1b", "\xc2\x85", "\xc2\x9b", "\xe2\x80\xae", "\xe2\x80\xa8", "\xe2\x80\xa9"})
        EXPECT_EQ(json.out.find(raw), std::string::npos) << PrintableText(raw);
    std::vector<std::string> parsed;
    for (const auto& [path, size] : JsonEntries(m_root.Path(), json.out))
        parsed.push_back(path);
    EXPECT_EQ(parsed, rawNames);
    // The archive's path is not UTF-8: readable with U+FFFD, and exact as bytes.
    const std::string archivePath = CheckListing("archive-path", m_root / "list.json", {archive});
    EXPECT_EQ(archivePath, "True True\n");
}

// However deep the names nest, each entry's path is printed once: 30 names of 65,535 bytes and
// 32,767 levels list in about 2 MB, not in a full path for every level of them.
TEST_F(CliTest, ListOutputGrowsWithTheArchiveNotWithNameDepthSquared) {
    std::string folders;
    for (int level = 0; level < 32766; ++level)
        folders += "a/";
    std::vector<zipfix::EntryPlan> entries;
    for (int i = 0; i < 30; ++i) {
        const std::string name = folders + "x" + (i < 10 ? "0" : "") + std::to_string(i);
        ASSERT_EQ(name.size(), 65535u);
        entries.push_back(Stored(name, "deep"));
    }
    const std::string archive = Archive(entries);
    for (const char* format : {"--bytes", "--json"}) {
        const Result list = RunProgram({"list", format, archive}, {"", "", 8u << 20});
        EXPECT_EQ(list.status, 0) << format << ": " << list.out.size() << " bytes and more";
        EXPECT_LT(list.out.size(), 30u * 65535 + 30 * 300) << format;
        EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'),
                  std::string(format) == "--json" ? 1 : 30)
            << format;
    }
}

#else
POSIX_ONLY_TEST(ListJsonIsOneDocumentWithEveryEntry, kHostPrograms)
POSIX_ONLY_TEST(ListJsonGivesEachEntrysTimeOrNull, kHostPrograms)
POSIX_ONLY_TEST(ListShowsEveryEntryWithItsOwnSizes, kHostPrograms)
POSIX_ONLY_TEST(ListEscapesWhatWouldDriveATerminalOrBreakARow, kHostPrograms)
POSIX_ONLY_TEST(ListOutputGrowsWithTheArchiveNotWithNameDepthSquared, kHostPrograms)
#endif

struct SelectionCase {
    const char* name;
    std::vector<std::string> paths;
    DiskState written;
    int status = 0; // 1 where a selected file entry is passed over (the file that is a folder)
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
    EXPECT_EQ(result.status, c.status) << result.err;
    EXPECT_EQ(ReadDiskState(m_root / "out"), c.written);
}

const SelectionCase kSelections[] = {
    {"Everything",
     {},
     {"docs/", "docs/a.txt=a", "docs/sub/", "docs/sub/b.bin=bb", "node/", "node/inner=inner",
      "top.txt=" + std::string(100, 't'), "\xd0\x9f\xd1\x80\xd0\xb8/",
      "\xd0\x9f\xd1\x80\xd0\xb8/\xd1\x84.txt=cyr"},
     1},
    {"OneFolderAsListed", {"docs/"}, {"docs/", "docs/a.txt=a", "docs/sub/", "docs/sub/b.bin=bb"}},
    {"OneFolderWithoutItsSlash", {"docs/sub"}, {"docs/", "docs/sub/", "docs/sub/b.bin=bb"}},
    {"OneFile", {"top.txt"}, {"top.txt=" + std::string(100, 't')}},
    // As in the window: selecting a folder that is also a file takes what lies below it.
    {"FolderThatIsAlsoAFile", {"node/"}, {"node/", "node/inner=inner"}, 1},
    // Without the slash, as `list` prints the file's row, the path names the file.
    {"FileThatIsAlsoAFolder", {"node"}, {"node=node file"}},
    {"FileInsideASelectedFolderOnce",
     {"docs/a.txt", "docs/"},
     {"docs/", "docs/a.txt=a", "docs/sub/", "docs/sub/b.bin=bb"}},
};

INSTANTIATE_TEST_SUITE_P(Paths, CliSelection, testing::ValuesIn(kSelections),
                         [](const testing::TestParamInfo<SelectionCase>& info) {
                             return std::string(info.param.name);
                         });

#ifndef _WIN32
// The regular files below a directory, with their contents, in no particular order.
std::vector<std::string> FilesBelow(const fs::path& directory) {
    std::vector<std::string> contents;
    std::error_code ignored;
    for (const auto& item : fs::recursive_directory_iterator(directory, ignored)) {
        if (item.is_regular_file() && !item.is_symlink())
            contents.push_back(ReadWholeFile(item.path()));
    }
    return contents;
}

// Whatever a name holds, the path that `list` prints for it, or that its JSON gives, selects
// exactly that entry when given back to `extract`.
TEST_F(CliTest, EveryListedPathSelectsItsEntry) {
    const std::vector<std::string> names = {
        "esc\x1b[31mred.txt",
        "two\nrows.txt",
        "tab\there",
        "c1\xc2\x85name",
        "csi\xc2\x9b"
        "2J",
        "rlo\xe2\x80\xaetxt.exe",
        "ls\xe2\x80\xa8ps\xe2\x80\xa9",
        // Each one's printed form is the other's name as it stands.
        "back\\slash",
        "back\\\\slash",
        "\\x41",
        "A",
        "node",
        "node/inner",
        // The file's path was a folder's before the file came.
        "later/inner",
        "later",
        "/abs.txt",
        "x//y",
        "\xd0\x9f\xd1\x80\xd0\xb8/\xd1\x84.txt",
        "sp ace.txt",
    };
    // Every entry's content has a length of its own: the size in its row tells which it is.
    std::vector<zipfix::EntryPlan> entries;
    for (size_t i = 0; i < names.size(); ++i)
        entries.push_back(Utf8Named(Stored(names[i], std::string(i + 1, 'x'))));
    // Not UTF-8, and not flagged: ISO-8859-1, "é" and a C1 control.
    entries.push_back(Stored("latin\xe9\x85", std::string(names.size() + 1, 'x')));
    const std::string archive = Archive(entries);

    std::vector<std::pair<std::string, uint64_t>> printed;
    const Result text = RunProgram({"list", "--bytes", archive});
    ASSERT_EQ(text.status, 0) << text.err;
    for (const std::string& row : LinesOf(text.out)) {
        const size_t tab = row.find('\t');
        const size_t size = row.find('\t', tab + 1) + 1;
        printed.emplace_back(row.substr(0, tab),
                             std::stoull(row.substr(size, row.find('\t', size) - size)));
    }
    ASSERT_EQ(printed.size(), entries.size()) << text.out;
    const Result json = RunProgram({"list", "--json", archive});
    const std::vector<std::pair<std::string, uint64_t>> given =
        JsonEntries(m_root.Path(), json.out);
    ASSERT_EQ(given.size(), entries.size()) << json.out;

    // Without --literal a JSON path works too, unless its backslashes read as escapes of a name
    // that the archive holds: then --literal tells which is meant.
    const auto readsAsAnother = [&given](const std::string& path) {
        std::string read;
        return ReadPrintable(path, read) && read != path &&
               std::any_of(given.begin(), given.end(),
                           [&read](const auto& entry) { return entry.first == read; });
    };
    const struct {
        const char* form;
        const std::vector<std::pair<std::string, uint64_t>>& paths;
        bool literal;
    } forms[] = {{"as printed", printed, false},
                 {"as JSON gives it", given, false},
                 {"as JSON gives it, literally", given, true}};
    for (const auto& form : forms) {
        for (const auto& [path, size] : form.paths) {
            if (&form.paths == &given && !form.literal && readsAsAnother(path))
                continue;
            fs::remove_all(m_root / "out");
            std::vector<std::string> args = {"extract", archive, "-d", m_root / "out", path};
            if (form.literal)
                args.push_back("--literal");
            const Result result = RunProgram(WithKey(args));
            EXPECT_EQ(result.status, 0) << PrintableText(path) << ": " << result.err;
            EXPECT_EQ(FilesBelow(m_root / "out"), std::vector<std::string>{std::string(size, 'x')})
                << form.form << ": " << PrintableText(path);
        }
    }
}

// The folder with the empty name between "a" and "b" in "a//b" is named by the start of that
// entry's printed path, "a//"; it is the folder "a" itself, and everything below "a" is written.
TEST_F(CliTest, EmptyNamedFolderSelectsWhatItsPathCovers) {
    const std::string archive = Archive({Stored("a//b", "b"), Stored("a/c", "c")});
    const Result list = RunProgram({"list", archive});
    EXPECT_EQ(list.out, "a//b\t13\t1\t-1200\n"
                        "a/c\t13\t1\t-1200\n");
    const Result result = RunProgram(WithKey({"extract", archive, "-d", m_root / "out", "a//"}));
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ReadDiskState(m_root / "out"), DiskState({"a/", "a/b=b", "a/c=c"}));
}

#else
POSIX_ONLY_TEST(EveryListedPathSelectsItsEntry, kHostPrograms)
POSIX_ONLY_TEST(EmptyNamedFolderSelectsWhatItsPathCovers, kHostPrograms)
#endif

// Every selected entry that is not written is named on standard error, counted in the summary
// and makes the status 1, as unzip and bsdtar do; --quiet drops the lines, not the status.
struct PassedOverCase {
    const char* name;
    std::vector<zipfix::EntryPlan> entries;
    std::string line;
    DiskState written;
};

void PrintTo(const PassedOverCase& c, std::ostream* out) {
    *out << c.name;
}

class CliPassedOver : public CliTest, public testing::WithParamInterface<PassedOverCase> {};

TEST_P(CliPassedOver, IsReportedCountedAndFailsTheRun) {
    const PassedOverCase& c = GetParam();
    const std::string archive = Archive(c.entries);
    Result result = RunProgram(WithKey({"extract", archive, "-d", m_root / "work/out"}));
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(
        LinesOf(result.err),
        std::vector<std::string>(
            {"sequestor: " + c.line, "sequestor: 1 extracted, 0 kept, 0 failed, 1 passed over"}));
    EXPECT_EQ(ReadDiskState(m_root / "work"), c.written);

    fs::remove_all(m_root / "work");
    result = RunProgram(WithKey({"extract", archive, "-d", m_root / "work/out", "--quiet"}));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "");
}

const PassedOverCase kPassedOver[] = {
    {"ParentComponent",
     {Stored("../evil", "evil"), Stored("ok", "ok")},
     "passed over '../evil': a \"..\" component would lead out of the target directory",
     {"out/", "out/ok=ok"}},
    {"FileThatTheTreeShowsAsAFolder",
     {Stored("node", "file"), Stored("node/inner", "inner")},
     "passed over 'node': other entries lie below its path, which is a folder for them",
     {"out/", "out/node/", "out/node/inner=inner"}},
    // The first entry of a path is written, as the tree and the listing show its sizes; a later
    // one would silently replace it, or ask about a file that this very run wrote.
    {"Duplicate",
     {Stored("same", "first"), Stored("same", "second")},
     "passed over 'same': an earlier entry has the same path",
     {"out/", "out/same=first"}},
    {"DuplicateThroughAnEmptyComponent",
     {Stored("a/b", "first"), Stored("a//b", "second")},
     "passed over 'a//b': an earlier entry has the same path",
     {"out/", "out/a/", "out/a/b=first"}},
};

INSTANTIATE_TEST_SUITE_P(Kinds, CliPassedOver, testing::ValuesIn(kPassedOver),
                         [](const testing::TestParamInfo<PassedOverCase>& info) {
                             return std::string(info.param.name);
                         });

// Empty components and a leading separator once led the toolkit to an assertion, whose message
// the program printed: no toolkit message ever reaches the user.
TEST_F(CliTest, NamesWithEmptyComponentsBringNoToolkitMessage) {
    const std::string archive = Archive({Stored("/abs.txt", "abs"), Stored("a//b", "b")});
    const Result extracted = RunProgram(WithKey({"extract", archive, "-d", m_root / "out"}));
    EXPECT_EQ(extracted.status, 0);
    EXPECT_EQ(extracted.err, "");
    EXPECT_EQ(ReadDiskState(m_root / "out"), DiskState({"a/", "a/b=b", "abs.txt=abs"}));
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"list", archive},
          {"list", "--json", archive},
          {"test", archive},
          {"extract", archive, "-d", m_root / "again", "a//"}}) {
        const Result result = RunProgram(WithKey(args));
        EXPECT_EQ(result.err.find("assert"), std::string::npos) << args[0] << ": " << result.err;
    }
}

// The question on a pseudo-terminal: POSIX systems only.
#ifndef _WIN32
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

#else
POSIX_ONLY_TEST(OverwritePoliciesDecideAboutExistingFiles, kPseudoTerminal)
#endif

TEST_F(CliTest, KeepGoingReportsEveryFailureAndGoesOn) {
    const std::string archive =
        Archive({Stored("first", "1"), Tampered("bad", "damaged"), Stored("last", "3")});
    Result result = RunProgram(WithKey({"extract", archive, "-d", m_root / "out", "--keep-going"}));
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("cannot extract file '" + Printed(m_root / "out/bad") +
                              "': integrity check failed"),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("2 extracted, 0 kept, 1 failed, 0 passed over"), std::string::npos)
        << result.err;
    // The entry that failed its check is not left under its name, damaged.
    EXPECT_EQ(ReadDiskState(m_root / "out"), DiskState({"first=1", "last=3"}));

    // Quiet: the failure, and no summary.
    fs::remove_all(m_root / "out");
    result = RunProgram(WithKey({"extract", archive, "-d", m_root / "out", "--keep-going", "-q"}));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(LinesOf(result.err).size(), 1u) << result.err;
    EXPECT_NE(result.err.find("integrity check failed"), std::string::npos) << result.err;

    // Without it the pass stops at the first failure, as the window's does.
    fs::remove_all(m_root / "out");
    result = RunProgram(WithKey({"extract", archive, "-d", m_root / "out"}));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(ReadDiskState(m_root / "out"), DiskState({"first=1"}));
}

TEST_F(CliTest, TestChecksEveryEntryWritingNothing) {
    Result result = RunProgram(WithKey({"test", Archive({Stored("a", "a"), Stored("b/c", "c")})}));
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "2 entries checked, 0 failed\n");

    const std::string damaged =
        Archive({Stored("a", "a"), Tampered("bad", "damaged"), Stored("c", "c")});
    const std::string failedLine =
        "FAILED bad: integrity check failed (CRC-32 or authentication code): damaged data or "
        "wrong password\n";
    result = RunProgram(WithKey({"test", damaged}));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, failedLine + "3 entries checked, 1 failed\n");
    EXPECT_EQ(ReadDiskState(m_root.Path()),
              DiskState({"archive.zip=" + ReadWholeFile(m_root / "archive.zip"),
                         "key=" + ReadWholeFile(m_root / "key")}));

    // Quiet: the failures, and no summary.
    result = RunProgram(WithKey({"test", "--quiet", damaged}));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, failedLine);

#ifndef _WIN32
    // Results that cannot be written are a failure, even when every entry passed (a full device:
    // POSIX systems only).
    result = RunProgram(WithKey({"test", Archive({Stored("a", "a")})}), {"", "/dev/full"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "sequestor: cannot write the results\n");
#endif
}

// Each command's help shows the options that it takes, including those that may come before the
// command.
TEST_F(CliTest, EachCommandsHelpShowsItsOptions) {
    const std::pair<std::string, std::vector<std::string>> commands[] = {
        {"list", {"--bytes", "--json", "--quiet"}},
        {"extract",
         {"--directory", "--overwrite", "--keep-going", "--literal", "--password-file", "--quiet"}},
        {"test", {"--password-file", "--quiet"}},
    };
    for (const auto& [command, options] : commands) {
        const Result help = RunProgram({command, "--help"});
        EXPECT_EQ(help.status, 0);
        for (const std::string& option : options)
            EXPECT_NE(help.out.find(option), std::string::npos) << command << " " << option;
    }
    EXPECT_EQ(RunProgram({"list", "--help"}).out.find("--password-file"), std::string::npos);
}

// How the program ends when run with some arguments: written as
// StatusCase("Name").Given(...).Exits(...).Says(...), each field by its name.
struct StatusCase {
    using Arguments = std::function<std::vector<std::string>(const fs::path& root)>;

    explicit StatusCase(const char* rowName) : name(rowName) {}
    StatusCase& Given(Arguments makeArgs) {
        args = std::move(makeArgs);
        return *this;
    }
    StatusCase& Exits(int exitStatus) {
        status = exitStatus;
        return *this;
    }
    StatusCase& Says(const char* part) {
        message = part;
        return *this;
    }
    StatusCase& AsOrdinaryUser() {
        asOrdinaryUser = true;
        return *this;
    }

    const char* name;
    // The arguments, given the test's directory (which holds the key file).
    Arguments args;
    int status = 0;
    const char* message = ""; // a part of what standard error says; {R} the test's directory
    bool asOrdinaryUser = false;
};

class CliStatus : public CliTest, public testing::WithParamInterface<StatusCase> {};

TEST_P(CliStatus, SaysWhyAndExitsWithItsStatus) {
    const StatusCase& c = GetParam();
    RunOptions options;
    options.asOrdinaryUser = c.asOrdinaryUser;
    if (c.asOrdinaryUser)
        fs::permissions(m_root.Path(), fs::perms::owner_all | fs::perms::group_read |
                                           fs::perms::group_exec | fs::perms::others_read |
                                           fs::perms::others_exec);
    const Result result = RunProgram(c.args(m_root.Path()), options);
    EXPECT_EQ(result.status, c.status) << result.err;
    const std::string expected = Printed(Expand(c.message, "{R}", m_root.Path().u8string()));
    EXPECT_NE(result.err.find(expected), std::string::npos) << result.err;
    // Usage errors too: every message is a line that names the program.
    for (const std::string& line : LinesOf(result.err))
        EXPECT_EQ(line.rfind("sequestor: ", 0), 0u) << line;
}

std::vector<std::string> ExtractTo(const fs::path& root,
                                   const std::vector<zipfix::EntryPlan>& entries) {
    return WithKey(root, {"extract", WriteArchive(root, entries), "-d", (root / "out").string()});
}

using Args = std::vector<std::string>;

const StatusCase kStatuses[] = {
    StatusCase("NoCommand")
        .Given([](const fs::path&) { return Args{}; })
        .Exits(2)
        .Says("no command given"),
    StatusCase("UnknownCommand")
        .Given([](const fs::path&) {
            return Args{"--quiet", "lsit", "a.zip"};
        })
        .Exits(2)
        .Says("unknown command 'lsit'"),
    StatusCase("UnknownOption")
        .Given([](const fs::path&) {
            return Args{"list", "--no-such-option", "a.zip"};
        })
        .Exits(2)
        .Says("--no-such-option"),
    StatusCase("ExtractWithoutDirectory")
        .Given([](const fs::path&) {
            return Args{"extract", "a.zip"};
        })
        .Exits(2)
        .Says("--directory"),
    StatusCase("UnknownOverwritePolicy")
        .Given([](const fs::path&) {
            return Args{"extract", "a.zip", "-d", "out", "--overwrite", "maybe"};
        })
        .Exits(2)
        .Says("maybe"),
    StatusCase("PathNotInTheArchive")
        .Given([](const fs::path& root) {
            Args args = ExtractTo(root, {Stored("a", "a")});
            args.push_back("b");
            return args;
        })
        .Exits(2)
        .Says("no such path in the archive: 'b'"),
    StatusCase("MissingArchive")
        .Given([](const fs::path& root) {
            return WithKey(root, {"extract", (root / "none.zip").string(), "-d", "out"});
        })
        .Exits(1)
        .Says("cannot open '{R}/none.zip': No such file or directory"),
    StatusCase("NotAnArchive")
        .Given([](const fs::path& root) {
            WriteWholeFile(root / "text.zip", "text", 4);
            return Args{"list", (root / "text.zip").string()};
        })
        .Exits(1)
        .Says("not a readable ZIP archive"),
    // Every command words a damaged central directory alike.
    StatusCase("DamagedCentralDirectoryListed")
        .Given([](const fs::path& root) {
            return Args{"list", WriteArchive(root, {Stored("a", "a"),
                                                    WithBadCentralHeader(Stored("b", "x"))})};
        })
        .Exits(1)
        .Says("sequestor: cannot read the archive: its central directory is damaged"),
    StatusCase("DamagedCentralDirectoryChecked")
        .Given([](const fs::path& root) {
            return WithKey(root,
                           {"test", WriteArchive(root, {Stored("a", "a"),
                                                        WithBadCentralHeader(Stored("b", "x"))})});
        })
        .Exits(1)
        .Says("sequestor: cannot read the archive: its central directory is damaged"),
// Devices, permission bits and the ordinary user, and a path deeper than the system takes:
// POSIX systems only (Windows holds a path to MAX_PATH, which its own tests check).
#ifndef _WIN32
    StatusCase("ArchiveThatIsNotAFile")
        .Given([](const fs::path&) {
            return Args{"list", "/dev/null"};
        })
        .Exits(1)
        .Says("cannot open '/dev/null': not a regular file"),
    StatusCase("ArchiveTheUserMayNotRead")
        .Given([](const fs::path& root) {
            const std::string archive = WriteArchive(root, {Stored("a", "a")});
            fs::permissions(archive, fs::perms::none);
            return Args{"list", archive};
        })
        .Exits(1)
        .Says("cannot open '{R}/archive.zip': Permission denied")
        .AsOrdinaryUser(),
#endif
    StatusCase("MissingKeyFile")
        .Given([](const fs::path& root) {
            Args args = ExtractTo(root, {Stored("a", "a")});
            args[1] = (root / "no" / "such" / "key").u8string();
            return args;
        })
        .Exits(1)
        .Says("no archive password: cannot read the key file '{R}/no/such/key': No such file or "
              "directory"),
    StatusCase("WrongPassword")
        .Given([](const fs::path& root) {
            zipfix::EntryPlan entry = Stored("a", "a");
            entry.encryption = zipfix::Encryption::winzip_aes;
            entry.password = zipfix::ascii_password();
            return ExtractTo(root, {entry});
        })
        .Exits(1)
        .Says("cannot extract file '{R}/out/a': wrong password"),
    StatusCase("UnsupportedMethod")
        .Given([](const fs::path& root) {
            zipfix::EntryPlan entry = Stored("a", "a");
            entry.method = 14; // LZMA
            return ExtractTo(root, {entry});
        })
        .Exits(1)
        .Says("unsupported compression method 14"),
// A directory that cannot be made is named, not the deeper one that the file goes in.
// (Windows finds no path through a file, and says so.)
#ifndef _WIN32
    StatusCase("ChosenDirectoryBelowAFile")
        .Given([](const fs::path& root) {
            WriteWholeFile(root / "file", "f", 1);
            return WithKey(root, {"extract", WriteArchive(root, {Stored("a/b/c", "c")}), "-d",
                                  (root / "file/out").string()});
        })
        .Exits(1)
        .Says("cannot create directory '{R}/file': a link or a file stands in the way"),
#endif
    StatusCase("FileWhereAFolderGoes")
        .Given([](const fs::path& root) {
            CreateDiskState(root / "out", {"a=file"});
            return ExtractTo(root, {Stored("a/b/c", "c")});
        })
        .Exits(1)
        .Says("cannot create directory '{R}/out/a': a link or a file stands in the way"),
#ifndef _WIN32
    StatusCase("FolderTheUserMayNotWrite")
        .Given([](const fs::path& root) {
            fs::create_directories(root / "out");
            fs::permissions(root / "out", fs::perms::owner_read | fs::perms::owner_exec |
                                              fs::perms::others_read | fs::perms::others_exec);
            return ExtractTo(root, {Stored("a/b/c", "c")});
        })
        .Exits(1)
        .Says("cannot create directory '{R}/out/a': Permission denied")
        .AsOrdinaryUser(),
    // Nested deeper than the system takes a path: no one directory on the way is at fault.
    StatusCase("NameLongerThanTheSystemTakes")
        .Given([](const fs::path& root) {
            std::string name;
            for (int level = 0; level < 3000; ++level)
                name += "a/";
            return ExtractTo(root, {Stored(name + "x", "x")});
        })
        .Exits(1)
        .Says("/a/a': File name too long"),
#endif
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
        bool asOrdinaryUser = false;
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
#ifndef _WIN32
        // FIFOs, devices and permission bits: POSIX systems only.
        {"FIFO",
         [](const fs::path& root) {
             EXPECT_EQ(mkfifo((root / "fifo").c_str(), 0600), 0);
             return (root / "fifo").string();
         },
         "it is not a regular file"},
        {"device", [](const fs::path&) { return std::string("/dev/null"); },
         "it is not a regular file"},
#endif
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
#ifndef _WIN32
        {"permission denied",
         [](const fs::path& root) {
             WriteWholeFile(root / "locked", "k", 1);
             fs::permissions(root / "locked", fs::perms::none);
             fs::permissions(root, fs::perms::owner_all | fs::perms::others_exec);
             return (root / "locked").string();
         },
         "Permission denied", true},
#endif
    };
    const std::string archive = Archive({Stored("a", "a")});
    fs::permissions(archive, fs::perms::others_read, fs::perm_options::add);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string key = c.keyFile(m_root.Path());
        const std::string said = "sequestor: no archive password: cannot read the key file '" +
                                 Printed(key) + "': " + c.cause + "\n";
        for (const Args& command :
             {Args{"test", archive}, Args{"extract", archive, "-d", m_root / "out"}}) {
            Args args = {"--password-file", key};
            args.insert(args.end(), command.begin(), command.end());
            RunOptions options;
            options.asOrdinaryUser = c.asOrdinaryUser;
            const Result result = RunProgram(args, options);
            EXPECT_EQ(result.status, 1) << command[0];
            EXPECT_EQ(result.err, said) << command[0];
            EXPECT_EQ(result.out, "") << command[0];
        }
        EXPECT_FALSE(fs::exists(m_root / "out"));
    }
}

// Where a stop comes while an entry is written: a new file in folders made for it, or an agreed
// overwrite of an old file.
struct MidEntryPlace {
    const char* what;
    std::string path; // the entry chosen, with "first" before it
    DiskState before;
    DiskState after;
    DiskState afterKill;       // without the temporary file, which a killed run may leave
    size_t temporaryAfterKill; // of a replacement: a new file's temporary file has no name
};
const std::vector<MidEntryPlace>& MidEntryPlaces() {
    static const std::vector<MidEntryPlace> places = {
        {"new file", "deep/er/big", {}, {"first=1"}, {"deep/", "deep/er/", "first=1"}, 0},
        {"overwrite", "big", {"big=old"}, {"big=old", "first=1"}, {"big=old", "first=1"}, 1},
    };
    return places;
}

#ifdef _WIN32
// A temporary file with a mebibyte of an entry in it somewhere below `directory`: a large entry
// is being written (on Windows a staged file always has a name).
bool TemporaryFileBelow(const fs::path& directory) {
    std::error_code error;
    for (fs::recursive_directory_iterator it(directory, error), end; !error && it != end;
         it.increment(error)) {
        if (it->path().filename().string().rfind(".sequestor-", 0) == 0 &&
            it->is_regular_file(error) && it->file_size(error) > (1u << 20))
            return true;
    }
    return false;
}
#endif

// The disk state without the temporary files, and how many there were.
DiskState WithoutTemporaryFiles(const DiskState& state, size_t& temporaryFiles) {
    DiskState kept;
    temporaryFiles = 0;
    for (const std::string& line : state) {
        if (line.find(".sequestor-") != std::string::npos)
            ++temporaryFiles;
        else
            kept.push_back(line);
    }
    return kept;
}

// Permission bits and the ordinary user, FIFOs, pseudo-terminals and signals, and file times
// read with stat: POSIX systems only. Under Wine no console can be had: the console's events
// come from a fake source there (below), and its status line is drawn on a fake console in
// console_windows_test.
#ifndef _WIN32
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
        RunOptions asNobody;
        asNobody.asOrdinaryUser = true;
        const Result result = RunProgram(
            WithKey({"--quiet", "extract", archive, "-d", out, "--overwrite", "always"}), asNobody);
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

// Ctrl+C while the question waits ends the run at once, as it does everywhere else: the file
// asked about and the entries after it are not touched.
TEST_F(CliTest, InterruptWhileTheQuestionWaitsEndsTheRun) {
    const std::string archive = Archive({Stored("a", "new a"), Stored("b", "new b")});
    CreateDiskState(m_root / "out", {"a=old"});
    bool interrupted = false;
    const Result result = InterruptWhenShown(WithKey({"extract", archive, "-d", m_root / "out"}),
                                             "[y/N]", interrupted);
    EXPECT_TRUE(interrupted);
    EXPECT_EQ(result.status, 130) << result.out;
    EXPECT_NE(result.out.find("sequestor: interrupted"), std::string::npos) << result.out;
    EXPECT_EQ(ReadDiskState(m_root / "out"), DiskState({"a=old"}));
}

// One line answers one question, however long it is; what follows it answers the next.
TEST_F(CliTest, OneAnswerLineAnswersOneQuestion) {
    const std::string archive = Archive({Stored("a", "new a"), Stored("b", "new b")});
    CreateDiskState(m_root / "out", {"a=old a", "b=old b"});
    int asked = 0;
    const Result result = RunOnTerminal(
        WithKey({"extract", archive, "-d", m_root / "out"}), [&](const std::string& shown) {
            size_t questions = 0;
            for (size_t at = shown.find("[y/N]"); at != std::string::npos;
                 at = shown.find("[y/N]", at + 1))
                ++questions;
            if (static_cast<int>(questions) == asked)
                return Typing{};
            ++asked;
            // The "y" would begin the next line for a reader that takes 63 bytes at a time.
            return Typing{asked == 1 ? "n" + std::string(62, ' ') + "yes, the next one\n" : "n\n"};
        });
    EXPECT_EQ(asked, 2) << result.out;
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_EQ(ReadDiskState(m_root / "out"), DiskState({"a=old a", "b=old b"}));
}

TEST_F(CliTest, InterruptLeavesNothingOfTheEntryBehind) {
    const std::string archive =
        Archive({Stored("first", "1"), Stored("big", std::string(48 << 20, 'x'))});
    CreateDiskState(m_root / "out", {"big=old"});
    bool interrupted = false;
    const Result result = InterruptWhenShown(
        WithKey({"extract", archive, "-d", m_root / "out", "--overwrite", "always"}), "big",
        interrupted);
    EXPECT_TRUE(interrupted);
    EXPECT_EQ(result.status, 130) << result.out;
    EXPECT_EQ(ReadDiskState(m_root / "out"), DiskState({"big=old", "first=1"}));
}

// Runs the program with its output in files, and sends `signal` once `due` holds for the child
// (looked at every millisecond); `sent` tells whether it was.
Result RunAndSignal(const fs::path& directory, const std::vector<std::string>& args,
                    const std::function<bool(pid_t)>& due, int signal, bool& sent) {
    const std::string out = (directory / "stdout").string();
    const std::string err = (directory / "stderr").string();
    const pid_t child = fork();
    if (child == 0) {
        dup2(open("/dev/null", O_RDONLY), 0);
        dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
        dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
        ExecProgram(args);
    }
    sent = false;
    int wait = 0;
    while (waitpid(child, &wait, WNOHANG) == 0) {
        if (!sent && due(child)) {
            kill(child, signal);
            sent = true;
        }
        usleep(1000);
    }
    return {StatusOf(wait), ReadWholeFile(out), ReadWholeFile(err)};
}

// A temporary file with a mebibyte of an entry in it, open in the process: a large entry is
// being written. A new file's has no name; a replacement's is named ".sequestor-" beside the old
// file.
bool WritingTemporaryFile(pid_t process) {
    const fs::path descriptors = "/proc/" + std::to_string(process) + "/fd";
    std::error_code error;
    for (fs::directory_iterator it(descriptors, error), end; !error && it != end;
         it.increment(error)) {
        const std::string target = fs::read_symlink(it->path(), error).filename().string();
        struct stat status {};
        if ((target.rfind(".sequestor-", 0) == 0 || target.rfind("#", 0) == 0) &&
            stat(it->path().c_str(), &status) == 0 && status.st_size > (1 << 20))
            return true;
    }
    return false;
}

// A stop signal mid-entry ends the run as Ctrl+C does: nothing under the entry's name, an old
// file as it was, the folders made for the entry gone, status 128 + signal. A killed run (SIGKILL)
// leaves nothing of a new file, and at most the temporary file of a replacement, never a part of
// the entry under its name.
TEST_F(CliTest, StopSignalsMidEntryLeaveNothingUnderTheEntrysName) {
    const std::string archive = MidEntryArchive();
    for (const MidEntryPlace& c : MidEntryPlaces()) {
        for (const int signal : {SIGTERM, SIGHUP, SIGQUIT, SIGKILL}) {
            SCOPED_TRACE(std::string(c.what) + ", signal " + std::to_string(signal));
            fs::remove_all(m_root / "out");
            CreateDiskState(m_root / "out", c.before);
            bool sent = false;
            const Result result = RunAndSignal(m_root.Path(),
                                               WithKey({"extract", archive, "-d", m_root / "out",
                                                        "--overwrite", "always", "first", c.path}),
                                               WritingTemporaryFile, signal, sent);
            ASSERT_TRUE(sent) << result.err;
            EXPECT_EQ(result.status, 128 + signal) << result.err;
            size_t temporaryFiles = 0;
            const DiskState state =
                WithoutTemporaryFiles(ReadDiskState(m_root / "out"), temporaryFiles);
            if (signal == SIGKILL) {
                EXPECT_EQ(state, c.afterKill);
                EXPECT_EQ(temporaryFiles, c.temporaryAfterKill);
            } else {
                EXPECT_EQ(state, c.after);
                EXPECT_EQ(temporaryFiles, 0u);
                EXPECT_NE(result.err.find("the file being written was not left behind"),
                          std::string::npos)
                    << result.err;
            }
        }
    }
}

// The files carry the archive's times, as in the window; --no-times gives them the time of
// their writing.
TEST_F(CliTest, FilesCarryTheArchivesTimesUnlessAskedNotTo) {
    zipfix::EntryPlan entry = Stored("dated", "d");
    entry.extra_central = zipfix::extra_field(0x5455, {0x01, 0x00, 0xCA, 0x9A, 0x3B}); // 1e9
    const std::string archive = Archive({entry});
    const auto modified = [&] {
        struct stat status {};
        stat((m_root / "out/dated").c_str(), &status);
        return static_cast<int64_t>(status.st_mtime);
    };
    Result result = RunProgram(WithKey({"extract", archive, "-d", m_root / "out"}));
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(modified(), 1000000000);

    fs::remove_all(m_root / "out");
    const int64_t before = std::time(nullptr);
    result = RunProgram(WithKey({"extract", archive, "-d", m_root / "out", "--no-times"}));
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_GE(modified(), before);
}

// Runs a Python script (Python's parsers judge our documents) with these arguments; its output
// as ShellOutput gives it.
std::string RunPython(const fs::path& directory, const std::string& script,
                      const std::vector<std::string>& args) {
    WriteWholeFile(directory / "check.py", script.data(), script.size());
    std::string command = "python3 '" + (directory / "check.py").string() + "'";
    for (const std::string& arg : args)
        command += " '" + arg + "'";
    return ShellOutput(command);
}

// Validates a restore report against the schema, checks each written file's size and CRC-32
// (Python's zlib judges), and prints, for each entry, "name<TAB>outcome<TAB>reason or cause",
// then a line "CHECK" and, for each written file, "sha256  targetPath" in the form that
// sha256sum -c reads.
const char* const kReadReport = R"(
import json, sys, zlib, jsonschema
schema = json.load(open(sys.argv[1], encoding='utf-8'))
report = json.load(open(sys.argv[2], encoding='utf-8'))
jsonschema.Draft202012Validator(schema).validate(report)
for e in report['entries']:
    if e['outcome'] == 'written':
        data = open(e['targetPath'], 'rb').read()
        assert e['size'] == len(data), e
        assert e['crc32'] == '%08x' % zlib.crc32(data), e
for e in report['entries']:
    print('\t'.join([e['name'], e['outcome'], e.get('reason', e.get('cause', ''))]))
print('CHECK')
for e in report['entries']:
    if e['outcome'] == 'written':
        print(e['sha256'] + '  ' + e['targetPath'])
)";

struct ReadReport {
    std::vector<std::string> entries;
    std::string checksums; // for sha256sum -c
};

ReadReport ValidatedReport(const fs::path& directory, const std::string& report) {
    WriteWholeFile(directory / "report.json", report.data(), report.size());
    const std::string out =
        RunPython(directory, kReadReport, {REPORT_SCHEMA, (directory / "report.json").string()});
    const size_t check = out.find("CHECK\n");
    EXPECT_NE(check, std::string::npos) << out;
    if (check == std::string::npos)
        return {};
    return {LinesOf(out.substr(0, check)), out.substr(check + 6)};
}

// sha256sum -c over the lines; its output as ShellOutput gives it.
std::string Sha256sumCheck(const fs::path& directory, const std::string& lines) {
    WriteWholeFile(directory / "sums", lines.data(), lines.size());
    return ShellOutput("sha256sum -c '" + (directory / "sums").string() + "' 2>&1");
}

TEST_F(CliTest, ReportOfASevenZipArchiveMatchesTheWrittenFiles) {
    if (std::system("command -v 7z >/dev/null") != 0)
        GTEST_SKIP() << "7z is not installed";
    const fs::path source = m_root.Path() / "src";
    fs::create_directories(source / "docs");
    const Bytes text = zipfix::sample_content(70000, 1);
    const Bytes noise = zipfix::noise(20000, 2);
    WriteWholeFile(source / "docs/report.txt", text.data(), text.size());
    WriteWholeFile(source / "noise.bin", noise.data(), noise.size());
    const Bytes password = zipfix::ascii_password();
    WriteWholeFile(m_root / "ascii-key", password.data(), password.size());
    const std::string p(password.begin(), password.end());
    const std::string archive = m_root / "seven.zip";
    // One stored entry, one deflated, both under AES-256.
    ASSERT_EQ(std::system(("cd '" + source.string() + "' && 7z a -tzip -p" + p +
                           " -mem=AES256 -mx=0 '" + archive +
                           "' noise.bin >/dev/null && 7z a "
                           "-tzip -p" +
                           p + " -mem=AES256 -mx=5 '" + archive + "' docs >/dev/null")
                              .c_str()),
              0);
    const Result result = RunProgram({"--password-file", m_root / "ascii-key", "extract", archive,
                                      "-d", m_root / "out", "--report", "-"});
    EXPECT_EQ(result.status, 0) << result.err;
    const ReadReport report = ValidatedReport(m_root.Path(), result.out);
    // 7-Zip puts the entries in an order of its own.
    EXPECT_EQ(report.entries,
              std::vector<std::string>({"docs/\tskipped\tfolder-entry",
                                        "docs/report.txt\twritten\t", "noise.bin\twritten\t"}));
    EXPECT_EQ(Sha256sumCheck(m_root.Path(), report.checksums),
              m_root / "out/docs/report.txt: OK\n" + m_root / "out/noise.bin: OK\n");
    // The listing's details are the report's.
    EXPECT_NE(
        result.out.find("\"method\":\"stored\",\"encryption\":\"winzip-aes\",\"aesBits\":256"),
        std::string::npos);
    EXPECT_NE(
        result.out.find("\"method\":\"deflate\",\"encryption\":\"winzip-aes\",\"aesBits\":256"),
        std::string::npos);
}

// Every kind of outcome in one report, written to a file with --keep-going, the existing file
// kept by the default policy off a terminal.
TEST_F(CliTest, ReportAccountsForEveryEntry) {
    const std::string archive =
        Archive({Stored("ok", "fine"), Stored("../evil", "evil"), Stored("same", "first"),
                 Stored("same", "second"), Stored("node", "file"), Stored("node/inner", "inner"),
                 Tampered("bad", "damaged"), Stored("old", "new"),
                 zipfix::plain_entry("folder/", {}, zipfix::kStored)});
    CreateDiskState(m_root / "out", {"old=old"});
    const Result result = RunProgram(WithKey(
        {"extract", archive, "-d", m_root / "out", "--keep-going", "--report", m_root / "r.json"}));
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(result.out, "");
    const ReadReport report = ValidatedReport(m_root.Path(), ReadWholeFile(m_root / "r.json"));
    EXPECT_EQ(
        report.entries,
        std::vector<std::string>(
            {"ok\twritten\t", "../evil\tskipped\tparent-component", "same\twritten\t",
             "same\tskipped\tduplicate", "node\tskipped\tfolder-item", "node/inner\twritten\t",
             "bad\tfailed\tintegrity check failed (CRC-32 or authentication code): damaged "
             "data or wrong password",
             "old\tkept\t", "folder/\tskipped\tfolder-entry"}));
    EXPECT_EQ(Sha256sumCheck(m_root.Path(), report.checksums), m_root / "out/ok: OK\n" +
                                                                   m_root / "out/same: OK\n" +
                                                                   m_root / "out/node/inner: OK\n");
    EXPECT_NE(ReadWholeFile(m_root / "r.json")
                  .find("\"written\":3,\"kept\":1,\"failed\":1,"
                        "\"passedOver\":3,\"interrupted\":false"),
              std::string::npos);
}

#else
// Runs the test build of the program whose console events come from a fake source, and delivers
// `event` (CTRL_C_EVENT...) once `due` holds (looked at every millisecond); `sent` tells whether
// it was.
Result RunAndDeliverEvent(const std::vector<std::string>& args, const std::function<bool()>& due,
                          DWORD event, bool& sent) {
    sent = false;
    return RunProgram(args, {}, L"sequestor_fake_console.exe", [&](HANDLE process, DWORD id) {
        HANDLE named = nullptr;
        while (WaitForSingleObject(process, 1) == WAIT_TIMEOUT) {
            if (named == nullptr)
                named =
                    OpenEventW(EVENT_MODIFY_STATE, FALSE, FakeConsoleEventName(id, event).c_str());
            if (named != nullptr && !sent && due())
                sent = SetEvent(named) != 0;
        }
        if (named != nullptr)
            CloseHandle(named);
    });
}

// The console's events stand for the stop signals: mid-entry, each ends the run as Ctrl+C does on
// POSIX systems, with nothing under the entry's name, no temporary file, an old file as it was,
// the folders made for the entry gone, and its own status and words.
TEST_F(CliTest, ConsoleEventsMidEntryLeaveNothingUnderTheEntrysName) {
    const std::string archive = MidEntryArchive();
    const struct {
        DWORD event;
        int status;
        const char* words;
    } events[] = {{CTRL_C_EVENT, 130, "interrupted"},
                  {CTRL_BREAK_EVENT, 149, "interrupted by Ctrl+Break"},
                  {CTRL_CLOSE_EVENT, 129, "interrupted: the console was closed"}};
    for (const MidEntryPlace& place : MidEntryPlaces()) {
        for (const auto& e : events) {
            SCOPED_TRACE(std::string(place.what) + ", " + e.words);
            fs::remove_all(m_root / "out");
            CreateDiskState(m_root / "out", place.before);
            bool sent = false;
            const Result result = RunAndDeliverEvent(
                WithKey({"extract", archive, "-d", m_root / "out", "--overwrite", "always", "first",
                         place.path}),
                [&] { return TemporaryFileBelow(m_root / "out"); }, e.event, sent);
            ASSERT_TRUE(sent) << result.err;
            EXPECT_EQ(result.status, e.status) << result.err;
            EXPECT_EQ(result.err, std::string("sequestor: ") + e.words +
                                      "; the file being written was not left behind\n");
            size_t temporaryFiles = 0;
            EXPECT_EQ(WithoutTemporaryFiles(ReadDiskState(m_root / "out"), temporaryFiles),
                      place.after);
            EXPECT_EQ(temporaryFiles, 0u);
        }
    }
}

// Ctrl+C, Ctrl+Break or a closed console as the program starts, before the first pass, ends it
// at once as between passes: 128 + the signal it stands for, as a POSIX shell reports a program
// that SIGINT ended then. The key file is missing, which the program would otherwise report.
TEST_F(CliTest, ConsoleEventsAtStartUpEndTheProgramWithTheirStatus) {
    const std::string archive = Archive({Stored("a", "a")});
    const struct {
        DWORD event;
        int status;
    } events[] = {{CTRL_C_EVENT, 130}, {CTRL_BREAK_EVENT, 149}, {CTRL_CLOSE_EVENT, 129}};
    for (const auto& e : events) {
        SCOPED_TRACE(e.status);
        SetEnvironment(kEventAtHandlerVariable, std::to_string(e.event));
        const Result result = RunProgram(
            {"--password-file", m_root / "missing", "extract", archive, "-d", m_root / "out"}, {},
            L"sequestor_fake_console.exe");
        UnsetEnvironment(kEventAtHandlerVariable);
        EXPECT_EQ(result.status, e.status) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_FALSE(fs::exists(m_root / "out"));
    }
}

POSIX_ONLY_TEST(OverwriteFollowsThePermissionsOfTheFileAndItsDirectory, kPosixSystem)
POSIX_ONLY_TEST(ArchiveThatIsAFifoFailsToOpenAtOnce, kPosixSystem)
POSIX_ONLY_TEST(ProgressShowsOnATerminalAndNeverOnAPipe, kPosixSystem)
POSIX_ONLY_TEST(InterruptWhileTheQuestionWaitsEndsTheRun, kPosixSystem)
POSIX_ONLY_TEST(OneAnswerLineAnswersOneQuestion, kPosixSystem)
POSIX_ONLY_TEST(InterruptLeavesNothingOfTheEntryBehind, kPosixSystem)
POSIX_ONLY_TEST(StopSignalsMidEntryLeaveNothingUnderTheEntrysName, kPosixSystem)
POSIX_ONLY_TEST(FilesCarryTheArchivesTimesUnlessAskedNotTo, kPosixSystem)
POSIX_ONLY_TEST(ReportOfASevenZipArchiveMatchesTheWrittenFiles, kPosixSystem)
POSIX_ONLY_TEST(ReportAccountsForEveryEntry, kPosixSystem)
#endif

// The entry in every encryption and method that the reader takes.
std::vector<zipfix::EntryPlan> EveryEncryptionAndMethod(const std::string& content) {
    struct Kind {
        const char* name;
        zipfix::Encryption encryption;
        uint8_t aesStrength;
        uint16_t method;
    };
    const Kind kinds[] = {
        {"trad-stored", zipfix::Encryption::traditional, 0, zipfix::kStored},
        {"trad-deflate", zipfix::Encryption::traditional, 0, zipfix::kDeflated},
        {"trad-bzip2", zipfix::Encryption::traditional, 0, zipfix::kBzip2},
        {"aes128-stored", zipfix::Encryption::winzip_aes, 1, zipfix::kStored},
        {"aes192-deflate", zipfix::Encryption::winzip_aes, 2, zipfix::kDeflated},
        {"aes256-stored", zipfix::Encryption::winzip_aes, 3, zipfix::kStored},
        {"aes256-deflate", zipfix::Encryption::winzip_aes, 3, zipfix::kDeflated},
        {"aes256-bzip2", zipfix::Encryption::winzip_aes, 3, zipfix::kBzip2},
    };
    std::vector<zipfix::EntryPlan> entries;
    for (const Kind& kind : kinds) {
        zipfix::EntryPlan entry =
            zipfix::plain_entry(kind.name, zipfix::bytes_of(content), kind.method);
        entry.encryption = kind.encryption;
        entry.aes.strength = kind.aesStrength;
        entry.password = zipfix::binary_password();
        entries.push_back(entry);
    }
    return entries;
}

// The host's coreutils judge the digests: Wine starts no host program.
#ifndef _WIN32
// What hash prints, sha256sum -c (and sha1sum, md5sum) checks in the directory that extract
// wrote, names that sha256sum escapes included.
TEST_F(CliTest, HashOutputChecksARestoreWithTheCoreutilsTools) {
    std::vector<zipfix::EntryPlan> entries = EveryEncryptionAndMethod(std::string(50000, 'h'));
    entries.push_back(Stored("dir/back\\slash", "b"));
    entries.push_back(Stored("new\nline", "n"));
    entries.push_back(Stored("carriage\rreturn", "c"));
    const std::string archive = Archive(entries);
    ASSERT_EQ(RunProgram(WithKey({"extract", archive, "-d", m_root / "out"})).status, 0);
    for (const char* algorithm : {"sha256", "sha1", "md5"}) {
        SCOPED_TRACE(algorithm);
        const Result hashed = RunProgram(WithKey({"hash", "--algorithm", algorithm, archive}));
        EXPECT_EQ(hashed.status, 0) << hashed.err;
        EXPECT_EQ(hashed.err, "");
        EXPECT_EQ(LinesOf(hashed.out).size(), entries.size()) << hashed.out;
        WriteWholeFile(m_root / "sums", hashed.out.data(), hashed.out.size());
        const std::string check = "cd '" + m_root / "out" + "' && " + algorithm +
                                  "sum --strict --quiet -c '" + m_root / "sums" + "'";
        EXPECT_EQ(std::system(check.c_str()), 0) << hashed.out;
    }

    // The JSON form holds the same digests.
    const Result text = RunProgram(WithKey({"hash", archive, "trad-stored", "aes256-bzip2"}));
    const Result json =
        RunProgram(WithKey({"hash", "--json", archive, "trad-stored", "aes256-bzip2"}));
    EXPECT_EQ(json.status, 0) << json.err;
    WriteWholeFile(m_root / "hash.json", json.out.data(), json.out.size());
    EXPECT_EQ(RunPython(m_root.Path(),
                        "import json, sys\n"
                        "d = json.load(open(sys.argv[1], encoding='utf-8'))\n"
                        "assert d['algorithm'] == 'sha256'\n"
                        "for e in d['entries']:\n"
                        "    assert e['size'] == 50000\n"
                        "    print(e['sha256'] + '  ' + e['path'])\n",
                        {m_root / "hash.json"}),
              text.out);
}

#else
POSIX_ONLY_TEST(HashOutputChecksARestoreWithTheCoreutilsTools, kHostPrograms)
#endif

TEST_F(CliTest, HashReportsEntriesThatFailTheirCheck) {
    const std::string archive =
        Archive({Stored("good", "g"), Tampered("bad", "damaged"), Stored("last", "l")});
    const Result result = RunProgram(WithKey({"hash", archive}));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(LinesOf(result.out).size(), 2u) << result.out;
    EXPECT_EQ(result.out.find("bad"), std::string::npos) << result.out;
    EXPECT_NE(result.err.find("cannot read entry 'bad': integrity check failed"), std::string::npos)
        << result.err;
    EXPECT_FALSE(fs::exists(m_root / "good"));
}

TEST_F(CliTest, CatWritesTheExtractedBytesForEveryEncryptionAndMethod) {
    std::string content;
    for (int i = 0; i < 40000; ++i)
        content += static_cast<char>(i * 7 % 251);
    const std::vector<zipfix::EntryPlan> entries = EveryEncryptionAndMethod(content);
    const std::string archive = Archive(entries);
    ASSERT_EQ(RunProgram(WithKey({"extract", archive, "-d", m_root / "out"})).status, 0);
    for (const zipfix::EntryPlan& entry : entries) {
        const std::string name(entry.name.begin(), entry.name.end());
        const Result result = RunProgram(WithKey({"cat", archive, name}));
        EXPECT_EQ(result.status, 0) << name << ": " << result.err;
        EXPECT_EQ(result.err, "") << name;
        EXPECT_TRUE(result.out == ReadWholeFile(m_root.Path() / "out" / name)) << name;
    }
}

// A pseudo-terminal: POSIX systems only.
#ifndef _WIN32
TEST_F(CliTest, CatRefusesATerminal) {
    const std::string archive = Archive({Stored("dir/a", "a")});
    const Result onTerminal = RunOnTerminal(WithKey({"cat", archive, "dir/a"}),
                                            [](const std::string&) { return Typing{}; });
    EXPECT_EQ(onTerminal.status, 2);
    EXPECT_NE(onTerminal.out.find("standard output is a terminal"), std::string::npos)
        << onTerminal.out;
}
#else
POSIX_ONLY_TEST(CatRefusesATerminal, kPseudoTerminal)
#endif

TEST_F(CliTest, CatSaysWhenTheBytesFailedTheirCheck) {
    const std::string archive = Archive({Tampered("bad", "damaged"), Stored("dir/a", "a")});
    // The bytes went out before the check at the end could fail: the message follows them.
    const Result damaged = RunProgram(WithKey({"cat", archive, "bad"}));
    EXPECT_EQ(damaged.status, 1);
    EXPECT_EQ(damaged.out, "damageD");
    EXPECT_NE(damaged.err.find("integrity check failed"), std::string::npos) << damaged.err;
    EXPECT_NE(damaged.err.find("may be damaged"), std::string::npos) << damaged.err;

    const Result folder = RunProgram(WithKey({"cat", archive, "dir"}));
    EXPECT_EQ(folder.status, 2);
    EXPECT_NE(folder.err.find("is a folder"), std::string::npos) << folder.err;
}

// Sets an environment variable for the life of the object, then puts back what was there.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const fs::path& value) : m_name(name) {
        if (const char* old = std::getenv(name))
            m_old = old;
        SetEnvironment(name, value);
    }
    ~ScopedEnvironment() {
        if (m_old)
            SetEnvironment(m_name, *m_old);
        else
            UnsetEnvironment(m_name);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// Without --password-file the key file is the one that SEQUESTOR_PASSWORD_FILE names, else the
// one in the user's settings: under %APPDATA% on Windows, $XDG_CONFIG_HOME elsewhere.
TEST_F(CliTest, KeyFileComesFromTheEnvironmentOrTheUsersSettings) {
    const std::string archive = Archive({Stored("a", "a")});
    const std::string checked = "1 entries checked, 0 failed\n";
    {
        const ScopedEnvironment named("SEQUESTOR_PASSWORD_FILE", m_root.Path() / "key");
        const Result result = RunProgram({"test", archive});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, checked);
    }
#ifdef _WIN32
    const ScopedEnvironment settings("APPDATA", m_root.Path() / "settings");
#else
    const ScopedEnvironment settings("XDG_CONFIG_HOME", m_root.Path() / "settings");
#endif
    const ScopedEnvironment none("SEQUESTOR_PASSWORD_FILE", "");
    const fs::path key = m_root.Path() / "settings" / "orvane-sequestor" / "archive-password";
    Result result = RunProgram({"test", archive});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "sequestor: no archive password: cannot read the key file '" +
                              Printed(key.u8string()) + "': No such file or directory\n");
    fs::create_directories(key.parent_path());
    fs::copy_file(m_root.Path() / "key", key);
    result = RunProgram({"test", archive});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, checked);
}

// The archive, the directory, the key file and the entry's path in scripts other than Latin, as
// arguments: each reaches the file or the entry that it names.
TEST_F(CliTest, ArgumentsInAnyScriptNameWhatTheySay) {
    const std::string entry =
        "\xd0\xbf\xd0\xb0\xd0\xbf\xd0\xba\xd0\xb0/\xcf\x86.txt"; // папка/φ.txt
    const std::string archive =
        Archive({Stored("other", "o"), Utf8Named(Stored(entry, "phi"))}, "\xe6\xa1\xa3.zip"); // 档
    const std::string key =
        (m_root.Path() / fs::u8path("\xd0\xba\xd0\xbb\xd1\x8e\xd1\x87")).u8string(); // ключ
    fs::copy_file(m_root.Path() / "key", fs::u8path(key));
    const Result listed = RunProgram({"list", archive});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_NE(listed.out.find(entry + "\t"), std::string::npos) << listed.out;
    const std::string out = (m_root.Path() / fs::u8path("\xc3\xa9t\xc3\xa9")).u8string(); // été
    const Result extracted =
        RunProgram({"--password-file", key, "extract", archive, "-d", out, entry});
    EXPECT_EQ(extracted.status, 0) << extracted.err;
    EXPECT_EQ(ReadDiskState(fs::u8path(out)),
              DiskState({"\xd0\xbf\xd0\xb0\xd0\xbf\xd0\xba\xd0\xb0/", entry + "=phi"}));
}

#ifdef _WIN32
// Names that Windows cannot hold, a backslash at the end among them, fail for their entry with
// the reason, are counted and accounted for in the report, and nothing is written in their place.
TEST_F(CliTest, EntriesThatWindowsCannotHoldFailAndAreCounted) {
    const std::string archive =
        Archive({Stored("first", "1"), Stored("t\\", "t"), Stored("CON", "c"),
                 Stored(std::string("in/a\x01") + "b", "ctrl"), Stored("last", "l")});
    const Result result = RunProgram(WithKey(
        {"extract", archive, "-d", m_root / "out", "--keep-going", "--report", m_root / "r.json"}));
    EXPECT_EQ(result.status, 1);
    // The target paths with their backslashes as they are, and the control character escaped.
    const std::string cannot = "sequestor: cannot write file '" + m_root.Path().string();
    EXPECT_EQ(
        LinesOf(result.err),
        std::vector<std::string>({cannot + "\\out\\t\\': a name that Windows cannot hold",
                                  cannot + "\\out\\CON': a name that Windows cannot hold",
                                  cannot + "\\out\\in\\a\\x01b': a name that Windows cannot hold",
                                  "sequestor: 2 extracted, 0 kept, 3 failed, 0 passed over"}));
    EXPECT_EQ(ReadDiskState(m_root / "out"), DiskState({"first=1", "in/", "last=l"}));
    const std::string report = ReadWholeFile(m_root / "r.json");
    EXPECT_NE(report.find("\"name\":\"t\\\\\",\"targetPath\":"), std::string::npos) << report;
    EXPECT_NE(report.find("\"outcome\":\"failed\",\"cause\":\"a name that Windows cannot hold\""),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("\"summary\":{\"written\":2,\"kept\":0,\"failed\":3,"), std::string::npos)
        << report;
}
#endif

} // namespace
