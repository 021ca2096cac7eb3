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
