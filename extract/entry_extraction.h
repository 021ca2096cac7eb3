// Writes the archive's current entry to one file below the target directory, asking before it
// overwrites and reporting every failure.
#ifndef ORVANE_EXTRACT_ENTRY_EXTRACTION_H
#define ORVANE_EXTRACT_ENTRY_EXTRACTION_H

#include "extract/entry_data.h"
#include "extract/extraction_prompter.h"

#include <wx/string.h>

#include <functional>
#include <optional>
#include <string_view>

struct archive_handle;
class ProgressMeter;
class TargetDirectory;

struct EntryToWrite {
    std::string_view path; // the entry path (UTF-8), relative to the target directory
    wxString targetPath;   // the same place as messages name it
    uint32_t method;       // for the failure's cause: the compression method
    std::optional<int64_t> modificationTime; // given to the written file, when there is one
    std::optional<uint32_t> checkedCrc32;    // the CRC-32 that the reader checks the bytes against
};

// Failures are reported to the prompter, and returned with the outcome. A new file that fails
// stays on disk as written so far (empty when nothing was), unless the target directory stages
// new files; an existing file that the user agreed to overwrite is replaced only by a complete,
// checked entry, unless its directory takes no new file and it can only be written in place. A
// cancelled entry leaves nothing behind, not even the directories made for it.
// With `measure` the bytes are measured as they are written (extract/measuring_sink.h).
EntryDataResult ExtractEntry(archive_handle* archive, TargetDirectory& target,
                             const EntryToWrite& entry, ExtractionPrompter& prompter,
                             EntryDataBuffer& buffer, ProgressMeter& progress,
                             class MeasuringSink* measure = nullptr);

// The same with the entry's bytes from `read`, which gives them to the sink and says how the
// entry ended, as ReadEntryData does.
using EntryDataSource = std::function<EntryDataResult(EntryDataSink& sink)>;
EntryDataResult ExtractEntryFrom(TargetDirectory& target, const EntryToWrite& entry,
                                 ExtractionPrompter& prompter, const EntryDataSource& read,
                                 class MeasuringSink* measure = nullptr);

// The entry's own part of a failure: which entry, where it was going, and its method.
PassFailure OfEntry(PassFailure failure, const EntryToWrite& entry, const wxString& targetPath);

#endif
