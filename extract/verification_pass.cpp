/*
 * VerifyArchive opens the archive, reads its global info and, when it holds entries, passes it to
 * VerifyEntries, which walks every entry and reads each file's data into a sink that drops it. A
 * failed entry is counted and reported, and the walk goes on. A failed open or read of the archive
 * sets archiveFailed and is reported once. The progress meter can cancel before, during or after
 * an entry, which stops the walk and sets cancelled.
 */
#include "extract/verification_pass.h"

#include "archive/archive.h"
#include "browse/entry_name_reader.h"
#include "browse/pass_progress.h"
#include "extract/entry_data.h"

namespace {

// Accepts every write and keeps nothing, so an entry's data is read to its end and dropped.
class Discard : public EntryDataSink {
public:
    bool Write(const void*, size_t) override { return true; }
};

void VerifyEntries(archive_handle* archive, uint64_t entryCount, VerificationReporter& reporter,
                   ProgressMeter& progress, VerificationSummary& summary) {
    Discard nowhere;
    EntryDataBuffer buffer;
    const PasswordHold password;
    const int walked = WalkEntries(archive, entryCount, [&](const EntryNameReader& entry) {
        if (entry.name.isFolder)
            return true;
        if (!progress.StartEntry(entry.name.path)) {
            summary.cancelled = true;
            return false;
        }
        EntryDataResult read = ReadEntryData(archive, nowhere, buffer, progress);
        if (read.outcome == EntryOutcome::cancelled) {
            summary.cancelled = true;
            return false;
        }
        // Counted once the read ends, failed or not; a cancelled entry is never counted as
        // checked.
        ++summary.checked;
        if (read.outcome == EntryOutcome::failed) {
            ++summary.failed;
            read.failure.entry = entry.name.path;
            read.failure.method = archive_data_method(&entry.info);
            reporter.EntryFailed(read.failure);
        }
        if (!progress.FinishEntry()) {
            summary.cancelled = true;
            return false;
        }
        return true;
    });
    // Finish is called only for a walk that neither failed nor was cancelled.
    if (walked != ARCHIVE_OK) {
        summary.archiveFailed = true;
        reporter.ArchiveFailed(ReaderFailure(FailureKind::readArchive, walked));
    } else if (!summary.cancelled) {
        progress.Finish();
    }
}

} // namespace

VerificationSummary VerifyArchive(const char* archivePath, VerificationReporter& reporter,
                                  PassProgress* progressSink) {
    VerificationSummary summary;
    archive_handle* archive = archive_open(archivePath);
    if (archive == nullptr) {
        summary.archiveFailed = true;
        reporter.ArchiveFailed({FailureKind::openArchive});
        return summary;
    }
    archive_global_info global{};
    const int result = archive_get_global_info(archive, &global);
    if (result != ARCHIVE_OK) {
        summary.archiveFailed = true;
        reporter.ArchiveFailed(ReaderFailure(FailureKind::readArchive, result));
    } else if (global.entry_count > 0) {
        ProgressMeter progress(progressSink);
        // The extra counting walk is made only when the meter is active.
        if (progress.Active()) {
            const EntryTotals totals = CountEntries(
                archive, global.entry_count, [](const EntryName& name) { return !name.isFolder; });
            progress.SetTotals(totals.entries, totals.bytes);
        }
        VerifyEntries(archive, global.entry_count, reporter, progress, summary);
    }
    // Reached on every path after a successful open, including a failed read of the global info.
    archive_close(archive);
    return summary;
}
