// The column header of a tree-list control. It owns the column descriptors; the item window reads
// them to lay out its cells.
#pragma once

#include "tree_list_column_info.h"

#include <wx/headerctrl.h>

#include <algorithm>
#include <functional>
#include <vector>

class TreeListHeaderWindow : public wxHeaderCtrl {
public:
    explicit TreeListHeaderWindow(wxWindow* parent);

    void AddColumn(const TreeListColumnInfo& column);
    size_t GetColumnCount() const { return m_columns.size(); }
    const TreeListColumnInfo& GetColumnInfo(size_t column) const { return m_columns[column]; }
    void SetColumnWidth(size_t column, int width);
    void SetColumnAlignment(size_t column, wxAlignment alignment);
    // Sum of the widths of all columns.
    int GetTotalWidth() const;

    // Called after the user has dragged a column border, so the items can follow.
    void SetWidthChangedHandler(std::function<void()> handler) {
        m_widthChanged = std::move(handler);
    }

    const wxHeaderColumn& GetColumn(unsigned int idx) const override { return m_columns[idx]; }

private:
    void OnResizing(wxHeaderCtrlEvent& event);

    std::vector<TreeListColumnInfo> m_columns;
    std::function<void()> m_widthChanged;
};
