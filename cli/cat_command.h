// sequestor cat: one file entry, decrypted and checked, to standard output for the tools that
// read samples from a pipe. The bytes go out as they are read: when the entry fails its check
// at the end, the bytes already written may be damaged, and the status and a message after them
// say so.
#ifndef ORVANE_CLI_CAT_COMMAND_H
#define ORVANE_CLI_CAT_COMMAND_H

#include "cli/command_line.h"

Command SetUpCatCommand(CLI::App& program, SharedOptions& shared);

#endif
