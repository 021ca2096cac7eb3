// extract-selection ARCHIVE DIR SELECTION [--progress]: lists ARCHIVE into the archive tree as
// the window does, selects items in tree order, and runs the extraction pass into DIR, timing
// the selection collection and the pass. SELECTION is "every-node" (every folder and file item),
// "every-file" (every file item, the largest file list), or "folder:PATH" (one folder item).
// With --progress the pass reports its progress as it does to the window (to a sink that only
// counts), so its cost can be measured. Prints "pass_seconds S entries N" and exits 1 when the
// pass showed an error.
#include "archive/archive.h"
#include "archive/crypto/secret_memory.h"
#include "bench/progress/counting_progress.h"
#include "browse/archive_tree.h"
#include "browse/listing_pass.h"
#include "browse/printable_text.h"
#include "extract/archive_tree_items.h"
#include "extract/extraction_pass.h"
#include "extract/selection_collection.h"
#include "extract/selection_set.h"
#include "extract/window_box_text.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

class CountingPrompter : public ExtractionPrompter {
public:
    bool AskOverwrite(const wxString&) override { return true; }
    void ReportFailure(const PassFailure& failure) override {
        std::fprintf(stderr, "extract-selection: %s\n",
                     PrintableText(FailureBoxText(failure).utf8_string()).c_str());
        ++errors;
    }
    int errors = 0;
};

class QuietReporter : public ListingFailureReporter {
public:
    void ReportListingFailure(const PassFailure&) override { failed = true; }
    bool failed = false;
};

// Every node below the root in tree order, or only the file items; `files` counts the file items.
std::vector<SelectableTree::Item> SelectInTreeOrder(const ArchiveTree& tree, bool filesOnly,
                                                    size_t& files) {
    std::vector<SelectableTree::Item> items;
    tree.VisitInTreeOrder([&](TreeNodeId node, size_t depth) {
        if (depth == 0)
            return;
        const bool folder = tree.HasChildren(node);
        files += !folder;
        if (!filesOnly || !folder)
            items.push_back(ArchiveTreeItems::ItemOf(node));
    });
    return items;
}

} // namespace

int main(int argc, char** argv) {
    disable_core_dumps();
    const bool withProgress = argc == 5 && std::string(argv[4]) == "--progress";
    if (argc != 4 && !withProgress) {
        std::fprintf(stderr, "usage: extract-selection ARCHIVE DIR "
                             "every-node|every-file|folder:PATH [--progress]\n");
        return 2;
    }
    archive_handle* listed = archive_open(argv[1]);
    if (listed == nullptr) {
        std::fprintf(stderr, "extract-selection: cannot list %s\n", argv[1]);
        return 1;
    }
    ArchiveTree tree;
    QuietReporter reporter;
    ListArchiveEntries(listed, tree, reporter);
    archive_close(listed);
    tree.Order();
    const std::string mode = argv[3];
    size_t files = 0;
    std::vector<SelectableTree::Item> selected;
    if (mode.rfind("folder:", 0) == 0) {
        SelectInTreeOrder(tree, true, files);
        if (const TreeNodeId folder = tree.FindPath(mode.substr(7)); folder != kNoTreeNode)
            selected.push_back(ArchiveTreeItems::ItemOf(folder));
    } else {
        selected = SelectInTreeOrder(tree, mode == "every-file", files);
    }
    if (reporter.failed || selected.empty()) {
        std::fprintf(stderr, "extract-selection: nothing to select in %s\n", argv[1]);
        return 1;
    }

    const auto start = std::chrono::steady_clock::now();
    wxArrayString folderPaths;
    wxArrayString filePaths;
    CollectSelectionPaths(SelectedItemsOf(ArchiveTreeItems(tree), selected), folderPaths,
                          filePaths);
    const SelectionSet selection(folderPaths, filePaths);
    CountingPrompter prompter;
    CountingProgress progress;
    const ExtractionTarget target{argv[2], wxString::FromUTF8(argv[2])};
    ExtractionPass(selection, prompter, withProgress ? &progress : nullptr).Run(argv[1], target);
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;

    std::printf("pass_seconds %.3f entries %zu\n", seconds.count(), files);
    return prompter.errors == 0 ? 0 : 1;
}
