// sequestor: the command-line companion of the window, for servers, scripts and bulk work. It
// lists, extracts, checks and hashes quarantine archives with the window's own listing,
// selection, extraction pass and safe writing. Exit status: 0 success, 1 a pass failed or passed
// over an entry, 2 wrong usage, 128 + the signal when interrupted (130 for Ctrl+C).
#include "archive/crypto/secret_memory.h"
#include "cli/cat_command.h"
#include "cli/command_line.h"
#include "cli/console.h"
#include "cli/extract_command.h"
#include "cli/hash_command.h"
#include "cli/list_command.h"
#include "cli/stop_signals.h"
#include "cli/test_command.h"

#include <wx/debug.h>

#ifdef _WIN32
#include <wx/string.h>

// shellapi.h needs the types of windows.h before it.
#include <windows.h>

#include <shellapi.h>
#endif

#include <string>
#include <vector>

namespace {

// The arguments as UTF-8. Windows hands a program its arguments in the ANSI code page, which
// holds few scripts: they are taken from the wide command line instead, so any name works.
std::vector<std::string> Utf8Arguments([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
#ifdef _WIN32
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 0; wide != nullptr && i < count; ++i)
        arguments.push_back(wxString(wide[i]).utf8_string());
    LocalFree(wide);
    return arguments;
#else
    return std::vector<std::string>(argv, argv + argc);
#endif
}

} // namespace

int main(int argc, char** argv) {
    // Before anything can read the archive password: a crash must not leave it in a core file.
    disable_core_dumps();
    // A toolkit assertion is a fault of ours, which the test binaries report as a failure; a user
    // of the command line is never shown the toolkit's own message for it.
    wxDisableAsserts();
    PrepareStandardStreams();
    // Ctrl+C before the first pass, while the key file is checked, ends the program as it does
    // between passes.
    HandleStopSignalsFromStart();

    CLI::App program("Lists, extracts and checks quarantine ZIP archives whose entries are "
                     "encrypted with the archive password (traditional PKWARE or WinZip AES).",
                     "sequestor");
    SharedOptions shared;
    SetUpProgram(program, shared);
    const Command commands[] = {
        SetUpListCommand(program, shared), SetUpExtractCommand(program, shared),
        SetUpTestCommand(program, shared), SetUpHashCommand(program, shared),
        SetUpCatCommand(program, shared)};
    const std::vector<std::string> arguments = Utf8Arguments(argc, argv);
    std::vector<const char*> pointers;
    for (const std::string& argument : arguments)
        pointers.push_back(argument.c_str());
    try {
        program.parse(static_cast<int>(pointers.size()), pointers.data());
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
