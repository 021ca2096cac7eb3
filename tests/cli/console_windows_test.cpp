// The status line on the Windows console, drawn with the console's own calls: through a fake
// console (Wine gives a test none) that keeps its screen as rows of characters and its cursor,
// as a console does.
#include "cli/console_device_windows.h"
#include "cli/terminal_line.h"
#include "cli/terminal_progress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class FakeConsole : public ConsoleDevice {
public:
    explicit FakeConsole(short columns) : m_columns(columns) { UseConsoleDevice(this); }
    ~FakeConsole() override { UseConsoleDevice(nullptr); }

    bool IsConsole(StandardStream stream) override { return stream == StandardStream::error; }
    bool ScreenInfo(CONSOLE_SCREEN_BUFFER_INFO& info) override {
        info = {};
        info.dwSize = {m_columns, 300};
        info.srWindow = {0, 0, static_cast<short>(m_columns - 1), 24};
        info.dwCursorPosition = m_cursor;
        info.wAttributes = 7;
        return true;
    }
    bool Write(StandardStream stream, const wchar_t* text, DWORD length, DWORD& written) override {
        EXPECT_EQ(stream, StandardStream::error);
        for (DWORD i = 0; i < length; ++i) {
            if (text[i] == L'\n') {
                NextRow();
                continue;
            }
            Row(m_cursor.Y)[static_cast<size_t>(m_cursor.X)] = text[i];
            // A console wraps onto the next row once the last column is written.
            if (++m_cursor.X == m_columns)
                NextRow();
        }
        written = length;
        return true;
    }
    void Blank(COORD start, DWORD length, WORD attributes) override {
        EXPECT_EQ(attributes, 7);
        std::wstring& row = Row(start.Y);
        for (DWORD i = 0; i < length && start.X + i < row.size(); ++i)
            row[start.X + i] = L' ';
    }
    void MoveCursor(COORD position) override { m_cursor = position; }

    // The row without the blanks at its end.
    std::wstring Shown(short row) {
        std::wstring text = Row(row);
        text.erase(text.find_last_not_of(L' ') + 1);
        return text;
    }
    COORD Cursor() const { return m_cursor; }

private:
    std::wstring& Row(short row) {
        if (m_rows.size() <= static_cast<size_t>(row))
            m_rows.resize(static_cast<size_t>(row) + 1, std::wstring(m_columns, L' '));
        return m_rows[static_cast<size_t>(row)];
    }
    void NextRow() { m_cursor = {0, static_cast<short>(m_cursor.Y + 1)}; }

    short m_columns;
    std::vector<std::wstring> m_rows;
    COORD m_cursor{0, 0};
};

std::string Repeated(const std::string& text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i)
        all += text;
    return all;
}

// Each status line replaces the last in its row, cut one column short of the width so that the
// cursor never wraps onto the next row; a character of several UTF-8 bytes takes one column.
TEST(ConsoleStatusLine, IsDrawnOverInItsRowAndCutToTheWidth) {
    struct Case {
        const char* what;
        std::vector<std::string> shown;
        std::wstring row;
    };
    const Case cases[] = {
        {"one line", {"reading entry 3 of 9"}, L"reading entry 3 of 9"},
        {"longer than the width", {Repeated("0123456789", 6)}, L"012345678901234567890123456"},
        {"exactly the width", {Repeated("x", 28)}, std::wstring(27, L'x')},
        {"a shorter one over a longer one", {Repeated("long ", 5), "short"}, L"short"},
        {"characters of several bytes", {Repeated("\xc3\xa9", 40)}, std::wstring(27, L'\xe9')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeConsole console(28);
        TerminalLine line(false);
        ASSERT_TRUE(line.Enabled());
        for (const std::string& text : c.shown)
            line.Show(text);
        EXPECT_EQ(console.Shown(0), c.row);
        EXPECT_EQ(console.Cursor().Y, 0);
        EXPECT_EQ(console.Cursor().X, static_cast<short>(c.row.size()));
        EXPECT_EQ(console.Shown(1), L"");
    }
}

// A message clears the status line and takes a row of its own; the line that follows is drawn
// on the next row, and the program leaves the status line's row empty with the cursor at its
// start.
TEST(ConsoleStatusLine, MessagesTakeTheirOwnRowAndTheLineIsClearedAtTheEnd) {
    FakeConsole console(40);
    {
        TerminalLine line(false);
        line.Show(Repeated("progress ", 10));
        line.Print("sequestor: cannot write file 'C:\\out\\a'");
        line.Show("after");
        EXPECT_EQ(console.Shown(0), L"sequestor: cannot write file 'C:\\out\\a'");
        EXPECT_EQ(console.Shown(1), L"after");
    }
    EXPECT_EQ(console.Shown(1), L"");
    EXPECT_EQ(console.Cursor().X, 0);
    EXPECT_EQ(console.Cursor().Y, 1);
}

// The extraction's progress on the line, and nothing of it once the pass finished.
TEST(ConsoleStatusLine, ProgressIsShownDuringThePassAndClearedWhenItEnds) {
    FakeConsole console(100);
    TerminalLine line(false);
    TerminalProgress progress(line, TerminalProgress::Pass::extraction);
    PassProgressState state;
    state.entriesDone = 1;
    state.entriesTotal = 4;
    state.bytesDone = 512;
    state.bytesTotal = 1024;
    state.currentEntry = "samples\\dropper.bin";
    state.elapsed = std::chrono::seconds(1);
    EXPECT_TRUE(progress.Report(state));
    const std::wstring shown = console.Shown(0);
    EXPECT_EQ(shown.rfind(L" 50%  ", 0), 0u) << std::string(shown.begin(), shown.end());
    EXPECT_NE(shown.find(L"1/4 files"), std::wstring::npos);
    // The entry as `list` names it, not with its separator escaped.
    EXPECT_NE(shown.find(L"  samples/dropper.bin"), std::wstring::npos);
    state.finished = true;
    EXPECT_TRUE(progress.Report(state));
    EXPECT_EQ(console.Shown(0), L"");
    EXPECT_EQ(console.Cursor().X, 0);
    EXPECT_EQ(console.Cursor().Y, 0);
}

} // namespace
