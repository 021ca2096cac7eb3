// Whether the archive password can be had, asked before an archive is read or anything written.
#ifndef ORVANE_CLI_PASSWORD_CHECK_H
#define ORVANE_CLI_PASSWORD_CHECK_H

#include "cli/terminal_line.h"

// False, with the reason printed, when there is no password to read the archive with.
bool PasswordAvailable(TerminalLine& line);

#endif
