// One line that names what failed and why, for the command line: the window's box says only
// what failed, a script's reader needs the cause too.
#ifndef ORVANE_CLI_FAILURE_TEXT_H
#define ORVANE_CLI_FAILURE_TEXT_H

#include "extract/extraction_prompter.h"

#include <string>

// "cannot extract 'out/a.txt': wrong password", with names printed escaped.
std::string FailureText(const ExtractionFailure& failure);

// The cause alone: "wrong password", "integrity check failed (CRC-32 or authentication code)".
std::string FailureCause(const ExtractionFailure& failure);

#endif
