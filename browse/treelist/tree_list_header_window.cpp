/*
 * Keeps the header's column descriptors in its own vector and has the base header control refresh
 * a column each time one is added or changed. Border drags reach OnResizing, which raises the
 * width to the column's minimum, stores it through SetColumnWidth and then calls the width-changed
 * handler so the item window can lay its cells out again.
 */
#include "tree_list_header_window.h"

TreeListHeaderWindow::TreeListHeaderWindow(wxWindow* parent)
    : wxHeaderCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0) {
    // Both the running drag and its end go to OnResizing, so the stored width follows the border
    // live and the final width is kept.
    Bind(wxEVT_HEADER_RESIZING, &TreeListHeaderWindow::OnResizing, this);
    Bind(wxEVT_HEADER_END_RESIZE, &TreeListHeaderWindow::OnResizing, this);
}

void TreeListHeaderWindow::AddColumn(const TreeListColumnInfo& column) {
    m_columns.push_back(column);
    SetColumnCount(static_cast<unsigned>(m_columns.size()));
}

void TreeListHeaderWindow::SetColumnWidth(size_t column, int width) {
    m_columns[column].SetWidth(width);
    UpdateColumn(static_cast<unsigned>(column));
}

void TreeListHeaderWindow::SetColumnAlignment(size_t column, wxAlignment alignment) {
    m_columns[column].SetAlignment(alignment);
    UpdateColumn(static_cast<unsigned>(column));
}

int TreeListHeaderWindow::GetTotalWidth() const {
    int width = 0;
    for (const auto& column : m_columns)
        width += column.GetWidth();
    return width;
}

void TreeListHeaderWindow::OnResizing(wxHeaderCtrlEvent& event) {
    const auto column = static_cast<size_t>(event.GetColumn());
    if (column >= m_columns.size())
        return;
    SetColumnWidth(column, std::max(event.GetWidth(), m_columns[column].GetMinWidth()));
    if (m_widthChanged)
        m_widthChanged();
}
