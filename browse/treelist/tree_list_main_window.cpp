/*
 * Draws and drives the item area of a tree-list control. It paints only the rows in the damaged
 * band, turns clicks, keys and typed text into selection, expansion and scrolling, and sends
 * wxTreeEvents through the owning control. Item state lives in the shared TreeItemStore. The flat
 * list of visible rows lives in m_rows and is rebuilt lazily, so readers go through Rows,
 * GetRowItem or RowOf, which call EnsureRows first. Changes that add or remove rows go through
 * SpliceRows, and frequent changes only set m_scrollbarsStale and ask for one repaint. Vertical
 * scrolling counts rows from the top row m_firstRow; horizontal scrolling counts pixels in
 * m_scrollX and moves the header along with it.
 */
#include "tree_list_main_window.h"

#include "tree_list_ctrl.h"
#include "tree_list_header_window.h"

#include <wx/control.h>
#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/imaglist.h>
#include <wx/renderer.h>
#include <wx/settings.h>
#include <wx/time.h>
#include <wx/treectrl.h>

#include <algorithm>
#include <climits>

namespace {

// Typing more than this long after the previous key starts a new search.
constexpr long kTypeAheadPauseMs = 1000;

// Scrollbar positions and ranges are ints, so a row count above INT_MAX is capped rather than
// wrapped to a negative value.
int ClampToInt(size_t value) {
    return static_cast<int>(std::min<size_t>(value, INT_MAX));
}

} // namespace

TreeListMainWindow::TreeListMainWindow(TreeListCtrl* owner, TreeItemStore& store,
                                       TreeListHeaderWindow& header, long treeStyle)
    : wxWindow(owner, wxID_ANY, wxDefaultPosition, wxDefaultSize,
               wxWANTS_CHARS | wxVSCROLL | wxHSCROLL | wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE),
      m_owner(owner), m_store(store), m_header(header), m_style(treeStyle),
      m_rows(store, treeStyle & wxTR_HIDE_ROOT) {
    // The paint handler clears the background itself, and wxAutoBufferedPaintDC needs this style
    // so the system erase step is skipped.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOX));
    // Text height plus padding, for example 15 + 8 = 23 pixels at 100% scaling; SetImageList may
    // raise it for taller images.
    m_rowHeight = GetCharHeight() + FromDIP(8);
    m_indent = FromDIP(20);
    m_margin = FromDIP(4);

    Bind(wxEVT_PAINT, &TreeListMainWindow::OnPaint, this);
    Bind(wxEVT_SIZE, &TreeListMainWindow::OnSize, this);
    Bind(wxEVT_MOUSEWHEEL, &TreeListMainWindow::OnMouseWheel, this);
    Bind(wxEVT_LEFT_DOWN, &TreeListMainWindow::OnLeftDown, this);
    Bind(wxEVT_LEFT_DCLICK, &TreeListMainWindow::OnLeftDClick, this);
    Bind(wxEVT_KEY_DOWN, &TreeListMainWindow::OnKeyDown, this);
    Bind(wxEVT_CHAR, &TreeListMainWindow::OnChar, this);
    Bind(wxEVT_SET_FOCUS, &TreeListMainWindow::OnFocusChanged, this);
    Bind(wxEVT_KILL_FOCUS, &TreeListMainWindow::OnFocusChanged, this);
    // The window does its own scrolling, so arrow clicks, page clicks and thumb drags on both
    // scrollbars all go to OnScroll.
    for (const auto& type :
         {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP,
          wxEVT_SCROLLWIN_LINEDOWN, wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN,
          wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE})
        Bind(type, &TreeListMainWindow::OnScroll, this);
}

void TreeListMainWindow::SetImageList(wxImageList* imageList) {
    m_imageList = imageList;
    // Recomputed from the text height each time, so a list with smaller images can shrink the rows
    // again. For example, 15 + 8 = 23 against 32-pixel images + 4 = 36 gives 36 rows; a null or
    // empty list keeps 23.
    int height = GetCharHeight() + FromDIP(8);
    if (imageList != nullptr && imageList->GetImageCount() > 0)
        height = std::max(height, imageList->GetSize().y + FromDIP(4));
    m_rowHeight = height;
    LayoutChanged();
}

// ---------------------------------------------------------------------------------------------
// Notifications from the control

void TreeListMainWindow::TreeReplaced() {
    // Indexes from the old tree no longer name the same items, so focus, anchor, scroll position
    // and type-ahead text are reset before the layout is redone.
    m_rows.TreeReplaced();
    m_focus = m_anchor = TreeItemStore::kNone;
    m_firstRow = 0;
    m_typed.clear();
    LayoutChanged();
}

void TreeListMainWindow::ItemAdded(Index parent) {
    // Only flags and at most one refresh request: a listing appends a million items in a row.
    // The rows are rebuilt at the next paint and the scrollbars at the next idle time.
    if (m_rows.ChildrenChanged(parent))
        m_scrollbarsStale = true;
    RequestRefresh();
}

void TreeListMainWindow::ItemChanged() {
    RequestRefresh();
}

