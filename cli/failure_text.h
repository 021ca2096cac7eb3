// The command line's words for a pass's failures, all in this one place: a line that names what
// failed and why (the window's box says only what failed; a script's reader needs the cause too),
// and the cause alone.
#ifndef ORVANE_CLI_FAILURE_TEXT_H
#define ORVANE_CLI_FAILURE_TEXT_H

#include "browse/pass_failure.h"
#include "extract/entry_account.h"

#include <string>

// "cannot extract 'out/a.txt': wrong password", with names printed escaped.
std::string FailureText(const PassFailure& failure);

// The cause alone: "wrong password", "integrity check failed (CRC-32 or authentication code)".
std::string FailureCause(const PassFailure& failure);

// Why an entry that the selection covers was not written (an IsPassedOver fate): "an earlier
// entry has the same path".
std::string PassedOverCause(EntryFate fate);

// An entry path as `list` prints it: components joined by "/" on every system, escaped.
std::string EntryPathText(std::string_view entryPath);

// "passed over 'a/../b': ...", the entry path printed escaped.
std::string PassedOverText(EntryFate fate, std::string_view entryPath);

#endif
