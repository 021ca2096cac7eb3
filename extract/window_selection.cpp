// The main window's selection: tree items to path lists, and the selection test.
#include "app/tarnwick_window.h"

#include "browse/file_tree_ctrl.h"
#include "extract/selection_collection.h"
#include "extract/selection_set.h"

#include <wx/filename.h>

#include <vector>

int TarnwickWindow::CollectSelection() {
    wxArrayTreeItemIds selections;
    m_tree->GetSelections(selections);
    std::vector<SelectedItem> items;
    items.reserve(selections.size());
    for (size_t i = 0; i < selections.size(); ++i) {
        const wxTreeItemId item = selections[i];
        items.push_back(SelectedItem{GetItemPath(item), m_tree->ItemHasChildren(item)});
    }
    return CollectSelectionPaths(items, m_selectedDirs, m_selectedFiles);
}

wxString TarnwickWindow::GetItemPath(const wxTreeItemId& item) {
    wxString path;
    const wxTreeItemId root = m_tree->GetRootItem();
    for (wxTreeItemId current = item; current.IsOk() && current != root;
         current = m_tree->GetItemParent(current)) {
        if (!path.empty())
            path.Prepend(wxFileName::GetPathSeparator());
        path.Prepend(m_tree->GetItemText(current));
    }
    return path;
}

bool TarnwickWindow::MatchesSelection(const wxString& entryPath) {
    // A single question; the extraction pass builds its own index once for all entries.
    return SelectionSet(m_selectedDirs, m_selectedFiles).Matches(entryPath);
}
