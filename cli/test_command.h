// sequestor test: every file entry decrypted and checked (CRC-32 or authentication code),
// nothing written; one line per failed entry and a summary on standard output.
#ifndef ORVANE_CLI_TEST_COMMAND_H
#define ORVANE_CLI_TEST_COMMAND_H

#include "cli/command_line.h"

Command SetUpTestCommand(CLI::App& program, SharedOptions& shared);

#endif
