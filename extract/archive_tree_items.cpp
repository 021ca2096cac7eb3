#include "extract/archive_tree_items.h"

#include "browse/entry_path.h"

#include <cstdint>

// Node ids start at 0 (the root), so they are shifted by one: the null item stays "no item".
SelectableTree::Item ArchiveTreeItems::ItemOf(TreeNodeId node) {
    if (node == kNoTreeNode)
        return nullptr;
    return reinterpret_cast<Item>(static_cast<uintptr_t>(node) + 1);
}

TreeNodeId ArchiveTreeItems::NodeOf(Item item) {
    return static_cast<TreeNodeId>(reinterpret_cast<uintptr_t>(item) - 1);
}

bool ArchiveTreeItems::IsFolder(Item item) const {
    const TreeNodeId node = NodeOf(item);
    return node == ArchiveTree::kRoot || m_tree.HasChildren(node);
}

wxString ArchiveTreeItems::Text(Item item) const {
    return TextFromUtf8(m_tree.Text(NodeOf(item)));
}

std::vector<TreeNodeId> NodesInTreeOrder(const ArchiveTree& tree) {
    std::vector<TreeNodeId> order;
    order.reserve(tree.NodeCount());
    // An explicit stack: a name can nest 32,767 levels deep.
    std::vector<TreeNodeId> pending{ArchiveTree::kRoot};
    std::vector<TreeNodeId> children;
    while (!pending.empty()) {
        const TreeNodeId node = pending.back();
        pending.pop_back();
        if (node != ArchiveTree::kRoot)
            order.push_back(node);
        children.clear();
        for (TreeNodeId child = tree.FirstChild(node); child != kNoTreeNode;
             child = tree.NextSibling(child))
            children.push_back(child);
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return order;
}
