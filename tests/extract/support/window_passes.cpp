/*
 * Drives the window's listing and extraction passes without a window. ListedTree opens the
 * archive, lists its entries into a tree with a reporter that fails the test on any listing
 * failure, closes the archive and orders the tree. TopLevelItems walks the root's children as
 * sibling links. ExtractSelected turns the chosen items into folder and file paths, points the
 * password setting at a key file beside the target, and runs one extraction pass with a prompter
 * holding no answers.
 */
#include "tests/extract/support/window_passes.h"

#include "archive/archive.h"
#include "browse/listing_pass.h"
#include "extract/archive_tree_items.h"
#include "extract/extraction_pass.h"
#include "extract/selection_collection.h"
#include "extract/selection_set.h"
#include "tests/extract/support/key_file.h"
#include "tests/extract/support/recording_prompter.h"

#include <gtest/gtest.h>

namespace {

class FailingReporter : public ListingFailureReporter {
public:
    void ReportListingFailure(const PassFailure& failure) override {
        ADD_FAILURE() << "listing failed, reader result " << failure.readerResult;
    }
};

} // namespace

ArchiveTree ListedTree(const std::string& archivePath) {
    ArchiveTree tree;
    archive_handle* archive = archive_open(archivePath.c_str());
    // An archive that does not open fails the test and yields an empty tree.
    if (archive == nullptr) {
        ADD_FAILURE() << "cannot open " << archivePath;
        return tree;
    }
    FailingReporter reporter;
    ListArchiveEntries(archive, tree, reporter);
    archive_close(archive);
    // The tree is ordered only after every entry has been listed.
    tree.Order();
    return tree;
}

std::vector<SelectableTree::Item> TopLevelItems(const ArchiveTree& tree) {
    std::vector<SelectableTree::Item> items;
    for (TreeNodeId node = tree.FirstChild(ArchiveTree::kRoot); node != kNoTreeNode;
         node = tree.NextSibling(node))
        items.push_back(ArchiveTreeItems::ItemOf(node));
    return items;
}

std::vector<std::string> ExtractSelected(const ArchiveTree& tree,
                                         const std::vector<SelectableTree::Item>& selected,
                                         const std::string& archivePath, const std::string& target,
                                         const std::vector<uint8_t>& password) {
    wxArrayString folders;
    wxArrayString files;
    CollectSelectionPaths(SelectedItemsOf(ArchiveTreeItems(tree), selected), folders, files);
    const SelectionSet selection(folders, files);
    // The key file and its setting last until the pass has returned.
    const KeyFile key(target + ".key", password);
    // With no scripted answers, any overwrite question fails the test and is answered no.
    RecordingPrompter prompter;
    ExtractionPass(selection, prompter)
        .Run(archivePath.c_str(), TargetFromChosenPath(wxString::FromUTF8(target)));
    return prompter.Shown();
}
