// sequestor extract: the window's extraction pass over the paths given (or everything), into a
// directory, with the overwrite question answered on the terminal or by a policy.
#ifndef ORVANE_CLI_EXTRACT_COMMAND_H
#define ORVANE_CLI_EXTRACT_COMMAND_H

#include "cli/command_line.h"
#include "cli/terminal_line.h"

Command SetUpExtractCommand(CLI::App& program, SharedOptions& shared);

#endif
