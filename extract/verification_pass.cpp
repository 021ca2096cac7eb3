#include "extract/verification_pass.h"

#include "archive/archive.h"
#include "browse/pass_progress.h"
#include "extract/entry_data.h"
#include "extract/entry_name_reader.h"

namespace {

class Discard : public EntryDataSink {
public:
    bool Write(const void*, size_t) override { return true; }
};

void VerifyEntries(archive_handle* archive, uint64_t entryCount, VerificationReporter& reporter,
                   ProgressMeter& progress, VerificationSummary& summary) {
    EntryNameReader entry;
    Discard nowhere;
    EntryDataBuffer buffer;
    const PasswordHold password;
    for (uint64_t i = 0; i < entryCount; ++i) {
        const int result = entry.Read(archive);
        if (result != ARCHIVE_OK) {
            summary.archiveFailed = true;
            reporter.ArchiveFailed({FailureStage::readArchive, result});
            return;
        }
        if (!entry.name.isFolder) {
            if (!progress.StartEntry(entry.name.path)) {
                summary.cancelled = true;
                return;
            }
            EntryDataResult read = ReadEntryData(archive, nowhere, buffer, progress);
            if (read.outcome == EntryOutcome::cancelled) {
                summary.cancelled = true;
                return;
            }
            ++summary.checked;
            if (read.outcome == EntryOutcome::failed) {
                ++summary.failed;
                read.failure.method = DataMethodOf(entry.info);
                reporter.EntryFailed(entry.name.path, read.failure);
            }
            if (!progress.FinishEntry()) {
                summary.cancelled = true;
                return;
            }
        }
        if (i + 1 < entryCount) {
            const int moved = archive_next_entry(archive);
            if (moved != ARCHIVE_OK) {
                summary.archiveFailed = true;
                reporter.ArchiveFailed({FailureStage::readArchive, moved});
                return;
            }
        }
    }
    progress.Finish();
}

} // namespace

VerificationSummary VerifyArchive(const char* archivePath, VerificationReporter& reporter,
                                  PassProgress* progressSink) {
    VerificationSummary summary;
    archive_handle* archive = archive_open(archivePath);
    if (archive == nullptr) {
        summary.archiveFailed = true;
        reporter.ArchiveFailed({FailureStage::openArchive});
        return summary;
    }
    archive_global_info global{};
    const int result = archive_get_global_info(archive, &global);
    if (result != ARCHIVE_OK) {
        summary.archiveFailed = true;
        reporter.ArchiveFailed({FailureStage::readArchive, result});
    } else if (global.entry_count > 0) {
        ProgressMeter progress(progressSink);
        if (progress.Active()) {
            const EntryTotals totals = CountEntries(
                archive, global.entry_count, [](const EntryName& name) { return !name.isFolder; });
            progress.SetTotals(totals.entries, totals.bytes);
        }
        VerifyEntries(archive, global.entry_count, reporter, progress, summary);
    }
    archive_close(archive);
    return summary;
}
