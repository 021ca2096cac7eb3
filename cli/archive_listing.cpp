/*
 * Reads an archive's central directory into an ArchiveTree for the command-line commands, and
 * prints each problem as one "sequestor: " line. ListArchive opens the archive, runs the shared
 * listing pass with terminal progress and a line reporter, closes the archive, and then orders the
 * tree whatever the outcome. When the open fails, CannotOpenText examines the path itself to name
 * a reason. It has a Windows body and a POSIX body that give the same wording.
 */
#include "cli/archive_listing.h"

#include "archive/archive.h"
#include "browse/printable_text.h"
#include "cli/failure_text.h"
#include "cli/stop_signals.h"
#include "cli/terminal_progress.h"

#ifdef _WIN32
#include <wx/string.h>

#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>

namespace {

class LineReporter : public ListingFailureReporter {
public:
    explicit LineReporter(TerminalLine& line) : m_line(line) {}
    void ReportListingFailure(const PassFailure& failure) override {
        // Each failure that the pass reports becomes one printed line.
        m_line.Print("sequestor: " + FailureText(failure));
    }

private:
    TerminalLine& m_line;
};

} // namespace

#ifdef _WIN32
namespace {

// The system's reason in the words that the C library gives it on every system.
std::string CauseOfLastError() {
    // Maps Windows error codes onto the C library's texts, so messages match the POSIX build; any
    // other code reads as the text for EIO.
    switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
        return std::strerror(ENOENT);
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return std::strerror(EACCES);
    default:
        return std::strerror(EIO);
    }
}

} // namespace

std::string CannotOpenText(const std::string& archivePath) {
    // The UTF-8 path is widened for the wide-character Windows calls.
    const std::wstring path = wxString::FromUTF8(archivePath).ToStdWstring();
    const DWORD attributes = GetFileAttributesW(path.c_str());
    std::string cause;
    // The path is missing or cannot be reached, and GetLastError tells why.
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        cause = CauseOfLastError();
    } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        cause = "it is a directory";
    } else {
        // Opened only to learn why the reader could not; a device or a pipe is no archive.
        const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        // The file exists but does not open, for example through a sharing violation, which reads
        // as the EACCES text.
        if (file == INVALID_HANDLE_VALUE)
            cause = CauseOfLastError();
        else
            cause = GetFileType(file) == FILE_TYPE_DISK ? "not a readable ZIP archive"
                                                        : "not a regular file";
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
    }
    return "cannot open '" + PrintablePath(archivePath) + "': " + cause;
}
#else
std::string CannotOpenText(const std::string& archivePath) {
    struct stat status;
    std::string cause;
    if (stat(archivePath.c_str(), &status) != 0) {
        // A path that stat cannot reach gives errno's text, such as the one for ENOENT.
        cause = std::strerror(errno);
    } else if (S_ISDIR(status.st_mode)) {
        cause = "it is a directory";
    } else if (!S_ISREG(status.st_mode)) {
        cause = "not a regular file";
    } else {
        // Opened only to learn why the reader could not: a regular file does not block.
        const int fd = open(archivePath.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
        // The file opens, so the reader must have failed on its contents.
        cause = fd < 0 ? std::strerror(errno) : "not a readable ZIP archive";
        if (fd >= 0)
            close(fd);
    }
    return "cannot open '" + PrintablePath(archivePath) + "': " + cause;
}
#endif

bool ListArchive(const std::string& archivePath, ArchiveTree& tree, TerminalLine& line,
                 const FileEntryListed& onFileEntry) {
    archive_handle* archive = archive_open(archivePath.c_str());
    if (archive == nullptr) {
        // Nothing was read, so the tree is left untouched.
        line.Print("sequestor: " + CannotOpenText(archivePath));
        return false;
    }
    LineReporter reporter(line);
    ListingOutcome outcome;
    {
        // The progress object is scoped so that it finishes before the archive is closed and any
        // interruption line is printed.
        TerminalProgress progress(line, TerminalProgress::Pass::listing);
        outcome = ListArchiveEntries(archive, tree, reporter, &progress, onFileEntry);
    }
    archive_close(archive);
    // Ordered on every outcome, so a tree cut short by a failure or a cancel is ordered too.
    tree.Order();
    if (outcome == ListingOutcome::cancelled)
        line.Print("sequestor: " + InterruptedText(CaughtStopSignal()));
    // Both a cancel and a failure return false.
    return outcome == ListingOutcome::complete;
}
