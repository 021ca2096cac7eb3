#include "cli/failure_text.h"

#include "archive/archive.h"
#include "archive/crypto/password_provider.h"
#include "browse/printable_text.h"

#include <zlib.h>

#include <cstring>

namespace {

bool DecompressorExists(uint32_t method) {
    return method == 0 || method == 8 || method == 12;
}

std::string SystemCause(int error, const char* otherwise) {
    return error != 0 ? std::strerror(error) : otherwise;
}

std::string Quoted(const wxString& path) {
    return "'" + PrintableText(path.utf8_string()) + "'";
}

} // namespace

std::string FailureCause(const ExtractionFailure& failure) {
    switch (failure.stage) {
    case FailureStage::openArchive:
        return "not a readable ZIP archive";
    case FailureStage::readArchive:
        return "the archive's central directory is damaged";
    case FailureStage::createDirectory:
        // A link or a file where a directory goes is refused like a directory that cannot be made.
        return failure.systemError == ELOOP || failure.systemError == ENOTDIR
                   ? "a link or a file stands in the way"
                   : SystemCause(failure.systemError, "cannot create it");
    case FailureStage::openFile:
        return failure.systemError == ELOOP || failure.systemError == EEXIST
                   ? "something that is not a regular file stands in its place"
                   : SystemCause(failure.systemError, "cannot open it for writing");
    case FailureStage::password: {
        const std::string location = archive_password_location();
        return location.empty() ? "no archive password: no key file location is set"
                                : "no archive password: cannot read the key file '" +
                                      PrintableText(location) + "'";
    }
    case FailureStage::openEntry:
        if (failure.code == ARCHIVE_PARAM_ERROR)
            return "wrong password";
        if (failure.code == ARCHIVE_BAD_ZIP && !DecompressorExists(failure.method))
            return "unsupported compression method " + std::to_string(failure.method);
        if (failure.code == Z_MEM_ERROR || failure.code == ARCHIVE_INTERNAL_ERROR)
            return "damaged entry or out of memory";
        return "damaged entry";
    case FailureStage::readEntry:
        if (failure.code == ARCHIVE_ERRNO)
            return "read error";
        if (failure.code == ARCHIVE_BAD_ZIP && !DecompressorExists(failure.method))
            return "unsupported compression method " + std::to_string(failure.method);
        return "damaged data or wrong password";
    case FailureStage::writeFile:
        return SystemCause(failure.systemError, "write error");
    case FailureStage::checkEntry:
        return "integrity check failed (CRC-32 or authentication code): damaged data or wrong "
               "password";
    case FailureStage::finishFile:
        return SystemCause(failure.systemError, "cannot put the finished file in place");
    }
    return "failed";
}

std::string FailureText(const ExtractionFailure& failure) {
    switch (failure.stage) {
    case FailureStage::openArchive:
    case FailureStage::readArchive:
        return "cannot read the archive: " + FailureCause(failure);
    case FailureStage::createDirectory:
        return "cannot create directory " + Quoted(failure.subject) + ": " + FailureCause(failure);
    case FailureStage::openFile:
        return "cannot write file " + Quoted(failure.subject) + ": " + FailureCause(failure);
    default:
        return "cannot extract file " + Quoted(failure.subject) + ": " + FailureCause(failure);
    }
}
