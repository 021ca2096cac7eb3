// sequestor test: every file entry decrypted and checked (CRC-32 or authentication code),
// nothing written; one line per failed entry and a summary on standard output.
#ifndef ORVANE_CLI_TEST_COMMAND_H
#define ORVANE_CLI_TEST_COMMAND_H

#include <string>

// Returns the exit status.
int RunTest(const std::string& archivePath, bool quiet);

#endif
