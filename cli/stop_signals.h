// The signals that stop a command as Ctrl+C does: the first asks the pass to stop at its next
// step, so the entry being written leaves nothing behind; a second ends the program at once, as
// it would without us. On POSIX systems SIGINT, SIGTERM, SIGHUP and SIGQUIT. On Windows the
// console's events in their place: Ctrl+C (as SIGINT), Ctrl+Break (as SIGBREAK), and the closing
// of the console, logoff or shutdown (as SIGHUP, the terminal gone).
#ifndef ORVANE_CLI_STOP_SIGNALS_H
#define ORVANE_CLI_STOP_SIGNALS_H

#include <string>
#include <vector>

// Catches the stop signals from now on, forgetting any caught before.
void CatchStopSignals();
// Gives them their default action again.
void ReleaseStopSignals();
// The signal caught since CatchStopSignals, or 0.
int CaughtStopSignal();
const std::vector<int>& StopSignalNumbers();

// The exit status of a command that a stop signal ended: 128 + the signal.
int StatusForStopSignal(int signal);
// "interrupted" for Ctrl+C, "interrupted by SIGTERM" for the others.
std::string InterruptedText(int signal);

#ifdef _WIN32
// True when a stop signal is caught within `milliseconds`: the console's handler runs on a
// thread of its own.
bool WaitForStopSignal(unsigned milliseconds);
#endif

#endif
