/*
 * Keeps the flat list of visible rows in step with the item store. Update rebuilds the whole list
 * by a tree walk, but only when the list is stale, and every query calls it first. RowOf answers
 * from a remembered item, or else from an item-to-row index that is built on demand and dropped
 * whenever rows move. SetExpanded and ExpandAll both go through Splice, which rewrites only the
 * rows of the changed branch and leaves the rest of the list in place.
 */
#include "tree_row_model.h"

#include <algorithm>

TreeRowModel::TreeRowModel(TreeItemStore& store, bool hidesRoot)
    // An empty store has no rows to build.
    : m_store(store), m_hidesRoot(hidesRoot), m_stale(store.Size() > 0) {}

bool TreeRowModel::ShowsChildren(Index item) const {
    // Walks from the item up to the root, or up to a hidden root, whose own flag does not count.
    // Any collapsed item on the way hides the children.
    for (Index i = item; i != TreeItemStore::kNone && !IsHiddenRoot(i); i = m_store.Parent(i))
        if (!m_store.IsExpanded(i))
            return false;
    return true;
}

size_t TreeRowModel::VisibleDepth(Index item) const {
    const size_t depth = m_store.Depth(item);
    return m_hidesRoot ? depth - 1 : depth;
}

void TreeRowModel::TreeReplaced() {
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_rowOf.clear();
    m_rowOf.shrink_to_fit();
    m_rowOfValid = false;
    m_stale = true;
    m_rememberedItem = TreeItemStore::kNone;
}

bool TreeRowModel::ChildrenChanged(Index parent) {
    // Once stale, further changes cost nothing: not even the walk up to the root.
    if (m_stale || !ShowsChildren(parent))
        return false;
    m_stale = true;
    return true;
}

// The rows of item's branch below item, as they are when item's children are rows: each child,
// followed by its own branch when it is expanded.
template <typename Visit> void TreeRowModel::ForEachBranchRow(Index item, Visit visit) const {
    // Returning true for item itself enters its children without making item a row. Each child is
    // then visited, and the walk goes into a child's own children only while that child is
    // expanded.
    m_store.Walk(item, [&](Index i) {
        if (i == item)
            return true;
        visit(i);
        return m_store.IsExpanded(i);
    });
}

bool TreeRowModel::Update() {
    if (!m_stale)
        return false;
    m_stale = false;
    // The rebuild moves rows, so the item-to-row index no longer holds and must be dropped.
    m_rowOfValid = false;
    m_rows.clear();
    const Index root = m_store.Root();
    if (root != TreeItemStore::kNone) {
        if (!m_hidesRoot)
            m_rows.push_back(root);
        // A hidden root ends the ShowsChildren loop at once, so its children are always rows. A
        // visible but collapsed root leaves a single row: the root itself.
        if (ShowsChildren(root))
            ForEachBranchRow(root, [&](Index i) { m_rows.push_back(i); });
    }
    return true;
}

const std::vector<TreeRowModel::Index>& TreeRowModel::Items() {
    Update();
    return m_rows;
}

TreeRowModel::Index TreeRowModel::ItemAt(size_t row) {
    Update();
    return row < m_rows.size() ? m_rows[row] : TreeItemStore::kNone;
}

void TreeRowModel::IndexRows() {
    // UINT32_MAX marks an item that is not a row. The index is sized to the store, so any item
    // that existed when it was built can be looked up.
    m_rowOf.assign(m_store.Size(), UINT32_MAX);
    for (size_t row = 0; row < m_rows.size(); ++row)
        m_rowOf[m_rows[row]] = static_cast<uint32_t>(row);
    m_rowOfValid = true;
}

size_t TreeRowModel::RowOf(Index item) {
    Update();
    if (item == TreeItemStore::kNone)
        return kNoRow;
    // The row must still hold the item. A splice can shift rows without clearing the remembered
    // pair, so a stale pair falls through to the index.
    if (item == m_rememberedItem && m_rememberedRow < m_rows.size() &&
        m_rows[m_rememberedRow] == item)
        return m_rememberedRow;
    if (!m_rowOfValid)
        IndexRows();
    // Items added since the index was built are not rows yet, or the rows would be stale.
    if (item >= m_rowOf.size() || m_rowOf[item] == UINT32_MAX)
        return kNoRow;
    return m_rowOf[item];
}

void TreeRowModel::RememberRow(Index item, size_t row) {
    m_rememberedItem = item;
    m_rememberedRow = row;
}

size_t TreeRowModel::BranchStart(Index item) {
    Update();
    // A hidden root is not a row, so its children start the list at row 0.
    if (IsHiddenRoot(item))
        return 0;
    const size_t row = RowOf(item);
    // For example, an item at row 4 has its children start at row 5.
    return row == kNoRow ? kNoRow : row + 1;
}

template <typename Change> bool TreeRowModel::Splice(Index item, Change change) {
    const size_t start = BranchStart(item);
    // The item is not a row. Its flags still change, but no row moves, so the cached index stays
    // valid.
    if (start == kNoRow) {
        change();
        return false;
    }
    const auto showsBranch = [&] { return IsHiddenRoot(item) || m_store.IsExpanded(item); };
    size_t oldCount = 0;
    // These are the rows the branch takes up now, counted before the change alters the flags.
    if (showsBranch())
        ForEachBranchRow(item, [&](Index) { ++oldCount; });
    change();
    std::vector<Index> branch;
    if (showsBranch())
        ForEachBranchRow(item, [&](Index i) { branch.push_back(i); });
    const auto at = m_rows.begin() + static_cast<ptrdiff_t>(start);
    // Overwrite what both have in common, then insert or erase only the difference.
    const size_t common = std::min(oldCount, branch.size());
    // For example, expanding a branch from 3 to 5 rows overwrites 3 rows and inserts 2 at start+3.
    // Collapsing a branch from 5 rows to 0 copies nothing and erases all 5.
    std::copy(branch.begin(), branch.begin() + static_cast<ptrdiff_t>(common), at);
    if (branch.size() > oldCount)
        m_rows.insert(at + static_cast<ptrdiff_t>(common),
                      branch.begin() + static_cast<ptrdiff_t>(common), branch.end());
    else
        m_rows.erase(at + static_cast<ptrdiff_t>(common), at + static_cast<ptrdiff_t>(oldCount));
    // Every row after the branch may have shifted, so the index has to be rebuilt.
    m_rowOfValid = false;
    return true;
}

bool TreeRowModel::SetExpanded(Index item, bool expanded) {
    return Splice(item, [&] { m_store.SetExpanded(item, expanded); });
}

bool TreeRowModel::ExpandAll(Index item) {
    return Splice(item, [&] {
        // The walk also visits item itself, so item is expanded too. Only items that have children
        // get the flag.
        m_store.Walk(item, [&](Index i) {
            if (m_store.HasChildren(i))
                m_store.SetExpanded(i, true);
            return true;
        });
    });
}

size_t TreeRowModel::MemoryBytes() const {
    // Counts capacity, not size, so memory that is reserved but unused is included.
    return m_rows.capacity() * sizeof(Index) + m_rowOf.capacity() * sizeof(uint32_t);
}
