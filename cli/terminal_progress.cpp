/*
 * Shows a pass's progress on the status line and catches stop signals for the object's lifetime.
 * Report returns false once a signal has been caught, which asks the pass to stop.
 */
#include "cli/terminal_progress.h"

#include "browse/byte_amount.h"
#include "cli/failure_text.h"
#include "cli/stop_signals.h"

#include <cstdio>
#include <string>

TerminalProgress::TerminalProgress(TerminalLine& line, Pass pass) : m_line(line), m_pass(pass) {
    // Catching forgets any earlier signal, so Interrupted reflects only what came from here on.
    CatchStopSignals();
}

TerminalProgress::~TerminalProgress() {
    // After release, CaughtStopSignal still returns what was caught, so callers can read it after
    // the pass.
    ReleaseStopSignals();
    m_line.Clear();
}

bool TerminalProgress::Interrupted() {
    return CaughtStopSignal() != 0;
}

bool TerminalProgress::Report(const PassProgressState& state) {
    if (state.finished) {
        m_line.Clear();
        return true;
    }
    if (m_line.Enabled()) {
        char counts[128];
        if (m_pass == Pass::listing) {
            std::snprintf(counts, sizeof counts, "reading entry %llu of %llu",
                          static_cast<unsigned long long>(state.entriesDone),
                          static_cast<unsigned long long>(state.entriesTotal));
            m_line.Show(counts);
        } else {
            const double seconds = std::chrono::duration<double>(state.elapsed).count();
            // A zero total shows 0 percent rather than dividing by zero; 3 of 4 bytes gives 75.
            const int percent =
                state.bytesTotal == 0
                    ? 0
                    : static_cast<int>(100.0 * static_cast<double>(state.bytesDone) /
                                       static_cast<double>(state.bytesTotal));
            // The rate stays 0 until any time has elapsed.
            const double rate = seconds > 0 ? static_cast<double>(state.bytesDone) / seconds : 0;
            std::snprintf(counts, sizeof counts, "%3d%%  %s of %s  %llu/%llu files  %s/s  ",
                          percent, ByteAmountText(state.bytesDone).c_str(),
                          ByteAmountText(state.bytesTotal).c_str(),
                          static_cast<unsigned long long>(state.entriesDone),
                          static_cast<unsigned long long>(state.entriesTotal),
                          ByteAmountText(static_cast<uint64_t>(rate)).c_str());
            // The entry as `list` names it.
            m_line.Show(counts + EntryPathText(state.currentEntry));
        }
    }
    // A finished report returns true above regardless of signals.
    return !Interrupted();
}
