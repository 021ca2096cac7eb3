// Writes the archive's current entry to one file below the target directory, asking before it
// overwrites and reporting every failure.
#ifndef ORVANE_EXTRACT_ENTRY_EXTRACTION_H
#define ORVANE_EXTRACT_ENTRY_EXTRACTION_H

#include "extract/extraction_prompter.h"

#include <wx/string.h>

#include <string_view>

struct archive_handle;
class ProgressMeter;
class TargetDirectory;

enum class EntryOutcome {
    written,   // the entry is on disk, complete and checked
    kept,      // the user declined to overwrite the file at its place
    failed,    // reported to the prompter; what the failure leaves on disk is described below
    cancelled, // the user stopped the pass: nothing of this entry is left behind
};

struct EntryToWrite {
    std::string_view path; // the entry path (UTF-8), relative to the target directory
    wxString targetPath;   // the same place as messages name it
};

// A new file that fails stays on disk as written so far (empty when nothing was); an existing
// file that the user agreed to overwrite is replaced only by a complete, checked entry.
EntryOutcome ExtractEntry(archive_handle* archive, TargetDirectory& target,
                          const EntryToWrite& entry, ExtractionPrompter& prompter,
                          ProgressMeter& progress);

#endif