// A reorder keeps the row count, so the scrollbars stay as they are; a repaint is asked for only
// when the row list reports a change.
void TreeListMainWindow::ChildrenReordered(Index parent) {
    if (m_rows.ChildrenChanged(parent))
        RequestRefresh();
}

void TreeListMainWindow::ColumnsChanged() {
    LayoutChanged();
}

// ---------------------------------------------------------------------------------------------
// Rows

void TreeListMainWindow::EnsureRows() {
    // A rebuild can shrink the row count, so the top row is pulled back to keep the last page
    // full.
    if (m_rows.Update())
        ClampFirstRow();
}

// Every read of the visible rows passes through here, so a pending rebuild happens before the
// vector is used.
const std::vector<TreeListMainWindow::Index>& TreeListMainWindow::Rows() {
    EnsureRows();
    return m_rows.Items();
}

size_t TreeListMainWindow::GetRowCount() {
    return Rows().size();
}

TreeListMainWindow::Index TreeListMainWindow::GetRowItem(size_t row) {
    EnsureRows();
    return m_rows.ItemAt(row);
}

size_t TreeListMainWindow::RowOf(Index item) {
    EnsureRows();
    return m_rows.RowOf(item);
}

void TreeListMainWindow::SpliceRows(const std::function<bool()>& splice) {
    // Up to date first: a rebuild inside the splice would leave the top row unchecked.
    EnsureRows();
    // The splice reports whether rows changed; only then does the top row need clamping and the
    // scrollbars need redoing.
    if (splice()) {
        ClampFirstRow();
        LayoutChanged();
    }
}

// ---------------------------------------------------------------------------------------------
// Expansion

void TreeListMainWindow::Expand(Index item) {
    // Already expanded items and leaves return without sending any event. SendTreeEvent returns
    // false when a handler vetoes, which stops the expansion. Rows are spliced only after
    // EXPANDING, so children a handler appends at that point are shown at once.
    if (m_store.IsExpanded(item) || !m_store.HasChildren(item))
        return;
    if (!SendTreeEvent(wxEVT_TREE_ITEM_EXPANDING, item))
        return;
    SpliceRows([&] { return m_rows.SetExpanded(item, true); });
    SendTreeEvent(wxEVT_TREE_ITEM_EXPANDED, item);
}

void TreeListMainWindow::Collapse(Index item) {
    // The hidden root stays expanded: its children are the top-level rows.
    if (!m_store.IsExpanded(item) || m_rows.IsHiddenRoot(item))
        return;
    if (!SendTreeEvent(wxEVT_TREE_ITEM_COLLAPSING, item))
        return;
    // Runs before the splice, so focus and anchor move to the collapsing item and SEL_CHANGED goes
    // out before COLLAPSED.
    UnselectBelow(item);
    SpliceRows([&] { return m_rows.SetExpanded(item, false); });
    SendTreeEvent(wxEVT_TREE_ITEM_COLLAPSED, item);
}

// Goes through Expand and Collapse, so their vetoes and the hidden-root rule apply in both
// directions.
void TreeListMainWindow::Toggle(Index item) {
    if (m_store.IsExpanded(item))
        Collapse(item);
    else
        Expand(item);
}

// Unlike Expand, sends no EXPANDING event, so it cannot be vetoed, and sends one EXPANDED event
// for the top of the branch only.
void TreeListMainWindow::ExpandBranch(Index item) {
    if (!m_store.HasChildren(item))
        return;
    SpliceRows([&] { return m_rows.ExpandAll(item); });
    SendTreeEvent(wxEVT_TREE_ITEM_EXPANDED, item);
}

// Strictly below: the walk starts at the item's parent, so an item is not below itself, and kNone
// is below nothing.
bool TreeListMainWindow::IsBelow(Index item, Index ancestor) const {
    if (item == TreeItemStore::kNone)
        return false;
    for (Index i = m_store.Parent(item); i != TreeItemStore::kNone; i = m_store.Parent(i))
        if (i == ancestor)
            return true;
    return false;
}

// Collapsing hides the descendants, and a hidden selection would be acted on unseen.
void TreeListMainWindow::UnselectBelow(Index item) {
    // A focus or anchor inside the collapsing branch moves to the branch's top item, so the arrow
    // keys and Shift ranges start from a row that stays on screen.
    if (IsBelow(m_focus, item))
        m_focus = item;
    if (IsBelow(m_anchor, item))
        m_anchor = item;
    // With nothing selected anywhere, the walk over a possibly huge branch is skipped.
    if (m_store.SelectedCount() == 0)
        return;
    bool changed = false;
    m_store.Walk(item, [&](Index i) {
        if (i != item && m_store.IsSelected(i)) {
            m_store.SetSelected(i, false);
            changed = true;
        }
        // The callback's result is whether any selection remains, so the walk need not go on once
        // the last one has been cleared.
        return m_store.SelectedCount() > 0;
    });
    if (changed)
        SelectionChanged();
}

// ---------------------------------------------------------------------------------------------
// Selection

