// sequestor: the command-line companion of the window, for servers, scripts and bulk work. It
// lists, extracts and checks quarantine archives with the window's own listing, selection,
// extraction pass and safe writing. Exit status: 0 success, 1 a pass failed, 2 wrong usage,
// 130 interrupted.
#include "archive/crypto/secret_memory.h"
#include "browse/printable_text.h"
#include "cli/extract_command.h"
#include "cli/list_command.h"
#include "cli/test_command.h"

#include <CLI/CLI.hpp>
#include <wx/debug.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kUsageError = 2;

// A toolkit assertion is a fault of ours, which the test binaries report as a failure; a user of
// the command line is never shown the toolkit's own message for it.
void KeepToolkitAssertionsFromTheUser() {
    wxDisableAsserts();
}

// One line, as every message of the program starts: what is wrong, and where the usage is.
void PrintUsageError(const CLI::App& app, const CLI::Error& error) {
    std::string what = error.what();
    const std::vector<CLI::App*> commands = app.get_subcommands();
    // Without a command the parser only says that one is required: name what stood in its place.
    if (commands.empty() && dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) {
        const std::vector<std::string> extras = app.remaining();
        if (extras.empty())
            what = "no command given; the commands are list, extract and test";
        else if (extras.front().rfind('-', 0) == 0)
            what = "unknown option '" + PrintableText(extras.front()) + "'";
        else
            what = "unknown command '" + PrintableText(extras.front()) +
                   "'; the commands are list, extract and test";
    }
    const std::string help = commands.empty()
                                 ? "sequestor --help"
                                 : "sequestor " + commands.front()->get_name() + " --help";
    std::fprintf(stderr, "sequestor: %s (see '%s')\n", what.c_str(), help.c_str());
}

} // namespace

int main(int argc, char** argv) {
    // Before anything can read the archive password: a crash must not leave it in a core file.
    disable_core_dumps();
    KeepToolkitAssertionsFromTheUser();

    CLI::App app("Lists, extracts and checks quarantine ZIP archives whose entries are encrypted "
                 "with the archive password (traditional PKWARE or WinZip AES).",
                 "sequestor");
    app.set_version_flag("--version", std::string("sequestor ") + SEQUESTOR_VERSION);
    app.require_subcommand(1);
    std::string passwordFile;
    bool quiet = false;
    // Given before the command or after it; each command's help shows those that apply to it.
    const auto addPasswordFile = [&passwordFile](CLI::App& command) {
        command
            .add_option("--password-file", passwordFile,
                        "Read the archive password from FILE (its whole content) for this run")
            ->type_name("FILE");
    };
    const auto addQuiet = [&quiet](CLI::App& command) {
        command.add_flag("-q,--quiet", quiet,
                         "No progress line and no summary; failures are still shown");
    };
    addPasswordFile(app);
    addQuiet(app);

    std::string archive;
    auto* list =
        app.add_subcommand("list", "Print every file entry with its sizes, in the window's order");
    list->fallthrough();
    list->add_option("ARCHIVE", archive, "The ZIP archive")->required();
    bool bytes = false;
    bool json = false;
    auto* bytesFlag = list->add_flag("--bytes", bytes, "Exact byte counts instead of 12K, 3M");
    list->add_flag("--json", json, "One JSON document with every entry, for scripts")
        ->excludes(bytesFlag);
    addQuiet(*list);

    ExtractOptions extract;
    auto* extractCommand = app.add_subcommand(
        "extract", "Write the entries below the PATHs (all without PATH) to DIR");
    extractCommand->fallthrough();
    extractCommand->add_option("ARCHIVE", extract.archive, "The ZIP archive")->required();
    extractCommand->add_option(
        "PATH", extract.paths,
        "A file as `list` prints it, or a folder (the start of such paths, ending in /); none "
        "means everything");
    extractCommand->add_option("-d,--directory", extract.directory, "The target directory")
        ->required()
        ->type_name("DIR");
    std::string overwrite;
    extractCommand
        ->add_option("--overwrite", overwrite,
                     "Existing files: ask (the default on a terminal), always, or never (the "
                     "default otherwise)")
        ->check(CLI::IsMember({"ask", "always", "never"}));
    extractCommand->add_flag("--keep-going", extract.keepGoing,
                             "Report every failed entry and go on; end with a summary");
    extractCommand->add_flag("--literal", extract.literalPaths,
                             "Take each PATH as it stands (as `list --json` gives it), reading no "
                             "escapes");
    addPasswordFile(*extractCommand);
    addQuiet(*extractCommand);

    auto* test = app.add_subcommand("test", "Decrypt and check every entry, writing nothing");
    test->fallthrough();
    test->add_option("ARCHIVE", archive, "The ZIP archive")->required();
    addPasswordFile(*test);
    addQuiet(*test);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // Help and version are printed as asked; everything else is a usage error.
        if (error.get_exit_code() == 0)
            return app.exit(error);
        PrintUsageError(app, error);
        return kUsageError;
    }

    // The provider reads the key file named here, as it would read the configured one.
    if (!passwordFile.empty())
        setenv("SEQUESTOR_PASSWORD_FILE", passwordFile.c_str(), 1);

    if (list->parsed())
        return RunList(archive,
                       json    ? ListFormat::json
                       : bytes ? ListFormat::bytes
                               : ListFormat::text,
                       quiet);
    if (test->parsed())
        return RunTest(archive, quiet);

    const bool terminal = isatty(STDIN_FILENO) == 1 && isatty(STDERR_FILENO) == 1;
    const std::map<std::string, OverwritePolicy> policies = {{"ask", OverwritePolicy::ask},
                                                             {"always", OverwritePolicy::always},
                                                             {"never", OverwritePolicy::never}};
    extract.overwrite = !overwrite.empty() ? policies.at(overwrite)
                        : terminal         ? OverwritePolicy::ask
                                           : OverwritePolicy::never;
    extract.quiet = quiet;
    return RunExtract(extract);
}
