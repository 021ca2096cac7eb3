// The items of a tree-list control: a flat array of small nodes, one child array per node that has
// children, and all item texts packed as UTF-8 into one buffer. Items are numbered in the order
// they were added; wxTreeItemId carries that number together with the tree's generation, so ids
// from before a DeleteRoot are recognised as stale instead of naming new items.
#pragma once

#include <wx/string.h>
#include <wx/treebase.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

class TreeItemStore {
public:
    using Index = uint32_t;
    static constexpr Index kNone = UINT32_MAX;

    TreeItemStore() = default;
    TreeItemStore(const TreeItemStore&) = delete;
    TreeItemStore& operator=(const TreeItemStore&) = delete;

    wxTreeItemId ToId(Index index) const;
    // kNone for an invalid or stale id.
    Index FromId(const wxTreeItemId& id) const;

    // Removes every item; the ids handed out so far become stale.
    void Clear();
    // Replaces the whole tree by a single root item.
    Index AddRoot();
    // Room for this many more items and bytes of text, so a large fill does not regrow.
    void Reserve(size_t items, size_t textBytes);
    Index Append(Index parent);
    Index Root() const { return m_nodes.empty() ? kNone : 0; }
    size_t Size() const { return m_nodes.size(); }

    Index Parent(Index item) const { return m_nodes[item].parent; }
    size_t ChildCount(Index item) const;
    Index Child(Index item, size_t position) const;
    // Every item below this one, at any depth.
    size_t DescendantCount(Index item) const;
    bool HasChildren(Index item) const;
    size_t Depth(Index item) const;

    void SetText(Index item, int column, const wxString& text);
    // Sets every column's text of an item that has none yet, from UTF-8, in one block: for fills
    // of many items from a source that holds UTF-8 already.
    void SetTextsUtf8(Index item, const std::string_view* texts, size_t columns);
    wxString Text(Index item, int column) const;
    // -1, 0 or 1 as the texts of a column order by character codes, without converting them.
    int CompareText(Index a, Index b, int column) const;
    // Converts a stored text back; the bytes need not be NUL-terminated.
    static wxString Decode(const char* utf8, size_t length);
    // Calls visit(column, utf8, length) for each stored column text, without converting.
    void ForEachText(Index item, const std::function<void(int, const char*, size_t)>& visit) const;

    int Image(Index item) const { return m_nodes[item].image; }
    int SelectedImage(Index item) const { return m_nodes[item].selectedImage; }
    // Image indexes are kept in 16 bits; anything outside means no image.
    void SetImage(Index item, int image) { m_nodes[item].image = ImageIndex(image); }
    void SetSelectedImage(Index item, int image) {
        m_nodes[item].selectedImage = ImageIndex(image);
    }

    void SetData(Index item, wxTreeItemData* data);
    wxTreeItemData* Data(Index item) const;

    bool IsExpanded(Index item) const { return m_nodes[item].flags & kExpanded; }
    void SetExpanded(Index item, bool expanded) { SetFlag(item, kExpanded, expanded); }
    bool IsSelected(Index item) const { return m_nodes[item].flags & kSelected; }
    // Keeps the count of selected items, so an empty selection costs nothing to list.
    void SetSelected(Index item, bool selected);
    size_t SelectedCount() const { return m_selectedCount; }
    bool HasChildrenMark(Index item) const { return m_nodes[item].flags & kHasChildrenMark; }
    void SetHasChildrenMark(Index item, bool mark) { SetFlag(item, kHasChildrenMark, mark); }

    // Reorders the direct children of item by less(a, b); items that compare equal keep their
    // order.
    void SortChildren(Index item, const std::function<bool(Index, Index)>& less);

    // Visits item and its descendants in tree order; descend(i) decides whether i's children are
    // visited. Iterative, so deep trees cannot exhaust the stack.
    void Walk(Index item, const std::function<bool(Index)>& descend) const;

    // Memory held by the store, for measuring the cost per item.
    size_t MemoryBytes() const;

private:
    enum Flag : uint8_t { kExpanded = 1, kSelected = 2, kHasChildrenMark = 4 };
    static constexpr uint64_t kNoText = UINT64_MAX;

    struct Node {
        uint64_t text = kNoText; // offset of the item's text block in m_texts
        Index parent = kNone;
        Index children = kNone; // index into m_childLists
        int16_t image = -1;
        int16_t selectedImage = -1;
        uint8_t flags = 0;
    };

    static int16_t ImageIndex(int image) {
        return image >= 0 && image <= INT16_MAX ? static_cast<int16_t>(image) : -1;
    }
    void SetFlag(Index item, uint8_t flag, bool on);
    size_t BlockSize(uint64_t offset) const;
    // The stored bytes of one column; an empty span when the item has no such text.
    std::pair<const char*, size_t> TextSpan(Index item, int column) const;
    void CompactTexts();

    std::vector<Node> m_nodes;
    std::vector<std::vector<Index>> m_childLists;
    // Text blocks: a varint column count, then per column a varint length and UTF-8 bytes.
    std::vector<char> m_texts;
    size_t m_deadTextBytes = 0;
    // Scratch space for SetText, kept to spare an allocation per call.
    std::vector<std::pair<size_t, size_t>> m_spans;
    std::vector<char> m_block;
    std::unordered_map<Index, std::unique_ptr<wxTreeItemData>> m_data;
    size_t m_selectedCount = 0;
    uint32_t m_generation = 1;
};
