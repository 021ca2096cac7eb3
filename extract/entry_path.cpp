/*
 * Turns stored entry names into native paths and tests them. EntryPathFromName puts the native
 * separator in place of each "/". HasParentComponent and ParentDirectoryOf then scan with
 * IsSeparator, which accepts any of wxWidgets' path separators.
 */
#include "extract/entry_path.h"

#include <wx/filename.h>

#include <cstring>

namespace {

// wxFileName::IsPathSeparator builds the separator list on every call; paths are scanned
// character by character for every entry, so the list is built once.
bool IsSeparator(wxUniChar c) {
    static const wxString separators = wxFileName::GetPathSeparators();
    // A NUL never counts as a separator.
    return c != '\0' && separators.Find(c) != wxNOT_FOUND;
}

} // namespace

bool IsDirectoryEntryName(const char* name) {
    const char* lastSlash = std::strrchr(name, '/');
    return lastSlash != nullptr && lastSlash[1] == '\0';
}

wxString EntryPathFromName(const char* name) {
    wxString path(name, wxConvISO8859_1);
    path.Replace("/", wxString(wxFileName::GetPathSeparator()));
    return path;
}

bool HasParentComponent(const wxString& entryPath) {
    size_t componentStart = 0;
    // The loop runs to length inclusive, so the last component is checked: for "a/..", at i = 4
    // the component starting at 2 has length 2 and is "..". "..." is not one.
    for (size_t i = 0; i <= entryPath.length(); ++i) {
        if (i == entryPath.length() || IsSeparator(entryPath[i])) {
            if (i - componentStart == 2 && entryPath[componentStart] == '.' &&
                entryPath[componentStart + 1] == '.')
                return true;
            componentStart = i + 1;
        }
    }
    return false;
}

wxString TargetPathFor(const wxString& targetDirectory, const wxString& entryPath) {
    return targetDirectory + wxFileName::GetPathSeparator() + entryPath;
}

wxString ParentDirectoryOf(const wxString& path) {
    // For example, "d/sub/f" gives "d/sub", and "f" gives an empty string.
    for (size_t i = path.length(); i > 0; --i) {
        if (IsSeparator(path[i - 1]))
            return path.Left(i - 1);
    }
    return wxString();
}