void TreeListMainWindow::SelectItem(Index item, bool select) {
    // Selecting also moves focus and anchor; unselecting moves neither. Neither case sends
    // SEL_CHANGED, which is sent only for user actions.
    if (select) {
        if (!IsMultiple())
            UnselectAll();
        m_store.SetSelected(item, true);
        m_focus = m_anchor = item;
    } else {
        m_store.SetSelected(item, false);
    }
    RequestRefresh();
}

void TreeListMainWindow::UnselectAll() {
    if (m_store.SelectedCount() == 0)
        return;
    // Selected items are nearly always rows; only fall back to the whole tree when needed.
    const std::vector<Index>& rows = Rows();
    // Stops as soon as the count reaches zero. For example, one selected item on row 3 of a
    // million rows costs four steps.
    for (size_t row = 0; row < rows.size() && m_store.SelectedCount() > 0; ++row)
        m_store.SetSelected(rows[row], false);
    // Reached only when selected items remain inside collapsed branches, which the row loop cannot
    // see.
    if (m_store.SelectedCount() > 0 && m_store.Root() != TreeItemStore::kNone) {
        m_store.Walk(m_store.Root(), [&](Index i) {
            m_store.SetSelected(i, false);
            return m_store.SelectedCount() > 0;
        });
    }
    RequestRefresh();
}

void TreeListMainWindow::SelectAll() {
    // Does nothing in single-selection style; in multiple style it selects only rows, and items in
    // collapsed branches keep their state.
    if (!IsMultiple())
        return;
    for (Index item : Rows())
        m_store.SetSelected(item, true);
    RequestRefresh();
}

// The anchor moves too, so the next Shift range starts from this item; the selection itself is
// unchanged.
void TreeListMainWindow::SetFocusedItem(Index item) {
    m_focus = item;
    m_anchor = item;
    RequestRefresh();
}

// Neither repaints nor sends an event; callers follow up with SelectionChanged.
void TreeListMainWindow::SelectOnly(Index item) {
    UnselectAll();
    m_store.SetSelected(item, true);
}

// Adds the inclusive range to the selection without clearing anything, given in either order and
// cut at the last row. For example, 7 to 3 selects rows 3 through 7.
void TreeListMainWindow::SelectRows(size_t from, size_t to) {
    if (from > to)
        std::swap(from, to);
    const std::vector<Index>& rows = Rows();
    for (size_t row = from; row <= to && row < rows.size(); ++row)
        m_store.SetSelected(rows[row], true);
}

void TreeListMainWindow::SelectionChanged() {
    RequestRefresh();
    // The event names the focused item, so callers set m_focus before calling this.
    SendTreeEvent(wxEVT_TREE_SEL_CHANGED, m_focus);
}

// ---------------------------------------------------------------------------------------------
// Scrolling

void TreeListMainWindow::EnsureVisible(Index item) {
    // Expands each ancestor from the nearest upward; the hidden root is skipped because it is
    // never a row and stays expanded.
    for (Index i = m_store.Parent(item); i != TreeItemStore::kNone; i = m_store.Parent(i)) {
        if (!m_rows.IsHiddenRoot(i))
            Expand(i);
    }
    const size_t row = RowOf(item);
    if (row != kNoRow)
        ScrollRowIntoView(row);
}

size_t TreeListMainWindow::PageRows() const {
    // Whole rows that fit in the window, and at least one even when the window is shorter than a
    // row. For example, 230 pixels at 23 per row gives 10.
    return static_cast<size_t>(std::max(1, GetClientSize().y / m_rowHeight));
}

size_t TreeListMainWindow::MaxFirstRow() {
    const size_t rows = m_rows.Count();
    const size_t page = PageRows();
    // The highest top row that still fills the window. For example, 100 rows and a page of 10 give
    // 90; fewer rows than a page give 0.
    return rows > page ? rows - page : 0;
}

void TreeListMainWindow::ClampFirstRow() {
    m_firstRow = std::min(m_firstRow, MaxFirstRow());
}

void TreeListMainWindow::ScrollToRow(size_t row) {
    EnsureRows();
    // Requests past the end stop at the last full page; while frozen the scrollbar thumb is left
    // alone.
    row = std::min(row, MaxFirstRow());
    if (row == m_firstRow)
        return;
    m_firstRow = row;
    if (!IsFrozen())
        SetScrollPos(wxVERTICAL, ClampToInt(row));
    Refresh();
}

void TreeListMainWindow::ScrollToX(int x) {
    // The range is the column total minus the window width, for example 900 − 600 gives 0 to 300.
    // The header is scrolled by the same difference so its columns stay above their cells.
    const int range = std::max(0, m_header.GetTotalWidth() - GetClientSize().x);
    x = std::clamp(x, 0, range);
    if (x == m_scrollX)
        return;
    m_header.ScrollWindow(m_scrollX - x, 0);
    m_scrollX = x;
    if (!IsFrozen())
        SetScrollPos(wxHORIZONTAL, x);
    Refresh();
}

void TreeListMainWindow::ScrollRowIntoView(size_t row) {
    // Scrolls as little as possible. A row above the top becomes the top row; a row below becomes
    // the bottom one. For example, top 0, page 10 and row 15 give top row 6, showing rows 6 to 15.
    const size_t page = PageRows();
    if (row < m_firstRow)
        ScrollToRow(row);
    else if (row >= m_firstRow + page)
        ScrollToRow(row - page + 1);
}

