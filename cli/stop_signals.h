// The signals that stop a command as Ctrl+C does: the first asks the pass to stop at its next
// step, so the entry being written leaves nothing behind; a second ends the program at once, as
// it would without us. On POSIX systems SIGINT, SIGTERM, SIGHUP and SIGQUIT. On Windows the
// console's events in their place: Ctrl+C (as SIGINT), Ctrl+Break (as SIGBREAK), and the closing
// of the console, logoff or shutdown (as SIGHUP, the terminal gone).
#ifndef ORVANE_CLI_STOP_SIGNALS_H
#define ORVANE_CLI_STOP_SIGNALS_H

#include <string>
#include <vector>

// At start-up: a stop signal that comes outside a pass ends the program at once with 128 + the
// signal, as a POSIX shell reports a process that the signal's default action ended. On POSIX
// systems that default is left as it is; on Windows the console's own default would end the
// program with the system's code for it.
void HandleStopSignalsFromStart();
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
// Where the console's events come from: the system, through SetConsoleCtrlHandler. A test
// program without a console (Wine gives it none) sets its own source before main runs, which
// calls the handler for each event as the system does, on a thread of its own.
using ConsoleEventHandler = int(__stdcall*)(unsigned long event);
using ConsoleEventSource = void (*)(ConsoleEventHandler handler);
void SetConsoleEventSource(ConsoleEventSource source);

// True when a stop signal is caught within `milliseconds`: the console's handler runs on a
// thread of its own.
bool WaitForStopSignal(unsigned milliseconds);
#endif

#endif
