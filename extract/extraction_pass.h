// One extraction pass: every entry of the archive in archive order, each selected file entry
// written below the target directory; the first failure ends the pass.
#ifndef ORVANE_EXTRACT_EXTRACTION_PASS_H
#define ORVANE_EXTRACT_EXTRACTION_PASS_H

#include "extract/extraction_prompter.h"
#include "extract/selection_set.h"

#include <wx/string.h>

struct archive_handle;

class ExtractionPass {
public:
    ExtractionPass(const SelectionSet& selection, ExtractionPrompter& prompter);

    // Opens the archive at `archivePath` for the pass. `archive` holds the open handle while
    // the pass runs and is null again when it returns. Every outcome goes to the prompter.
    void Run(const wxString& archivePath, const wxString& targetDirectory,
             archive_handle*& archive);

private:
    // The walk over the entries, up to the end or the first failure.
    void ExtractEntries(archive_handle* archive, uint64_t entryCount,
                        const wxString& targetDirectory);

    const SelectionSet& m_selection;
    ExtractionPrompter& m_prompter;
};

#endif
