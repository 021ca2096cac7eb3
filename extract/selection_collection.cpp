#include "extract/selection_collection.h"

#include "extract/selection_set.h"

int CollectSelectionPaths(const std::vector<SelectedItem>& items, wxArrayString& folderPaths,
                          wxArrayString& filePaths) {
    if (items.empty())
        return 0;
    folderPaths.Clear();
    wxArrayString selectedFiles;
    for (const SelectedItem& item : items)
        (item.isFolder ? folderPaths : selectedFiles).Add(item.path);

    // Removing covered paths in one stable pass leaves what repeated scans would leave: whether
    // a path is covered does not depend on which other files are still listed.
    const SelectionSet folders(folderPaths, wxArrayString());
    filePaths.Clear();
    for (const wxString& path : selectedFiles) {
        if (!folders.IsCoveredByFolder(path))
            filePaths.Add(path);
    }
    return static_cast<int>(items.size());
}
