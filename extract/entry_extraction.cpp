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
    return ExtractEntryFrom(
        target, entry, prompter,
        [&](EntryDataSink& sink) { return ReadEntryData(archive, sink, buffer, progress); },
        measure);
}

EntryDataResult ExtractEntryFrom(TargetDirectory& target, const EntryToWrite& entry,
                                 ExtractionPrompter& prompter, const EntryDataSource& read,
                                 MeasuringSink* measure) {
    EntryDataResult result{EntryOutcome::failed, {}};
    if (!target.MakeParents(entry.path)) {
        result.failure = OfEntry(SystemFailure(FailureKind::createDirectory, errno), entry,
                                 ParentDirectoryOf(entry.targetPath));
        prompter.ReportFailure(result.failure);
        return result;
    }

    // A new file is created at once: in a large directory a look at its place beforehand costs
    // as much as the creation. Only when that fails is the place looked at, and a file or link
    // found there is an existing file to ask about (answering Yes replaces a link, never its
    // target); anything else fails as the creation did.
    OutputFile output;
    const auto openFailed = [&](int error) {
        result.failure =
            OfEntry(SystemFailure(FailureKind::openFile, error), entry, entry.targetPath);
        prompter.ReportFailure(result.failure);
        return result;
    };
    if (!target.OpenOutput(entry.path, false, output)) {
        const int createError = errno;
        const PlaceKind place = target.Inspect(entry.path);
        if (place != PlaceKind::file && place != PlaceKind::link)
            return openFailed(createError);
        if (!prompter.AskOverwrite(entry.targetPath))
            return {EntryOutcome::kept, {}};
        if (!target.OpenOutput(entry.path, true, output))
            return openFailed(errno);
    }
    if (entry.modificationTime)
        output.SetModificationTime(*entry.modificationTime);
    EntryDataSink* sink = &output;
    if (measure != nullptr) {
        measure->Start(output, entry.checkedCrc32);
        sink = measure;
    }
    result = read(*sink);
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
