// One extraction pass: every entry of the archive in archive order, each selected file entry
// written below the target directory; the first failure ends the pass (unless the pass is asked
// to go on past failures).
#ifndef ORVANE_EXTRACT_EXTRACTION_PASS_H
#define ORVANE_EXTRACT_EXTRACTION_PASS_H

#include "extract/entry_account.h"
#include "extract/extraction_prompter.h"
#include "extract/selection_set.h"
#include "extract/target_directory.h"

#include <wx/string.h>

#include <cstdint>
#include <functional>

struct EntryName;
class EntryNameReader;
struct archive_handle;
class PassProgress;
class ProgressMeter;
class EntryDataBuffer;
struct EntryDataResult;
struct EntryToWrite;
class NewFileWriter;
class DeferredAccounts;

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
    uint64_t passedOver = 0; // selected, and not written all the same (IsPassedOver)
    bool cancelled = false;
};

// What a pass does beyond the window's, which takes the defaults.
struct ExtractionSettings {
    // A failed entry is reported and the pass goes on with the next one; a failure to read the
    // archive itself still ends it.
    bool keepGoing = false;
    // New files too go through a temporary file (TargetDirectory::StageNewFiles).
    bool stageNewFiles = false;
    // An entry whose place an earlier entry of the pass had is passed over, instead of asking
    // whether to overwrite the file that the earlier one wrote.
    bool passOverDuplicates = false;
    // Written files get the entry's modification time (extract/entry_time.h), not the time of
    // their writing.
    bool restoreTimes = true;
    // Told what became of every entry of the archive; may be null.
    EntryAccountant* accountant = nullptr;
    // When set, the entries' bytes go here instead of to files: nothing is written to disk and
    // nothing is asked, and `target` only names the places in messages.
    EntryDataSink* sink = nullptr;
};

class ExtractionPass {
public:
    // `progress` may be null.
    ExtractionPass(const SelectionSet& selection, ExtractionPrompter& prompter,
                   PassProgress* progress = nullptr, const ExtractionSettings& settings = {});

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
    // `written` for a selected file entry with no ".." component; otherwise why it is not.
    EntryFate FateBeforeWriting(const EntryName& name) const;
    bool IsWritten(const EntryName& name) const;
    // Waits for the writer, and writes the entry it stopped at, and those behind it, as the pass
    // writes any entry; false when the pass ends there. After such a stop the pass writes the next
    // `entriesWrittenAlone` entries itself.
    bool SettleWriter(NewFileWriter& writer, TargetDirectory& directory, DeferredAccounts& accounts,
                      ExtractionSummary& summary, ProgressMeter& progress,
                      uint64_t& entriesWrittenAlone);
    // The entry's bytes to the pass's sink, its failure reported as the extraction reports one.
    EntryDataResult ReadToSink(archive_handle* archive, const EntryToWrite& entry,
                               EntryDataSink& sink, EntryDataBuffer& buffer,
                               ProgressMeter& progress);

    const SelectionSet& m_selection;
    ExtractionPrompter& m_prompter;
    PassProgress* m_progress;
    ExtractionSettings m_settings;
    ArchiveObserver m_observer;
};

#endif
