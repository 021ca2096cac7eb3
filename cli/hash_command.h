// sequestor hash: the digests of the entries that PATHs name (all without one), decrypted and
// checked but written nowhere, in the form sha256sum prints and checks, or as JSON.
#ifndef ORVANE_CLI_HASH_COMMAND_H
#define ORVANE_CLI_HASH_COMMAND_H

#include "cli/command_line.h"

Command SetUpHashCommand(CLI::App& program, SharedOptions& shared);

#endif
