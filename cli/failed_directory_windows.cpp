#include "cli/failed_directory.h"

#include <wx/string.h>

#include <windows.h>

namespace {

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// Reparse points (junctions, links) are followed in the chosen directory's path and are no
// directory below it, as the extraction takes them.
bool IsDirectory(const std::string& path, bool followLinks) {
    const DWORD attributes = GetFileAttributesW(wxString::FromUTF8(path).wc_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (followLinks || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0);
}

} // namespace

// Every prefix ending at a separator is looked at by its path: below the chosen directory the
// path is short of MAX_PATH, which the extraction holds it to.
size_t FailedDirectoryLength(const std::string& path, size_t chosenLength) {
    for (size_t end = 1; end <= path.size(); ++end) {
        if (end < path.size() && !IsSeparator(path[end]))
            continue;
        // "\\server", "C:" and doubled separators name no directory of their own to make.
        if (IsSeparator(path[end - 1]) || path[end - 1] == ':')
            continue;
        if (!IsDirectory(path.substr(0, end), end <= chosenLength))
            return end;
    }
    return path.size();
}
