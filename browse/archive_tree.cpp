/*
 * Builds an in-memory tree of archive entry paths. Nodes sit in one vector, linked by first-child,
 * last-child and next-sibling ids, and all their names are packed into one string addressed by
 * offset and length. An open-addressing hash index keyed by parent and name finds a child;
 * InsertEntryPath first reuses the folders its path shares with the previous path. Order sorts
 * every node's children, folders first, then by bytes. Clear leaves a lone root, node 0, whose
 * text is kRootText.
 */
#include "browse/archive_tree.h"

#include "archive/archive.h"
#include "browse/entry_path.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

// A crafted entry count must not turn into a huge allocation; beyond this the vectors grow.
constexpr uint64_t kMaxReservedNodes = uint64_t{1} << 22;

size_t HashOf(TreeNodeId parent, std::string_view text) {
    // The parent id is mixed in through a multiply, so equal names under different parents usually
    // land in different slots.
    return std::hash<std::string_view>{}(text) ^ (size_t{parent} * 0x9E3779B97F4A7C15u);
}

// Character codes are the bytes, compared unsigned.
int CompareTexts(std::string_view a, std::string_view b) {
    // memcmp compares the bytes as unsigned char. When one text is a prefix of the other, the
    // shorter comes first, so "ab" sorts before "abc".
    const int common = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    if (common != 0) {
        return common < 0 ? -1 : 1;
    }
    if (a.size() == b.size()) {
        return 0;
    }
    return a.size() < b.size() ? -1 : 1;
}

} // namespace

ArchiveTree::ArchiveTree() {
    Clear();
}

void ArchiveTree::Clear() {
    m_lastPath.clear();
    m_nodes.clear();
    m_texts.clear();
    // Sixteen slots: a power of two, as the mask in SlotOf requires.
    m_index.assign(16, kNoTreeNode);
    // The root has zero sizes and no parent, siblings or children. Its text is the first bytes of
    // m_texts.
    m_nodes.push_back(Node{0, 0, 0, 0, kNoTreeNode, kNoTreeNode, kNoTreeNode, kNoTreeNode, false});
    m_texts.assign(kRootText);
    m_nodes[kRoot].textLength = static_cast<uint32_t>(kRootText.size());
}

void ArchiveTree::Reserve(uint64_t entryCount) {
    const uint64_t entries = std::min(entryCount, kMaxReservedNodes);
    // Folder nodes come on top of the entries; pages reserved but never used cost nothing.
    const uint64_t nodes = entries + entries / 4 + 64;
    m_nodes.reserve(nodes);
    // A guess at the names' length; pages reserved but never used cost nothing.
    m_texts.reserve(m_texts.size() + entries * 24);
    size_t slots = m_index.size();
    // The slot count doubles until it is at least twice the node count, keeping the index half
    // full at most: for 1314 nodes, 16 grows to 4096. It only ever grows here.
    while (slots < 2 * nodes) {
        slots *= 2;
    }
    if (slots != m_index.size()) {
        RebuildIndex(slots);
    }
}

std::string_view ArchiveTree::Text(TreeNodeId node) const {
    return std::string_view(m_texts).substr(m_nodes[node].textOffset, m_nodes[node].textLength);
}

size_t ArchiveTree::SlotOf(TreeNodeId parent, std::string_view text) const {
    const size_t mask = m_index.size() - 1;
    // Linear probing. It stops at the slot of the matching node, or at the first empty slot, which
    // is where that name would go. An empty slot always exists because the index is kept at most
    // half full.
    for (size_t slot = HashOf(parent, text) & mask;; slot = (slot + 1) & mask) {
        const TreeNodeId node = m_index[slot];
        if (node == kNoTreeNode || (m_nodes[node].parent == parent && Text(node) == text)) {
            return slot;
        }
    }
}

bool ArchiveTree::FindChildByText(TreeNodeId& node, std::string_view component) const {
    // An out-of-range node id returns false rather than indexing past m_nodes.
    if (node >= m_nodes.size()) {
        return false;
    }
    const TreeNodeId child = m_index[SlotOf(node, component)];
    if (child == kNoTreeNode) {
        return false;
    }
    node = child;
    return true;
}

TreeNodeId ArchiveTree::FindPath(std::string_view path) const {
    TreeNodeId node = kRoot;
    size_t start = 0;
    // Every component must match, empty ones included: "a//b" looks for an empty name under a, and
    // "" looks for an empty name under the root.
    while (start <= path.size()) {
        const size_t end = std::min(path.find('/', start), path.size());
        if (!FindChildByText(node, path.substr(start, end - start))) {
            return kNoTreeNode;
        }
        start = end + 1;
    }
    return node;
}

