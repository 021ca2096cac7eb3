// The item area of a tree-list control: it draws the visible rows that its row model lists,
// scrolls them, and turns mouse and keys into selection, expansion and tree events.
#pragma once

#include "tree_item_store.h"
#include "tree_row_model.h"

#include <wx/treebase.h>
#include <wx/window.h>

#include <cstddef>
#include <functional>
#include <vector>

class wxImageList;
class TreeListCtrl;
class TreeListHeaderWindow;

class TreeListMainWindow : public wxWindow {
public:
    using Index = TreeItemStore::Index;
    static constexpr size_t kNoRow = TreeRowModel::kNoRow;

    TreeListMainWindow(TreeListCtrl* owner, TreeItemStore& store, TreeListHeaderWindow& header,
                       long treeStyle);

    void SetImageList(wxImageList* imageList);
    wxImageList* GetImageList() const { return m_imageList; }

    // Told by the control after it changed the items.
    void TreeReplaced();
    void ItemAdded(Index parent);
    void ItemChanged();
    void ChildrenReordered(Index parent);
    void ColumnsChanged();

    void Expand(Index item);
    void Collapse(Index item);
    void Toggle(Index item);
    // Expands the item and every item below it.
    void ExpandBranch(Index item);

    void SelectItem(Index item, bool select);
    void UnselectAll();
    void SelectAll();
    Index GetFocusedItem() const { return m_focus; }
    void SetFocusedItem(Index item);

    void EnsureVisible(Index item);
    bool IsVisible(Index item) { return RowOf(item) != kNoRow; }

    // Rows and their geometry, in client coordinates.
    size_t GetRowCount();
    Index GetRowItem(size_t row);
    size_t RowOf(Index item);
    size_t GetFirstRow() const { return m_firstRow; }
    int GetRowHeight() const { return m_rowHeight; }
    int GetScrollX() const { return m_scrollX; }
    wxRect GetRowRect(size_t row) const;
    wxRect GetExpanderRect(size_t row);
    // The row under the point, or kNoRow; onExpander tells whether the point is on its expander.
    size_t HitTest(const wxPoint& point, bool* onExpander = nullptr);
    // Makes row the top row, as far as the scroll range allows.
    void ScrollToRow(size_t row);
    void ScrollToX(int x);

    size_t MemoryBytes() const;

protected:
    void DoThaw() override;
    void OnInternalIdle() override;

private:
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnScroll(wxScrollWinEvent& event);
    void OnMouseWheel(wxMouseEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftDClick(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnChar(wxKeyEvent& event);
    void OnFocusChanged(wxFocusEvent& event);

    bool IsMultiple() const { return m_style & wxTR_MULTIPLE; }
    bool HasButtons() const { return m_style & wxTR_HAS_BUTTONS; }
    // Brings the rows up to date, and the top row within them.
    void EnsureRows();
    // The items of the rows, top to bottom, after EnsureRows.
    const std::vector<Index>& Rows();
    // Runs an expansion change of the row model; splice tells whether rows moved.
    void SpliceRows(const std::function<bool()>& splice);
    void ClampFirstRow();
    void UnselectBelow(Index item);
    // Whether item is a descendant of ancestor.
    bool IsBelow(Index item, Index ancestor) const;
    void RequestRefresh();
    void LayoutChanged();
    void UpdateScrollbars();
    size_t PageRows() const;
    size_t MaxFirstRow();
    void ScrollRowIntoView(size_t row);

    void ClickRow(size_t row, bool control, bool shift);
    void MoveCursor(size_t row, bool control, bool shift);
    // The row an arrow, Home, End or page key moves to from the focus row; kNoRow for other keys.
    size_t NavigationTarget(int key, size_t focusRow);
    // Left, Right, + - and * on the row; returns whether the key was one of them.
    bool BranchKey(int key, size_t row);
    // Left: closes an open item, or else moves to its parent.
    void StepOut(Index item);
    // Right: opens a closed item, or else moves to its first child.
    void StepIn(size_t row);
    // Enter activates the item, Space selects it (Ctrl+Space toggles it) and Ctrl+A selects every
    // row; returns whether the key was one of them.
    bool SelectionKey(const wxKeyEvent& event, Index item);
    void SelectOnly(Index item);
    void SelectRows(size_t from, size_t to);
    void TypeAhead(wxChar c);
    size_t FindRowStartingWith(const wxString& prefix, size_t start);
    // Returns whether the event was allowed (not vetoed); handled tells whether anyone processed
    // it.
    bool SendTreeEvent(wxEventType type, Index item, bool* handled = nullptr);
    void SelectionChanged();

    int ColumnWidth(size_t column) const;
    wxAlignment ColumnAlignment(size_t column) const;
    // Left edge of the item's expander, from the main column's left edge.
    int ExpanderX(Index item) const;
    void DrawRow(wxDC& dc, Index item, int y);
    // The selection highlight, from contentX in the main column unless it spans the whole row,
    // and the focus frame.
    void DrawRowBackground(wxDC& dc, Index item, const wxRect& rowRect, int contentX);
    // Returns where the main column's text begins: after the image, if one was drawn.
    int DrawExpanderAndImage(wxDC& dc, Index item, int y, int contentX);
    void DrawTexts(wxDC& dc, Index item, int y, int textX);
    // Text between left and right, cut with an ellipsis when it is too long.
    void DrawCellText(wxDC& dc, wxString text, int left, int right, int y, wxAlignment alignment);

    TreeListCtrl* m_owner;
    TreeItemStore& m_store;
    TreeListHeaderWindow& m_header;
    long m_style;
    wxImageList* m_imageList = nullptr;

    TreeRowModel m_rows;

    Index m_focus = TreeItemStore::kNone;
    Index m_anchor = TreeItemStore::kNone;
    size_t m_firstRow = 0;
    int m_scrollX = 0;
    int m_wheelRemainder = 0;
    bool m_scrollbarsStale = false;
    bool m_refreshPending = false;

    wxString m_typed;
    wxLongLong m_lastTypedAt = 0;

    int m_rowHeight;
    int m_indent;
    int m_margin;
};
