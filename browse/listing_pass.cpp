/*
 * Fills an archive tree from an open archive in one walk over its entries, counting each entry on
 * a progress meter whose stop request ends the pass. A read failure goes to the reporter as a
 * reader failure and the function returns failed. A stop returns cancelled, with no failure
 * reported and no closing progress report.
 */
#include "browse/listing_pass.h"

#include "archive/archive.h"
#include "browse/archive_tree.h"
#include "browse/entry_name_reader.h"
#include "browse/pass_progress.h"

ListingOutcome ListArchiveEntries(archive_handle* archive, ArchiveTree& tree,
                                  ListingFailureReporter& reporter, PassProgress* progress,
                                  const FileEntryListed& onFileEntry) {
    archive_global_info global{};
    const int result = archive_get_global_info(archive, &global);
    if (result != ARCHIVE_OK) {
        reporter.ReportListingFailure(ReaderFailure(FailureKind::readArchive, result));
        return ListingOutcome::failed;
    }
    // An empty archive is complete at once: the progress sink hears nothing, not even a closing
    // report.
    if (global.entry_count == 0) {
        return ListingOutcome::complete;
    }
    ProgressMeter meter(progress);
    // A listing counts entries only, so the byte total stays zero.
    meter.SetTotals(global.entry_count, 0);
    tree.Reserve(global.entry_count);
    const int walked = WalkEntries(archive, global.entry_count, [&](const EntryNameReader& entry) {
        // Folder entries add nothing: a folder node appears only as an ancestor on some file's
        // path.
        if (!entry.name.isFolder) {
            const size_t nodesBefore = tree.NodeCount();
            const TreeNodeId node = tree.InsertEntryPath(entry.name.path, entry.info);
            // A node exists only with its ancestors: nodes are added exactly when the path's
            // last node is new.
            if (onFileEntry && node != kNoTreeNode) {
                onFileEntry(node, tree.NodeCount() > nodesBefore, entry.info);
            }
        }
        return meter.FinishEntry();
    });
    // A stop takes precedence over the walk's result, and the closing report is skipped.
    if (meter.Stopped()) {
        return ListingOutcome::cancelled;
    }
    meter.Finish();
    if (walked != ARCHIVE_OK) {
        reporter.ReportListingFailure(ReaderFailure(FailureKind::readArchive, walked));
        return ListingOutcome::failed;
    }
    return ListingOutcome::complete;
}
