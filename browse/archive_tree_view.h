// The archive tree as the window's tree control shows it.
#ifndef ORVANE_BROWSE_ARCHIVE_TREE_VIEW_H
#define ORVANE_BROWSE_ARCHIVE_TREE_VIEW_H

class ArchiveTree;
class wxFileTreeCtrl;

// Tree image indexes: a document page for nodes made for an entry's last component, a folder
// for the others.
constexpr int kFileImage = 0;
constexpr int kFolderImage = 1;

// Appends the nodes below the tree's root to the control's root item, each node's children in
// the tree's order: the component as the main-column text, and on last nodes the compressed size,
// uncompressed size and ratio columns.
void AppendArchiveTree(const ArchiveTree& tree, wxFileTreeCtrl& control);

// SortChildren on the root and on every item with children, parents before their children.
void OrderEveryLevel(wxFileTreeCtrl& control);

#endif
