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
    // A selected path as a piece of the storage, with its hash. Open addressing in one array, at
    // most half full, keeps a look-up to a short run of probes, with no allocation per path.
    struct Slot {
        static constexpr size_t kFree = ~size_t(0);
        size_t hash = 0;
        size_t begin = kFree; // where the path starts in the storage
        size_t length = 0;
        bool used() const { return begin != kFree; }
    };
    class PathTable {
    public:
        void Build(const std::string& storage, const std::vector<size_t>& ends, size_t first,
                   size_t count);
        bool Contains(const std::string& storage, std::string_view path, size_t hash) const;
        bool empty() const { return m_count == 0; }

    private:
        std::vector<Slot> m_slots; // a power of two in size, at most half full
        size_t m_count = 0;
    };

    bool IsSeparator(char c) const;
    // Walks the path once; stops early when a folder prefix covers it. Returns whether it is
    // covered, and the hash of the whole path in `fullHash` when it is not.
    bool FindCoveringFolder(std::string_view path, size_t& fullHash) const;

    std::string m_separators;
    // Every selected path in UTF-8, end to end: the slots point into it.
    std::string m_storage;
    PathTable m_folders;
    PathTable m_files;
};

#endif
