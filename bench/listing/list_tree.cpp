// list-tree ARCHIVE [--progress]: the listing pass into the archive tree, printed one row per node
// (see browse/archive_tree_printer.h). With --progress the pass reports its progress as it does
// to the window (to a sink that only counts), so its cost can be measured. Exit status 1 when the
// archive cannot be opened or read.
#include "archive/archive.h"
#include "bench/progress/counting_progress.h"
#include "browse/archive_tree.h"
#include "browse/archive_tree_printer.h"
#include "browse/listing_pass.h"

#include <cstdio>
#include <string>

namespace {

class StderrReporter : public ListingFailureReporter {
public:
    void ReportListingFailure(const PassFailure& failure) override {
        std::fprintf(stderr, "list-tree: cannot read the archive (reader result %d)\n",
                     failure.readerResult);
        failed = true;
    }
    bool failed = false;
};

} // namespace

int main(int argc, char** argv) {
    const bool withProgress = argc == 3 && std::string(argv[2]) == "--progress";
    if (argc != 2 && !withProgress) {
        std::fprintf(stderr, "usage: list-tree ARCHIVE [--progress]\n");
        return 2;
    }
    archive_handle* archive = archive_open(argv[1]);
    if (archive == nullptr) {
        std::fprintf(stderr, "list-tree: Failed to open the Zip archive\n");
        return 1;
    }
    ArchiveTree tree;
    StderrReporter reporter;
    CountingProgress progress;
    ListArchiveEntries(archive, tree, reporter, withProgress ? &progress : nullptr);
    archive_close(archive);
    tree.Order();
    static char buffer[1 << 20];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    if (!PrintArchiveTree(tree, stdout)) {
        std::fprintf(stderr, "list-tree: cannot write the listing\n");
        return 1;
    }
    return reporter.failed ? 1 : 0;
}
