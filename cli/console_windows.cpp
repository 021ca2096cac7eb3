#include "cli/console.h"

#include <windows.h>

namespace {

HANDLE HandleOf(StandardStream stream) {
    switch (stream) {
    case StandardStream::input:
        return GetStdHandle(STD_INPUT_HANDLE);
    case StandardStream::output:
        return GetStdHandle(STD_OUTPUT_HANDLE);
    case StandardStream::error:
        break;
    }
    return GetStdHandle(STD_ERROR_HANDLE);
}

} // namespace

// A console takes a mode, which a file, a pipe or the NUL device does not (the C library's isatty
// also says yes to NUL, a character device).
bool IsTerminal(StandardStream stream) {
    DWORD mode = 0;
    return GetConsoleMode(HandleOf(stream), &mode) != 0;
}

size_t TerminalColumns() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info) &&
        info.srWindow.Right >= info.srWindow.Left)
        return static_cast<size_t>(info.srWindow.Right - info.srWindow.Left + 1);
    return 80;
}
