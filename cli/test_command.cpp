/*
 * Sets up the `test` subcommand. It checks the password, runs the verification pass under terminal
 * progress and stop-signal catching, prints each failed entry and a final count on standard
 * output, and turns the outcome into an exit status.
 */
#include "cli/test_command.h"

#include "cli/archive_listing.h"
#include "cli/console.h"
#include "cli/failure_text.h"
#include "cli/password_check.h"
#include "cli/stop_signals.h"
#include "cli/terminal_progress.h"
#include "extract/verification_pass.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {

class LineReporter : public VerificationReporter {
public:
    LineReporter(TerminalLine& line, const std::string& archivePath)
        : m_line(line), m_archivePath(archivePath) {}

    void EntryFailed(const PassFailure& failure) override {
        // Failed entries are results and go to standard output, after the status line is cleared
        // so they do not mix with it. Archive-level failures go to standard error through Print.
        m_line.Clear();
        WriteText(stdout,
                  "FAILED " + EntryPathText(failure.entry) + ": " + FailureCause(failure) + "\n");
        std::fflush(stdout);
    }
    void ArchiveFailed(const PassFailure& failure) override {
        m_line.Print("sequestor: " + (failure.kind == FailureKind::openArchive
                                          ? CannotOpenText(m_archivePath)
                                          : FailureText(failure)));
    }

private:
    TerminalLine& m_line;
    // Refers to the caller's string, which must outlive the reporter; RunTest's argument does.
    const std::string& m_archivePath;
};

int RunTest(const std::string& archivePath, bool quiet) {
    TerminalLine line(quiet);
    if (!PasswordAvailable(line))
        return 1;
    LineReporter reporter(line, archivePath);
    VerificationSummary summary;
    {
        TerminalProgress progress(line, TerminalProgress::Pass::check);
        summary = VerifyArchive(archivePath.c_str(), reporter, &progress);
    }
    if (summary.cancelled) {
        line.Print("sequestor: " + InterruptedText(CaughtStopSignal()));
        // An interrupted check exits with 128 plus the signal.
        return StatusForStopSignal(CaughtStopSignal());
    }
    // The count is left out when quiet, or when the archive failed with nothing checked.
    if (!quiet && (!summary.archiveFailed || summary.checked > 0))
        WriteText(stdout, std::to_string(summary.checked) + " entries checked, " +
                              std::to_string(summary.failed) + " failed\n");
    // The results are the point of the command: when they cannot be written, it failed.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        line.Print("sequestor: cannot write the results");
        return 1;
    }
    // Zero only when no entry failed and the archive itself did not fail.
    return summary.failed == 0 && !summary.archiveFailed ? 0 : 1;
}

} // namespace

Command SetUpTestCommand(CLI::App& program, SharedOptions& shared) {
    // Shared so that the run callback keeps the parsed value alive after setup returns.
    auto archive = std::make_shared<std::string>();
    CLI::App* test =
        program.add_subcommand("test", "Decrypt and check every entry, writing nothing");
    // Options the subcommand does not match fall through to the parent program.
    test->fallthrough();
    test->add_option("ARCHIVE", *archive, "The ZIP archive")->required();
    AddPasswordFileOption(*test, shared);
    AddQuietOption(*test, shared);
    // shared is captured by reference and must outlive the returned command.
    return {test, [archive, &shared] { return RunTest(*archive, shared.quiet); }};
}
