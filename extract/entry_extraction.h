// Writes the archive's current entry to one file, asking before it overwrites and reporting
// every failure.
#ifndef ORVANE_EXTRACT_ENTRY_EXTRACTION_H
#define ORVANE_EXTRACT_ENTRY_EXTRACTION_H

#include "extract/extraction_prompter.h"

#include <wx/string.h>

struct archive_handle;

// Returns true when the pass is to go on: the entry was written, or the user declined to
// overwrite. A file that was opened for writing stays on disk whatever happens after.
bool ExtractCurrentEntry(archive_handle* archive, const wxString& targetPath,
                         ExtractionPrompter& prompter);

#endif
