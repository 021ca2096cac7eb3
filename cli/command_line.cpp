/*
 * Builds the command-line parts that every command shares: the version flag, the rule that one
 * command is needed, and the two shared options bound into a SharedOptions. It also turns a failed
 * parse into one usage line, and hands the password file on through the environment. The set-up
 * functions only bind options to fields; ApplySharedOptions reads those fields, so it is of use
 * only after the parse has filled them.
 */
#include "cli/command_line.h"

#include "browse/printable_text.h"
#include "cli/console.h"

#ifdef _WIN32
#include <wx/string.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <vector>

void SetUpProgram(CLI::App& program, SharedOptions& shared) {
    program.set_version_flag("--version", std::string("sequestor ") + SEQUESTOR_VERSION);
    program.require_subcommand(1);
    AddPasswordFileOption(program, shared);
    AddQuietOption(program, shared);
}

void AddPasswordFileOption(CLI::App& command, SharedOptions& shared) {
    command
        .add_option("--password-file", shared.passwordFile,
                    "Read the archive password from FILE (its whole content) for this run")
        ->type_name("FILE");
}

void AddQuietOption(CLI::App& command, SharedOptions& shared) {
    command.add_flag("-q,--quiet", shared.quiet,
                     "No progress line and no summary; failures are still shown");
}

int ParseErrorStatus(const CLI::App& program, const CLI::ParseError& error) {
    // Help and version end the parse with status 0; program.exit prints what was asked and gives
    // that status back.
    if (error.get_exit_code() == 0)
        return program.exit(error);
    std::string what = error.what();
    const std::vector<CLI::App*> commands = program.get_subcommands();
    // Without a command the parser only says that one is required: name what stood in its place.
    if (commands.empty() && dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) {
        const std::vector<std::string> extras = program.remaining();
        if (extras.empty())
            what = "no command given; the commands are list, extract, test, hash and cat";
        else if (extras.front().rfind('-', 0) == 0)
            what = "unknown option '" + PrintableText(extras.front()) + "'";
        else
            what = "unknown command '" + PrintableText(extras.front()) +
                   "'; the commands are list, extract, test, hash and cat";
    }
    // Once a command was recognised, the line points to its own help, as in "sequestor extract
    // --help".
    const std::string help = commands.empty()
                                 ? "sequestor --help"
                                 : "sequestor " + commands.front()->get_name() + " --help";
    WriteText(stderr, "sequestor: " + what + " (see '" + help + "')\n");
    return kUsageError;
}

void ApplySharedOptions(const SharedOptions& shared) {
    // The provider reads the key file named here, as it would read the configured one.
    if (shared.passwordFile.empty())
        return;
#ifdef _WIN32
    // The provider reads the wide environment, where any name fits.
    _wputenv_s(L"SEQUESTOR_PASSWORD_FILE", wxString::FromUTF8(shared.passwordFile).wc_str());
#else
    // The 1 replaces any value the environment already held.
    setenv("SEQUESTOR_PASSWORD_FILE", shared.passwordFile.c_str(), 1);
#endif
}
