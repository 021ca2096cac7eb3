#include "cli/named_file.h"

#ifdef _WIN32
#include <wx/string.h>
#endif

std::FILE* OpenNamedFile(const std::string& path, const char* mode) {
#ifdef _WIN32
    // The C library reads narrow names in the ANSI code page, which holds few scripts.
    const std::wstring binaryMode = wxString(mode).ToStdWstring() + L"b";
    return _wfopen(wxString::FromUTF8(path).wc_str(), binaryMode.c_str());
#else
    return std::fopen(path.c_str(), mode);
#endif
}
