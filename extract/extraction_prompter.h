// What the extraction asks and tells the user, so the extraction logic runs without a window.
#ifndef ORVANE_EXTRACT_EXTRACTION_PROMPTER_H
#define ORVANE_EXTRACT_EXTRACTION_PROMPTER_H

#include <wx/string.h>

#include <cstdint>

// Where a pass failed, for front ends that say more than the window's message does.
enum class FailureStage {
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

struct ExtractionFailure {
    FailureStage stage;
    int code = 0;        // the reader's result where the stage has one
    int systemError = 0; // errno where the system refused (writing, creating)
    uint32_t method = 0; // the entry's compression method (under WinZip AES, the inner one)
    wxString subject{};  // the file or directory the failure is about, where there is one
};

class ExtractionPrompter {
public:
    virtual ~ExtractionPrompter() = default;
    // A yes/no question; true only for Yes.
    virtual bool AskOverwrite(const wxString& message) = 0;
    virtual void ShowError(const wxString& message, const ExtractionFailure& failure) = 0;
};

#endif
