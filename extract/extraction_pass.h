// One extraction pass: every entry of the archive in archive order, each selected file entry
// written below the target directory; the first failure ends the pass (unless the pass is asked
// to go on past failures).
#ifndef ORVANE_EXTRACT_EXTRACTION_PASS_H
#define ORVANE_EXTRACT_EXTRACTION_PASS_H

#include "extract/extraction_prompter.h"
#include "extract/selection_set.h"
#include "extract/target_directory.h"

#include <wx/string.h>

#include <cstdint>
#include <functional>

struct EntryName;
struct archive_handle;
class PassProgress;

// The chosen directory: as the file system names it, and as messages show it.
struct ExtractionTarget {
    NativePath path;
    wxString shown;
};

// A directory path that the toolkit gave (a chooser's answer), in both forms.
ExtractionTarget TargetFromChosenPath(const wxString& path);

struct ExtractionSummary {
    uint64_t written = 0;
    uint64_t kept = 0; // the user declined to overwrite
    uint64_t failed = 0;
    bool cancelled = false;
};

class ExtractionPass {
public:
    // `progress` may be null. With `keepGoing` a failed entry is reported and the pass goes on
    // with the next one; a failure to read the archive itself still ends it.
    ExtractionPass(const SelectionSet& selection, ExtractionPrompter& prompter,
                   PassProgress* progress = nullptr, bool keepGoing = false);

    // Told of the pass's archive handle once the archive is open, and of null before it is
    // closed: a window shows by it that a pass is running.
    using ArchiveObserver = std::function<void(archive_handle* open)>;
    void ObserveArchive(ArchiveObserver observer) { m_observer = std::move(observer); }

    // Opens the archive at `archivePath`, owned by the pass until it returns. Every outcome goes
    // to the prompter.
    ExtractionSummary Run(const char* archivePath, const ExtractionTarget& target);

private:
    // The walk over the entries, up to the end or the first failure.
    void ExtractEntries(archive_handle* archive, uint64_t entryCount, TargetDirectory& directory,
                        const wxString& shownDirectory, ExtractionSummary& summary);
    // Selected, not a folder entry, and with no ".." component.
    bool IsWritten(const EntryName& name) const;

    const SelectionSet& m_selection;
    ExtractionPrompter& m_prompter;
    PassProgress* m_progress;
    bool m_keepGoing;
    ArchiveObserver m_observer;
};

#endif
