#include "cli/archive_listing.h"

#include "archive/archive.h"
#include "browse/printable_text.h"
#include "cli/terminal_progress.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace {

class LineReporter : public ListingFailureReporter {
public:
    explicit LineReporter(TerminalLine& line) : m_line(line) {}
    void ReportListingFailure(const wxString&) override {
        m_line.Print("sequestor: cannot read the archive: its central directory is damaged");
    }

private:
    TerminalLine& m_line;
};

} // namespace

std::string CannotOpenText(const std::string& archivePath) {
    struct stat status;
    const bool exists = stat(archivePath.c_str(), &status) == 0;
    const std::string cause = !exists                   ? std::strerror(errno)
                              : S_ISDIR(status.st_mode) ? "it is a directory"
                                                        : "not a readable ZIP archive";
    return "cannot open '" + PrintableText(archivePath) + "': " + cause;
}

bool ListArchive(const std::string& archivePath, ArchiveTree& tree, TerminalLine& line,
                 const NewFileNode& onNewFile) {
    archive_handle* archive = archive_open(archivePath.c_str());
    if (archive == nullptr) {
        line.Print("sequestor: " + CannotOpenText(archivePath));
        return false;
    }
    LineReporter reporter(line);
    ListingOutcome outcome;
    {
        TerminalProgress progress(line, TerminalProgress::Pass::listing);
        outcome = ListArchiveEntries(archive, tree, reporter, &progress, onNewFile);
    }
    archive_close(archive);
    tree.Order();
    if (outcome == ListingOutcome::cancelled)
        line.Print("sequestor: interrupted");
    return outcome == ListingOutcome::complete;
}
