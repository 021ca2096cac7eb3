#include "extract/target_path.h"

#include "browse/entry_path.h"

#include <wx/filename.h>

#include <vector>

namespace {

// The separators of the native format, as bytes of a UTF-8 entry path.
bool IsSeparatorByte(char c) {
    static const std::string separators = wxFileName::GetPathSeparators().utf8_string();
    return c != '\0' && separators.find(c) != std::string::npos;
}

// wxFileName::IsPathSeparator builds the separator list on every call; paths are scanned
// character by character, so the list is built once.
bool IsSeparator(wxUniChar c) {
    static const wxString separators = wxFileName::GetPathSeparators();
    return c != '\0' && separators.Find(c) != wxNOT_FOUND;
}

} // namespace

bool HasParentComponent(std::string_view entryPath) {
    size_t componentStart = 0;
    for (size_t i = 0; i <= entryPath.size(); ++i) {
        if (i == entryPath.size() || IsSeparatorByte(entryPath[i])) {
            if (entryPath.substr(componentStart, i - componentStart) == "..")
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
    for (size_t i = path.length(); i > 0; --i) {
        if (IsSeparator(path[i - 1]))
            return path.Left(i - 1);
    }
    return wxString();
}

std::string PlaceOf(std::string_view path) {
    std::string place;
    std::vector<std::string_view> components;
    SplitEntryPath(path, components);
    for (const std::string_view component : components) {
        if (component.empty())
            continue;
        if (!place.empty())
            place += NativePathSeparator();
        place.append(component);
    }
    return place;
}
