#include "browse/entry_path.h"

#include <wx/filename.h>

#include <algorithm>
#include <cstring>

char NativePathSeparator() {
    return static_cast<char>(wxFileName::GetPathSeparator());
}

std::string EntryPathBytes(const char* name) {
    std::string path(name);
    std::replace(path.begin(), path.end(), '/', NativePathSeparator());
    return path;
}

bool IsFolderEntryName(const char* name) {
    const size_t length = std::strlen(name);
    return length > 0 && name[length - 1] == '/';
}

void SplitEntryPath(std::string_view entryPath, std::vector<std::string_view>& components) {
    components.clear();
    if (entryPath.empty()) {
        return;
    }
    const char separator = NativePathSeparator();
    size_t kept = 0;
    size_t start = 0;
    while (true) {
        const size_t end = entryPath.find(separator, start);
        const std::string_view piece =
            entryPath.substr(start, end == std::string_view::npos ? end : end - start);
        components.push_back(piece);
        if (!piece.empty()) {
            kept = components.size();
        }
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    components.resize(std::max<size_t>(kept, 1));
}

wxString TextFromBytes(std::string_view bytes) {
    return wxString(bytes.data(), wxConvISO8859_1, bytes.size());
}
