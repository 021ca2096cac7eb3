// The selection test: whether an entry path is covered by a selected folder or equals a selected
// file. Answers are those of a scan over both lists, at a cost that does not grow with the size
// of the selection: each folder prefix of the entry path is looked up once in a hash set.
#ifndef ORVANE_EXTRACT_SELECTION_SET_H
#define ORVANE_EXTRACT_SELECTION_SET_H

#include <wx/arrstr.h>
#include <wx/string.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>

class SelectionSet {
public:
    SelectionSet(const wxArrayString& folderPaths, const wxArrayString& filePaths);
    SelectionSet(const SelectionSet&) = delete;
    SelectionSet& operator=(const SelectionSet&) = delete;

    // True when the path begins with a selected folder path followed by a separator.
    bool IsCoveredByFolder(const wxString& path) const;
    // True when the entry is to be extracted: covered by a folder or equal to a selected file.
    bool Matches(const wxString& entryPath) const;

private:
    // A path with its hash, so the prefixes of one path are hashed in one pass over it.
    struct Key {
        std::wstring_view path;
        size_t hash;
    };
    struct KeyHash {
        size_t operator()(const Key& key) const noexcept { return key.hash; }
    };
    struct KeyEqual {
        bool operator()(const Key& a, const Key& b) const noexcept {
            return a.hash == b.hash && a.path == b.path;
        }
    };
    using KeySet = std::unordered_set<Key, KeyHash, KeyEqual>;

    void AddPaths(const wxArrayString& paths, size_t& offset, KeySet& keys) const;
    bool IsSeparator(wchar_t c) const;
    // Walks the path once; stops early when a folder prefix covers it. Returns whether it is
    // covered, and the hash of the whole path in `fullHash` when it is not.
    bool FindCoveringFolder(std::wstring_view path, size_t& fullHash) const;

    std::wstring m_separators;
    // Every selected path, end to end: the keys view it. One allocation for the whole
    // selection, made before any view is taken, so the views never move.
    std::wstring m_storage;
    KeySet m_folders;
    KeySet m_files;
};

#endif