void TreeListMainWindow::UpdateScrollbars() {
    m_scrollbarsStale = false;
    EnsureRows();
    ClampFirstRow();
    const wxSize client = GetClientSize();
    SetScrollbar(wxVERTICAL, ClampToInt(m_firstRow), ClampToInt(PageRows()),
                 ClampToInt(m_rows.Count()));
    const int width = m_header.GetTotalWidth();
    // Columns may have narrowed or the window widened since the last scroll, so the offset is
    // clamped again and the header moved by the same amount.
    const int x = std::clamp(m_scrollX, 0, std::max(0, width - client.x));
    if (x != m_scrollX) {
        m_header.ScrollWindow(m_scrollX - x, 0);
        m_scrollX = x;
    }
    SetScrollbar(wxHORIZONTAL, m_scrollX, client.x, width);
}

void TreeListMainWindow::RequestRefresh() {
    // Collapses bursts of changes into one Refresh; OnPaint clears the flag, so a million
    // ItemAdded calls before the next paint cost one request.
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    Refresh();
}

void TreeListMainWindow::LayoutChanged() {
    m_scrollbarsStale = true;
    // While frozen, scrollbar work waits for DoThaw; the stale flag remembers that it is owed.
    if (IsFrozen()) {
        RequestRefresh();
        return;
    }
    UpdateScrollbars();
    RequestRefresh();
}

void TreeListMainWindow::DoThaw() {
    wxWindow::DoThaw();
    // Pays the scrollbar work owed from frozen changes, then repaints everything, since painting
    // was held back while frozen.
    if (m_scrollbarsStale || m_rows.IsStale())
        UpdateScrollbars();
    Refresh();
}

void TreeListMainWindow::OnInternalIdle() {
    wxWindow::OnInternalIdle();
    // Where scrollbars catch up after bulk ItemAdded calls: once per idle pass instead of once per
    // item.
    if (!IsFrozen() && (m_scrollbarsStale || m_rows.IsStale()))
        UpdateScrollbars();
}

void TreeListMainWindow::OnSize(wxSizeEvent& event) {
    UpdateScrollbars();
    Refresh();
    event.Skip();
}

void TreeListMainWindow::OnScroll(wxScrollWinEvent& event) {
    const bool vertical = event.GetOrientation() == wxVERTICAL;
    // Vertical units are rows and horizontal units are pixels. A line is one row or 16 DIP, and a
    // page is the window's rows or width.
    const long position = vertical ? static_cast<long>(m_firstRow) : m_scrollX;
    const long line = vertical ? 1 : FromDIP(16);
    const long page = vertical ? static_cast<long>(PageRows()) : GetClientSize().x;
    long target = position;
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_SCROLLWIN_TOP)
        target = 0;
    else if (type == wxEVT_SCROLLWIN_BOTTOM)
        target = LONG_MAX;
    else if (type == wxEVT_SCROLLWIN_LINEUP)
        target = position - line;
    else if (type == wxEVT_SCROLLWIN_LINEDOWN)
        target = position + line;
    else if (type == wxEVT_SCROLLWIN_PAGEUP)
        target = position - page;
    else if (type == wxEVT_SCROLLWIN_PAGEDOWN)
        target = position + page;
    else
        target = event.GetPosition();
    // Negative results from Line Up or Page Up near the start become 0 before the unsigned cast.
    target = std::max(0L, target);
    if (vertical)
        ScrollToRow(static_cast<size_t>(target));
    else
        ScrollToX(static_cast<int>(std::min<long>(target, INT_MAX)));
}

void TreeListMainWindow::OnMouseWheel(wxMouseEvent& event) {
    // Smooth-scrolling devices send fractions of a notch; keep the remainder for the next event.
    m_wheelRemainder += event.GetWheelRotation();
    const int delta = std::max(1, event.GetWheelDelta());
    // Integer division leaves the remainder for next time. For example, with a delta of 120, two
    // events of 60 add up to one notch.
    const int notches = m_wheelRemainder / delta;
    if (notches == 0)
        return;
    m_wheelRemainder -= notches * delta;
    // Shift turns the vertical wheel into horizontal scrolling, at 48 DIP per notch.
    if (event.GetWheelAxis() == wxMOUSE_WHEEL_HORIZONTAL || event.ShiftDown()) {
        ScrollToX(m_scrollX + notches * FromDIP(48));
        return;
    }
    // Positive rotation scrolls up, so lines are subtracted. For example, one notch at 3 lines per
    // action moves the top row up by 3.
    const long lines = static_cast<long>(notches) * std::max(1, event.GetLinesPerAction());
    const long target = static_cast<long>(m_firstRow) - lines;
    ScrollToRow(static_cast<size_t>(std::max(0L, target)));
}

// ---------------------------------------------------------------------------------------------
// Geometry

