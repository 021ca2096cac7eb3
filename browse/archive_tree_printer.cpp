/*
 * Prints the tree one row per node in visiting order, reusing one row buffer; after a failed write
 * every later visit returns at once, and success also needs the flush.
 */
#include "browse/archive_tree_printer.h"

#include "browse/archive_tree.h"
#include "browse/printable_text.h"
#include "browse/size_text.h"

#include <string>

bool PrintArchiveTree(const ArchiveTree& tree, std::FILE* out) {
    std::string row;
    bool written = true;
    tree.VisitInTreeOrder([&](TreeNodeId node, size_t depth) {
        if (!written) {
            return;
        }
        // A node at depth 2 gets four leading spaces.
        row.assign(2 * depth, ' ');
        AppendPrintable(row, tree.Text(node));
        if (tree.IsLastNode(node)) {
            SizeColumns(tree.CompressedSize(node), tree.UncompressedSize(node)).AppendTo(row);
        }
        row += '\n';
        written = std::fwrite(row.data(), 1, row.size(), out) == row.size();
    });
    return written && std::fflush(out) == 0;
}