TreeNodeId ArchiveTree::InsertEntryPath(std::string_view entryPath,
                                        const archive_entry_info& info) {
    SplitEntryPath(entryPath, m_components);
    TreeNodeId node = kRoot;
    // Archives list entries folder by folder: the folders that this path shares with the one
    // before are found without a look into the index.
    size_t shared = 0;
    while (shared < m_components.size() && shared < m_lastPath.size() &&
           Text(m_lastPath[shared]) == m_components[shared]) {
        node = m_lastPath[shared];
        ++shared;
    }
    // m_lastPath now holds the shared prefix. The loop below extends it to the full path for the
    // next call.
    m_lastPath.resize(shared);
    for (size_t i = shared; i < m_components.size(); ++i) {
        const std::string_view component = m_components[i];
        const size_t slot = SlotOf(node, component);
        // An existing node is reused and its sizes are left untouched, so a repeated path keeps
        // the sizes from its first insertion.
        if (m_index[slot] != kNoTreeNode) {
            node = m_index[slot];
            m_lastPath.push_back(node);
            continue;
        }
        const bool lastNode = i + 1 == m_components.size();
        node = AppendNode(node, component, lastNode);
        // The slot from SlotOf is still valid, because no rebuild has happened since that lookup.
        m_index[slot] = node;
        m_lastPath.push_back(node);
        if (lastNode) {
            m_nodes[node].compressedSize = info.compressed_size;
            m_nodes[node].uncompressedSize = info.uncompressed_size;
        }
        // Half-full at most, so that probe runs stay short.
        if (2 * m_nodes.size() > m_index.size()) {
            // The rebuild comes after the slot is written, so the new node is rehashed with all
            // the others.
            RebuildIndex(2 * m_index.size());
        }
    }
    // A path with no components yields kNoTreeNode.
    return m_components.empty() ? kNoTreeNode : node;
}

TreeNodeId ArchiveTree::AppendNode(TreeNodeId parent, std::string_view text, bool lastNode) {
    const auto node = static_cast<TreeNodeId>(m_nodes.size());
    // The text offset is the current end of m_texts, so a node's text stays where it is once
    // appended.
    m_nodes.push_back(Node{0, 0, m_texts.size(), static_cast<uint32_t>(text.size()), parent,
                           kNoTreeNode, kNoTreeNode, kNoTreeNode, lastNode});
    m_texts.append(text);
    Node& parentNode = m_nodes[parent];
    // Keeping lastChild makes each append constant-time.
    if (parentNode.lastChild == kNoTreeNode) {
        parentNode.firstChild = node;
    } else {
        m_nodes[parentNode.lastChild].nextSibling = node;
    }
    parentNode.lastChild = node;
    return node;
}

void ArchiveTree::RebuildIndex(size_t slots) {
    m_index.assign(slots, kNoTreeNode);
    // Starts at 1 because the root is never in the index. Each node is written to the slot SlotOf
    // returns for its parent and text.
    for (TreeNodeId node = 1; node < m_nodes.size(); ++node) {
        m_index[SlotOf(m_nodes[node].parent, Text(node))] = node;
    }
}

void ArchiveTree::Order() {
    std::vector<TreeNodeId> scratch;
    // Sorts each node's children in turn, reusing one scratch vector across all nodes.
    for (TreeNodeId node = 0; node < m_nodes.size(); ++node) {
        OrderChildren(node, scratch);
    }
}

void ArchiveTree::OrderChildren(TreeNodeId node, std::vector<TreeNodeId>& scratch) {
    scratch.clear();
    for (TreeNodeId child = FirstChild(node); child != kNoTreeNode; child = NextSibling(child)) {
        scratch.push_back(child);
    }
    if (scratch.size() < 2) {
        return;
    }
    // Children that have children come first, then byte order decides. For example, folder "z"
    // comes before file "a".
    std::sort(scratch.begin(), scratch.end(), [this](TreeNodeId a, TreeNodeId b) {
        if (HasChildren(a) != HasChildren(b)) {
            return HasChildren(a);
        }
        return CompareTexts(Text(a), Text(b)) < 0;
    });
    m_nodes[node].firstChild = scratch.front();
    m_nodes[node].lastChild = scratch.back();
    // Relinks the children in sorted order. The index needs no rebuild, since it maps parent and
    // text to a node, not to a position.
    for (size_t i = 0; i + 1 < scratch.size(); ++i) {
        m_nodes[scratch[i]].nextSibling = scratch[i + 1];
    }
    m_nodes[scratch.back()].nextSibling = kNoTreeNode;
}
