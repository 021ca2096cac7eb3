// The one status line that the command line keeps on standard error while it works: drawn over
// in place, and cleared before anything else is written there, so messages never mix with it.
#ifndef ORVANE_CLI_TERMINAL_LINE_H
#define ORVANE_CLI_TERMINAL_LINE_H

#include <string>

class TerminalLine {
public:
    // Draws only when standard error is a terminal and the user did not ask for quiet.
    explicit TerminalLine(bool quiet);
    ~TerminalLine();
    TerminalLine(const TerminalLine&) = delete;
    TerminalLine& operator=(const TerminalLine&) = delete;

    bool Enabled() const { return m_enabled; }
    // Replaces the line, cut to the terminal's width.
    void Show(const std::string& text);
    void Clear();
    // A line of its own on standard error (a message), with the status line out of its way.
    void Print(const std::string& line);

private:
    bool m_enabled;
    bool m_shown = false;
};

#endif