wxRect TreeListMainWindow::GetRowRect(size_t row) const {
    // Positions are relative to the top row, so rows above it get negative y. The product is
    // clamped to half the int range so later additions cannot overflow; the width is the larger of
    // the window and the columns.
    const long offset = static_cast<long>(row) - static_cast<long>(m_firstRow);
    const int y =
        static_cast<int>(std::clamp<long>(offset * m_rowHeight, INT_MIN / 2, INT_MAX / 2));
    return wxRect(0, y, std::max(GetClientSize().x, m_header.GetTotalWidth()), m_rowHeight);
}

wxRect TreeListMainWindow::GetExpanderRect(size_t row) {
    const Index item = GetRowItem(row);
    // Empty when there is no such row or the style shows no buttons. It does not check for
    // children; HitTest does that.
    if (item == TreeItemStore::kNone || !HasButtons())
        return wxRect();
    return wxRect(ExpanderX(item) - m_scrollX, GetRowRect(row).y, m_indent, m_rowHeight);
}

size_t TreeListMainWindow::HitTest(const wxPoint& point, bool* onExpander) {
    if (onExpander != nullptr)
        *onExpander = false;
    const std::vector<Index>& rows = Rows();
    if (point.y < 0 || point.x < 0)
        return kNoRow;
    // For example, top row 40, y = 50 and row height 23 give row 40 + 2 = 42.
    const size_t row = m_firstRow + static_cast<size_t>(point.y / m_rowHeight);
    if (row >= rows.size())
        return kNoRow;
    if (onExpander != nullptr)
        *onExpander = m_store.HasChildren(rows[row]) && GetExpanderRect(row).Contains(point);
    return row;
}

size_t TreeListMainWindow::MemoryBytes() const {
    return m_rows.MemoryBytes();
}

// ---------------------------------------------------------------------------------------------
// Mouse

void TreeListMainWindow::OnLeftDown(wxMouseEvent& event) {
    // Takes focus first, so even a click below the last row moves the keyboard here.
    SetFocus();
    bool onExpander = false;
    const size_t row = HitTest(event.GetPosition(), &onExpander);
    if (row == kNoRow)
        return;
    m_typed.clear();
    // A click on the expander only toggles; the selection and focus stay as they were.
    if (onExpander) {
        Toggle(Rows()[row]);
        return;
    }
    ClickRow(row, event.ControlDown(), event.ShiftDown());
}

void TreeListMainWindow::OnLeftDClick(wxMouseEvent& event) {
    bool onExpander = false;
    const size_t row = HitTest(event.GetPosition(), &onExpander);
    if (row == kNoRow)
        return;
    const Index item = Rows()[row];
    // On the expander, the presses have toggled already (GTK sends a second press before the
    // double click). Elsewhere the item is activated, and toggled when nobody handles that.
    if (onExpander)
        return;
    bool handled = false;
    // Handled means a handler processed the event, as reported by ProcessEvent.
    SendTreeEvent(wxEVT_TREE_ITEM_ACTIVATED, item, &handled);
    if (!handled)
        Toggle(item);
}

void TreeListMainWindow::ClickRow(size_t row, bool control, bool shift) {
    const Index item = Rows()[row];
    // A plain click, or any click in single-selection style, selects only this item and makes it
    // the anchor.
    if (!IsMultiple() || (!control && !shift)) {
        SelectOnly(item);
        m_anchor = item;
    } else if (shift) {
        // Shift keeps the anchor, so repeated Shift-clicks pivot on the same row, and Ctrl+Shift
        // adds the range instead of replacing the selection. When the anchor is not a row, the
        // range is just the clicked row, which becomes the anchor.
        const size_t anchorRow = RowOf(m_anchor);
        if (!control)
            UnselectAll();
        SelectRows(anchorRow == kNoRow ? row : anchorRow, row);
        if (anchorRow == kNoRow)
            m_anchor = item;
    } else {
        // Ctrl alone toggles the one item and makes it the anchor.
        m_store.SetSelected(item, !m_store.IsSelected(item));
        m_anchor = item;
    }
    m_focus = item;
    m_rows.RememberRow(item, row);
    SelectionChanged();
}

// ---------------------------------------------------------------------------------------------
// Keyboard

void TreeListMainWindow::MoveCursor(size_t row, bool control, bool shift) {
    // The same rules as ClickRow, except that Ctrl alone moves only the focus and the row is
    // scrolled into view. Type-ahead text is cleared here, and TypeAhead restores it afterwards.
    m_typed.clear();
    const Index item = Rows()[row];
    if (IsMultiple() && shift) {
        const size_t anchorRow = RowOf(m_anchor) == kNoRow ? row : RowOf(m_anchor);
        if (!control)
            UnselectAll();
        SelectRows(anchorRow, row);
        if (RowOf(m_anchor) == kNoRow)
            m_anchor = item;
    } else if (IsMultiple() && control) {
        // Ctrl moves the focus alone; Ctrl+Space then toggles the row.
    } else {
        SelectOnly(item);
        m_anchor = item;
    }
    m_focus = item;
    m_rows.RememberRow(item, row);
    ScrollRowIntoView(row);
    SelectionChanged();
}

