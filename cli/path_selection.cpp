#include "cli/path_selection.h"

#include "browse/archive_tree.h"
#include "browse/printable_text.h"
#include "cli/archive_listing.h"
#include "cli/command_line.h"
#include "cli/password_check.h"
#include "cli/stop_signals.h"
#include "cli/terminal_progress.h"
#include "extract/archive_tree_items.h"
#include "extract/selection_collection.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace {

// What a PATH names: a node of the tree, taken as a folder (what lies below it) or, for a node
// that is both, as the file entries of its own path.
struct NamedPath {
    TreeNodeId node = kNoTreeNode;
    bool fileOfFolder = false;
};

// A path of components joined by "/", a folder's with one more "/" at the end, which may be left
// out. Without it, a node that is a folder and also the path of file entries names those
// entries, as `list` prints them.
NamedPath FindPath(const ArchiveTree& tree, const std::unordered_set<TreeNodeId>& laterFiles,
                   std::string_view path) {
    const bool folder = !path.empty() && path.back() == '/';
    if (folder)
        path.remove_suffix(1);
    NamedPath named;
    named.node = tree.FindPath(path);
    named.fileOfFolder = named.node != kNoTreeNode && !folder && tree.HasChildren(named.node) &&
                         (tree.IsLastNode(named.node) || laterFiles.count(named.node) != 0);
    return named;
}

// A PATH as the text listing prints it (escapes read back), else as it stands, which is how the
// JSON listing gives it; with `literal` only as it stands.
NamedPath FindPrintedPath(const ArchiveTree& tree, const std::unordered_set<TreeNodeId>& laterFiles,
                          const std::string& path, bool literal) {
    std::string unescaped;
    if (!literal && ReadPrintable(path, unescaped)) {
        const NamedPath named = FindPath(tree, laterFiles, unescaped);
        if (named.node != kNoTreeNode)
            return named;
    }
    return FindPath(tree, laterFiles, path);
}

// Every node's place in the tree's order, so the chosen nodes come parents first as the window's
// selection does.
std::unordered_map<TreeNodeId, size_t> TreeOrder(const ArchiveTree& tree) {
    std::unordered_map<TreeNodeId, size_t> order;
    tree.VisitInTreeOrder([&order](TreeNodeId node, size_t) { order.emplace(node, order.size()); });
    return order;
}

} // namespace

int SelectByPaths(const std::string& archivePath, const std::vector<std::string>& paths,
                  bool literal, TerminalLine& line, std::unique_ptr<SelectionSet>& selection,
                  bool filesOnly) {
    ArchiveTree tree;
    // Where a file entry ends at a node that an earlier entry made a folder of: the nodes that
    // file entries made are the tree's last nodes.
    std::unordered_set<TreeNodeId> laterFiles;
    const FileEntryListed noteLaterFile = [&laterFiles](TreeNodeId node, bool madeNode,
                                                        const archive_entry_info&) {
        if (!madeNode)
            laterFiles.insert(node);
    };
    if (!ListArchive(archivePath, tree, line, noteLaterFile))
        return TerminalProgress::Interrupted() ? StatusForStopSignal(CaughtStopSignal()) : 1;

    const ArchiveTreeItems items(tree);
    std::vector<TreeNodeId> chosen;
    std::vector<SelectedItem> filesOfFolders;
    for (const std::string& path : paths) {
        const NamedPath named = FindPrintedPath(tree, laterFiles, path, literal);
        if (named.node == kNoTreeNode) {
            line.Print("sequestor: no such path in the archive: '" + PrintableText(path) + "'");
            return kUsageError;
        }
        if (filesOnly && !named.fileOfFolder && tree.HasChildren(named.node)) {
            line.Print("sequestor: '" + PrintableText(path) +
                       "' is a folder in the archive; name a file");
            return kUsageError;
        }
        if (named.fileOfFolder)
            filesOfFolders.push_back(
                {SelectionPathOf(items, ArchiveTreeItems::ItemOf(named.node)), false});
        else
            chosen.push_back(named.node);
    }
    if (paths.empty()) {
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

    std::vector<SelectedItem> selectedItems = SelectedItemsOf(items, selected);
    selectedItems.insert(selectedItems.end(), filesOfFolders.begin(), filesOfFolders.end());
    wxArrayString folders;
    wxArrayString files;
    CollectSelectionPaths(std::move(selectedItems), folders, files);
    selection = std::make_unique<SelectionSet>(folders, files);
    return 0;
}

int SelectForReading(const std::string& archivePath, const std::vector<std::string>& paths,
                     bool literal, TerminalLine& line, std::unique_ptr<SelectionSet>& selection,
                     bool filesOnly) {
    if (!PasswordAvailable(line))
        return 1;
    return SelectByPaths(archivePath, paths, literal, line, selection, filesOnly);
}
