/*
 * Turns a pass failure or a passed-over entry into the command line's English text. FailureCause
 * picks a cause from the failure's kind. It refines that cause with the saved errno, or with the
 * reader's result code and the entry's compression method. FailureText puts the failed object,
 * quoted and escaped, in front of that cause. Password causes read the provider's recorded
 * location and problem, so they describe what its most recent lookup left behind.
 */
#include "cli/failure_text.h"

#include "archive/archive.h"
#include "archive/crypto/password_provider.h"
#include "browse/entry_path.h"
#include "browse/printable_text.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Only these three methods count as decodable, so a bad-ZIP result for any other method is
// reported as an unsupported method rather than as damage.
bool DecompressorExists(uint32_t method) {
    return method == ARCHIVE_METHOD_STORED || method == ARCHIVE_METHOD_DEFLATE ||
           method == ARCHIVE_METHOD_BZIP2;
}

std::string SystemCause(int error, const char* otherwise) {
#ifdef _WIN32
    // The target directory refuses these names before any call to the system.
    if (error == EINVAL)
        return "a name that Windows cannot hold";
#endif
    // A nonzero errno gives the system's text. Zero means no system error was recorded, so the
    // caller's fallback wording is used.
    return error != 0 ? std::strerror(error) : otherwise;
}

std::string Quoted(const wxString& path) {
    // The path is escaped through PrintablePath, so a crafted name cannot put control characters
    // on the terminal; it is then wrapped in single quotes.
    return "'" + PrintablePath(path.utf8_string()) + "'";
}

// What the provider said about the key file when it last found no password.
std::string KeyFileProblemText() {
    switch (archive_password_problem()) {
    case ArchivePasswordProblem::missing:
        return std::strerror(ENOENT);
    case ArchivePasswordProblem::permission_denied:
        return std::strerror(EACCES);
    case ArchivePasswordProblem::directory:
        return "it is a directory";
    case ArchivePasswordProblem::not_regular_file:
        return "it is not a regular file";
    case ArchivePasswordProblem::too_large:
        return "it is larger than 64 KiB";
    case ArchivePasswordProblem::empty:
        return "it is empty";
    case ArchivePasswordProblem::read_error:
        // A read error takes its wording from the saved errno, falling back to "read error" when
        // that is zero.
        return SystemCause(archive_password_system_error(), "read error");
    // These fates leave the empty string, which PasswordCause takes as no detail to append after
    // the quoted name.
    case ArchivePasswordProblem::none:
    case ArchivePasswordProblem::no_location:
        break;
    }
    return "";
}

std::string PasswordCause() {
    const std::string location = archive_password_location();
    // An empty location is reported before the problem is consulted, since without a location
    // there is no key file to name.
    if (location.empty())
        return "no archive password: no key file location is set";
    const std::string problem = KeyFileProblemText();
    // For example, a missing file at keys/a gives "no archive password: cannot read the key file
    // 'keys/a': " followed by the system's text for ENOENT.
    return "no archive password: cannot read the key file '" + PrintablePath(location) + "'" +
           (problem.empty() ? "" : ": " + problem);
}

} // namespace

std::string FailureCause(const PassFailure& failure) {
    switch (failure.kind) {
    case FailureKind::openArchive:
        return "not a readable ZIP archive";
    case FailureKind::readArchive:
        return "the archive's central directory is damaged";
    case FailureKind::createDirectory:
        // A link or a file where a directory goes is refused like a directory that cannot be made.
        return failure.systemError == ELOOP || failure.systemError == ENOTDIR
                   ? "a link or a file stands in the way"
                   : SystemCause(failure.systemError, "cannot create it");
    case FailureKind::openFile:
        // ELOOP and EEXIST are read as something other than a regular file occupying the target
        // name; any other errno is a general open failure.
        return failure.systemError == ELOOP || failure.systemError == EEXIST
                   ? "something that is not a regular file stands in its place"
                   : SystemCause(failure.systemError, "cannot open it for writing");
    case FailureKind::password:
        return PasswordCause();
    case FailureKind::openEntry:
        // The tests run in order, so a parameter error is always a wrong password, and an
        // unsupported method is named only for a bad-ZIP result.
        if (failure.readerResult == ARCHIVE_PARAM_ERROR)
            return "wrong password";
        if (failure.readerResult == ARCHIVE_BAD_ZIP && !DecompressorExists(failure.method))
            return "unsupported compression method " + std::to_string(failure.method);
        // Neither of these results tells damage apart from memory exhaustion, so the text names
        // both.
        if (failure.readerResult == Z_MEM_ERROR || failure.readerResult == ARCHIVE_INTERNAL_ERROR)
            return "damaged entry or out of memory";
        return "damaged entry";
    case FailureKind::readEntry:
        // Only an errno result is an I/O failure. Every other result, barring an unsupported
        // method, may come from damage or from a wrong key.
        if (failure.readerResult == ARCHIVE_ERRNO)
            return "read error";
        if (failure.readerResult == ARCHIVE_BAD_ZIP && !DecompressorExists(failure.method))
            return "unsupported compression method " + std::to_string(failure.method);
        return "damaged data or wrong password";
    case FailureKind::writeFile:
        return SystemCause(failure.systemError, "write error");
    case FailureKind::checkEntry:
        return "integrity check failed (CRC-32 or authentication code): damaged data or wrong "
               "password";
    case FailureKind::finishFile:
        return SystemCause(failure.systemError, "cannot put the finished file in place");
    }
    // Reached only for a kind outside the listed enumerators.
    return "failed";
}

std::string FailureText(const PassFailure& failure) {
    switch (failure.kind) {
    case FailureKind::openArchive:
        return "cannot read the archive: " + FailureCause(failure);
    case FailureKind::readArchive:
        return "cannot read the archive: its central directory is damaged";
    case FailureKind::createDirectory:
        return "cannot create directory " + Quoted(failure.targetPath) + ": " +
               FailureCause(failure);
    case FailureKind::openFile:
        return "cannot write file " + Quoted(failure.targetPath) + ": " + FailureCause(failure);
    // Every remaining kind concerns one entry's target file, so they all share the extract
    // wording.
    default:
        return "cannot extract file " + Quoted(failure.targetPath) + ": " + FailureCause(failure);
    }
}

std::string PassedOverCause(EntryFate fate) {
    switch (fate) {
    case EntryFate::parentComponent:
        return "a \"..\" component would lead out of the target directory";
    case EntryFate::folderItem:
        return "other entries lie below its path, which is a folder for them";
    case EntryFate::duplicate:
        return "an earlier entry has the same path";
    default:
        // Any fate that is not listed gives an empty cause.
        return "";
    }
}

std::string EntryPathText(std::string_view entryPath) {
    std::string path(entryPath);
    // Whatever character NativePathSeparator returns is replaced by '/' before escaping, so every
    // system prints the same form.
    std::replace(path.begin(), path.end(), NativePathSeparator(), '/');
    return PrintableText(path);
}

std::string PassedOverText(EntryFate fate, std::string_view entryPath) {
    // For example, a duplicate at a/b prints "passed over 'a/b': an earlier entry has the same
    // path".
    return "passed over '" + EntryPathText(entryPath) + "': " + PassedOverCause(fate);
}
