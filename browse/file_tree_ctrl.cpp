#include "browse/file_tree_ctrl.h"

int wxFileTreeCtrl::OnCompareItems(const wxTreeItemId& item1, const wxTreeItemId& item2) {
    const bool folder1 = ItemHasChildren(item1);
    const bool folder2 = ItemHasChildren(item2);
    if (folder1 && !folder2) {
        return -1;
    }
    if (!folder1 && folder2) {
        return 1;
    }
    // Texts by character code, case-sensitive; compared in place, since a listing sorts
    // millions of items.
    return CompareItemText(item1, item2);
}
