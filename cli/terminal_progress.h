// Progress of a pass on the terminal's status line: percent, bytes and entries done, the rate
// and the current entry, at most ten times a second. It also stops the pass when the user
// presses Ctrl+C or a stop signal comes (cli/stop_signals.h), so the entry being written leaves
// nothing behind.
#ifndef ORVANE_CLI_TERMINAL_PROGRESS_H
#define ORVANE_CLI_TERMINAL_PROGRESS_H

#include "browse/pass_progress.h"
#include "cli/terminal_line.h"

class TerminalProgress : public PassProgress {
public:
    enum class Pass { listing, extraction, check };

    TerminalProgress(TerminalLine& line, Pass pass);
    ~TerminalProgress() override;
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;

    bool Report(const PassProgressState& state) override;
    bool StopAsked() const override { return Interrupted(); }
    // Ctrl+C was pressed, or another stop signal came, during the pass.
    static bool Interrupted();

private:
    TerminalLine& m_line;
    Pass m_pass;
};

#endif
