// sequestor extract: the window's extraction pass over the paths given (or everything), into a
// directory, with the overwrite question answered on the terminal or by a policy.
#ifndef ORVANE_CLI_EXTRACT_COMMAND_H
#define ORVANE_CLI_EXTRACT_COMMAND_H

#include "cli/terminal_prompter.h"

#include <string>
#include <vector>

struct ExtractOptions {
    std::string archive;
    std::string directory;
    std::vector<std::string> paths; // as `sequestor list` prints them; none selects everything
    bool literalPaths = false;      // the paths as they stand, with no escapes read back
    OverwritePolicy overwrite = OverwritePolicy::never;
    bool keepGoing = false;
    bool quiet = false;
};

// Returns the exit status.
int RunExtract(const ExtractOptions& options);

// A password must be at hand before anything is written; false (and the reason printed) when not.
bool PasswordAvailable(TerminalLine& line);

#endif
