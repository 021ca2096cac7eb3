// Turns the selected tree items into the folder and file path lists that the selection test
// reads.
#ifndef ORVANE_EXTRACT_SELECTION_COLLECTION_H
#define ORVANE_EXTRACT_SELECTION_COLLECTION_H

#include "extract/selectable_tree.h"

#include <wx/arrstr.h>
#include <wx/string.h>

#include <vector>

struct SelectedItem {
    wxString path; // the item's selection path
    bool isFolder; // the item has children in the tree
};

// The item's text preceded by its ancestors' texts, outermost first, the root excluded, joined by
// the native separator, where a text is followed by a separator only when a non-empty text
// comes after it: an empty-named item's path is its parent's. Empty for the root and for no
// item. Linear in the path's length.
wxString SelectionPathOf(const SelectableTree& tree, SelectableTree::Item item);

// The selected items (`selected` in tree order: an item before its descendants) as paths, less
// every item that lies below a selected folder item: such a folder adds nothing to the folder
// list and such a file would be pruned from the file list, so their paths are never built. A
// deep tree with everything selected costs time linear in its size, not in its depth squared.
std::vector<SelectedItem> SelectedItemsOf(const SelectableTree& tree,
                                          const std::vector<SelectableTree::Item>& selected);

// `items` in the tree's selection order. With no items both lists keep their contents;
// otherwise they are rebuilt: the folder paths in order less those that another selected folder
// covers (it adds nothing: the pass visits every entry once), and the file paths in order less
// those that a selected folder covers. Returns the number of items.
int CollectSelectionPaths(std::vector<SelectedItem> items, wxArrayString& folderPaths,
                          wxArrayString& filePaths);

#endif
