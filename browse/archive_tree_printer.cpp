#include "browse/archive_tree_printer.h"

#include "browse/archive_tree.h"
#include "browse/printable_text.h"
#include "browse/size_text.h"

#include <string>
#include <utility>
#include <vector>

bool PrintArchiveTree(const ArchiveTree& tree, std::FILE* out) {
    std::string row;
    // (node, depth), next to visit on top; siblings pushed in reverse so they come out in order.
    std::vector<std::pair<TreeNodeId, size_t>> pending{{ArchiveTree::kRoot, 0}};
    std::vector<TreeNodeId> children;
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        row.assign(2 * depth, ' ');
        AppendPrintable(row, tree.Text(node));
        if (tree.IsLastNode(node)) {
            const uint64_t compressed = tree.CompressedSize(node);
            const uint64_t uncompressed = tree.UncompressedSize(node);
            row += '\t';
            row += SizeText(compressed);
            row += '\t';
            row += SizeText(uncompressed);
            row += '\t';
            row += RatioText(CompressionRatio(compressed, uncompressed));
        }
        row += '\n';
        if (std::fwrite(row.data(), 1, row.size(), out) != row.size()) {
            return false;
        }
        children.clear();
        for (TreeNodeId child = tree.FirstChild(node); child != kNoTreeNode;
             child = tree.NextSibling(child)) {
            children.push_back(child);
        }
        for (auto child = children.rbegin(); child != children.rend(); ++child) {
            pending.emplace_back(*child, depth + 1);
        }
    }
    return std::fflush(out) == 0;
}
