// What went wrong in a pass over an archive (the listing, the extraction, the check), as facts
// only: each front end (the window's boxes, the command line's lines, a report) words them in
// one place of its own.
#ifndef ORVANE_BROWSE_PASS_FAILURE_H
#define ORVANE_BROWSE_PASS_FAILURE_H

#include <wx/string.h>

#include <cstdint>
#include <string>

enum class FailureKind {
    openArchive,     // the archive cannot be opened
    readArchive,     // global info, an entry's info or the next entry cannot be read
    createDirectory, // the target directory or a directory on an entry's path
    openFile,        // the output file (or what stands at its place)
    password,        // no archive password
    openEntry,       // the reader refuses the entry (wrong AES password, damage, method)
    readEntry,       // the entry's data cannot be read or decompressed
    writeFile,       // the output file cannot be written (disk full)
    checkEntry,      // the entry failed its CRC-32 or authentication check
    finishFile,      // the finished file cannot be flushed or put in place
};

struct PassFailure {
    FailureKind kind;
    // The entry path (UTF-8) of the entry that failed; empty when the archive itself failed or
    // the target directory was refused.
    std::string entry{};
    // The place on disk that the failure is about, as messages name it: the output file, or the
    // directory that could not be made. Empty where there is none.
    wxString targetPath{};
    int systemError = 0;  // errno where the system refused (writing, creating)
    int readerResult = 0; // the reader's result code where the reader failed
    uint32_t method = 0;  // the entry's compression method (under WinZip AES, the inner one)
};

// A call of the reader failed with this result.
inline PassFailure ReaderFailure(FailureKind kind, int readerResult) {
    PassFailure failure{kind};
    failure.readerResult = readerResult;
    return failure;
}

// The system refused with this errno.
inline PassFailure SystemFailure(FailureKind kind, int systemError) {
    PassFailure failure{kind};
    failure.systemError = systemError;
    return failure;
}

#endif
