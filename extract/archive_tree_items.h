// The archive tree itself as a selectable tree, for programs that select without a window: the
// same paths and the same folder test as the window's tree control gives for the same archive.
#ifndef ORVANE_EXTRACT_ARCHIVE_TREE_ITEMS_H
#define ORVANE_EXTRACT_ARCHIVE_TREE_ITEMS_H

#include "browse/archive_tree.h"
#include "extract/selectable_tree.h"

class ArchiveTreeItems : public SelectableTree {
public:
    explicit ArchiveTreeItems(const ArchiveTree& tree) : m_tree(tree) {}

    static Item ItemOf(TreeNodeId node);
    static TreeNodeId NodeOf(Item item);

    Item Root() const override { return ItemOf(ArchiveTree::kRoot); }
    Item Parent(Item item) const override { return ItemOf(m_tree.Parent(NodeOf(item))); }
    // The window's root carries the has-children mark, so it is a folder even when empty.
    bool IsFolder(Item item) const override;
    wxString Text(Item item) const override;

private:
    const ArchiveTree& m_tree;
};

#endif
