// sequestor list: every file entry of the archive on standard output, in the window's order.
#ifndef ORVANE_CLI_LIST_COMMAND_H
#define ORVANE_CLI_LIST_COMMAND_H

#include "cli/command_line.h"

Command SetUpListCommand(CLI::App& program, SharedOptions& shared);

#endif
