#include "cli/test_command.h"

#include "browse/printable_text.h"
#include "cli/archive_listing.h"
#include "cli/extract_command.h"
#include "cli/failure_text.h"
#include "cli/terminal_progress.h"
#include "extract/verification_pass.h"

#include <cstdio>

namespace {

class LineReporter : public VerificationReporter {
public:
    LineReporter(TerminalLine& line, const std::string& archivePath)
        : m_line(line), m_archivePath(archivePath) {}

    void EntryFailed(const PassFailure& failure) override {
        m_line.Clear();
        std::printf("FAILED %s: %s\n", PrintableText(failure.entry).c_str(),
                    FailureCause(failure).c_str());
        std::fflush(stdout);
    }
    void ArchiveFailed(const PassFailure& failure) override {
        m_line.Print("sequestor: " + (failure.kind == FailureKind::openArchive
                                          ? CannotOpenText(m_archivePath)
                                          : FailureText(failure)));
    }

private:
    TerminalLine& m_line;
    const std::string& m_archivePath;
};

} // namespace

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
        line.Print("sequestor: interrupted");
        return 130;
    }
    if (!quiet && (!summary.archiveFailed || summary.checked > 0))
        std::printf("%llu entries checked, %llu failed\n",
                    static_cast<unsigned long long>(summary.checked),
                    static_cast<unsigned long long>(summary.failed));
    // The results are the point of the command: when they cannot be written, it failed.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        line.Print("sequestor: cannot write the results");
        return 1;
    }
    return summary.failed == 0 && !summary.archiveFailed ? 0 : 1;
}
