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
    const int order = GetItemText(item1).compare(GetItemText(item2));
    if (order < 0) {
        return -1;
    }
    return order > 0 ? 1 : 0;
}
