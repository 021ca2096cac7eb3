/*
 * Implements the header's helpers: BuildTree returns items keyed by slash-joined paths, and
 * PathOf, Rows, Selection and Children read the tree back into matching strings, so a test can
 * compare with literal tables. Settle and SettleUntil run the wx event loop so paints and size
 * events are handled before a check.
 */
#include "tests/treelist/tree_test_support.h"

#include <wx/app.h>
#include <wx/utils.h>

namespace treetest {

std::map<std::string, wxTreeItemId> BuildTree(TreeListCtrl& tree,
                                              const std::vector<std::string>& paths) {
    std::map<std::string, wxTreeItemId> items;
    for (const std::string& path : paths) {
        wxTreeItemId parent = tree.GetRootItem();
        size_t start = 0;
        for (;;) {
            const size_t slash = path.find('/', start);
            // With slash at npos, substr takes the whole path, so each item is keyed by its full
            // path and a shared prefix such as "docs" is reused.
            const std::string prefix = path.substr(0, slash);
            auto found = items.find(prefix);
            if (found == items.end()) {
                // For the last component slash is npos and the length wraps to a huge value, which
                // substr clamps: "docs/a.txt" with start 5 gives "a.txt".
                const std::string name = path.substr(start, slash - start);
                found =
                    items.emplace(prefix, tree.AppendItem(parent, wxString::FromUTF8(name))).first;
            }
            parent = found->second;
            if (slash == std::string::npos)
                break;
            start = slash + 1;
        }
    }
    return items;
}

std::string PathOf(const TreeListCtrl& tree, const wxTreeItemId& item) {
    std::string path;
    // Stops at the root, so the root itself yields an empty path; Selection prints it as "<root>"
    // instead.
    for (wxTreeItemId i = item; i.IsOk() && i != tree.GetRootItem(); i = tree.GetItemParent(i))
        path = tree.GetItemText(i).utf8_string() + (path.empty() ? "" : "/" + path);
    return path;
}

std::string Selection(const TreeListCtrl& tree) {
    wxArrayTreeItemIds selections;
    const size_t count = tree.GetSelections(selections);
    std::string result;
    for (size_t i = 0; i < count; ++i)
        result += (i ? "," : "") +
                  (selections[i] == tree.GetRootItem() ? "<root>" : PathOf(tree, selections[i]));
    return result;
}

std::string Rows(const TreeListCtrl& tree) {
    std::string result;
    for (size_t row = 0; row < tree.GetRowCount(); ++row)
        result += (row ? "," : "") + PathOf(tree, tree.GetRowItem(row));
    return result;
}

std::string Children(const TreeListCtrl& tree, const wxTreeItemId& item) {
    std::string result;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree.GetFirstChild(item, cookie); child.IsOk();
         child = tree.GetNextChild(item, cookie))
        result += (result.empty() ? "" : ",") + tree.GetItemText(child).utf8_string();
    return result;
}

void Settle() {
    // Several yields with short sleeps let events posted by earlier handlers arrive; the final
    // yield handles any that came during the last sleep.
    for (int i = 0; i < 3; ++i) {
        wxYield();
        wxMilliSleep(5);
    }
    wxYield();
}

bool SettleUntil(const std::function<bool()>& done) {
    // 500 rounds of 10 ms gives the five-second limit; done() is asked again on return, so a state
    // reached during the last sleep still counts.
    for (int i = 0; i < 500 && !done(); ++i) {
        wxYield();
        wxMilliSleep(10);
    }
    return done();
}

} // namespace treetest
