// A tree whose items can be selected for extraction: the window's tree control, or the archive
// tree itself where there is no window. The selection logic reads a tree only through this.
#ifndef ORVANE_EXTRACT_SELECTABLE_TREE_H
#define ORVANE_EXTRACT_SELECTABLE_TREE_H

#include <wx/string.h>

class SelectableTree {
public:
    // An item's identity; null stands for no item.
    using Item = const void*;

    virtual ~SelectableTree() = default;
    // The hidden root, which belongs to no path.
    virtual Item Root() const = 0;
    // Null for the root.
    virtual Item Parent(Item item) const = 0;
    // A folder item is an item with children (or the root's has-children mark).
    virtual bool IsFolder(Item item) const = 0;
    // The main-column text.
    virtual wxString Text(Item item) const = 0;
};

#endif
