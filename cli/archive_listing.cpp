#include "cli/archive_listing.h"

#include "archive/archive.h"
#include "browse/printable_text.h"
#include "cli/failure_text.h"
#include "cli/stop_signals.h"
#include "cli/terminal_progress.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

class LineReporter : public ListingFailureReporter {
public:
    explicit LineReporter(TerminalLine& line) : m_line(line) {}
    void ReportListingFailure(const PassFailure& failure) override {
        m_line.Print("sequestor: " + FailureText(failure));
    }

private:
    TerminalLine& m_line;
};

} // namespace

std::string CannotOpenText(const std::string& archivePath) {
    struct stat status;
    std::string cause;
    if (stat(archivePath.c_str(), &status) != 0) {
        cause = std::strerror(errno);
    } else if (S_ISDIR(status.st_mode)) {
        cause = "it is a directory";
    } else if (!S_ISREG(status.st_mode)) {
        cause = "not a regular file";
    } else {
        // Opened only to learn why the reader could not: a regular file does not block.
        const int fd = open(archivePath.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
        cause = fd < 0 ? std::strerror(errno) : "not a readable ZIP archive";
        if (fd >= 0)
            close(fd);
    }
    return "cannot open '" + PrintableText(archivePath) + "': " + cause;
}

bool ListArchive(const std::string& archivePath, ArchiveTree& tree, TerminalLine& line,
                 const FileEntryListed& onFileEntry) {
    archive_handle* archive = archive_open(archivePath.c_str());
    if (archive == nullptr) {
        line.Print("sequestor: " + CannotOpenText(archivePath));
        return false;
    }
    LineReporter reporter(line);
    ListingOutcome outcome;
    {
        TerminalProgress progress(line, TerminalProgress::Pass::listing);
        outcome = ListArchiveEntries(archive, tree, reporter, &progress, onFileEntry);
    }
    archive_close(archive);
    tree.Order();
    if (outcome == ListingOutcome::cancelled)
        line.Print("sequestor: " + InterruptedText(CaughtStopSignal()));
    return outcome == ListingOutcome::complete;
}
