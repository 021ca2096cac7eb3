// Paths far longer than a box is wide, as an archive's entry names make them below a target
// directory: no spaces, and names as long as a file system allows (255) by default, so that even
// broken at its slashes such a path is wider than the screen. An entry's name may be longer
// still, up to 65,535 bytes; opening its file then fails.
#ifndef ORVANE_TESTS_SUPPORT_LONG_PATH_H
#define ORVANE_TESTS_SUPPORT_LONG_PATH_H

#include <wx/string.h>

#include <algorithm>
#include <cstddef>

inline wxString LongPath(size_t length, size_t nameLength = 255) {
    wxString path = "/srv/restore";
    while (path.length() < length) {
        path += "/" + wxString('q', std::min(nameLength, length - path.length() - 1));
    }
    return path;
}

#endif
