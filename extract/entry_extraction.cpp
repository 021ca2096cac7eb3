#include "extract/entry_extraction.h"

#include "extract/target_directory.h"
#include "extract/target_path.h"

#include <cerrno>

EntryOutcome ExtractEntry(archive_handle* archive, TargetDirectory& target,
                          const EntryToWrite& entry, ExtractionPrompter& prompter,
                          EntryDataBuffer& buffer, ProgressMeter& progress) {
    // Most places are free: the exclusive creation finds that out, and only a place where
    // something stands is looked at, for the question. A place that is taken has its parents
    // already, so making them first creates nothing before the question.
    if (!target.MakeParents(entry.path)) {
        const int error = errno;
        const wxString parent = ParentDirectoryOf(entry.targetPath);
        prompter.ShowError("Failed to create directory '" + parent + "'!",
                           {FailureStage::createDirectory, 0, error, entry.method, parent});
        return EntryOutcome::failed;
    }

    OutputFile output;
    if (!target.OpenOutput(entry.path, false, output)) {
        int error = errno;
        const PlaceKind place = target.Inspect(entry.path);
        // A link counts as an existing file: answering Yes replaces the link, never its target.
        const bool occupied = place == PlaceKind::file || place == PlaceKind::link;
        if (occupied &&
            !prompter.AskOverwrite("File '" + entry.targetPath + "' already exists. Overwrite?"))
            return EntryOutcome::kept;
        if (!occupied || !target.OpenOutput(entry.path, true, output)) {
            if (occupied)
                error = errno;
            prompter.ShowError("Failed to open file '" + entry.targetPath,
                               {FailureStage::openFile, 0, error, entry.method, entry.targetPath});
            return EntryOutcome::failed;
        }
    }
    EntryDataResult result = ReadEntryData(archive, output, buffer, progress);
    if (result.outcome == EntryOutcome::cancelled) {
        output.Discard();
        return EntryOutcome::cancelled;
    }
    if (result.outcome == EntryOutcome::written && !output.Commit())
        result = {EntryOutcome::failed, {FailureStage::finishFile, 0, errno}};
    if (result.outcome == EntryOutcome::failed) {
        result.failure.method = entry.method;
        result.failure.subject = entry.targetPath;
        output.Fail();
        // A failed integrity check is reported like any other failure: a file left on disk is
        // then damaged or forged, and the user must not take it for a good copy.
        prompter.ShowError("Failed to extract file '" + entry.targetPath, result.failure);
    }
    return result.outcome;
}
