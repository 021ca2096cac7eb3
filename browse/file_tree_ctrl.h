// The archive tree control: the multi-column tree with folders ordered before files.
#ifndef ORVANE_BROWSE_FILE_TREE_CTRL_H
#define ORVANE_BROWSE_FILE_TREE_CTRL_H

#include "browse/treelist/tree_list_ctrl.h"

class wxFileTreeCtrl : public TreeListCtrl {
public:
    using TreeListCtrl::TreeListCtrl;

    // Folder items (items with children) before file items; then the main-column texts by
    // character code, case-sensitive.
    int OnCompareItems(const wxTreeItemId& item1, const wxTreeItemId& item2) override;
};

#endif
