#include "extract/selection_set.h"

#include <wx/filename.h>

namespace {

// FNV-1a, extended one character at a time so every prefix's hash comes for free.
constexpr size_t kHashSeed = sizeof(size_t) == 8 ? size_t(14695981039346656037ULL) : 2166136261U;
constexpr size_t kHashPrime = sizeof(size_t) == 8 ? size_t(1099511628211ULL) : 16777619U;

size_t ExtendHash(size_t hash, wchar_t c) {
    return (hash ^ static_cast<size_t>(c)) * kHashPrime;
}

size_t HashOf(std::wstring_view text) {
    size_t hash = kHashSeed;
    for (wchar_t c : text)
        hash = ExtendHash(hash, c);
    return hash;
}

} // namespace

SelectionSet::SelectionSet(const wxArrayString& folderPaths, const wxArrayString& filePaths)
    : m_separators(wxFileName::GetPathSeparators().ToStdWstring()) {
    m_storage.reserve(folderPaths.size() + filePaths.size());
    AddPaths(folderPaths, m_folders);
    AddPaths(filePaths, m_files);
}

void SelectionSet::AddPaths(const wxArrayString& paths, KeySet& keys) {
    for (const wxString& path : paths) {
        m_storage.push_back(path.ToStdWstring());
        const std::wstring_view view = m_storage.back();
        keys.insert(Key{view, HashOf(view)});
    }
}

bool SelectionSet::IsSeparator(wchar_t c) const {
    return c != L'\0' && m_separators.find(c) != std::wstring::npos;
}

bool SelectionSet::FindCoveringFolder(std::wstring_view path, size_t& fullHash) const {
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

bool SelectionSet::IsCoveredByFolder(const wxString& path) const {
    const std::wstring text = path.ToStdWstring();
    size_t fullHash = 0;
    return FindCoveringFolder(text, fullHash);
}

bool SelectionSet::Matches(const wxString& entryPath) const {
    const std::wstring text = entryPath.ToStdWstring();
    size_t fullHash = 0;
    if (FindCoveringFolder(text, fullHash))
        return true;
    return m_files.count(Key{text, fullHash}) != 0;
}
