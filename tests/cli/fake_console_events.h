// The console's events for the test build of the command line (sequestor_fake_console.exe): Wine
// gives a test program no console, so a test sets a named event in place of pressing Ctrl+C.
#ifndef ORVANE_TESTS_CLI_FAKE_CONSOLE_EVENTS_H
#define ORVANE_TESTS_CLI_FAKE_CONSOLE_EVENTS_H

#include <string>

// The event that delivers console event `event` (CTRL_C_EVENT, CTRL_BREAK_EVENT or
// CTRL_CLOSE_EVENT) to the process `process`.
inline std::wstring FakeConsoleEventName(unsigned long process, unsigned long event) {
    return L"Local\\sequestor-console-event-" + std::to_wstring(process) + L"-" +
           std::to_wstring(event);
}

// When set to an event's number, the program gets that event as soon as it hands the console its
// handler, and goes on only once the handler returned: a Ctrl+C while the program starts.
constexpr const char* kEventAtHandlerVariable = "FAKE_CONSOLE_EVENT_AT_HANDLER";

#endif