void TreeListMainWindow::OnKeyDown(wxKeyEvent& event) {
    // With no rows every key is passed on.
    if (Rows().empty()) {
        event.Skip();
        return;
    }
    const int key = event.GetKeyCode();
    const size_t focusRow = RowOf(m_focus);
    const size_t target = NavigationTarget(key, focusRow);
    // Keys other than navigation act on the focus row, or on row 0 when the focus is not a row.
    // Skipped keys produce wxEVT_CHAR for OnChar.
    const size_t row = focusRow == kNoRow ? 0 : focusRow;
    if (target != kNoRow)
        MoveCursor(target, event.ControlDown(), event.ShiftDown());
    else if (!BranchKey(key, row) && !SelectionKey(event, Rows()[row]))
        event.Skip();
}

size_t TreeListMainWindow::NavigationTarget(int key, size_t focusRow) {
    // Only called with at least one row, so last cannot underflow.
    const size_t last = Rows().size() - 1;
    const size_t current = focusRow == kNoRow ? 0 : focusRow;
    // A page step is one less than the rows shown, so one row of context stays; 10 rows shown give
    // steps of 9. Without a focus row, Up and Down both go to row 0.
    const size_t page = std::max<size_t>(1, PageRows() - 1);
    switch (key) {
    case WXK_UP:
    case WXK_NUMPAD_UP:
        return current > 0 ? current - 1 : 0;
    case WXK_DOWN:
    case WXK_NUMPAD_DOWN:
        return focusRow == kNoRow ? 0 : std::min(focusRow + 1, last);
    case WXK_HOME:
    case WXK_NUMPAD_HOME:
        return 0;
    case WXK_END:
    case WXK_NUMPAD_END:
        return last;
    case WXK_PAGEUP:
    case WXK_NUMPAD_PAGEUP:
        return current > page ? current - page : 0;
    case WXK_PAGEDOWN:
    case WXK_NUMPAD_PAGEDOWN:
        return std::min(current + page, last);
    default:
        return kNoRow;
    }
}

// Returns true for each key it owns even when nothing changed, so those keys are not passed on.
bool TreeListMainWindow::BranchKey(int key, size_t row) {
    const Index item = Rows()[row];
    switch (key) {
    case WXK_LEFT:
    case WXK_NUMPAD_LEFT:
        StepOut(item);
        return true;
    case WXK_RIGHT:
    case WXK_NUMPAD_RIGHT:
        StepIn(row);
        return true;
    case WXK_ADD:
    case WXK_NUMPAD_ADD:
        Expand(item);
        return true;
    case WXK_SUBTRACT:
    case WXK_NUMPAD_SUBTRACT:
        Collapse(item);
        return true;
    case WXK_MULTIPLY:
    case WXK_NUMPAD_MULTIPLY:
        ExpandBranch(item);
        return true;
    default:
        return false;
    }
}

void TreeListMainWindow::StepOut(Index item) {
    // Left collapses an open branch; otherwise it moves to the parent's row when the parent is
    // one.
    if (m_store.IsExpanded(item) && m_store.HasChildren(item)) {
        Collapse(item);
        return;
    }
    const size_t parentRow = RowOf(m_store.Parent(item));
    if (parentRow != kNoRow)
        MoveCursor(parentRow, false, false);
}

void TreeListMainWindow::StepIn(size_t row) {
    const std::vector<Index>& rows = Rows();
    const Index item = rows[row];
    if (!m_store.HasChildren(item))
        return;
    // Right opens a closed branch. On an open branch it moves to the next row, but only when that
    // row is a child of this item.
    if (!m_store.IsExpanded(item))
        Expand(item);
    else if (row + 1 < rows.size() && m_store.Parent(rows[row + 1]) == item)
        MoveCursor(row + 1, false, false);
}

bool TreeListMainWindow::SelectionKey(const wxKeyEvent& event, Index item) {
    const int key = event.GetKeyCode();
    // Enter only activates; unlike a double click, it does not toggle when no handler processes
    // the event.
    if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) {
        SendTreeEvent(wxEVT_TREE_ITEM_ACTIVATED, item);
        return true;
    }
    // During a type-ahead search a space is part of the text.
    if (key == WXK_SPACE && m_typed.empty()) {
        // Ctrl+Space toggles the focus item in multiple style; a plain Space selects only it.
        if (IsMultiple() && event.ControlDown())
            m_store.SetSelected(item, !m_store.IsSelected(item));
        else
            SelectOnly(item);
        m_focus = m_anchor = item;
        SelectionChanged();
        return true;
    }
    if ((key == 'A' || key == 'a') && event.ControlDown() && !event.ShiftDown() && IsMultiple()) {
        SelectAll();
        SelectionChanged();
        return true;
    }
    return false;
}

