// The terminal behind the standard streams, as the commands ask about it; the POSIX terminal in
// console_posix.cpp, the Windows console in console_windows.cpp.
#ifndef ORVANE_CLI_CONSOLE_H
#define ORVANE_CLI_CONSOLE_H

#include <cstddef>

enum class StandardStream { input, output, error };

// True when the stream is a terminal (a console on Windows), not a file or a pipe.
bool IsTerminal(StandardStream stream);

// The width in columns of the terminal behind standard error; 80 when it cannot be told.
size_t TerminalColumns();

#endif
