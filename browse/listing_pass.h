// One listing pass: every file entry of an open archive into an archive tree, in archive order.
#ifndef ORVANE_BROWSE_LISTING_PASS_H
#define ORVANE_BROWSE_LISTING_PASS_H

#include "browse/archive_tree.h"
#include "browse/pass_failure.h"

#include <functional>

struct archive_entry_info;
struct archive_handle;
class PassProgress;

// Told about the failure that ends a pass early; a pass reports at most one.
class ListingFailureReporter {
public:
    virtual ~ListingFailureReporter() = default;
    virtual void ReportListingFailure(const PassFailure& failure) = 0;
};

enum class ListingOutcome {
    complete,
    failed,    // the reporter was told; the entries before the failure are in the tree
    cancelled, // the user stopped the pass: the caller discards the tree
};

// Walks the entries by the archive's count and inserts the path of every entry that is not a
// folder entry. On a read failure the entries before it stay in the tree and the reporter is
// told before this returns. The tree is not ordered and the archive is left open. `progress`
// (may be null) hears of the entries read, against the entry count.
// `onFileEntry`, when given, hears of every file entry in archive order, for callers that show
// every entry and more of it than the tree keeps: the node of its path's last component, whether
// the entry made that node (the node then carries its sizes; otherwise an earlier entry of the
// same path, or of a path through it, made it), and its info.
using FileEntryListed =
    std::function<void(TreeNodeId node, bool madeNode, const archive_entry_info& info)>;
ListingOutcome ListArchiveEntries(archive_handle* archive, ArchiveTree& tree,
                                  ListingFailureReporter& reporter,
                                  PassProgress* progress = nullptr,
                                  const FileEntryListed& onFileEntry = {});

#endif