void TreeListMainWindow::OnChar(wxKeyEvent& event) {
    const wxChar c = event.GetUnicodeKey();
    // Control characters and Ctrl or Alt combinations are skipped so that accelerators and menus
    // still get them.
    if (c == WXK_NONE || c < ' ' || event.ControlDown() || event.AltDown()) {
        event.Skip();
        return;
    }
    if (Rows().empty())
        return;
    // Outside a search, + - * expand and collapse as in native trees.
    if (m_typed.empty() && (c == '+' || c == '-' || c == '*')) {
        const size_t row = RowOf(m_focus);
        BranchKey(c == '+' ? WXK_ADD : (c == '-' ? WXK_SUBTRACT : WXK_MULTIPLY),
                  row == kNoRow ? 0 : row);
        return;
    }
    TypeAhead(c);
}

void TreeListMainWindow::TypeAhead(wxChar c) {
    const wxLongLong now = wxGetLocalTimeMillis();
    // A pause of more than 1000 ms starts a new search.
    if (now - m_lastTypedAt > kTypeAheadPauseMs)
        m_typed.clear();
    m_lastTypedAt = now;
    m_typed += c;

    const size_t current = RowOf(m_focus);
    // A new search starts below the focus; a longer prefix may still match the focused row.
    const size_t start = current == kNoRow ? 0 : (m_typed.length() == 1 ? current + 1 : current);
    size_t found = FindRowStartingWith(m_typed, start);
    // Pressing one letter repeatedly steps through the rows that begin with it.
    if (found == kNoRow && m_typed.length() > 1 &&
        m_typed.find_first_not_of(m_typed[0]) == wxString::npos)
        found = FindRowStartingWith(wxString(m_typed[0]), current == kNoRow ? 0 : current + 1);
    if (found == kNoRow)
        return;
    // MoveCursor clears m_typed, so it is saved and put back to let the next key extend the
    // search.
    const wxString typed = m_typed;
    MoveCursor(found, false, false);
    m_typed = typed;
}

size_t TreeListMainWindow::FindRowStartingWith(const wxString& prefix, size_t start) {
    // A case-insensitive prefix match on column 0. It starts at start and wraps, so 10 rows
    // searched from row 8 are checked as 8, 9, 0 … 7; the modulo also handles a start one past the
    // last row.
    const wxString lowered = prefix.Lower();
    const std::vector<Index>& rows = Rows();
    for (size_t i = 0; i < rows.size(); ++i) {
        const size_t row = (start + i) % rows.size();
        const wxString text = m_store.Text(rows[row], 0);
        if (text.length() >= lowered.length() && text.Left(lowered.length()).Lower() == lowered)
            return row;
    }
    return kNoRow;
}

void TreeListMainWindow::OnFocusChanged(wxFocusEvent& event) {
    // The selection highlight and focus rectangle depend on HasFocus, so each focus change
    // repaints.
    Refresh();
    event.Skip();
}

bool TreeListMainWindow::SendTreeEvent(wxEventType type, Index item, bool* handled) {
    // Sent with the control's id and as its object, so handlers bound on the control or its
    // parents see the control as the source.
    wxTreeEvent event(type, m_owner->GetId());
    event.SetEventObject(m_owner);
    event.SetItem(m_store.ToId(item));
    const bool processed = m_owner->GetEventHandler()->ProcessEvent(event);
    if (handled != nullptr)
        *handled = processed;
    // False only when a handler vetoed the event.
    return event.IsAllowed();
}

// ---------------------------------------------------------------------------------------------
// Drawing

void TreeListMainWindow::OnPaint(wxPaintEvent&) {
    // Cleared first, so requests made after this paint starts schedule a new one.
    m_refreshPending = false;
    wxAutoBufferedPaintDC dc(this);
    const std::vector<Index>& rows = Rows();
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    dc.SetFont(GetFont());
    const wxRect box = GetUpdateRegion().GetBox();
    // Only rows that meet the update box are drawn. For example, top row 100, box 46 to 91 and
    // height 23 give rows 102 and 103.
    const size_t first = m_firstRow + static_cast<size_t>(std::max(0, box.GetTop()) / m_rowHeight);
    const size_t end =
        m_firstRow + static_cast<size_t>(std::max(0, box.GetBottom()) / m_rowHeight) + 1;
    for (size_t row = first; row < std::min(end, rows.size()); ++row)
        DrawRow(dc, rows[row], static_cast<int>(row - m_firstRow) * m_rowHeight);
}

int TreeListMainWindow::ColumnWidth(size_t column) const {
    // Without columns the tree column fills the window.
    return m_header.GetColumnCount() == 0 ? GetClientSize().x
                                          : m_header.GetColumnInfo(column).GetWidth();
}

wxAlignment TreeListMainWindow::ColumnAlignment(size_t column) const {
    // Left-aligned when there are no columns, to match ColumnWidth.
    return m_header.GetColumnCount() == 0 ? wxAlignment(wxALIGN_LEFT)
                                          : m_header.GetColumnInfo(column).GetAlignment();
}

int TreeListMainWindow::ExpanderX(Index item) const {
    // Unscrolled x of the expander slot: margin plus one indent per visible level. For example, 4
    // + 2 × 20 = 44.
    return m_margin + static_cast<int>(m_rows.VisibleDepth(item)) * m_indent;
}

