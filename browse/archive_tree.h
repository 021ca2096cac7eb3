// The archive tree without a display: one node per component of the entry paths below a root,
// with the sizes on the node of an entry's last component. The window copies it into its tree
// control; the listing benchmark prints it.
#ifndef ORVANE_BROWSE_ARCHIVE_TREE_H
#define ORVANE_BROWSE_ARCHIVE_TREE_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct archive_entry_info;

using TreeNodeId = uint32_t;
constexpr TreeNodeId kNoTreeNode = UINT32_MAX;

class ArchiveTree {
public:
    static constexpr TreeNodeId kRoot = 0;
    static constexpr std::string_view kRootText = "Zip Archive";

    ArchiveTree();

    // Back to the root alone.
    void Clear();
    // Room for a listing of about this many entries, so that a large one does not regrow.
    void Reserve(uint64_t entryCount);

    // Adds the nodes of an entry path (see entry_path.h) that are not there yet. A new node for
    // the last component carries the entry's sizes; an existing node is never changed, so the
    // first entry of a path keeps its sizes. Returns the node of the last component, new or not
    // (kNoTreeNode for a path without components).
    TreeNodeId InsertEntryPath(std::string_view entryPath, const archive_entry_info& info);
    // The first child of `node` whose text equals `component`: on success `node` becomes it.
    bool FindChildByText(TreeNodeId& node, std::string_view component) const;
    // The node that a path of components joined by "/" names, from the root; kNoTreeNode when
    // a component is not there (an empty path names nothing).
    TreeNodeId FindPath(std::string_view path) const;

    // Orders every node's children: folder items (nodes with children) before file items, each
    // group by text in byte order.
    void Order();

    size_t NodeCount() const { return m_nodes.size(); }
    // The bytes of every node's text together.
    size_t TextBytes() const { return m_texts.size(); }
    std::string_view Text(TreeNodeId node) const;
    // A node made for an entry's last component (file image, size columns), whatever its
    // children; the others were made for a component that more components followed.
    bool IsLastNode(TreeNodeId node) const { return m_nodes[node].lastNode; }
    bool HasChildren(TreeNodeId node) const { return m_nodes[node].firstChild != kNoTreeNode; }
    uint64_t CompressedSize(TreeNodeId node) const { return m_nodes[node].compressedSize; }
    uint64_t UncompressedSize(TreeNodeId node) const { return m_nodes[node].uncompressedSize; }
    TreeNodeId Parent(TreeNodeId node) const { return m_nodes[node].parent; }
    TreeNodeId FirstChild(TreeNodeId node) const { return m_nodes[node].firstChild; }
    TreeNodeId NextSibling(TreeNodeId node) const { return m_nodes[node].nextSibling; }

    // Calls `visit(node, depth)` for the root (depth 0) and every node below it in tree order: a
    // node before its descendants, siblings in their order, as the window's tree lists its items.
    template <typename Visit> void VisitInTreeOrder(const Visit& visit) const;

private:
    struct Node {
        uint64_t compressedSize;
        uint64_t uncompressedSize;
        uint64_t textOffset;
        uint32_t textLength;
        TreeNodeId parent;
        TreeNodeId firstChild;
        TreeNodeId lastChild;
        TreeNodeId nextSibling;
        bool lastNode;
    };

    TreeNodeId AppendNode(TreeNodeId parent, std::string_view text, bool lastNode);
    size_t SlotOf(TreeNodeId parent, std::string_view text) const;
    void RebuildIndex(size_t slots);
    void OrderChildren(TreeNodeId node, std::vector<TreeNodeId>& scratch);

    std::vector<Node> m_nodes;
    std::string m_texts;
    // Open addressing over (parent, text): the index that makes a lookup among n siblings cost
    // the same as among two. Slots hold node ids; kNoTreeNode marks a free slot.
    std::vector<TreeNodeId> m_index;
    std::vector<std::string_view> m_components;
    // The nodes of the last path inserted, outermost first.
    std::vector<TreeNodeId> m_lastPath;
};

template <typename Visit> void ArchiveTree::VisitInTreeOrder(const Visit& visit) const {
    // Up by the parent links instead of a stack, which a name nesting 32,767 levels deep makes
    // large.
    TreeNodeId node = kRoot;
    size_t depth = 0;
    for (;;) {
        visit(node, depth);
        if (FirstChild(node) != kNoTreeNode) {
            node = FirstChild(node);
            ++depth;
            continue;
        }
        while (node != kRoot && NextSibling(node) == kNoTreeNode) {
            node = Parent(node);
            --depth;
        }
        if (node == kRoot) {
            return;
        }
        node = NextSibling(node);
    }
}

#endif
