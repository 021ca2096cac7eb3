#include "cli/console.h"

#include "cli/console_device_windows.h"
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
bool IsConsoleHandle(HANDLE handle) {
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) != 0;
}

class SystemConsole : public ConsoleDevice {
public:
    bool IsConsole(StandardStream stream) override {
        // Asked once for the output streams: every row of a listing goes through WriteText.
        static const bool output = IsConsoleHandle(HandleOf(StandardStream::output));
        static const bool error = IsConsoleHandle(HandleOf(StandardStream::error));
        switch (stream) {
        case StandardStream::input:
            break;
        case StandardStream::output:
            return output;
        case StandardStream::error:
            return error;
        }
        return IsConsoleHandle(HandleOf(stream));
    }
    bool ScreenInfo(CONSOLE_SCREEN_BUFFER_INFO& info) override {
        return GetConsoleScreenBufferInfo(HandleOf(StandardStream::error), &info) != 0;
    }
    bool Write(StandardStream stream, const wchar_t* text, DWORD length, DWORD& written) override {
        return WriteConsoleW(HandleOf(stream), text, length, &written, nullptr) != 0;
    }
    void Blank(COORD start, DWORD length, WORD attributes) override {
        const HANDLE console = HandleOf(StandardStream::error);
        DWORD done = 0;
        FillConsoleOutputCharacterW(console, L' ', length, start, &done);
        FillConsoleOutputAttribute(console, attributes, length, start, &done);
    }
    void MoveCursor(COORD position) override {
        SetConsoleCursorPosition(HandleOf(StandardStream::error), position);
    }
};

SystemConsole g_systemConsole;
ConsoleDevice* g_console = &g_systemConsole;

StandardStream StreamOf(std::FILE* stream) {
    return stream == stdout ? StandardStream::output : StandardStream::error;
}

bool WriteToConsole(StandardStream stream, const std::wstring& text) {
    const wchar_t* characters = text.data();
    size_t left = text.size();
    while (left > 0) {
        // The console takes a limited amount at a time.
        const auto chunk = static_cast<DWORD>(std::min<size_t>(left, 8192));
        DWORD written = 0;
        if (!g_console->Write(stream, characters, chunk, written) || written == 0)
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

void UseConsoleDevice(ConsoleDevice* device) {
    g_console = device != nullptr ? device : &g_systemConsole;
}

void PrepareStandardStreams() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

bool IsTerminal(StandardStream stream) {
    return g_console->IsConsole(stream);
}

size_t TerminalColumns() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (g_console->ScreenInfo(info) && info.srWindow.Right >= info.srWindow.Left)
        return static_cast<size_t>(info.srWindow.Right - info.srWindow.Left + 1);
    return 80;
}

bool WriteText(std::FILE* stream, std::string_view text) {
    if (!g_console->IsConsole(StreamOf(stream)))
        return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    // What the stream holds goes first, so that the order stays.
    std::fflush(stream);
    const wxString characters = wxString::FromUTF8(text.data(), text.size());
    return WriteToConsole(StreamOf(stream), characters.ToStdWstring());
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
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!g_console->ScreenInfo(info))
        return;
    const COORD start{0, info.dwCursorPosition.Y};
    g_console->Blank(start, static_cast<DWORD>(info.dwSize.X), info.wAttributes);
    g_console->MoveCursor(start);
}

void DrawStatusLine(std::string_view text) {
    ClearStatusLine();
    WriteText(stderr, text);
}

Answer ReadAnswer() {
    const HANDLE input = HandleOf(StandardStream::input);
    return g_console->IsConsole(StandardStream::input) ? ReadConsoleAnswer(input)
                                                       : ReadPipedAnswer(input);
}
