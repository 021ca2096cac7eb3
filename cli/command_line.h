// What the commands of sequestor share on the command line: the options that may stand before
// the command or after it, a command as its set-up leaves it, and the way a parse ends. Each
// command sets up its own options and what it runs (SetUp...Command beside it); main wires them.
#ifndef ORVANE_CLI_COMMAND_LINE_H
#define ORVANE_CLI_COMMAND_LINE_H

#include <CLI/CLI.hpp>

#include <functional>
#include <string>

constexpr int kUsageError = 2;

struct SharedOptions {
    std::string passwordFile;
    bool quiet = false;
};

// A subcommand and what it runs, which returns the exit status.
struct Command {
    const CLI::App* app;
    std::function<int()> run;
};

// The program's own flags (--version) and the shared options given before the command; every
// run needs one command.
void SetUpProgram(CLI::App& program, SharedOptions& shared);

// The shared options for a command's own help, given after the command.
void AddPasswordFileOption(CLI::App& command, SharedOptions& shared);
void AddQuietOption(CLI::App& command, SharedOptions& shared);

// Help and version as asked (status 0); anything else is a usage error, told in one line.
int ParseErrorStatus(const CLI::App& program, const CLI::ParseError& error);

// Puts the shared options into effect once the command line is read.
void ApplySharedOptions(const SharedOptions& shared);

#endif
