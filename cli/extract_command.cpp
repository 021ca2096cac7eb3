#include "cli/extract_command.h"

#include "archive/crypto/password_provider.h"
#include "browse/entry_path.h"
#include "browse/printable_text.h"
#include "cli/archive_listing.h"
#include "cli/failure_text.h"
#include "cli/terminal_progress.h"
#include "extract/archive_tree_items.h"
#include "extract/extraction_pass.h"
#include "extract/selection_collection.h"
#include "extract/selection_set.h"

#include <algorithm>
#include <unordered_map>

namespace {

constexpr int kUsageError = 2;
constexpr int kInterrupted = 130;

// A path as `list` prints it: components joined by "/", a folder with one more "/" at the end.
TreeNodeId FindPrintedPath(const ArchiveTree& tree, std::string_view path) {
    if (!path.empty() && path.back() == '/')
        path.remove_suffix(1);
    return tree.FindPath(path);
}

// Every node's place in the tree's order, so the chosen nodes come parents first as the window's
// selection does.
std::unordered_map<TreeNodeId, size_t> TreeOrder(const ArchiveTree& tree) {
    std::unordered_map<TreeNodeId, size_t> order;
    for (const TreeNodeId node : NodesInTreeOrder(tree))
        order.emplace(node, order.size());
    return order;
}

wxString Shown(const std::string& bytes) {
    const wxString utf8 = wxString::FromUTF8(bytes.data(), bytes.size());
    return utf8.empty() && !bytes.empty() ? wxString(bytes.data(), wxConvISO8859_1, bytes.size())
                                          : utf8;
}

} // namespace

bool PasswordAvailable(TerminalLine& line) {
    const unsigned char* bytes = nullptr;
    int length = 0;
    if (get_archive_password(1, bytes, length) == 0) {
        release_archive_password();
        return true;
    }
    line.Print("sequestor: " + FailureCause({FailureStage::password}));
    return false;
}

int RunExtract(const ExtractOptions& options) {
    TerminalLine line(options.quiet);
    if (!PasswordAvailable(line))
        return 1;
    ArchiveTree tree;
    if (!ListArchive(options.archive, tree, line))
        return TerminalProgress::Interrupted() ? kInterrupted : 1;

    std::vector<TreeNodeId> chosen;
    for (const std::string& path : options.paths) {
        const TreeNodeId node = FindPrintedPath(tree, path);
        if (node == kNoTreeNode) {
            line.Print("sequestor: no such path in the archive: '" + PrintableText(path) + "'");
            return kUsageError;
        }
        chosen.push_back(node);
    }
    if (options.paths.empty()) {
        for (TreeNodeId node = tree.FirstChild(ArchiveTree::kRoot); node != kNoTreeNode;
             node = tree.NextSibling(node))
            chosen.push_back(node);
    } else {
        const std::unordered_map<TreeNodeId, size_t> order = TreeOrder(tree);
        std::sort(chosen.begin(), chosen.end(),
                  [&order](TreeNodeId a, TreeNodeId b) { return order.at(a) < order.at(b); });
        chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
    }
    std::vector<SelectableTree::Item> selected;
    for (const TreeNodeId node : chosen)
        selected.push_back(ArchiveTreeItems::ItemOf(node));

    wxArrayString folders;
    wxArrayString files;
    CollectSelectionPaths(SelectedItemsOf(ArchiveTreeItems(tree), selected), folders, files);
    const SelectionSet selection(folders, files);
    TerminalPrompter prompter(line, options.overwrite);
    TerminalProgress progress(line, TerminalProgress::Pass::extraction);
    archive_handle* archive = nullptr;
    const ExtractionSummary summary =
        ExtractionPass(selection, prompter, &progress, options.keepGoing)
            .Run(options.archive.c_str(), {options.directory, Shown(options.directory)}, archive);
    if (summary.cancelled) {
        line.Print("sequestor: interrupted; the file being written was not left behind");
        return kInterrupted;
    }
    if (options.keepGoing || (!options.quiet && summary.failed > 0)) {
        line.Print("sequestor: " + std::to_string(summary.written) + " extracted, " +
                   std::to_string(summary.kept) + " kept, " + std::to_string(summary.failed) +
                   " failed");
    }
    return prompter.Errors() == 0 ? 0 : 1;
}
