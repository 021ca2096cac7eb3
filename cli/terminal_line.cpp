#include "cli/terminal_line.h"

#include "cli/console.h"

#include <cstdio>

namespace {

// The first `columns` characters of a UTF-8 line (continuation bytes take no column).
std::string FirstColumns(const std::string& text, size_t columns) {
    size_t used = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && used++ == columns)
            return text.substr(0, i);
    }
    return text;
}

} // namespace

TerminalLine::TerminalLine(bool quiet) : m_enabled(!quiet && IsTerminal(StandardStream::error)) {}

TerminalLine::~TerminalLine() {
    Clear();
}

void TerminalLine::Show(const std::string& text) {
    if (!m_enabled)
        return;
    // One column short of the width, so the cursor never wraps onto a new row.
    DrawStatusLine(FirstColumns(text, TerminalColumns() - 1));
    m_shown = true;
}

void TerminalLine::Clear() {
    if (!m_shown)
        return;
    ClearStatusLine();
    m_shown = false;
}

void TerminalLine::Print(const std::string& line) {
    Clear();
    WriteText(stderr, line + "\n");
    std::fflush(stderr);
}
