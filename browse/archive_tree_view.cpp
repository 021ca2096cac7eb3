#include "browse/archive_tree_view.h"

#include "browse/archive_tree.h"
#include "browse/file_tree_ctrl.h"
#include "browse/size_text.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Both walks keep their own stack: an entry name of 65535 bytes can nest 32768 levels deep.
// Each node's children are appended in one go, so the order of the walk does not matter.

void AppendArchiveTree(const ArchiveTree& tree, wxFileTreeCtrl& control) {
    // Every text, with the size columns (a few bytes each) and their length prefixes.
    control.Reserve(tree.NodeCount(), tree.TextBytes() + 24 * tree.NodeCount());
    std::vector<std::pair<TreeNodeId, wxTreeItemId>> pending;
    pending.emplace_back(ArchiveTree::kRoot, control.GetRootItem());
    while (!pending.empty()) {
        const auto [parentNode, parentItem] = pending.back();
        pending.pop_back();
        for (TreeNodeId node = tree.FirstChild(parentNode); node != kNoTreeNode;
             node = tree.NextSibling(node)) {
            const bool lastNode = tree.IsLastNode(node);
            std::string_view texts[4] = {tree.Text(node)};
            std::string compressed;
            std::string uncompressed;
            std::string ratio;
            if (lastNode) {
                compressed = SizeText(tree.CompressedSize(node));
                uncompressed = SizeText(tree.UncompressedSize(node));
                ratio = RatioText(
                    CompressionRatio(tree.CompressedSize(node), tree.UncompressedSize(node)));
                texts[1] = compressed;
                texts[2] = uncompressed;
                texts[3] = ratio;
            }
            const wxTreeItemId item = control.AppendItemUtf8(parentItem, texts, lastNode ? 4 : 1,
                                                             lastNode ? kFileImage : kFolderImage);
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
