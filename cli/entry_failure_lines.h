// The failures of a pass that writes nothing to disk (hash, cat), one line each on standard
// error, naming the entry and the cause as the other failure messages word it.
#ifndef ORVANE_CLI_ENTRY_FAILURE_LINES_H
#define ORVANE_CLI_ENTRY_FAILURE_LINES_H

#include "cli/failure_text.h"
#include "cli/terminal_line.h"
#include "extract/extraction_prompter.h"

class EntryFailureLines : public ExtractionPrompter {
public:
    explicit EntryFailureLines(TerminalLine& line) : m_line(line) {}

    // Nothing is written, so there is nothing to overwrite.
    bool AskOverwrite(const wxString&) override { return false; }
    void ReportFailure(const PassFailure& failure) override {
        ++m_errors;
        m_line.Print("sequestor: " + (failure.entry.empty()
                                          ? FailureText(failure)
                                          : "cannot read entry '" + EntryPathText(failure.entry) +
                                                "': " + FailureCause(failure)));
    }
    int Errors() const { return m_errors; }

private:
    TerminalLine& m_line;
    int m_errors = 0;
};

#endif
