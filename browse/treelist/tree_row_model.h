// The visible rows of a tree-list control as a flat list: the items whose ancestors are all
// expanded, in tree order. A flat list lets drawing, hit-testing and keyboard moves cost the same
// with ten rows as with a million. Expanding or collapsing splices only that branch into or out
// of the list; other changes (appending, sorting) mark it stale, and it is rebuilt once, when next
// asked for.
#pragma once

#include "tree_item_store.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class TreeRowModel {
public:
    using Index = TreeItemStore::Index;
    static constexpr size_t kNoRow = static_cast<size_t>(-1);

    // With hidesRoot the root is never a row and its children are the top-level rows.
    TreeRowModel(TreeItemStore& store, bool hidesRoot);
    TreeRowModel(const TreeRowModel&) = delete;
    TreeRowModel& operator=(const TreeRowModel&) = delete;

    bool IsHiddenRoot(Index item) const {
        return m_hidesRoot && item != TreeItemStore::kNone && item == m_store.Root();
    }
    // Whether the item's children are rows: it is expanded, and so are its ancestors.
    bool ShowsChildren(Index item) const;
    // The row's indentation level: the item's depth, less one below a hidden root.
    size_t VisibleDepth(Index item) const;

    // The store has a new tree (or none): drops the rows and the memory they held.
    void TreeReplaced();
    // The children of parent were added to or reordered. Marks the rows stale when those
    // children are rows; returns whether this call did so, so that a caller appending a million
    // items in a row acts once.
    bool ChildrenChanged(Index parent);
    bool IsStale() const { return m_stale; }
    // Rebuilds stale rows; returns whether it did. Every query below does this first.
    bool Update();

    const std::vector<Index>& Items();
    size_t Count() { return Items().size(); }
    // TreeItemStore::kNone past the last row.
    Index ItemAt(size_t row);
    // kNoRow when the item is not a row.
    size_t RowOf(Index item);
    // Tells the row of an item the caller keeps asking about (the focus), so that RowOf answers
    // for it without indexing every item after the rows changed.
    void RememberRow(Index item, size_t row);

    // Set the expansion of item, or of item and every item below it, and splice the rows of its
    // branch. Return whether the rows changed, which they do only when item's branch is shown.
    bool SetExpanded(Index item, bool expanded);
    bool ExpandAll(Index item);

    size_t MemoryBytes() const;

private:
    template <typename Visit> void ForEachBranchRow(Index item, Visit visit) const;
    // Row at which the item's children start, or kNoRow when the item is not a row.
    size_t BranchStart(Index item);
    // Applies change (to expansion flags in item's branch) and replaces the branch's rows.
    template <typename Change> bool Splice(Index item, Change change);
    void IndexRows();

    TreeItemStore& m_store;
    const bool m_hidesRoot;
    std::vector<Index> m_rows;
    bool m_stale;
    // Row of each item, indexed on demand and dropped whenever rows move.
    std::vector<uint32_t> m_rowOf;
    bool m_rowOfValid = false;
    Index m_rememberedItem = TreeItemStore::kNone;
    size_t m_rememberedRow = kNoRow;
};
