#include "extract/selection_collection.h"

#include "extract/selection_set.h"

#include <wx/filename.h>

#include <cstddef>
#include <unordered_map>
#include <unordered_set>

wxString SelectionPathOf(const SelectableTree& tree, SelectableTree::Item item) {
    std::vector<wxString> texts;
    const SelectableTree::Item root = tree.Root();
    for (SelectableTree::Item current = item; current != nullptr && current != root;
         current = tree.Parent(current)) {
        texts.push_back(tree.Text(current));
    }
    // A separator goes in front of the path built so far only when that path is not empty, so
    // empty texts at the item's end add nothing: an empty-named folder has its parent's path.
    size_t emptyAtEnd = 0;
    while (emptyAtEnd < texts.size() && texts[emptyAtEnd].empty())
        ++emptyAtEnd;
    texts.erase(texts.begin(), texts.begin() + static_cast<std::ptrdiff_t>(emptyAtEnd));
    size_t length = texts.empty() ? 0 : texts.size() - 1;
    for (const wxString& text : texts)
        length += text.length();
    wxString path;
    path.reserve(length);
    for (auto text = texts.rbegin(); text != texts.rend(); ++text) {
        if (text != texts.rbegin())
            path += wxFileName::GetPathSeparator();
        path += *text;
    }
    return path;
}

std::vector<SelectedItem> SelectedItemsOf(const SelectableTree& tree,
                                          const std::vector<SelectableTree::Item>& selected) {
    const SelectableTree::Item root = tree.Root();
    // The root's empty path covers only paths that begin with a separator, not everything below
    // it, so it never hides its descendants here; the path lists apply the covered rule to it.
    std::unordered_set<SelectableTree::Item> selectedFolders;
    // Whether a selected folder lies above an item already walked. Selected items come parents
    // first, so every selected ancestor of an item is known before the item is walked.
    std::unordered_map<SelectableTree::Item, bool> belowSelectedFolder;
    std::vector<SelectableTree::Item> walked;
    std::vector<SelectedItem> items;
    for (const SelectableTree::Item item : selected) {
        bool covered = false;
        walked.clear();
        for (SelectableTree::Item above = tree.Parent(item); above != nullptr && above != root;
             above = tree.Parent(above)) {
            if (selectedFolders.count(above) != 0) {
                covered = true;
                break;
            }
            const auto known = belowSelectedFolder.find(above);
            if (known != belowSelectedFolder.end()) {
                covered = known->second;
                break;
            }
            walked.push_back(above);
        }
        for (const SelectableTree::Item above : walked)
            belowSelectedFolder.emplace(above, covered);
        const bool isFolder = tree.IsFolder(item);
        if (isFolder && item != root)
            selectedFolders.insert(item);
        if (!covered)
            items.push_back(SelectedItem{SelectionPathOf(tree, item), isFolder});
    }
    return items;
}

int CollectSelectionPaths(const std::vector<SelectedItem>& items, wxArrayString& folderPaths,
                          wxArrayString& filePaths) {
    if (items.empty())
        return 0;
    wxArrayString allFolders;
    for (const SelectedItem& item : items) {
        if (item.isFolder)
            allFolders.Add(item.path);
    }

    // Removing covered paths in one stable pass leaves what repeated scans would leave: whether
    // a path is covered does not depend on which other paths are still listed.
    const wxArrayString noFiles;
    const SelectionSet folders(allFolders, noFiles);
    folderPaths.Clear();
    filePaths.Clear();
    for (const SelectedItem& item : items) {
        const wxScopedCharBuffer utf8 = item.path.utf8_str();
        if (!folders.IsCoveredByFolder(std::string_view(utf8.data(), utf8.length())))
            (item.isFolder ? folderPaths : filePaths).Add(item.path);
    }
    return static_cast<int>(items.size());
}
