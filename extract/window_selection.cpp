// The main window's selection: tree items to path lists, and the selection test.
#include "app/tarnwick_window.h"

#include "browse/file_tree_ctrl.h"
#include "extract/selectable_tree.h"
#include "extract/selection_collection.h"
#include "extract/selection_set.h"

#include <vector>

namespace {

// The window's tree control as the selection logic reads it.
class TreeControlItems : public SelectableTree {
public:
    explicit TreeControlItems(const wxFileTreeCtrl& tree) : m_tree(tree) {}

    Item Root() const override { return m_tree.GetRootItem().GetID(); }
    Item Parent(Item item) const override { return m_tree.GetItemParent(Id(item)).GetID(); }
    bool IsFolder(Item item) const override { return m_tree.ItemHasChildren(Id(item)); }
    wxString Text(Item item) const override { return m_tree.GetItemText(Id(item)); }

    static wxTreeItemId Id(Item item) { return wxTreeItemId(const_cast<void*>(item)); }

private:
    const wxFileTreeCtrl& m_tree;
};

} // namespace

int TarnwickWindow::CollectSelection() {
    wxArrayTreeItemIds selections;
    m_tree->GetSelections(selections);
    if (selections.empty())
        return 0;
    std::vector<SelectableTree::Item> selected;
    selected.reserve(selections.size());
    for (size_t i = 0; i < selections.size(); ++i)
        selected.push_back(selections[i].GetID());
    CollectSelectionPaths(SelectedItemsOf(TreeControlItems(*m_tree), selected), m_selectedDirs,
                          m_selectedFiles);
    return static_cast<int>(selections.size());
}

wxString TarnwickWindow::GetItemPath(const wxTreeItemId& item) {
    return SelectionPathOf(TreeControlItems(*m_tree), item.GetID());
}

bool TarnwickWindow::MatchesSelection(const wxString& entryPath) {
    // A single question; the extraction pass builds its own index once for all entries.
    const wxScopedCharBuffer utf8 = entryPath.utf8_str();
    return SelectionSet(m_selectedDirs, m_selectedFiles)
        .Matches(std::string_view(utf8.data(), utf8.length()));
}
