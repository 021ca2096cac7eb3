// The extraction's questions and failures on the terminal. The overwrite question is the
// window's, asked on the terminal, or answered by a policy given on the command line; failures
// are one line each on standard error, naming the cause.
#ifndef ORVANE_CLI_TERMINAL_PROMPTER_H
#define ORVANE_CLI_TERMINAL_PROMPTER_H

#include "cli/terminal_line.h"
#include "extract/extraction_pass.h"
#include "extract/extraction_prompter.h"

enum class OverwritePolicy { ask, always, never };

class TerminalPrompter : public ExtractionPrompter {
public:
    // `target` is the directory that the pass writes below.
    TerminalPrompter(TerminalLine& line, OverwritePolicy policy, const ExtractionTarget& target)
        : m_line(line), m_policy(policy), m_target(target) {}

    bool AskOverwrite(const wxString& targetPath) override;
    void ReportFailure(const PassFailure& failure) override;

    int Errors() const { return m_errors; }

private:
    // The directory on the failure's path that could not be made, in place of the one that the
    // entry's file goes in.
    wxString FailedDirectory(const wxString& directory) const;

    TerminalLine& m_line;
    OverwritePolicy m_policy;
    const ExtractionTarget& m_target;
    int m_errors = 0;
};

#endif
