// The selection test: whether an entry path is covered by a selected folder or equals a selected
// file. Answers are those of a scan over both lists, at a cost that does not grow with the size
// of the selection: each folder prefix of the entry path is looked up once in a hash set. Paths
// are compared as UTF-8, the entry paths' own form, so the pass converts nothing per entry.
#ifndef ORVANE_EXTRACT_SELECTION_SET_H
#define ORVANE_EXTRACT_SELECTION_SET_H

#include <wx/arrstr.h>
#include <wx/string.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

class SelectionSet {
public:
    SelectionSet(const wxArrayString& folderPaths, const wxArrayString& filePaths);
    SelectionSet(const SelectionSet&) = delete;
    SelectionSet& operator=(const SelectionSet&) = delete;

    // True when the path begins with a selected folder path followed by a separator.
    bool IsCoveredByFolder(std::string_view utf8Path) const;
    // True when the entry is to be extracted: covered by a folder or equal to a selected file.
    bool Matches(std::string_view utf8EntryPath) const;

private:
    // A path with its hash, so the prefixes of one path are hashed in one pass over it.
    struct Key {
        std::string_view path;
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

    // Keys for the next `count` paths of the storage, whose end offsets `ends` holds.
    void AddPaths(size_t count, const std::vector<size_t>& ends, size_t& index, KeySet& keys) const;
    bool IsSeparator(char c) const;
    // Walks the path once; stops early when a folder prefix covers it. Returns whether it is
    // covered, and the hash of the whole path in `fullHash` when it is not.
    bool FindCoveringFolder(std::string_view path, size_t& fullHash) const;

    std::string m_separators;
    // Every selected path in UTF-8, end to end: the keys view it.
    std::string m_storage;
    KeySet m_folders;
    KeySet m_files;
};

#endif
