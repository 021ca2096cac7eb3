// Turns the selected tree items into the folder and file path lists that the selection test
// reads.
#ifndef ORVANE_EXTRACT_SELECTION_COLLECTION_H
#define ORVANE_EXTRACT_SELECTION_COLLECTION_H

#include <wx/arrstr.h>
#include <wx/string.h>

#include <vector>

struct SelectedItem {
    wxString path; // the item's selection path
    bool isFolder; // the item has children in the tree
};

// `items` in the tree's selection order. Returns their count. With no items both lists keep
// their contents; otherwise they are rebuilt: every folder path in order, and the file paths in
// order less those that a selected folder covers (nested folders are all kept).
int CollectSelectionPaths(const std::vector<SelectedItem>& items, wxArrayString& folderPaths,
                          wxArrayString& filePaths);

#endif
