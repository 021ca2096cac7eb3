#include "extract/selection_set.h"

#include <wx/filename.h>

#include <vector>

namespace {

// FNV-1a, extended one byte at a time so every prefix's hash comes for free.
constexpr size_t kHashSeed = sizeof(size_t) == 8 ? size_t(14695981039346656037ULL) : 2166136261U;
constexpr size_t kHashPrime = sizeof(size_t) == 8 ? size_t(1099511628211ULL) : 16777619U;

size_t ExtendHash(size_t hash, char c) {
    return (hash ^ static_cast<unsigned char>(c)) * kHashPrime;
}

size_t HashOf(std::string_view text) {
    size_t hash = kHashSeed;
    for (char c : text)
        hash = ExtendHash(hash, c);
    return hash;
}

} // namespace

SelectionSet::SelectionSet(const wxArrayString& folderPaths, const wxArrayString& filePaths)
    : m_separators(wxFileName::GetPathSeparators().utf8_string()) {
    // Views are taken once every path is in, so the storage no longer moves.
    std::vector<size_t> ends;
    ends.reserve(folderPaths.size() + filePaths.size());
    for (const wxArrayString* paths : {&folderPaths, &filePaths}) {
        for (const wxString& path : *paths) {
            const wxScopedCharBuffer utf8 = path.utf8_str();
            m_storage.append(utf8.data(), utf8.length());
            ends.push_back(m_storage.size());
        }
    }
    size_t index = 0;
    AddPaths(folderPaths.size(), ends, index, m_folders);
    AddPaths(filePaths.size(), ends, index, m_files);
}

void SelectionSet::AddPaths(size_t count, const std::vector<size_t>& ends, size_t& index,
                            KeySet& keys) const {
    keys.reserve(count);
    for (size_t end = index + count; index < end; ++index) {
        const size_t begin = index == 0 ? 0 : ends[index - 1];
        const std::string_view view =
            std::string_view(m_storage).substr(begin, ends[index] - begin);
        keys.insert(Key{view, HashOf(view)});
    }
}

bool SelectionSet::IsSeparator(char c) const {
    return c != '\0' && m_separators.find(c) != std::string::npos;
}

bool SelectionSet::FindCoveringFolder(std::string_view path, size_t& fullHash) const {
    size_t hash = kHashSeed;
    for (size_t i = 0; i < path.size(); ++i) {
        if (!m_folders.empty() && IsSeparator(path[i]) &&
            m_folders.count(Key{path.substr(0, i), hash}) != 0)
            return true;
        hash = ExtendHash(hash, path[i]);
    }
    fullHash = hash;
    return false;
}

bool SelectionSet::IsCoveredByFolder(std::string_view utf8Path) const {
    size_t fullHash = 0;
    return FindCoveringFolder(utf8Path, fullHash);
}

bool SelectionSet::Matches(std::string_view utf8EntryPath) const {
    size_t fullHash = 0;
    if (FindCoveringFolder(utf8EntryPath, fullHash))
        return true;
    return m_files.count(Key{utf8EntryPath, fullHash}) != 0;
}
