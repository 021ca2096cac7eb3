// sequestor: the command-line companion of the window, for servers, scripts and bulk work. It
// lists, extracts and checks quarantine archives with the window's own listing, selection,
// extraction pass and safe writing. Exit status: 0 success, 1 a pass failed, 2 wrong usage,
// 130 interrupted.
#include "archive/crypto/secret_memory.h"
#include "cli/command_line.h"
#include "cli/extract_command.h"
#include "cli/list_command.h"
#include "cli/test_command.h"

#include <wx/debug.h>

int main(int argc, char** argv) {
    // Before anything can read the archive password: a crash must not leave it in a core file.
    disable_core_dumps();
    // A toolkit assertion is a fault of ours, which the test binaries report as a failure; a user
    // of the command line is never shown the toolkit's own message for it.
    wxDisableAsserts();

    CLI::App program("Lists, extracts and checks quarantine ZIP archives whose entries are "
                     "encrypted with the archive password (traditional PKWARE or WinZip AES).",
                     "sequestor");
    SharedOptions shared;
    SetUpProgram(program, shared);
    const Command commands[] = {SetUpListCommand(program, shared),
                                SetUpExtractCommand(program, shared),
                                SetUpTestCommand(program, shared)};
    try {
        program.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        return ParseErrorStatus(program, error);
    }
    ApplySharedOptions(shared);
    for (const Command& command : commands) {
        if (command.app->parsed())
            return command.run();
    }
    return kUsageError;
}
