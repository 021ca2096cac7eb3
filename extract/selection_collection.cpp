#include "extract/selection_collection.h"

#include "extract/selection_set.h"

#include <wx/filename.h>

#include <cstddef>
#include <unordered_map>
#include <unordered_set>

namespace {

// The texts of the item and its ancestors up to the root, the item's own first.
std::vector<wxString> TextsOutward(const SelectableTree& tree, SelectableTree::Item item) {
    std::vector<wxString> texts;
    const SelectableTree::Item root = tree.Root();
    for (SelectableTree::Item current = item; current != nullptr && current != root;
         current = tree.Parent(current))
        texts.push_back(tree.Text(current));
    return texts;
}

// The texts from the outermost to texts[innermost], joined by the native separator.
wxString JoinOutermostFirst(const std::vector<wxString>& texts, size_t innermost) {
    size_t length = texts.size() - innermost - 1;
    for (size_t i = innermost; i < texts.size(); ++i)
        length += texts[i].length();
    wxString joined;
    joined.reserve(length);
    for (size_t i = texts.size(); i-- > innermost;) {
        joined += texts[i];
        if (i != innermost)
            joined += wxFileName::GetPathSeparator();
    }
    return joined;
}

// The selection path of the item whose texts these are. A separator goes in front of the path
// built so far only when that path is not empty, so empty texts at the item's end add nothing:
// an empty-named folder has its parent's path.
wxString PathOfTexts(const std::vector<wxString>& texts) {
    size_t emptyAtEnd = 0;
    while (emptyAtEnd < texts.size() && texts[emptyAtEnd].empty())
        ++emptyAtEnd;
    return emptyAtEnd == texts.size() ? wxString() : JoinOutermostFirst(texts, emptyAtEnd);
}

// The paths of the last parent asked about: the items of one folder come one after another in
// tree order, so each of them costs its own text only.
class ParentPaths {
public:
    explicit ParentPaths(const SelectableTree& tree) : m_tree(tree) {}

    wxString PathOf(SelectableTree::Item item) {
        const SelectableTree::Item parent = m_tree.Parent(item);
        if (parent == nullptr || parent == m_tree.Root())
            return SelectionPathOf(m_tree, item);
        if (parent != m_parent) {
            m_parent = parent;
            // Every text joined, empty ones included: a child's path is this, a separator and
            // its text, unless its text is empty.
            const std::vector<wxString> texts = TextsOutward(m_tree, parent);
            m_parentJoined = JoinOutermostFirst(texts, 0);
            m_parentPath = PathOfTexts(texts);
        }
        const wxString text = m_tree.Text(item);
        if (text.empty())
            return m_parentPath;
        wxString path;
        path.reserve(m_parentJoined.length() + 1 + text.length());
        path += m_parentJoined;
        path += wxFileName::GetPathSeparator();
        path += text;
        return path;
    }

private:
    const SelectableTree& m_tree;
    SelectableTree::Item m_parent = nullptr;
    wxString m_parentJoined;
    wxString m_parentPath;
};

// Moves the item's path to the end of the list without copying its characters.
void TakePath(SelectedItem& item, wxArrayString& list) {
    list.Add(wxString());
    list.Last().swap(item.path);
}

} // namespace

wxString SelectionPathOf(const SelectableTree& tree, SelectableTree::Item item) {
    return PathOfTexts(TextsOutward(tree, item));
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
    // wxString has no move constructor: growing the vector would copy every path built so far.
    items.reserve(selected.size());
    ParentPaths paths(tree);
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
            items.push_back(SelectedItem{paths.PathOf(item), isFolder});
    }
    return items;
}

int CollectSelectionPaths(std::vector<SelectedItem> items, wxArrayString& folderPaths,
                          wxArrayString& filePaths) {
    if (items.empty())
        return 0;
    wxArrayString allFolders;
    for (const SelectedItem& item : items) {
        if (item.isFolder)
            allFolders.Add(item.path);
    }
    folderPaths.Clear();
    filePaths.Clear();
    folderPaths.Alloc(allFolders.size());
    filePaths.Alloc(items.size() - allFolders.size());
    if (allFolders.empty()) {
        // No folder covers anything: every file path stays, and none needs converting to test.
        for (SelectedItem& item : items)
            TakePath(item, filePaths);
        return static_cast<int>(items.size());
    }

    // Removing covered paths in one stable pass leaves what repeated scans would leave: whether
    // a path is covered does not depend on which other paths are still listed.
    const wxArrayString noFiles;
    const SelectionSet folders(allFolders, noFiles);
    for (SelectedItem& item : items) {
        const wxScopedCharBuffer utf8 = item.path.utf8_str();
        if (!folders.IsCoveredByFolder(std::string_view(utf8.data(), utf8.length())))
            TakePath(item, item.isFolder ? folderPaths : filePaths);
    }
    return static_cast<int>(items.size());
}
