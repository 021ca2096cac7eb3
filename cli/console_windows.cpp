#include "cli/console.h"

#include "cli/stop_signals.h"

#include <wx/string.h>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>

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

// A console takes a mode, which a file, a pipe or the NUL device does not (the C library's isatty
// also says yes to NUL, a character device).
bool IsConsole(HANDLE handle) {
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) != 0;
}

// Asked once: every row of a listing goes through WriteText.
bool IsConsoleStream(std::FILE* stream) {
    static const bool output = IsConsole(HandleOf(StandardStream::output));
    static const bool error = IsConsole(HandleOf(StandardStream::error));
    return stream == stdout ? output : error;
}

bool WriteToConsole(HANDLE console, const std::wstring& text) {
    const wchar_t* characters = text.data();
    size_t left = text.size();
    while (left > 0) {
        // The console takes a limited amount at a time.
        const auto chunk = static_cast<DWORD>(std::min<size_t>(left, 8192));
        DWORD written = 0;
        if (!WriteConsoleW(console, characters, chunk, &written, nullptr) || written == 0)
            return false;
        characters += written;
        left -= written;
    }
    return true;
}

// The console's line editing reads the line, shows it as typed and ends it at Enter. Ctrl+C
// ends the read with nothing read, and its handler runs on a thread of its own, which may not
// have run yet: it is waited for a moment.
Answer ReadConsoleAnswer(HANDLE input) {
    Answer answer = Answer::no;
    bool first = true;
    for (;;) {
        if (CaughtStopSignal() != 0)
            return Answer::interrupted;
        wchar_t line[64];
        DWORD got = 0;
        if (!ReadConsoleW(input, line, 64, &got, nullptr) || got == 0)
            return WaitForStopSignal(500) ? Answer::interrupted
                                          : (first ? Answer::endOfInput : answer);
        for (DWORD i = 0; i < got; ++i) {
            if (line[i] == L'\n')
                return answer;
            // Ctrl+Z at the start of a line is the console's end of input.
            if (first && line[i] == 0x1A)
                return Answer::endOfInput;
            if (first)
                answer = line[i] == L'y' || line[i] == L'Y' ? Answer::yes : Answer::no;
            first = false;
        }
    }
}

// A pipe or a file cannot be waited on together with Ctrl+C: a stop that comes while the read
// waits takes effect when the line, or the end of the input, does.
Answer ReadPipedAnswer(HANDLE input) {
    Answer answer = Answer::no;
    bool first = true;
    for (;;) {
        if (CaughtStopSignal() != 0)
            return Answer::interrupted;
        char byte = 0;
        DWORD got = 0;
        if (!ReadFile(input, &byte, 1, &got, nullptr) || got == 0)
            return first ? Answer::endOfInput : answer;
        if (byte == '\n')
            return answer;
        if (first)
            answer = byte == 'y' || byte == 'Y' ? Answer::yes : Answer::no;
        first = false;
    }
}

} // namespace

void PrepareStandardStreams() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

bool IsTerminal(StandardStream stream) {
    return IsConsole(HandleOf(stream));
}

size_t TerminalColumns() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(HandleOf(StandardStream::error), &info) &&
        info.srWindow.Right >= info.srWindow.Left)
        return static_cast<size_t>(info.srWindow.Right - info.srWindow.Left + 1);
    return 80;
}

bool WriteText(std::FILE* stream, std::string_view text) {
    if (!IsConsoleStream(stream))
        return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    // What the stream holds goes first, so that the order stays.
    std::fflush(stream);
    const wxString characters = wxString::FromUTF8(text.data(), text.size());
    return WriteToConsole(
        HandleOf(stream == stdout ? StandardStream::output : StandardStream::error),
        characters.ToStdWstring());
}

bool WriteOutputBytes(const void* data, size_t length) {
    const HANDLE output = HandleOf(StandardStream::output);
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (length > 0) {
        DWORD written = 0;
        const auto chunk = static_cast<DWORD>(std::min<size_t>(length, 1 << 20));
        if (!WriteFile(output, bytes, chunk, &written, nullptr) || written == 0)
            return false;
        bytes += written;
        length -= written;
    }
    return true;
}

// The console's own calls: its rows take no VT sequences unless asked to, which older consoles
// cannot be.
void ClearStatusLine() {
    const HANDLE console = HandleOf(StandardStream::error);
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(console, &info))
        return;
    const COORD start{0, info.dwCursorPosition.Y};
    DWORD done = 0;
    FillConsoleOutputCharacterW(console, L' ', static_cast<DWORD>(info.dwSize.X), start, &done);
    FillConsoleOutputAttribute(console, info.wAttributes, static_cast<DWORD>(info.dwSize.X), start,
                               &done);
    SetConsoleCursorPosition(console, start);
}

void DrawStatusLine(std::string_view text) {
    ClearStatusLine();
    WriteText(stderr, text);
}

Answer ReadAnswer() {
    const HANDLE input = HandleOf(StandardStream::input);
    return IsConsole(input) ? ReadConsoleAnswer(input) : ReadPipedAnswer(input);
}
