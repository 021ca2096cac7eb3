#include "browse/listing_pass.h"

#include "archive/archive.h"
#include "browse/archive_tree.h"
#include "browse/entry_path.h"
#include "browse/pass_progress.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

const char* const kReadFailureMessage = "Failed to read the Zip archive";

// Holds any stored name (at most 65535 bytes) with its terminating NUL.
constexpr uint32_t kNameBufferSize = 65536;

} // namespace

ListingOutcome ListArchiveEntries(archive_handle* archive, ArchiveTree& tree,
                                  ListingFailureReporter& reporter, PassProgress* progress,
                                  const NewFileNode& onNewFile) {
    archive_global_info global{};
    if (archive_get_global_info(archive, &global) != ARCHIVE_OK) {
        reporter.ReportListingFailure(kReadFailureMessage);
        return ListingOutcome::failed;
    }
    if (global.entry_count == 0) {
        return ListingOutcome::complete;
    }
    ProgressMeter meter(progress);
    meter.SetTotals(global.entry_count, 0);
    tree.Reserve(global.entry_count);
    // Zero throughout before every entry, so a name is terminated whatever the reader writes;
    // only the bytes that the last name used need clearing again.
    std::vector<char> name(kNameBufferSize, 0);
    std::vector<char> extra(kExtraFieldBufferSize);
    EntryName decoded;
    for (uint64_t i = 0; i < global.entry_count; ++i) {
        archive_entry_info info{};
        const int result = archive_get_entry_info(archive, &info, name.data(), kNameBufferSize,
                                                  extra.data(), kExtraFieldBufferSize, nullptr, 0);
        if (result != ARCHIVE_OK) {
            meter.Finish();
            reporter.ReportListingFailure(kReadFailureMessage);
            return ListingOutcome::failed;
        }
        name.back() = '\0';
        const size_t storedLength = std::min<size_t>(info.name_length, kNameBufferSize - 1);
        DecodeEntryName(std::string_view(name.data(), storedLength), info.flags,
                        std::string_view(extra.data(), info.extra_length), decoded);
        if (!decoded.isFolder) {
            const TreeNodeId created = tree.InsertEntryPath(decoded.path, info);
            if (onNewFile && created != kNoTreeNode) {
                onNewFile(created, info);
            }
        }
        const size_t used = std::max<size_t>(std::strlen(name.data()), info.name_length) + 1;
        std::memset(name.data(), 0, std::min<size_t>(used, name.size()));
        if (!meter.FinishEntry()) {
            return ListingOutcome::cancelled;
        }
        if (i + 1 < global.entry_count && archive_next_entry(archive) != ARCHIVE_OK) {
            meter.Finish();
            reporter.ReportListingFailure(kReadFailureMessage);
            return ListingOutcome::failed;
        }
    }
    meter.Finish();
    return ListingOutcome::complete;
}