void TreeListMainWindow::DrawRow(wxDC& dc, Index item, int y) {
    // Where the image, or the text when there is none, begins in the main column.
    const int contentX = ExpanderX(item) + (HasButtons() ? m_indent : 0);
    DrawRowBackground(dc, item, wxRect(0, y, GetClientSize().x, m_rowHeight), contentX);
    // The theme draws the selection in the highlight colour with or without focus.
    dc.SetTextForeground(m_store.IsSelected(item)
                             ? wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT)
                             : GetForegroundColour());
    const int textX = DrawExpanderAndImage(dc, item, y, contentX);
    DrawTexts(dc, item, y, textX);
}

void TreeListMainWindow::DrawRowBackground(wxDC& dc, Index item, const wxRect& rowRect,
                                           int contentX) {
    wxRendererNative& renderer = wxRendererNative::Get();
    const bool focused = HasFocus();
    if (m_store.IsSelected(item)) {
        wxRect highlight = rowRect;
        // Without full-row highlight, the selection runs from the content start to the end of the
        // first column only.
        if (!(m_style & wxTR_FULL_ROW_HIGHLIGHT)) {
            highlight.x = contentX - m_scrollX;
            highlight.width = std::max(0, ColumnWidth(0) - contentX);
        }
        renderer.DrawItemSelectionRect(this, dc, highlight,
                                       wxCONTROL_SELECTED | (focused ? int{wxCONTROL_FOCUSED} : 0));
    }
    // Drawn only while the window has focus, one DIP inside the row.
    if (focused && item == m_focus)
        renderer.DrawFocusRect(this, dc, wxRect(rowRect).Deflate(FromDIP(1)), 0);
}

int TreeListMainWindow::DrawExpanderAndImage(wxDC& dc, Index item, int y, int contentX) {
    const int columnX = -m_scrollX;
    // Clipped to the first column, so the expander and image do not spill into the next column
    // when it is narrow.
    wxDCClipper clip(dc, wxRect(columnX, y, ColumnWidth(0), m_rowHeight));
    if (HasButtons() && m_store.HasChildren(item)) {
        const int size = FromDIP(16);
        const wxRect button(columnX + ExpanderX(item) + (m_indent - size) / 2,
                            y + (m_rowHeight - size) / 2, size, size);
        wxRendererNative::Get().DrawTreeItemButton(
            this, dc, button, m_store.IsExpanded(item) ? int{wxCONTROL_EXPANDED} : 0);
    }
    int image = m_store.Image(item);
    // The selected image replaces the normal one only when the item is selected and the image
    // index is 0 or more.
    if (m_store.IsSelected(item) && m_store.SelectedImage(item) >= 0)
        image = m_store.SelectedImage(item);
    // Without a drawable image, the text starts where the image would have been.
    if (m_imageList == nullptr || image < 0 || image >= m_imageList->GetImageCount())
        return contentX;
    const wxSize size = m_imageList->GetSize();
    m_imageList->Draw(image, dc, columnX + contentX, y + (m_rowHeight - size.y) / 2,
                      wxIMAGELIST_DRAW_TRANSPARENT);
    return contentX + size.x + m_margin;
}

void TreeListMainWindow::DrawTexts(wxDC& dc, Index item, int y, int textX) {
    // At least one column is drawn even when the header has none.
    const size_t columnCount = std::max<size_t>(1, m_header.GetColumnCount());
    std::vector<wxString> texts(columnCount);
    m_store.ForEachText(item, [&](int column, const char* utf8, size_t length) {
        // Texts for columns beyond the header's count are dropped.
        if (static_cast<size_t>(column) < columnCount)
            texts[static_cast<size_t>(column)] = TreeItemStore::Decode(utf8, length);
    });
    const int clientWidth = GetClientSize().x;
    int x = -m_scrollX;
    for (size_t column = 0; column < columnCount; ++column) {
        const int width = ColumnWidth(column);
        // Cells wholly off screen, or with empty text, are skipped. Column 0 starts after the
        // expander and image, other columns after a margin, and each ends a margin short of its
        // right border.
        if (x < clientWidth && x + width > 0 && !texts[column].empty())
            DrawCellText(dc, texts[column], x + (column == 0 ? textX : m_margin),
                         x + width - m_margin, y, ColumnAlignment(column));
        x += width;
    }
}

void TreeListMainWindow::DrawCellText(wxDC& dc, wxString text, int left, int right, int y,
                                      wxAlignment alignment) {
    wxDCClipper clip(dc, wxRect(left, y, std::max(0, right - left), m_rowHeight));
    wxSize extent = dc.GetTextExtent(text);
    // Too long for its cell: cut it with an ellipsis, as native lists do.
    if (extent.x > right - left && right > left) {
        text = wxControl::Ellipsize(text, dc, wxELLIPSIZE_END, right - left);
        extent = dc.GetTextExtent(text);
    }
    int textX = left;
    if (alignment & wxALIGN_RIGHT)
        textX = std::max(left, right - extent.x);
    else if (alignment & wxALIGN_CENTER_HORIZONTAL)
        textX = std::max(left, left + (right - left - extent.x) / 2);
    dc.DrawText(text, textX, y + (m_rowHeight - extent.y) / 2);
}
