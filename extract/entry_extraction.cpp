#include "extract/entry_extraction.h"

#include "extract/measuring_sink.h"
#include "extract/target_directory.h"
#include "extract/target_path.h"

#include <cerrno>

PassFailure OfEntry(PassFailure failure, const EntryToWrite& entry, const wxString& targetPath) {
    failure.entry.assign(entry.path);
    failure.targetPath = targetPath;
    failure.method = entry.method;
    return failure;
}

EntryDataResult ExtractEntry(archive_handle* archive, TargetDirectory& target,
                             const EntryToWrite& entry, ExtractionPrompter& prompter,
                             EntryDataBuffer& buffer, ProgressMeter& progress,
                             MeasuringSink* measure) {
    const PlaceKind place = target.Inspect(entry.path);
    // A link counts as an existing file: answering Yes replaces the link, never its target.
    const bool occupied = place == PlaceKind::file || place == PlaceKind::link;
    if (occupied && !prompter.AskOverwrite(entry.targetPath))
        return {EntryOutcome::kept, {}};

    EntryDataResult result{EntryOutcome::failed, {}};
    if (!target.MakeParents(entry.path)) {
        result.failure = OfEntry(SystemFailure(FailureKind::createDirectory, errno), entry,
                                 ParentDirectoryOf(entry.targetPath));
        prompter.ReportFailure(result.failure);
        return result;
    }

    OutputFile output;
    if (!target.OpenOutput(entry.path, occupied, output)) {
        result.failure =
            OfEntry(SystemFailure(FailureKind::openFile, errno), entry, entry.targetPath);
        prompter.ReportFailure(result.failure);
        return result;
    }
    if (entry.modificationTime)
        output.SetModificationTime(*entry.modificationTime);
    EntryDataSink* sink = &output;
    if (measure != nullptr) {
        measure->Start(output, entry.checkedCrc32);
        sink = measure;
    }
    result = ReadEntryData(archive, *sink, buffer, progress);
    if (result.outcome == EntryOutcome::cancelled) {
        output.Discard();
        target.RemoveEmptyMadeDirectories();
        return result;
    }
    if (result.outcome == EntryOutcome::written && !output.Commit())
        result = {EntryOutcome::failed, SystemFailure(FailureKind::finishFile, errno)};
    if (result.outcome == EntryOutcome::failed) {
        output.Fail();
        result.failure = OfEntry(result.failure, entry, entry.targetPath);
        // A failed integrity check is reported like any other failure: a file left on disk is
        // then damaged or forged, and the user must not take it for a good copy.
        prompter.ReportFailure(result.failure);
    }
    return result;
}
