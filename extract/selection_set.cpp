/*
 * Builds the selection test once from the folder and file lists, then answers each entry path
 * without scanning either list. Every path is copied as UTF-8 into one storage string. Two
 * open-addressing tables index the folder paths and the file paths by FNV-1a hash. A query hashes
 * the entry path one byte at a time. It looks up among the folders each prefix that ends just
 * before a separator, and it looks up only the whole path among the files, reusing the hash it has
 * already built.
 */
#include "extract/selection_set.h"

#include <wx/filename.h>

#include <vector>

namespace {

// FNV-1a, extended one byte at a time so every prefix's hash comes for free.
constexpr size_t kHashSeed = sizeof(size_t) == 8 ? size_t(14695981039346656037ULL) : 2166136261U;
constexpr size_t kHashPrime = sizeof(size_t) == 8 ? size_t(1099511628211ULL) : 16777619U;

// Bytes are taken as unsigned, so a byte above 127 hashes the same whatever the signedness of
// char. HashOf("a/") extended by 'b' equals HashOf("a/b").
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
    std::vector<size_t> ends;
    ends.reserve(folderPaths.size() + filePaths.size());
    // Folders come first and files after them, so `ends[i]` closes folder i, and
    // `ends[folderPaths.size() + j]` closes file j.
    for (const wxArrayString* paths : {&folderPaths, &filePaths}) {
        for (const wxString& path : *paths) {
            const wxScopedCharBuffer utf8 = path.utf8_str();
            m_storage.append(utf8.data(), utf8.length());
            ends.push_back(m_storage.size());
        }
    }
    m_folders.Build(m_storage, ends, 0, folderPaths.size());
    m_files.Build(m_storage, ends, folderPaths.size(), filePaths.size());
}

void SelectionSet::PathTable::Build(const std::string& storage, const std::vector<size_t>& ends,
                                    size_t first, size_t count) {
    // This is the smallest power of two at least twice the count: a count of 3 gives 1, 2, 4, 8.
    // At most half full, the table always has a free slot that ends a probe.
    size_t capacity = 1;
    while (capacity < 2 * count)
        capacity *= 2;
    // With no paths there are no slots at all. Contains checks `m_count` before it masks by the
    // size.
    m_slots.assign(count == 0 ? 0 : capacity, Slot{});
    m_count = count;
    const size_t mask = capacity - 1;
    for (size_t index = first; index < first + count; ++index) {
        const size_t begin = index == 0 ? 0 : ends[index - 1];
        const size_t length = ends[index] - begin;
        const size_t hash = HashOf(std::string_view(storage).substr(begin, length));
        // A path listed twice takes a second slot; look-ups find the first, which is the same.
        size_t slot = hash & mask;
        while (m_slots[slot].used())
            slot = (slot + 1) & mask;
        m_slots[slot] = Slot{hash, begin, length};
    }
}

bool SelectionSet::PathTable::Contains(const std::string& storage, std::string_view path,
                                       size_t hash) const {
    if (m_count == 0)
        return false;
    const size_t mask = m_slots.size() - 1;
    // Linear probing stops at the first free slot.
    for (size_t slot = hash & mask; m_slots[slot].used(); slot = (slot + 1) & mask) {
        const Slot& candidate = m_slots[slot];
        if (candidate.hash == hash && candidate.length == path.size() &&
            std::string_view(storage).substr(candidate.begin, candidate.length) == path)
            return true;
    }
    return false;
}

bool SelectionSet::IsSeparator(char c) const {
    return c != '\0' && m_separators.find(c) != std::string::npos;
}

bool SelectionSet::FindCoveringFolder(std::string_view path, size_t& fullHash) const {
    size_t hash = kHashSeed;
    // For "a/b/c", the lookups are "a" at i=1 and "a/b" at i=3. The hash is extended only after
    // the check, so it is always the hash of path[0,i). The whole path is never looked up among
    // the folders, so a path equal to a folder is not covered.
    for (size_t i = 0; i < path.size(); ++i) {
        if (!m_folders.empty() && IsSeparator(path[i]) &&
            m_folders.Contains(m_storage, path.substr(0, i), hash))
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
    // Reuses the hash of the whole path from the walk, so the file lookup does not hash the path
    // again.
    return m_files.Contains(m_storage, utf8EntryPath, fullHash);
}
