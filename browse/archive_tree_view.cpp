#include "browse/archive_tree_view.h"

#include "browse/archive_tree.h"
#include "browse/file_tree_ctrl.h"
#include "browse/size_text.h"

#include <optional>
#include <string_view>
#include <vector>

void AppendArchiveTree(const ArchiveTree& tree, wxFileTreeCtrl& control) {
    // Every text, with the size columns (a few bytes each) and their length prefixes.
    control.Reserve(tree.NodeCount(), tree.TextBytes() + 24 * tree.NodeCount());
    // The items on the way to the node visited, the root's first.
    std::vector<wxTreeItemId> items;
    tree.VisitInTreeOrder([&](TreeNodeId node, size_t depth) {
        items.resize(depth);
        if (depth == 0) {
            items.push_back(control.GetRootItem());
            return;
        }
        const bool lastNode = tree.IsLastNode(node);
        std::string_view texts[4] = {tree.Text(node)};
        std::optional<SizeColumns> columns;
        if (lastNode) {
            columns.emplace(tree.CompressedSize(node), tree.UncompressedSize(node));
            texts[1] = columns->compressed;
            texts[2] = columns->uncompressed;
            texts[3] = columns->ratio;
        }
        items.push_back(control.AppendItemUtf8(items.back(), texts, lastNode ? 4 : 1,
                                               lastNode ? kFileImage : kFolderImage));
    });
}

// Its own stack: an entry name of 65535 bytes can nest 32768 levels deep.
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
