#include "extract/entry_extraction.h"

#include "extract/target_directory.h"
#include "extract/target_path.h"

#include <cerrno>

namespace {

// The entry's own part of a failure: which entry, where it was going, and its method.
PassFailure OfEntry(PassFailure failure, const EntryToWrite& entry, const wxString& targetPath) {
    failure.entry.assign(entry.path);
    failure.targetPath = targetPath;
    failure.method = entry.method;
    return failure;
}

} // namespace

EntryOutcome ExtractEntry(archive_handle* archive, TargetDirectory& target,
                          const EntryToWrite& entry, ExtractionPrompter& prompter,
                          EntryDataBuffer& buffer, ProgressMeter& progress) {
    // Most places are free: the exclusive creation finds that out, and only a place where
    // something stands is looked at, for the question. A place that is taken has its parents
    // already, so making them first creates nothing before the question.
    if (!target.MakeParents(entry.path)) {
        const PassFailure failure = SystemFailure(FailureKind::createDirectory, errno);
        prompter.ReportFailure(OfEntry(failure, entry, ParentDirectoryOf(entry.targetPath)));
        return EntryOutcome::failed;
    }

    OutputFile output;
    if (!target.OpenOutput(entry.path, false, output)) {
        int error = errno;
        const PlaceKind place = target.Inspect(entry.path);
        // A link counts as an existing file: answering Yes replaces the link, never its target.
        const bool occupied = place == PlaceKind::file || place == PlaceKind::link;
        if (occupied && !prompter.AskOverwrite(entry.targetPath))
            return EntryOutcome::kept;
        if (!occupied || !target.OpenOutput(entry.path, true, output)) {
            if (occupied)
                error = errno;
            prompter.ReportFailure(
                OfEntry(SystemFailure(FailureKind::openFile, error), entry, entry.targetPath));
            return EntryOutcome::failed;
        }
    }
    EntryDataResult result = ReadEntryData(archive, output, buffer, progress);
    if (result.outcome == EntryOutcome::cancelled) {
        output.Discard();
        return EntryOutcome::cancelled;
    }
    if (result.outcome == EntryOutcome::written && !output.Commit())
        result = {EntryOutcome::failed, SystemFailure(FailureKind::finishFile, errno)};
    if (result.outcome == EntryOutcome::failed) {
        output.Fail();
        // A failed integrity check is reported like any other failure: a file left on disk is
        // then damaged or forged, and the user must not take it for a good copy.
        prompter.ReportFailure(OfEntry(result.failure, entry, entry.targetPath));
    }
    return result.outcome;
}
