#include "browse/archive_tree_view.h"

#include "browse/archive_tree.h"
#include "browse/entry_path.h"
#include "browse/file_tree_ctrl.h"
#include "browse/size_text.h"

#include <utility>
#include <vector>

// Both walks keep their own stack: an entry name of 65535 bytes can nest 32768 levels deep.
// Each node's children are appended in one go, so the order of the walk does not matter.

void AppendArchiveTree(const ArchiveTree& tree, wxFileTreeCtrl& control) {
    std::vector<std::pair<TreeNodeId, wxTreeItemId>> pending;
    pending.emplace_back(ArchiveTree::kRoot, control.GetRootItem());
    while (!pending.empty()) {
        const auto [parentNode, parentItem] = pending.back();
        pending.pop_back();
        for (TreeNodeId node = tree.FirstChild(parentNode); node != kNoTreeNode;
             node = tree.NextSibling(node)) {
            const bool lastNode = tree.IsLastNode(node);
            const wxTreeItemId item = control.AppendItem(parentItem, TextFromUtf8(tree.Text(node)),
                                                         lastNode ? kFileImage : kFolderImage);
            if (lastNode) {
                control.SetItemText(item, 1, FormatSize(tree.CompressedSize(node)));
                control.SetItemText(item, 2, FormatSize(tree.UncompressedSize(node)));
                control.SetItemText(item, 3,
                                    FormatRatio(CompressionRatio(tree.CompressedSize(node),
                                                                 tree.UncompressedSize(node))));
            }
            if (tree.HasChildren(node)) {
                pending.emplace_back(node, item);
            }
        }
    }
}

void OrderEveryLevel(wxFileTreeCtrl& control) {
    std::vector<wxTreeItemId> pending{control.GetRootItem()};
    while (!pending.empty()) {
        const wxTreeItemId item = pending.back();
        pending.pop_back();
        if (!control.ItemHasChildren(item)) {
            continue;
        }
        control.SortChildren(item);
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = control.GetFirstChild(item, cookie); child.IsOk();
             child = control.GetNextChild(item, cookie)) {
            pending.push_back(child);
        }
    }
}
