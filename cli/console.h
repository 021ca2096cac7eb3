// The terminal behind the standard streams, as the commands use it; the POSIX terminal in
// console_posix.cpp, the Windows console in console_windows.cpp. Text is UTF-8 throughout.
#ifndef ORVANE_CLI_CONSOLE_H
#define ORVANE_CLI_CONSOLE_H

#include <cstddef>
#include <cstdio>
#include <string_view>

enum class StandardStream { input, output, error };

// Once, before anything is read or written: the standard streams carry bytes as they are (the
// Windows C library would otherwise turn "\n" into "\r\n" on the way out).
void PrepareStandardStreams();

// True when the stream is a terminal (a console on Windows), not a file or a pipe.
bool IsTerminal(StandardStream stream);

// The width in columns of the terminal behind standard error; 80 when it cannot be told.
size_t TerminalColumns();

// Writes text to `stream` (stdout or stderr): to a Windows console as characters, so that every
// script shows as it is; anywhere else as its bytes, through the stream's buffer. False when it
// could not be written.
bool WriteText(std::FILE* stream, std::string_view text);

// Writes bytes to standard output unbuffered and untranslated, all of them or false.
bool WriteOutputBytes(const void* data, size_t length);

// The status line on the terminal behind standard error: its row replaced by `text` (already
// cut to the width), or emptied with the cursor at its start.
void DrawStatusLine(std::string_view text);
void ClearStatusLine();

// The answer to a yes/no question, one line of standard input: yes when it starts with y or Y.
// Only that line is read, so what follows is left for the next question. Ctrl+C (or another stop
// signal, cli/stop_signals.h) while it waits gives up at once.
enum class Answer { yes, no, endOfInput, interrupted };
Answer ReadAnswer();

#endif
