#include "extract/selection_set.h"

#include <wx/filename.h>

namespace {

// FNV-1a, extended one character at a time so every prefix's hash comes for free.
constexpr size_t kHashSeed = sizeof(size_t) == 8 ? size_t(14695981039346656037ULL) : 2166136261U;
constexpr size_t kHashPrime = sizeof(size_t) == 8 ? size_t(1099511628211ULL) : 16777619U;

size_t ExtendHash(size_t hash, wchar_t c) {
    return (hash ^ static_cast<size_t>(c)) * kHashPrime;
}

// Entry paths are looked at in place; that needs wxString to hold wide characters.
static_assert(wxUSE_UNICODE_WCHAR, "wxString must store wchar_t");

std::wstring_view ViewOf(const wxString& text) {
    return {text.wx_str(), text.length()};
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
    size_t totalLength = 0;
    for (const wxArrayString* paths : {&folderPaths, &filePaths}) {
        for (const wxString& path : *paths)
            totalLength += path.length();
    }
    m_storage.reserve(totalLength);
    for (const wxArrayString* paths : {&folderPaths, &filePaths}) {
        for (const wxString& path : *paths)
            m_storage.append(ViewOf(path));
    }
    size_t offset = 0;
    AddPaths(folderPaths, offset, m_folders);
    AddPaths(filePaths, offset, m_files);
}

void SelectionSet::AddPaths(const wxArrayString& paths, size_t& offset, KeySet& keys) const {
    keys.reserve(paths.size());
    for (const wxString& path : paths) {
        const std::wstring_view view = std::wstring_view(m_storage).substr(offset, path.length());
        offset += path.length();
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
    size_t fullHash = 0;
    return FindCoveringFolder(ViewOf(path), fullHash);
}

bool SelectionSet::Matches(const wxString& entryPath) const {
    const std::wstring_view path = ViewOf(entryPath);
    size_t fullHash = 0;
    if (FindCoveringFolder(path, fullHash))
        return true;
    return m_files.count(Key{path, fullHash}) != 0;
}
