#include "extract/selection_collection.h"

#include "extract/selection_set.h"

int CollectSelectionPaths(const std::vector<SelectedItem>& items, wxArrayString& folderPaths,
                          wxArrayString& filePaths) {
    if (items.empty())
        return 0;
    folderPaths.Clear();
    for (const SelectedItem& item : items) {
        if (item.isFolder)
            folderPaths.Add(item.path);
    }

    // Removing covered paths in one stable pass leaves what repeated scans would leave: whether
    // a path is covered does not depend on which other files are still listed.
    const wxArrayString noFiles;
    const SelectionSet folders(folderPaths, noFiles);
    filePaths.Clear();
    for (const SelectedItem& item : items) {
        if (!item.isFolder && !folders.IsCoveredByFolder(item.path))
            filePaths.Add(item.path);
    }
    return static_cast<int>(items.size());
}
