// A plain-text listing of an archive tree, for the listing benchmark and for tests: one row per
// node, depth first in the tree's order, two spaces per level below the root, the node's text
// (UTF-8, control characters escaped as browse/printable_text.h says) and, on nodes made for an
// entry's last component, a tab and the compressed, uncompressed and ratio columns as the window
// shows them, tab-separated.
#ifndef ORVANE_BROWSE_ARCHIVE_TREE_PRINTER_H
#define ORVANE_BROWSE_ARCHIVE_TREE_PRINTER_H

#include <cstdio>

class ArchiveTree;

// Returns false when writing failed.
bool PrintArchiveTree(const ArchiveTree& tree, std::FILE* out);

#endif
